# The user tools: zorvante-show, zorvante-plot and zorvante-dot, the install rules, the
# benchmarks (cmake/bench.cmake), and the tests of the tools and the bundled examples.

# The tools' own library, on top of the converter's. Only the tools link the
# numerical and file libraries; zorvante itself stays on Eigen alone.
find_package(PkgConfig REQUIRED)
pkg_check_modules(MATIO REQUIRED IMPORTED_TARGET matio)
find_package(LAPACK REQUIRED)
find_library(SLICOT_LIBRARY NAMES slicot REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
# zlib (matio's own) inflates compressed MAT-files for the scan of their layout.
find_package(ZLIB REQUIRED)

# The tools' folders: reading a system and naming its signals, the numerical
# analysis (SLICOT, LAPACK), the loop opened at a block, numbers and
# polynomials as text, and what each of the three programs adds on top.
set(TOOL_UNITS system analysis loop format show plot dot)
zorvante_library(zorvante_tools ${TOOL_UNITS})
target_link_libraries(zorvante_tools PUBLIC zorvante_core PRIVATE PkgConfig::MATIO
                      ${SLICOT_LIBRARY} LAPACK::LAPACK nlohmann_json::nlohmann_json ZLIB::ZLIB)

add_executable(zorvante-show src/zorvante_show.cpp)
target_link_libraries(zorvante-show PRIVATE zorvante_tools)
add_executable(zorvante-dot src/zorvante_dot.cpp)
target_link_libraries(zorvante-dot PRIVATE zorvante_tools)
add_executable(zorvante-plot src/zorvante_plot.cpp)
target_link_libraries(zorvante-plot PRIVATE zorvante_tools)

include(GNUInstallDirs)
install(TARGETS zorvante zorvante-show zorvante-dot zorvante-plot RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# One manual page covers all four programs, so `man zorvante-plot` finds it too.
foreach(page zorvante zorvante-show zorvante-plot zorvante-dot)
  install(FILES ${CMAKE_SOURCE_DIR}/docs/zorvante.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
          RENAME ${page}.1)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/docs/language.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zorvante)

include(${CMAKE_SOURCE_DIR}/cmake/bench.cmake)

if(BUILD_TESTING)
  find_package(GTest REQUIRED)
  include(GoogleTest)
  zorvante_unit_tests(zorvante_tools ${TOOL_UNITS})

  find_program(ZORVANTE_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
  if(NOT ZORVANTE_PYTHON)
    find_program(ZORVANTE_PYTHON NAMES python3 REQUIRED)
  endif()

  # Every bundled example against the transfer function in its header.
  file(GLOB example_diagrams CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/examples/*.dia)
  foreach(example ${example_diagrams})
    get_filename_component(example_name ${example} NAME_WE)
    add_test(NAME examples.${example_name}
             COMMAND ${ZORVANTE_PYTHON} ${CMAKE_SOURCE_DIR}/tests/examples/check_examples.py
                     --zorvante $<TARGET_FILE:zorvante> --show $<TARGET_FILE:zorvante-show>
                     --dot $<TARGET_FILE:zorvante-dot> ${example})
  endforeach()

  # zorvante-show's transfer functions, poles and DC gains against a solution
  # from the matrices, for the examples and generated diagrams (among the
  # first 500 of the fixed seed are those that once gave spurious zeros).
  add_test(NAME tools.show_numerics
           COMMAND ${ZORVANTE_PYTHON} ${CMAKE_SOURCE_DIR}/tests/tools/check_show_numerics.py
                   --zorvante $<TARGET_FILE:zorvante> --show $<TARGET_FILE:zorvante-show>
                   --examples ${CMAKE_SOURCE_DIR}/examples --generated 500)
  set_tests_properties(tools.show_numerics PROPERTIES TIMEOUT 600)

  # zorvante-show --loop: every margin, peak, bandwidth and disk margin
  # against the loop worked out in mpmath from the diagram's factor lines,
  # for the examples opened at each block, textbook and edge loops, and
  # generated and badly scaled loops.
  add_test(NAME tools.loop_margins
           COMMAND ${ZORVANTE_PYTHON} ${CMAKE_SOURCE_DIR}/tests/tools/check_loop_margins.py
                   --zorvante $<TARGET_FILE:zorvante> --show $<TARGET_FILE:zorvante-show>
                   --generated 12)
  set_tests_properties(tools.loop_margins PROPERTIES TIMEOUT 600)

  # zorvante-show --step-info against step responses worked out exactly in
  # mpmath (second-order and non-minimum-phase systems), and --modes naming
  # the blocks of a pole-zero cancellation.
  add_test(NAME tools.design_views
           COMMAND ${ZORVANTE_PYTHON} ${CMAKE_SOURCE_DIR}/tests/tools/check_design_views.py
                   --zorvante $<TARGET_FILE:zorvante> --show $<TARGET_FILE:zorvante-show>)
  set_tests_properties(tools.design_views PROPERTIES TIMEOUT 300)

  # Stiff and badly scaled diagrams: poles, stability, DC gains, zero-pole-gain
  # forms and Bode samples against exact answers worked out in mpmath from
  # the doubles of the MAT-file.
  add_test(NAME property.stiff_systems
           COMMAND ${ZORVANTE_PYTHON} ${CMAKE_SOURCE_DIR}/tests/property/stiff_systems.py
                   --zorvante $<TARGET_FILE:zorvante> --show $<TARGET_FILE:zorvante-show>
                   --plot $<TARGET_FILE:zorvante-plot>)
  set_tests_properties(property.stiff_systems PROPERTIES TIMEOUT 300)
  # The stiff diagrams the tools once got wrong, each with its right answer.
  add_test(NAME tools.stiff_examples
           COMMAND ${ZORVANTE_PYTHON} ${CMAKE_SOURCE_DIR}/tests/tools/check_stiff_examples.py
                   --zorvante $<TARGET_FILE:zorvante> --show $<TARGET_FILE:zorvante-show>
                   --plot $<TARGET_FILE:zorvante-plot>)

  # End-to-end cases of the tools, in the format of tests/cli: show_*.case
  # run zorvante-show, plot_*.case zorvante-plot, dot_*.case zorvante-dot.
  file(GLOB tool_cases CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/tools/cases/*.case)
  foreach(case ${tool_cases})
    get_filename_component(case_name ${case} NAME_WE)
    if(case_name MATCHES "^show_")
      set(tool zorvante-show)
    elseif(case_name MATCHES "^plot_")
      set(tool zorvante-plot)
    else()
      set(tool zorvante-dot)
    endif()
    add_test(NAME tools.${case_name}
             COMMAND ${ZORVANTE_PYTHON} ${CMAKE_SOURCE_DIR}/tests/cli/run_case.py
                     --zorvante $<TARGET_FILE:${tool}> ${case})
  endforeach()

  # The command line the three tools share, as one table: --help, --version,
  # wrong command lines, files that cannot be read, the grammar.
  add_test(NAME tools.command_line
           COMMAND ${ZORVANTE_PYTHON} ${CMAKE_SOURCE_DIR}/tests/tools/check_command_line.py
                   --show $<TARGET_FILE:zorvante-show> --plot $<TARGET_FILE:zorvante-plot>
                   --dot $<TARGET_FILE:zorvante-dot> --version ${PROJECT_VERSION})

  # Every tool with its standard output full, closed or unread, and with its
  # memory running out; a plot too large to compute.
  add_test(NAME tools.run_failures
           COMMAND ${ZORVANTE_PYTHON} ${CMAKE_SOURCE_DIR}/tests/tools/check_run_failures.py
                   --show $<TARGET_FILE:zorvante-show> --plot $<TARGET_FILE:zorvante-plot>
                   --dot $<TARGET_FILE:zorvante-dot>)

  # The numbers of zorvante-plot against SciPy and NumPy, for the examples
  # and generated diagrams; its pictures, its failures, and the drawings of
  # zorvante-dot.
  add_test(NAME tools.plot_numbers
           COMMAND ${ZORVANTE_PYTHON} ${CMAKE_SOURCE_DIR}/tests/tools/check_plot_numbers.py
                   --zorvante $<TARGET_FILE:zorvante> --plot $<TARGET_FILE:zorvante-plot>)
  set_tests_properties(tools.plot_numbers PROPERTIES TIMEOUT 600)
  # Step and Bode samples of stiff and badly scaled systems against mpmath at
  # 50 digits, from the very doubles of the MAT-file; the cases that went
  # wrong once, each with its right answer.
  add_test(NAME tools.plot_exact
           COMMAND ${ZORVANTE_PYTHON} ${CMAKE_SOURCE_DIR}/tests/tools/check_plot_exact.py
                   --zorvante $<TARGET_FILE:zorvante> --plot $<TARGET_FILE:zorvante-plot>)
  set_tests_properties(tools.plot_exact PROPERTIES TIMEOUT 600)
  add_test(NAME tools.plot_pictures
           COMMAND ${ZORVANTE_PYTHON} ${CMAKE_SOURCE_DIR}/tests/tools/check_plot_pictures.py
                   --zorvante $<TARGET_FILE:zorvante> --plot $<TARGET_FILE:zorvante-plot>
                   --dot $<TARGET_FILE:zorvante-dot>)
  # The charts of a loop opened at a block: their numbers against the loop
  # worked out in mpmath from the diagram's factors, their pictures, their
  # refusals.
  add_test(NAME tools.loop_charts
           COMMAND ${ZORVANTE_PYTHON} ${CMAKE_SOURCE_DIR}/tests/tools/check_loop_charts.py
                   --plot $<TARGET_FILE:zorvante-plot>)
  set_tests_properties(tools.loop_charts PROPERTIES TIMEOUT 300)
  # The pole-zero map and the impulse response against the system worked out
  # in mpmath from the diagram's factors; their pictures.
  add_test(NAME tools.pzmap_impulse
           COMMAND ${ZORVANTE_PYTHON} ${CMAKE_SOURCE_DIR}/tests/tools/check_pzmap_impulse.py
                   --zorvante $<TARGET_FILE:zorvante> --plot $<TARGET_FILE:zorvante-plot>)
  set_tests_properties(tools.pzmap_impulse PROPERTIES TIMEOUT 300)

  # The root locus of textbook, biproper, positive-feedback and conditionally
  # stable loops against their characteristic polynomials in mpmath.
  add_test(NAME tools.root_locus
           COMMAND ${ZORVANTE_PYTHON} ${CMAKE_SOURCE_DIR}/tests/tools/check_root_locus.py
                   --show $<TARGET_FILE:zorvante-show> --plot $<TARGET_FILE:zorvante-plot>)
  set_tests_properties(tools.root_locus PROPERTIES TIMEOUT 300)

  # What `make install` puts in place.
  add_test(NAME tools.install
           COMMAND ${ZORVANTE_PYTHON} ${CMAKE_SOURCE_DIR}/tests/tools/check_install.py
                   ${CMAKE_COMMAND} ${CMAKE_BINARY_DIR})

  # The language reference names every message the program can print.
  add_test(NAME docs.language
           COMMAND ${ZORVANTE_PYTHON} ${CMAKE_SOURCE_DIR}/tests/docs/check_language.py
                   ${CMAKE_SOURCE_DIR})
  # Every command the README, the language reference and the manual page show
  # in a block marked as an example prints what they show; the second entry
  # proves on the same documents that a changed character is caught.
  set(shown_docs ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/docs/language.md
                 ${CMAKE_SOURCE_DIR}/docs/zorvante.1)
  set(shown_check ${ZORVANTE_PYTHON} ${CMAKE_SOURCE_DIR}/tests/docs/check_shown_commands.py
                  --bin $<TARGET_FILE_DIR:zorvante>)
  add_test(NAME docs.shown_commands COMMAND ${shown_check} ${shown_docs})
  add_test(NAME docs.shown_commands_caught COMMAND ${shown_check} --self-check ${shown_docs})
  # README's Quick start shows what `make run` prints; make runs it in a build
  # tree directly inside the sources, as `make run` and `make test` make it.
  get_filename_component(build_parent ${CMAKE_BINARY_DIR} DIRECTORY)
  if(build_parent STREQUAL CMAKE_SOURCE_DIR)
    add_test(NAME docs.quick_start
             COMMAND ${ZORVANTE_PYTHON} ${CMAKE_SOURCE_DIR}/tests/docs/check_quick_start.py
                     --source ${CMAKE_SOURCE_DIR} --build ${CMAKE_BINARY_DIR}
                     ${CMAKE_SOURCE_DIR}/README.md)
  endif()
endif()
