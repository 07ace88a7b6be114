# A fuzz target is one source defining LLVMFuzzerTestOneInput. With KESTRUNE_LIBFUZZER (the fuzz
# preset, clang) it links libFuzzer and lands in the build folder's top, where the README's fuzz
# commands run it. Otherwise it links a replay main of ours, and a test hands it every file of its
# seeds folder, so the test run keeps each target building, linking what its sources need, and
# reading its seeds under whatever sanitizers the preset has.
option(KESTRUNE_LIBFUZZER "Link the fuzz targets with libFuzzer (clang only)" OFF)

function(kestrune_fuzz_target name)
  cmake_parse_arguments(ARG "" "SOURCE;SEEDS" "DEPS" ${ARGN})
  if(KESTRUNE_LIBFUZZER)
    add_executable(${name} ${ARG_SOURCE})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  elseif(BUILD_TESTING)
    add_executable(${name} ${ARG_SOURCE} ${PROJECT_SOURCE_DIR}/cmake/fuzz_replay_main.cpp)
    get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    add_test(NAME ${name}_seeds COMMAND ${name} ${ARG_SEEDS})
    set_tests_properties(${name}_seeds PROPERTIES LABELS "unit;fuzz;${folder}")
  else()
    return()
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
endfunction()
