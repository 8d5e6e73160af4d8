# Compressed files and archives: libFuzzer targets for the explode decoder
# and the archive reader, built in the fuzz configuration (-DSESTAVA_FUZZ=ON,
# clang; scripts/fuzz_archive.sh builds and runs them). The replay of the
# checked-in corpus through the decoder is part of the unit tests
# (tests/comm/archive/fuzz_corpus_test.cpp), so CI covers it with any
# compiler.
foreach(target explode_fuzz zpp_reader_fuzz)
  sestava_fuzz_target(${target} SOURCES src/comm/archive/${target}.cpp CORPUS tests/comm/archive/corpus)
endforeach()

# ZIP archives are listed through libzip (ZIP64, UTF-8 names).
find_package(PkgConfig REQUIRED)
pkg_check_modules(ARCHIVE_LIBZIP REQUIRED IMPORTED_TARGET libzip)
target_link_libraries(comm PUBLIC PkgConfig::ARCHIVE_LIBZIP)
