# Menus: the fuzz target of the compiled menu file reader (clang only, like
# the others), with a short smoke run registered with CTest.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_executable(pull_down_menu_fuzz src/console/pull_down_menu_fuzz.cpp src/console/pull_down_menu.cpp
                 src/console/list_descriptor.cpp src/base/key_names.cpp)
  target_include_directories(pull_down_menu_fuzz PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_compile_options(pull_down_menu_fuzz PRIVATE -fsanitize=fuzzer,address,undefined -g -O1)
  target_link_options(pull_down_menu_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  set(menus_fuzz_scratch ${CMAKE_BINARY_DIR}/fuzz-corpus-pull_down_menu_fuzz)
  file(MAKE_DIRECTORY ${menus_fuzz_scratch})
  add_test(NAME fuzz/pull_down_menu_fuzz
           COMMAND pull_down_menu_fuzz -runs=2000 -max_len=8192 ${menus_fuzz_scratch}
                   ${CMAKE_SOURCE_DIR}/tests/console/corpus/pull_down_menu)
  set_tests_properties(fuzz/pull_down_menu_fuzz PROPERTIES TIMEOUT 120)
endif()
