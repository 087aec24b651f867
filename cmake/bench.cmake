# `make bench`: the pipeline in process (Google Benchmark), and whole runs of
# zorvante against two static C programs that stand for the least any program
# can do here: one that does nothing, and one that writes a MAT-file of the
# size of the unity feedback loop's or the largest diagram's the way zorvante
# does; then diagrams of up to 2,000
# blocks against GNU Octave's connect. Sanitizer runtimes cannot be
# linked statically, and timing an instrumented build tells nothing, so the
# benchmarks exist only in plain builds.
if(ZORVANTE_SANITIZE OR ZORVANTE_FUZZ)
  return()
endif()

enable_language(C)
add_executable(empty_program bench/empty_program.c)
add_executable(writer_program bench/writer_program.c)
foreach(reference empty_program writer_program)
  set_target_properties(${reference} PROPERTIES C_STANDARD 11 C_STANDARD_REQUIRED ON)
  target_link_options(${reference} PRIVATE -static)
endforeach()

add_executable(process_bench bench/process_bench.cpp)
target_compile_definitions(process_bench PRIVATE
                           ZORVANTE_PROGRAM="$<TARGET_FILE:zorvante>"
                           EMPTY_PROGRAM="$<TARGET_FILE:empty_program>"
                           WRITER_PROGRAM="$<TARGET_FILE:writer_program>"
                           LARGEST_REGRESSION="${CMAKE_SOURCE_DIR}/fuzz/regressions/edge-largest-system.dia")
add_dependencies(process_bench zorvante empty_program writer_program)

# Diagrams of thousands of blocks, built in memory, against Octave's connect.
add_executable(scale_bench bench/scale_bench.cpp)
target_link_libraries(scale_bench PRIVATE zorvante_core)

find_package(benchmark QUIET)
if(benchmark_FOUND)
  add_executable(pipeline_bench bench/pipeline_bench.cpp)
  target_link_libraries(pipeline_bench PRIVATE zorvante_core benchmark::benchmark)
else()
  message(STATUS "Google Benchmark not found: no pipeline_bench (apt-get install libbenchmark-dev)")
endif()
