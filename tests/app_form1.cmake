# The main window's behaviour. The history log needs nothing else; the window's logic is
# driven in-process on an X display; the end-to-end tests run the real executables
# against the fake panel and the SSH rig.
set(FORM1_UI_SUPPORT ${CMAKE_CURRENT_SOURCE_DIR}/ui/x_support.cpp
                     ${CMAKE_CURRENT_SOURCE_DIR}/ui/child.cpp)
tidewell_test(form1_history unit
  SOURCES app/form1_history_test.cpp
  LINK tidewell_app)
tidewell_test(form1_logic display RUNS_PROGRAM
  SOURCES app/form1_state_test.cpp app/form1_run_test.cpp app/form1_already_open_test.cpp
          ${FORM1_UI_SUPPORT}
  LINK tidewell_app
  PROPERTIES TIMEOUT 120)
tidewell_test(form1_e2e rig RUNS_PROGRAM
  SOURCES app/form1_e2e_test.cpp panel/fake_panel.cpp ssh/rig.cpp ssh/rig_environment.cpp ssh/support.cpp
          ${FORM1_UI_SUPPORT}
  LINK tidewell_forms
  PROPERTIES RESOURCE_LOCK ssh_rig TIMEOUT 600)
# The executable meeting a data file it cannot read; it holds its box open for a minute.
tidewell_test(form1_unreadable display RUNS_PROGRAM
  SOURCES app/form1_unreadable_test.cpp ${FORM1_UI_SUPPORT}
  LINK tidewell_forms
  PROPERTIES TIMEOUT 240)
