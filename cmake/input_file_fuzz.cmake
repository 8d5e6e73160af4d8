# Fuzz targets of the files a user or an installation hands the program:
# command files (reader, line lexer, compiler), the init file and the key
# settings file, keyboard layouts, the error file and window icons. Built in the fuzz
# configuration (-DSESTAVA_FUZZ=ON, clang; scripts/fuzz.sh runs them); each
# seed corpus is tests/fuzz/corpus/<target>/.
foreach(entry runtime/command_file runtime/error_file console/init_file console/key_layout console/icon_file)
  get_filename_component(name ${entry} NAME)
  sestava_fuzz_target(${name}_fuzz SOURCES src/${entry}_fuzz.cpp CORPUS tests/fuzz/corpus/${name}_fuzz)
endforeach()
