# Fuzz targets of the language runtime, built in the fuzz configuration
# (-DSESTAVA_FUZZ=ON, clang; scripts/fuzz_runtime.sh builds and runs them).
# The unit tests replay the seed corpus with every compiler.
foreach(target compiled_file expression)
  sestava_fuzz_target(${target}_fuzz SOURCES src/runtime/${target}_fuzz.cpp CORPUS tests/runtime/${target}_corpus)
endforeach()
