# One static library per subsystem folder; the sources are found by glob so a
# new file needs no edit here.
# AUTOMOC: the library has Qt classes with signals and slots.
function(halvane_library name)
  cmake_parse_arguments(ARG "AUTOMOC" "" "DIRS;DEPS" ${ARGN})
  set(sources)
  foreach(dir ${ARG_DIRS})
    file(GLOB dir_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${dir}/*.cpp)
    list(APPEND sources ${dir_sources})
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    if(ARG_AUTOMOC)
      set_target_properties(${name} PROPERTIES AUTOMOC ON)
    endif()
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    # A subsystem whose folder is still empty.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# One test program per folder under tests/, labelled for ctest -L.
function(halvane_test name)
  cmake_parse_arguments(ARG "" "LABEL" "DIRS;DEPS" ${ARGN})
  set(sources)
  foreach(dir ${ARG_DIRS})
    file(GLOB dir_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${dir}/*.cpp)
    list(APPEND sources ${dir_sources})
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} halvane_testsupport GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    HALVANE_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data"
    HALVANE_RESOURCE_DIR="${HALVANE_RESOURCE_DIR}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS ${ARG_LABEL} TIMEOUT 600)
endfunction()

# One QtTest program per *Test.cpp under the given test folders, run on the
# offscreen platform; *Support.cpp files of a folder are shared by its tests.
function(halvane_qttests)
  cmake_parse_arguments(ARG "" "LABEL" "DIRS;DEPS" ${ARGN})
  foreach(dir ${ARG_DIRS})
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${dir}/*Test.cpp)
    file(GLOB support CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${dir}/*Support.cpp)
    string(REPLACE "/" "_" prefix ${dir})
    foreach(test ${tests})
      get_filename_component(base ${test} NAME_WE)
      set(name ${prefix}_${base})
      add_executable(${name} ${test} ${support})
      set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests AUTOMOC ON)
      target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
      target_link_libraries(${name} PRIVATE ${ARG_DEPS} Qt6::Test)
      target_compile_definitions(${name} PRIVATE
        HALVANE_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data"
        HALVANE_RESOURCE_DIR="${HALVANE_RESOURCE_DIR}")
      add_test(NAME ${name} COMMAND ${name})
      set_tests_properties(${name} PROPERTIES LABELS ${ARG_LABEL} TIMEOUT 300
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_QUICK_BACKEND=software")
    endforeach()
  endforeach()
endfunction()
