# A library is made of folders of units: each unit foo.h + foo.cpp with its
# test foo_test.cpp beside it, and one test program per folder, so that the
# units of one folder are tested together.

# The static library NAME of every unit in the folders src/FOLDER.
function(zorvante_library name)
  set(sources)
  foreach(folder ${ARGN})
    file(GLOB folder_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp)
    list(FILTER folder_sources EXCLUDE REGEX "_test\\.cpp$")
    list(APPEND sources ${folder_sources})
  endforeach()
  add_library(${name} STATIC ${sources})
endfunction()

# FOLDER_tests, the tests of src/FOLDER against LIBRARY, for every folder given.
function(zorvante_unit_tests library)
  foreach(folder ${ARGN})
    file(GLOB folder_tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*_test.cpp)
    if(folder_tests)
      add_executable(${folder}_tests ${folder_tests})
      target_link_libraries(${folder}_tests PRIVATE ${library} GTest::gtest GTest::gtest_main)
      gtest_discover_tests(${folder}_tests DISCOVERY_TIMEOUT 60)
    endif()
  endforeach()
endfunction()
