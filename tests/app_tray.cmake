# The notification-area icon and its menu, start at login, opening with the desktop.
tidewell_test(tray_menu unit
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/app/tray_menu_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/app/tray_popup_test.cpp
  LINK tidewell_desktop)
tidewell_test(login_item unit
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/app/login_item_test.cpp
  LINK tidewell_desktop)
tidewell_test(shell_open unit
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/app/shell_open_test.cpp
  LINK tidewell_desktop)
find_library(XTST_LIB Xtst REQUIRED)
pkg_check_modules(TEST_DBUS REQUIRED IMPORTED_TARGET dbus-1)
tidewell_test(tray_icon display
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/app/tray_icon_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/app/desktop_driver.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/ui/x_support.cpp
  LINK tidewell_desktop ${XTST_LIB} PkgConfig::TEST_DBUS
  PROPERTIES TIMEOUT 180)
pkg_check_modules(TEST_LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
tidewell_test(secret_keyring loopback
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/app/secret_keyring_test.cpp
  LINK PkgConfig::TEST_LIBSECRET
  PROPERTIES TIMEOUT 120)
