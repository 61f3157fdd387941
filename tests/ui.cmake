# The form toolkit, the designer window and start-up. The window tests need an X
# display: DISPLAY (scripts/test.sh starts an Xvfb), else each starts an Xvfb of its
# own. The start-up tests run the built executables as children on private displays.
set(UI_SUPPORT ${CMAKE_CURRENT_SOURCE_DIR}/ui/x_support.cpp
               ${CMAKE_CURRENT_SOURCE_DIR}/ui/child.cpp)
tidewell_test(ui_toolkit display
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ui/toolkit_test.cpp ${UI_SUPPORT}
  LINK tidewell_forms)
tidewell_test(ui_design display
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ui/design_test.cpp ${UI_SUPPORT}
  LINK tidewell_forms)
tidewell_test(ui_startup display RUNS_PROGRAM
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ui/startup_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/ui/hand_back_test.cpp ${UI_SUPPORT}
  LINK tidewell_app
  PROPERTIES TIMEOUT 180)
# Alone in its executable: it needs the process's first Fl::lock. No display.
tidewell_test(ui_wake_up unit
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ui/wake_up_test.cpp
  LINK tidewell_app)
# A worker's end, as the quit waits for it. No display.
tidewell_test(ui_worker_end unit
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ui/worker_end_test.cpp
  LINK tidewell_app)
