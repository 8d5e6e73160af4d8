# Relation store extras: fuzz targets (clang only) and the SQLite library
# of the side-by-side benchmark.

# Fuzz targets src/store/*_fuzz.cpp. Built with libFuzzer when the compiler
# is clang; the store's sources are compiled into each target with coverage
# instrumentation. A short smoke run of each is registered with CTest.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  file(GLOB store_fuzz_targets CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/store/*_fuzz.cpp)
  file(GLOB store_fuzz_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/store/*.cpp)
  list(FILTER store_fuzz_sources EXCLUDE REGEX "_fuzz\\.cpp$")
  list(APPEND store_fuzz_sources ${CMAKE_SOURCE_DIR}/src/platform/files.cpp ${CMAKE_SOURCE_DIR}/src/base/koi8.cpp
       ${CMAKE_SOURCE_DIR}/src/base/decimal.cpp ${CMAKE_SOURCE_DIR}/src/base/code_pages.cpp)
  foreach(target_source ${store_fuzz_targets})
    get_filename_component(name ${target_source} NAME_WE)
    add_executable(${name} ${target_source} ${store_fuzz_sources})
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined -g -O1)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(${name} PRIVATE ZLIB::ZLIB Threads::Threads)
    string(REPLACE "_fuzz" "" corpus ${name})
    # What the smoke run finds goes to a scratch corpus in the build tree,
    # never into the seed corpus of the sources.
    set(store_fuzz_scratch ${CMAKE_BINARY_DIR}/fuzz-corpus-${name})
    file(MAKE_DIRECTORY ${store_fuzz_scratch})
    add_test(NAME fuzz/${name}
             COMMAND ${name} -runs=2000 -max_len=4096 ${store_fuzz_scratch}
                     ${CMAKE_SOURCE_DIR}/tests/store/corpus/${corpus})
    set_tests_properties(fuzz/${name} PROPERTIES TIMEOUT 120)
  endforeach()
endif()

# The benchmark target is made after this file is read: attach SQLite to it
# at the end of the top directory.
find_package(SQLite3 QUIET)
function(store_attach_sqlite)
  if(TARGET store_bench AND SQLite3_FOUND)
    target_link_libraries(store_bench PRIVATE SQLite::SQLite3)
    target_compile_definitions(store_bench PRIVATE SESTAVA_WITH_SQLITE=1)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL store_attach_sqlite)
