# Data folder, files and secrets, settings file, stored-file list and retention,
# schedule, listing merge, row folders, the removal of partial files at start-up.
tidewell_test(files unit
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/files/files_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/files/secrets_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/files/settings_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/files/downloaded_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/files/schedule_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/files/merge_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/files/row_folders_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/files/partial_files_test.cpp)
