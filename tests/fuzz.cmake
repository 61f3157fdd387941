# The readers' fuzz targets (JSON, settings, stored-file list, database listing, curl
# output). Each runs as an ordinary unit test over its committed corpus in
# fuzz/corpus/<target>/. Configured with clang, each is also built as a libFuzzer
# executable fuzz_<target> (target "fuzzers"), against an engine instrumented for it:
#   CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DTIDEWELL_SANITIZE=ON
#   (without TIDEWELL_SANITIZE the fuzzers still find crashes, but not the silent faults)
#   cmake --build build-fuzz --target fuzzers
#   build-fuzz/tests/fuzz_json -max_total_time=300 build-fuzz/corpus-json tests/fuzz/corpus/json
set(FUZZ_TARGETS json settings downloaded databases curl_output)
set(FUZZ_DIR ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)

foreach(target ${FUZZ_TARGETS})
  tidewell_test(fuzz_corpus_${target} unit
    SOURCES ${FUZZ_DIR}/${target}_fuzz.cpp ${FUZZ_DIR}/corpus_test.cpp)
  foreach(lang es en)
    target_compile_definitions(fuzz_corpus_${target}_${lang} PRIVATE
      TIDEWELL_FUZZ_CORPUS="${FUZZ_DIR}/corpus/${target}")
  endforeach()
endforeach()

if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(fuzz_default ON)
else()
  set(fuzz_default OFF)
endif()
option(TIDEWELL_FUZZ "Build the libFuzzer executables of the readers (needs clang)" ${fuzz_default})
if(TIDEWELL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "TIDEWELL_FUZZ needs clang: configure with CC=clang CXX=clang++")
  endif()
  # Coverage in the engine and the platform layer is what guides the fuzzer; whatever
  # else links them gets the runtime that the coverage calls need.
  foreach(library tidewell_engine tidewell_platform)
    target_compile_options(${library} PRIVATE -fsanitize=fuzzer-no-link)
    target_link_options(${library} INTERFACE -fsanitize=fuzzer-no-link)
  endforeach()
  add_custom_target(fuzzers)
  foreach(target ${FUZZ_TARGETS})
    add_executable(fuzz_${target} ${FUZZ_DIR}/${target}_fuzz.cpp)
    target_include_directories(fuzz_${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    target_compile_options(fuzz_${target} PRIVATE -fsanitize=fuzzer)
    target_link_options(fuzz_${target} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(fuzz_${target} PRIVATE tidewell_engine tidewell_texts_en)
    add_dependencies(fuzzers fuzz_${target})
  endforeach()
endif()
