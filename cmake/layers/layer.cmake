# sestava_layer(NAME DIRS dir... [DEPENDS lower-layer...])
#
# One layer of the program: a static library of the sources in the given
# folders of src/ (not their subfolders, which are layers of their own).
# The layer's headers are published through a directory of links of its
# own, so that only the layers linked to it (the ones above) can include
# them; it sees its own headers and those of the layers below it.
set(SESTAVA_LAYER_INCLUDE_DIR ${CMAKE_BINARY_DIR}/layer-include)

function(sestava_layer name)
  cmake_parse_arguments(L "" "" "DIRS;DEPENDS" ${ARGN})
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
