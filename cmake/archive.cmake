# Compressed files and archives: libFuzzer targets for the explode decoder
# and the archive reader. They need clang; with another compiler run
# scripts/fuzz_archive.sh, which builds them with clang++ on its own.
# The replay of the checked-in corpus through the decoder is part of the
# unit tests (tests/comm/archive/fuzz_corpus_test.cpp), so CI covers it with
# any compiler.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  foreach(target explode_fuzz zpp_reader_fuzz)
    add_executable(${target} ${CMAKE_SOURCE_DIR}/src/comm/archive/${target}.cpp)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer,address)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer,address)
    target_link_libraries(${target} PRIVATE sestava_core)
    # New inputs go to a directory of the build (libFuzzer writes into the
    # first corpus directory); the checked-in corpus is only read.
    set(scratch ${CMAKE_BINARY_DIR}/fuzz-corpus-${target})
    file(MAKE_DIRECTORY ${scratch})
    add_test(NAME fuzz/${target}
             COMMAND ${target} -runs=2000 ${scratch} ${CMAKE_SOURCE_DIR}/tests/comm/archive/corpus
             WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(fuzz/${target} PROPERTIES TIMEOUT 120)
  endforeach()
endif()
