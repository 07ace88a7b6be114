# One static library per folder: every .cpp beside the CMakeLists is part of it, and every
# .cpp under tests/ goes into one GoogleTest program registered with ctest.
function(kestrune_library folder)
  cmake_parse_arguments(ARG "" "" "DEPS;TEST_DEPS" ${ARGN})
  set(target kestrune_${folder})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(${target} STATIC ${sources})
    set(scope PUBLIC)
  else()
    add_library(${target} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${target} ${scope} ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} ${scope} ${ARG_DEPS})

  file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(test_sources AND BUILD_TESTING)
    add_executable(${target}_tests ${test_sources})
    target_link_libraries(${target}_tests PRIVATE ${target} ${ARG_TEST_DEPS} GTest::gtest_main
                                                  GTest::gmock)
    kestrune_discover_tests(${target}_tests LABELS unit ${folder}
                            WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  endif()
endfunction()

# Registers a GoogleTest program's tests with ctest, each test under every label given.
# gtest_discover_tests flattens a list inside PROPERTIES, so "unit;feed" would set the label unit
# alone; the labels are instead set on the discovered tests by a script that ctest reads after the
# discovery's.
function(kestrune_discover_tests target)
  cmake_parse_arguments(ARG "" "WORKING_DIRECTORY" "LABELS;PROPERTIES" ${ARGN})
  if(NOT ARG_WORKING_DIRECTORY)
    set(ARG_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST TEST_LIST ${target}_TESTS
                       WORKING_DIRECTORY ${ARG_WORKING_DIRECTORY}
                       PROPERTIES ${ARG_PROPERTIES})
  set(labels_script ${CMAKE_CURRENT_BINARY_DIR}/${target}_labels.cmake)
  file(WRITE ${labels_script}
       "if(${target}_TESTS)\n"
       "  set_tests_properties(\${${target}_TESTS} PROPERTIES LABELS \"${ARG_LABELS}\")\n"
       "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_script})
endfunction()

# Every preset builds in unity batches (CMAKE_UNITY_BUILD): most of a file's compile time
# is its headers. Files whose helpers in unnamed namespaces share names with another file's are
# compiled alone.
function(kestrune_compile_alone)
  set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()
