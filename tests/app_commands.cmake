# The main window's commands and its ways out. In-process: the commands on an X display.
# The real executables: in a desktop session of the test's own (window manager, tray
# host, notification listener on a private bus) against the fake panel, and quitting
# during a dump against the SSH rig.
tidewell_test(end_children unit
  SOURCES app/end_children_test.cpp)
tidewell_test(child_time_limit unit
  SOURCES app/child_time_limit_test.cpp)
tidewell_test(children_die unit
  SOURCES app/children_die_test.cpp)
tidewell_test(child_end unit
  SOURCES app/child_end_test.cpp)
tidewell_test(form1_commands display
  SOURCES app/form1_commands_test.cpp panel/fake_panel.cpp ${FORM1_UI_SUPPORT}
  LINK tidewell_app
  PROPERTIES TIMEOUT 120)
tidewell_test(tray_session display RUNS_PROGRAM
  SOURCES app/tray_session_test.cpp app/desktop_driver.cpp panel/fake_panel.cpp
          ${FORM1_UI_SUPPORT}
  LINK tidewell_forms ${XTST_LIB} PkgConfig::TEST_DBUS
  PROPERTIES TIMEOUT 300)
tidewell_test(quit_download display RUNS_PROGRAM
  SOURCES app/quit_download_test.cpp app/desktop_driver.cpp panel/fake_panel.cpp
          ${FORM1_UI_SUPPORT}
  LINK tidewell_forms ${XTST_LIB} PkgConfig::TEST_DBUS
  PROPERTIES TIMEOUT 120)
tidewell_test(quit_status display RUNS_PROGRAM
  SOURCES app/quit_status_test.cpp app/desktop_driver.cpp ${FORM1_UI_SUPPORT}
  LINK tidewell_forms ${XTST_LIB} PkgConfig::TEST_DBUS
  PROPERTIES TIMEOUT 120)
tidewell_test(quit_dump rig RUNS_PROGRAM
  SOURCES app/quit_dump_test.cpp app/desktop_driver.cpp ssh/rig.cpp ssh/support.cpp
          ${FORM1_UI_SUPPORT}
  LINK tidewell_forms ${XTST_LIB} PkgConfig::TEST_DBUS
  PROPERTIES RESOURCE_LOCK ssh_rig TIMEOUT 300)
tidewell_test(window_resize display
  SOURCES app/window_resize_test.cpp app/desktop_driver.cpp ${FORM1_UI_SUPPORT}
  LINK tidewell_window_diagnostics ${XTST_LIB} PkgConfig::TEST_DBUS
  PROPERTIES TIMEOUT 120)
