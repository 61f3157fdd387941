# Reading a large settings.tsv or stored-file list: time and peak memory.
add_executable(tsv_read_bench ${CMAKE_CURRENT_SOURCE_DIR}/tsv_read.cpp)
target_link_libraries(tsv_read_bench PRIVATE tidewell_engine tidewell_texts_en)
