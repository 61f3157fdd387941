# Text functions, JSON reader, display texts and the plain records.
tidewell_test(text unit
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/text/text_functions_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/text/json_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/text/display_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/text/records_test.cpp)
