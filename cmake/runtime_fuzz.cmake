# Fuzz targets of the language runtime, built with libFuzzer when the
# compiler is clang. A short smoke run is registered as a test.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_executable(compiled_file_fuzz src/runtime/compiled_file_fuzz.cpp)
  target_compile_options(compiled_file_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(compiled_file_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(compiled_file_fuzz PRIVATE sestava_core)
  add_test(NAME fuzz/compiled_file_smoke
           COMMAND compiled_file_fuzz -runs=2000 -seed=1 ${CMAKE_SOURCE_DIR}/tests/runtime/compiled_file_corpus)
  set_tests_properties(fuzz/compiled_file_smoke PROPERTIES TIMEOUT 120)
endif()
