# Robustness checks: the sanitizer and fuzzing builds, the replay of saved
# fuzzer inputs, real MAT-file readers, hostile MAT-files and the mutation run.

option(ZORVANTE_SANITIZE "Build everything with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(ZORVANTE_FUZZ "Build the libFuzzer targets diagram_fuzzer and mat_fuzzer (clang only)" OFF)

# The fuzz targets, run through libFuzzer in the fuzzing build and through a
# plain replay program in every build: the whole run of zorvante on a
# diagram, and the tools' reader on a MAT-file.
if(ZORVANTE_FUZZ AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "ZORVANTE_FUZZ needs clang (-DCMAKE_CXX_COMPILER=clang++)")
endif()
foreach(fuzzer diagram mat)
  if(fuzzer STREQUAL "diagram")
    set(library zorvante_core)
  else()
    set(library zorvante_tools)
  endif()
  add_executable(${fuzzer}_fuzzer_replay fuzz/${fuzzer}_fuzzer.cpp fuzz/replay_main.cpp)
  target_link_libraries(${fuzzer}_fuzzer_replay PRIVATE ${library})
  if(ZORVANTE_FUZZ)
    add_executable(${fuzzer}_fuzzer fuzz/${fuzzer}_fuzzer.cpp)
    target_link_libraries(${fuzzer}_fuzzer PRIVATE ${library})
    target_link_options(${fuzzer}_fuzzer PRIVATE -fsanitize=fuzzer)
  endif()
endforeach()

# Instruments every target built here, the libraries and test programs
# included, so that a report from any of them fails its test.
set(ZORVANTE_INSTRUMENT)
if(ZORVANTE_SANITIZE OR ZORVANTE_FUZZ)
  list(APPEND ZORVANTE_INSTRUMENT -fsanitize=address,undefined -fno-sanitize-recover=all
       -fno-omit-frame-pointer)
endif()
if(ZORVANTE_FUZZ)
  list(APPEND ZORVANTE_INSTRUMENT -fsanitize=fuzzer-no-link)
endif()
function(zorvante_instrument dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      target_compile_options(${target} PRIVATE ${ZORVANTE_INSTRUMENT})
      target_link_options(${target} PRIVATE ${ZORVANTE_INSTRUMENT})
    endif()
    if(ZORVANTE_SANITIZE AND type STREQUAL "EXECUTABLE")
      target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/robustness/sanitizer_defaults.cpp)
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    zorvante_instrument(${subdir})
  endforeach()
endfunction()
if(ZORVANTE_INSTRUMENT)
  zorvante_instrument(${CMAKE_SOURCE_DIR})
endif()

set(robust ${CMAKE_SOURCE_DIR}/tests/robustness)

# Every saved fuzzer input and every seed diagram through the fuzz target.
add_test(NAME fuzz.seed_corpus
         COMMAND ${ZORVANTE_PYTHON} ${CMAKE_SOURCE_DIR}/fuzz/make_seed_corpus.py
                 ${CMAKE_BINARY_DIR}/fuzz-seeds)
set_tests_properties(fuzz.seed_corpus PROPERTIES FIXTURES_SETUP fuzz_seeds)
add_test(NAME fuzz.replay
         COMMAND diagram_fuzzer_replay ${CMAKE_SOURCE_DIR}/fuzz/regressions
                 ${CMAKE_BINARY_DIR}/fuzz-seeds)
set_tests_properties(fuzz.replay PROPERTIES FIXTURES_REQUIRED fuzz_seeds)
# Every saved MAT-file (the hostile ones among them) and every seed MAT-file
# through the reader's fuzz target.
add_test(NAME fuzz.mat_seed_corpus
         COMMAND ${ZORVANTE_PYTHON} ${CMAKE_SOURCE_DIR}/fuzz/make_mat_seeds.py
                 ${CMAKE_BINARY_DIR}/mat-fuzz-seeds)
set_tests_properties(fuzz.mat_seed_corpus PROPERTIES FIXTURES_SETUP mat_fuzz_seeds)
add_test(NAME fuzz.mat_replay
         COMMAND mat_fuzzer_replay ${CMAKE_SOURCE_DIR}/fuzz/mat_regressions
                 ${CMAKE_BINARY_DIR}/mat-fuzz-seeds)
# A file that makes the reader walk what it claims would take minutes: it fails.
set_tests_properties(fuzz.mat_replay PROPERTIES FIXTURES_REQUIRED mat_fuzz_seeds TIMEOUT 120)

# zorvante-show and zorvante-plot on hostile MAT-file arguments (a named pipe,
# sizes no file can hold, a variable twice), each within a time budget.
add_test(NAME robust.hostile_mat
         COMMAND ${ZORVANTE_PYTHON} ${CMAKE_SOURCE_DIR}/tests/tools/check_hostile_mat.py
                 --show $<TARGET_FILE:zorvante-show> --plot $<TARGET_FILE:zorvante-plot>)
set_tests_properties(robust.hostile_mat PROPERTIES TIMEOUT 300)

# The MAT-files of the end-to-end cases, and files with names, loaded by scipy
# and by Octave.
add_test(NAME robust.real_readers
         COMMAND ${ZORVANTE_PYTHON} ${robust}/real_readers.py --zorvante $<TARGET_FILE:zorvante>
                 --show $<TARGET_FILE:zorvante-show>
                 --names-writer $<TARGET_FILE:zorvante> --names-writer-arg=--names)
set_tests_properties(robust.real_readers PROPERTIES TIMEOUT 300)

# The program killed at random moments while it writes the largest MAT-file
# the language allows: the target is always the old file or the new one. A
# sanitizer build runs ten times slower, so it is killed fewer times.
if(ZORVANTE_SANITIZE)
  set(kill_runs 60)
else()
  set(kill_runs 400)
endif()
add_test(NAME robust.kill_runs
         COMMAND ${ZORVANTE_PYTHON} ${robust}/kill_runs.py --zorvante $<TARGET_FILE:zorvante>
                 --diagram ${CMAKE_SOURCE_DIR}/fuzz/regressions/edge-largest-system.dia
                 --runs ${kill_runs})
set_tests_properties(robust.kill_runs PROPERTIES TIMEOUT 120)

# The program's whole process group killed with SIGKILL through timeout(1)
# while it replaces a MAT-file, as root and as an ordinary user, with /proc
# and in a mount namespace without it: no stray temporary, no torn target.
if(ZORVANTE_SANITIZE)
  set(group_kill_runs 60)
else()
  set(group_kill_runs 250)
endif()
add_test(NAME robust.group_kills
         COMMAND ${ZORVANTE_PYTHON} ${robust}/group_kills.py --zorvante $<TARGET_FILE:zorvante>
                 --diagram ${CMAKE_SOURCE_DIR}/examples/unity_feedback.dia --runs ${group_kill_runs})
set_tests_properties(robust.group_kills PROPERTIES TIMEOUT 120 SKIP_RETURN_CODE 77)

# Mutated diagrams against the sanitizer build of the program.
if(ZORVANTE_SANITIZE)
  add_test(NAME robust.mutate
           COMMAND ${ZORVANTE_PYTHON} ${robust}/mutate.py --zorvante $<TARGET_FILE:zorvante>
                   --failures ${CMAKE_BINARY_DIR}/mutate-failures)
  set_tests_properties(robust.mutate PROPERTIES TIMEOUT 600 RUN_SERIAL TRUE)
  # Damaged MAT-files against the sanitizer build of zorvante-show.
  add_test(NAME robust.mat_mutate
           COMMAND ${ZORVANTE_PYTHON} ${robust}/mat_mutate.py --zorvante $<TARGET_FILE:zorvante>
                   --show $<TARGET_FILE:zorvante-show> --flips 200)
  set_tests_properties(robust.mat_mutate PROPERTIES TIMEOUT 600)
endif()
