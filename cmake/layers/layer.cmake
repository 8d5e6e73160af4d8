# sestava_layer(NAME DIRS dir... [DEPENDS lower-layer...]
#               [REGISTERS header:function...])
#
# One layer of the program: a static library of the sources in the given
# folders of src/ (not their subfolders, which are layers of their own).
# The layer's headers are published through a directory of links of its
# own, so that only the layers linked to it (the ones above) can include
# them; it sees its own headers and those of the layers below it.
# A layer of statements names the functions that register its statement
# groups (REGISTERS); the shell calls them in the order the layers are
# declared (see sestava_assembly), so that adding a subsystem touches no
# hand-kept list.
set(SESTAVA_LAYER_INCLUDE_DIR ${CMAKE_BINARY_DIR}/layer-include)

function(sestava_layer name)
  cmake_parse_arguments(L "" "" "DIRS;DEPENDS;REGISTERS" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY SESTAVA_STATEMENT_GROUPS ${L_REGISTERS})
  set(sources)
  set(include_root ${SESTAVA_LAYER_INCLUDE_DIR}/${name})
  file(REMOVE_RECURSE ${include_root})
  foreach(dir ${L_DIRS})
    file(GLOB dir_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${dir}/*.cpp)
    list(FILTER dir_sources EXCLUDE REGEX "_fuzz\\.cpp$")
    list(APPEND sources ${dir_sources})
    # What may be included: headers, tables, and the fuzz entry points that
    # the replay tests include.
    file(GLOB published CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${dir}/*.h
         ${CMAKE_SOURCE_DIR}/src/${dir}/*.def ${CMAKE_SOURCE_DIR}/src/${dir}/*_fuzz.cpp)
    file(MAKE_DIRECTORY ${include_root}/${dir})
    foreach(header ${published})
      get_filename_component(file_name ${header} NAME)
      file(CREATE_LINK ${header} ${include_root}/${dir}/${file_name} SYMBOLIC)
    endforeach()
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${include_root})
  target_link_libraries(${name} PUBLIC ${L_DEPENDS})
endfunction()

# sestava_assembly(TARGET): writes the function that assembles the system,
# `assemble_system` (shell/system.h), from what the layers registered, and
# builds it into TARGET. ORDER STATEMENT GROUPS: a group registered later
# may replace a handler of an earlier one for the same keyword.
function(sestava_assembly target)
  get_property(groups GLOBAL PROPERTY SESTAVA_STATEMENT_GROUPS)
  set(includes "")
  set(calls "")
  foreach(entry ${groups})
    string(REPLACE ":" ";" fields ${entry})
    list(GET fields 0 header)
    list(GET fields 1 function)
    string(APPEND includes "#include \"${header}\"\n")
    string(APPEND calls "  ${function}(rt);\n")
  endforeach()
  set(generated ${CMAKE_BINARY_DIR}/generated/assemble_system.cpp)
  file(CONFIGURE OUTPUT ${generated} CONTENT
"// Written by the build from the statement groups the layers register
// (CMakeLists.txt, REGISTERS); do not edit.
#include \"shell/system.h\"
#include \"runtime/runtime.h\"
${includes}
namespace sestava {

void assemble_system(Runtime& rt) {
${calls}}

}  // namespace sestava
")
  target_sources(${target} PRIVATE ${generated})
endfunction()
