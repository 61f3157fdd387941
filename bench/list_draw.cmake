# One off-screen redraw of the row list with 50 and with 5,000 rows (an X display).
add_executable(list_draw_bench ${CMAKE_CURRENT_SOURCE_DIR}/list_draw.cpp
               ${CMAKE_SOURCE_DIR}/tests/ui/x_support.cpp)
target_link_libraries(list_draw_bench PRIVATE tidewell_app tidewell_texts_es)
target_include_directories(list_draw_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests)
