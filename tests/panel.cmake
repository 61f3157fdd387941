# The panel road: curl transport, panel client, panel job and the panel's live test.
set(PANEL_SUPPORT ${CMAKE_CURRENT_SOURCE_DIR}/panel/fake_panel.cpp)

tidewell_test(panel_client unit SOURCES panel/client_test.cpp)
tidewell_test(panel_transport loopback SOURCES panel/transport_test.cpp ${PANEL_SUPPORT})
tidewell_test(panel_job loopback SOURCES panel/job_test.cpp ${PANEL_SUPPORT})
tidewell_test(panel_live loopback SOURCES panel/live_panel_test.cpp ${PANEL_SUPPORT} LINK tidewell_diagnostics)
