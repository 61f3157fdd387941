# The application's own widgets and its window's identity on the desktop. Display tests:
# the list draws off-screen on the test's display; the identity test runs the real
# executable on a private Xvfb.
set(APP_X_SUPPORT ${CMAKE_CURRENT_SOURCE_DIR}/app/x_properties.cpp
                  ${CMAKE_CURRENT_SOURCE_DIR}/ui/x_support.cpp
                  ${CMAKE_CURRENT_SOURCE_DIR}/ui/child.cpp)
tidewell_test(app_list display
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/app/list_view_test.cpp ${APP_X_SUPPORT}
  LINK tidewell_app)
tidewell_test(app_window display RUNS_PROGRAM
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/app/window_identity_test.cpp ${APP_X_SUPPORT}
  LINK tidewell_app)
