# The sanitized configurations. Both compile every layer library, the tests
# and the program itself with the sanitizers, so that a fault in the code
# under test is found where it happens, not only in a harness:
#   -DSESTAVA_SANITIZE=ON  AddressSanitizer and UBSan (the unit tests run
#                          under them in CI, see scripts/test_sanitized.sh);
#   -DSESTAVA_FUZZ=ON      the same plus libFuzzer's coverage instrumentation
#                          (clang only), and the fuzz targets are built, each
#                          linked with -fsanitize=fuzzer.
# Included before the layers are declared: the flags reach every target.
option(SESTAVA_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(SESTAVA_FUZZ "Build the fuzz targets, the code under test instrumented for libFuzzer (clang)" OFF)

if(SESTAVA_FUZZ AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "SESTAVA_FUZZ needs clang: configure with CC=clang CXX=clang++")
endif()

set(sestava_sanitizers address,undefined)
if(SESTAVA_FUZZ)
  set(sestava_sanitizers fuzzer-no-link,address,undefined)
endif()
if(SESTAVA_FUZZ OR SESTAVA_SANITIZE)
  set(SESTAVA_SANITIZED ON)
  # Undefined behaviour stops the run like an address fault does, instead of
  # printing a line that a passing test would hide.
  add_compile_options(-fsanitize=${sestava_sanitizers} -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
else()
  set(SESTAVA_SANITIZED OFF)
endif()

# sestava_fuzz_target(NAME SOURCES file... [CORPUS dir...] [ARGS arg...]
#                     [LINK lib...])
#
# A libFuzzer target built from SOURCES (paths under the source tree) and
# linked to the instrumented program (sestava_core) unless LINK names what
# it needs instead. A smoke run over the seed corpora is a CTest entry
# (fuzz/NAME); what it finds goes to a scratch corpus in the build tree,
# never into the sources. Does nothing outside the fuzz configuration.
function(sestava_fuzz_target name)
  if(NOT SESTAVA_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "" "SOURCES;CORPUS;ARGS;LINK" ${ARGN})
  set(sources)
  foreach(s ${F_SOURCES})
    list(APPEND sources ${CMAKE_SOURCE_DIR}/${s})
  endforeach()
  add_executable(${name} ${sources})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  if(F_LINK)
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} PRIVATE ${F_LINK})
  else()
    # A target may call a library the program loads only when first used
    # (OpenSSL to make keys, say): it links the real one.
    target_link_libraries(${name} PRIVATE sestava_core lazy_real_libraries)
  endif()
  set(corpora)
  foreach(c ${F_CORPUS})
    list(APPEND corpora ${CMAKE_SOURCE_DIR}/${c})
  endforeach()
  # scripts/fuzz.sh runs the target longer from the same seeds and options.
  list(JOIN corpora " " seeds)
  list(JOIN F_ARGS " " options)
  file(WRITE ${CMAKE_BINARY_DIR}/fuzz-targets/${name} "seeds=\"${seeds}\"\noptions=\"${options}\"\n")
  set(scratch ${CMAKE_BINARY_DIR}/fuzz-corpus-${name})
  file(MAKE_DIRECTORY ${scratch})
  add_test(NAME fuzz/${name}
           COMMAND ${name} -runs=2000 -seed=1 ${F_ARGS} ${scratch} ${corpora}
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  set_tests_properties(fuzz/${name} PROPERTIES TIMEOUT 120 LABELS fuzz)
endfunction()
