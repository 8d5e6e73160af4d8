# Relation store extras: fuzz targets (clang only) and the SQLite library
# of the side-by-side benchmark.

# Fuzz targets src/store/*_fuzz.cpp, built in the fuzz configuration
# (-DSESTAVA_FUZZ=ON, clang; scripts/fuzz_store.sh builds and runs them).
file(GLOB store_fuzz_targets CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/store/*_fuzz.cpp)
foreach(target_source ${store_fuzz_targets})
  get_filename_component(name ${target_source} NAME_WE)
  string(REPLACE "_fuzz" "" corpus ${name})
  sestava_fuzz_target(${name} SOURCES src/store/${name}.cpp CORPUS tests/store/corpus/${corpus}
                      ARGS -max_len=4096)
endforeach()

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
