# bench_download: one 1 GiB panel backup through the runner against plain `curl -o`.
add_executable(bench_download ${CMAKE_CURRENT_SOURCE_DIR}/download.cpp
               ${CMAKE_SOURCE_DIR}/tests/panel/fake_panel.cpp)
target_include_directories(bench_download PRIVATE ${CMAKE_SOURCE_DIR}/tests/panel
                           ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(bench_download PRIVATE tidewell_engine tidewell_texts_es)
target_compile_definitions(bench_download PRIVATE TIDEWELL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
