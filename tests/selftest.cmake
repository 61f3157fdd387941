# The engine self-test through the real executables, and a build of it with one
# expectation deliberately broken (TIDEWELL_SELFTEST_BROKEN), which must fail alone.
foreach(lang es en)
  add_executable(selftest_broken_${lang}
    ${TIDEWELL_SELFTEST_SOURCES}
    ${CMAKE_CURRENT_SOURCE_DIR}/diagnostics/selftest_broken_main.cpp)
  target_compile_definitions(selftest_broken_${lang} PRIVATE TIDEWELL_SELFTEST_BROKEN)
  target_link_libraries(selftest_broken_${lang} PRIVATE tidewell_diagnostics tidewell_texts_${lang})
endforeach()
tidewell_test(selftest unit RUNS_PROGRAM
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/diagnostics/selftest_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/ui/child.cpp)
foreach(lang es en)
  add_dependencies(selftest_${lang} selftest_broken_${lang})
  target_compile_definitions(selftest_${lang} PRIVATE
    TIDEWELL_SELFTEST_BROKEN_EXE="$<TARGET_FILE:selftest_broken_${lang}>")
endforeach()
