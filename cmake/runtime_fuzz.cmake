# Fuzz targets of the language runtime, built with libFuzzer when the
# compiler is clang (scripts/fuzz_runtime.sh builds and runs them on their
# own). A short smoke run is registered as a test; it writes what it finds
# into a scratch corpus in the build tree, never into the sources. The unit
# tests replay the seed corpus with every compiler.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_executable(compiled_file_fuzz src/runtime/compiled_file_fuzz.cpp)
  target_compile_options(compiled_file_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(compiled_file_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(compiled_file_fuzz PRIVATE sestava_core)
  set(runtime_fuzz_scratch ${CMAKE_BINARY_DIR}/fuzz-corpus-compiled_file_fuzz)
  file(MAKE_DIRECTORY ${runtime_fuzz_scratch})
  add_test(NAME fuzz/compiled_file_fuzz
           COMMAND compiled_file_fuzz -runs=2000 -seed=1 ${runtime_fuzz_scratch}
                   ${CMAKE_SOURCE_DIR}/tests/runtime/compiled_file_corpus)
  set_tests_properties(fuzz/compiled_file_fuzz PROPERTIES TIMEOUT 120)
endif()
