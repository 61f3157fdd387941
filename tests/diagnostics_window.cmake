# The demo rows; the window's diagnostic modes: the UI self-test and the screenshot mode
# through the real executables on a private Xvfb, and the off-screen pictures against the
# screen.
tidewell_test(window_modes display RUNS_PROGRAM
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/diagnostics/window_modes_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/ui/x_support.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/ui/child.cpp
  LINK tidewell_forms
  PROPERTIES TIMEOUT 120)
tidewell_test(snapshot display
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/diagnostics/snapshot_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/ui/x_support.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/ui/child.cpp
  LINK tidewell_window_diagnostics)
tidewell_test(demo_rows unit
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/diagnostics/demo_rows_test.cpp
  LINK tidewell_diagnostics)
