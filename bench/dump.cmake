# The database dump job against the plain ssh | pg_dump pipeline, on the SSH rig.
add_executable(bench_dump ${CMAKE_CURRENT_SOURCE_DIR}/dump.cpp
               ${CMAKE_SOURCE_DIR}/tests/ssh/rig.cpp ${CMAKE_SOURCE_DIR}/tests/ssh/support.cpp)
target_include_directories(bench_dump PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(bench_dump PRIVATE tidewell_engine tidewell_texts_en)
