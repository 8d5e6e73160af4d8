# Reports extras: the printer driver fuzz target (clang only, like the
# store's), with a short smoke run registered with CTest.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(reports_fuzz_sources ${CMAKE_SOURCE_DIR}/src/reports/printer_driver.cpp
      ${CMAKE_SOURCE_DIR}/src/reports/printer_output.cpp ${CMAKE_SOURCE_DIR}/src/reports/attributed_line.cpp
      ${CMAKE_SOURCE_DIR}/src/base/text_lines.cpp)
  add_executable(printer_driver_fuzz src/reports/printer_driver_fuzz.cpp ${reports_fuzz_sources})
  target_include_directories(printer_driver_fuzz PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_compile_options(printer_driver_fuzz PRIVATE -fsanitize=fuzzer,address,undefined -g -O1)
  target_link_options(printer_driver_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  set(reports_fuzz_scratch ${CMAKE_BINARY_DIR}/fuzz-corpus-printer_driver_fuzz)
  file(MAKE_DIRECTORY ${reports_fuzz_scratch})
  add_test(NAME fuzz/printer_driver_fuzz
           COMMAND printer_driver_fuzz -runs=2000 -max_len=8192 ${reports_fuzz_scratch}
                   ${CMAKE_SOURCE_DIR}/tests/reports/corpus/printer_driver)
  set_tests_properties(fuzz/printer_driver_fuzz PROPERTIES TIMEOUT 120)
endif()
