# A run's 10,000 events applied by the main window, and how responsive it stays.
add_executable(bench_form1_events ${CMAKE_CURRENT_SOURCE_DIR}/form1_events.cpp)
target_link_libraries(bench_form1_events PRIVATE tidewell_app tidewell_texts_en)
