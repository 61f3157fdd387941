# The notification-area icon and its menu, start at login, opening with the desktop.
tidewell_test(tray_menu unit
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/app/tray_menu_test.cpp
  LINK tidewell_desktop)
tidewell_test(login_item unit
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/app/login_item_test.cpp
  LINK tidewell_desktop)
tidewell_test(shell_open unit
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/app/shell_open_test.cpp
  LINK tidewell_desktop)
