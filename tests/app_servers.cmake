# The SSH servers dialog: its rules driven through the widgets in-process, and against
# the SSH rig its connection test and its save reaching real servers.
tidewell_test(form1_servers display
  SOURCES app/form1_servers_test.cpp ${FORM1_UI_SUPPORT}
  LINK tidewell_app
  PROPERTIES TIMEOUT 120)
tidewell_test(form1_servers_rig rig
  SOURCES app/form1_servers_rig_test.cpp ssh/rig.cpp ssh/support.cpp ${FORM1_UI_SUPPORT}
  LINK tidewell_app
  PROPERTIES RESOURCE_LOCK ssh_rig TIMEOUT 300)
