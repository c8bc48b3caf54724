# Adds the fuzz target fuzz_NAME.cpp of the current folder, over `libraries`. Every target also
# builds as a replay program that runs it once over each file of its committed corpus
# (corpus/NAME beside it): that is a regression test of the normal build. With RIMAG_FUZZ=ON (a
# clang build; see fuzz/run) it builds as a libFuzzer program. The programs of every folder go
# to the build's fuzz/ folder, where fuzz/run finds them. Each target reaches the headers the
# harnesses share in fuzz/ (fuzz/two_pieces.h) and nothing else of that folder's.
function(rimag_add_fuzz_target name)
  set(libraries ${ARGN})
  if(RIMAG_FUZZ)
    rimag_executable(fuzz_${name}
      FLOOR fuzz
      DEPS ${libraries}
      COPTS -fsanitize=fuzzer,address,undefined
      LINKOPTS -fsanitize=fuzzer,address,undefined
      SOURCES fuzz_${name}.cpp)
    set_target_properties(fuzz_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  elseif(BUILD_TESTING)
    rimag_executable(replay_fuzz_${name}
      FLOOR fuzz
      DEPS ${libraries}
      SOURCES fuzz_${name}.cpp ${PROJECT_SOURCE_DIR}/fuzz/replay_main.cpp)
    rimag_test_name(test fuzz_corpus_${name})
    add_test(NAME ${test}
      COMMAND replay_fuzz_${name} ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
    set_tests_properties(${test} PROPERTIES TIMEOUT 120)
    rimag_test_needs_session(${test})
  endif()
endfunction()
