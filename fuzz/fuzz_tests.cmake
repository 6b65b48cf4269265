# Included by the main build: when clang is at hand, one test builds the fuzz
# targets in their own clang build directory and one per target (scene text,
# scene binary, editor events, picker reader, web request, served session) runs it for
# TESSARUNE_FUZZ_SECONDS over its seed corpus. Without clang no
# test is added, nor without clang's libFuzzer runtime.
find_program(TESSARUNE_CLANGXX NAMES clang++ clang++-14)
set(TESSARUNE_FUZZ_SECONDS 60 CACHE STRING "Seconds each fuzz target runs in the test suite")
if(NOT TESSARUNE_CLANGXX)
  message(STATUS "clang++ not found: no fuzz tests")
  return()
endif()
execute_process(COMMAND ${TESSARUNE_CLANGXX} -print-resource-dir OUTPUT_VARIABLE CLANG_RESOURCES
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
file(GLOB LIBFUZZER "${CLANG_RESOURCES}/lib/*/libclang_rt.fuzzer*.a" "${CLANG_RESOURCES}/lib/*/*/libclang_rt.fuzzer*.a")
if(NOT LIBFUZZER)
  message(STATUS "clang++ has no libFuzzer runtime (libclang-rt-dev): no fuzz tests")
  return()
endif()

set(FUZZ_BUILD ${CMAKE_BINARY_DIR}/fuzz)
add_test(NAME fuzz_build
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_CURRENT_LIST_DIR} -DBUILD=${FUZZ_BUILD} -DCLANGXX=${TESSARUNE_CLANGXX}
          -P ${CMAKE_CURRENT_LIST_DIR}/build_fuzzers.cmake)
set_tests_properties(fuzz_build PROPERTIES FIXTURES_SETUP fuzz_targets TIMEOUT 1800 LABELS fuzz)

foreach(form text binary)
  add_test(NAME fuzz_scene_${form}
    COMMAND ${CMAKE_COMMAND} -DFUZZER=${FUZZ_BUILD}/scene_${form}_fuzz -DSEEDS=${CMAKE_CURRENT_LIST_DIR}/corpus/${form}
            -DWORK=${FUZZ_BUILD}/work/${form} -DSECONDS=${TESSARUNE_FUZZ_SECONDS}
            -P ${CMAKE_CURRENT_LIST_DIR}/run_fuzzer.cmake)
  set_tests_properties(fuzz_scene_${form} PROPERTIES FIXTURES_REQUIRED fuzz_targets TIMEOUT 900 LABELS fuzz)
endforeach()

add_test(NAME fuzz_editor_events
  COMMAND ${CMAKE_COMMAND} -DFUZZER=${FUZZ_BUILD}/editor_events_fuzz -DSEEDS=${CMAKE_CURRENT_LIST_DIR}/corpus/editor
          -DWORK=${FUZZ_BUILD}/work/editor -DSECONDS=${TESSARUNE_FUZZ_SECONDS}
          -P ${CMAKE_CURRENT_LIST_DIR}/run_fuzzer.cmake)
set_tests_properties(fuzz_editor_events PROPERTIES FIXTURES_REQUIRED fuzz_targets TIMEOUT 900 LABELS fuzz)

add_test(NAME fuzz_picker_reader
  COMMAND ${CMAKE_COMMAND} -DFUZZER=${FUZZ_BUILD}/picker_reader_fuzz -DSEEDS=${CMAKE_CURRENT_LIST_DIR}/corpus/picker
          -DWORK=${FUZZ_BUILD}/work/picker -DSECONDS=${TESSARUNE_FUZZ_SECONDS}
          -P ${CMAKE_CURRENT_LIST_DIR}/run_fuzzer.cmake)
set_tests_properties(fuzz_picker_reader PROPERTIES FIXTURES_REQUIRED fuzz_targets TIMEOUT 900 LABELS fuzz)

add_test(NAME fuzz_web_request
  COMMAND ${CMAKE_COMMAND} -DFUZZER=${FUZZ_BUILD}/web_request_fuzz -DSEEDS=${CMAKE_CURRENT_LIST_DIR}/corpus/web
          -DWORK=${FUZZ_BUILD}/work/web -DSECONDS=${TESSARUNE_FUZZ_SECONDS}
          -P ${CMAKE_CURRENT_LIST_DIR}/run_fuzzer.cmake)
set_tests_properties(fuzz_web_request PROPERTIES FIXTURES_REQUIRED fuzz_targets TIMEOUT 900 LABELS fuzz)

add_test(NAME fuzz_served_session
  COMMAND ${CMAKE_COMMAND} -DFUZZER=${FUZZ_BUILD}/served_session_fuzz -DSEEDS=${CMAKE_CURRENT_LIST_DIR}/corpus/served
          -DWORK=${FUZZ_BUILD}/work/served -DSECONDS=${TESSARUNE_FUZZ_SECONDS}
          -P ${CMAKE_CURRENT_LIST_DIR}/run_fuzzer.cmake)
set_tests_properties(fuzz_served_session PROPERTIES FIXTURES_REQUIRED fuzz_targets TIMEOUT 900 LABELS fuzz)
