# Fuzz targets of the language runtime, built with libFuzzer when the
# compiler is clang (scripts/fuzz_runtime.sh builds and runs them on their
# own). A short smoke run is registered as a test; it writes what it finds
# into a scratch corpus in the build tree, never into the sources. The unit
# tests replay the seed corpus with every compiler.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  foreach(target compiled_file expression)
    add_executable(${target}_fuzz src/runtime/${target}_fuzz.cpp)
    target_compile_options(${target}_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${target}_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(${target}_fuzz PRIVATE sestava_core)
    set(runtime_fuzz_scratch ${CMAKE_BINARY_DIR}/fuzz-corpus-${target}_fuzz)
    file(MAKE_DIRECTORY ${runtime_fuzz_scratch})
    add_test(NAME fuzz/${target}_fuzz
             COMMAND ${target}_fuzz -runs=2000 -seed=1 ${runtime_fuzz_scratch}
                     ${CMAKE_SOURCE_DIR}/tests/runtime/${target}_corpus)
    set_tests_properties(fuzz/${target}_fuzz PROPERTIES TIMEOUT 120)
  endforeach()
endif()
