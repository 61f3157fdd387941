# The language choice and the relaunch into the sibling build. The unit suite runs the
# built executables too, as the askpass program, so nothing is shown; the window suite
# drives the language menu in-process and starts the executables on private displays.
tidewell_test(app_language unit RUNS_PROGRAM
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/app/language_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/ui/child.cpp
  LINK tidewell_app)
# The sibling's self-test built to fail, to show that its status reaches the caller.
foreach(lang es en)
  if(lang STREQUAL "es")
    set(other en)
  else()
    set(other es)
  endif()
  add_dependencies(app_language_${lang} selftest_broken_${other})
  target_compile_definitions(app_language_${lang} PRIVATE
    TIDEWELL_SIBLING_SELFTEST_BROKEN_EXE="$<TARGET_FILE:selftest_broken_${other}>")
endforeach()
tidewell_test(app_language_ui display RUNS_PROGRAM
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/app/language_menu_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/app/language_start_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/ui/x_support.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/ui/child.cpp
  LINK tidewell_app
  PROPERTIES TIMEOUT 180)
