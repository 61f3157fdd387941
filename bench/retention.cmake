# Retention on a large stored-file list: the linear prune against the pairwise rule.
add_executable(retention_bench ${CMAKE_CURRENT_SOURCE_DIR}/retention.cpp)
target_link_libraries(retention_bench PRIVATE tidewell_engine tidewell_texts_en)
target_include_directories(retention_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests)
