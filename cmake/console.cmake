# The console: the window front end (SDL2), PNG dumps (libpng), and the
# screen fonts generated at build time from the system's console fonts.
find_package(PkgConfig REQUIRED)
pkg_check_modules(CONSOLE_SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(CONSOLE_PNG REQUIRED IMPORTED_TARGET libpng)
# The window front end and the sound device of the Linux layer use SDL2; the
# console writes its PNG dumps itself.
target_link_libraries(platform PUBLIC lazy_sdl2)  # loaded when first used: lazy_libraries.cmake
target_link_libraries(frontends PUBLIC lazy_sdl2)
# The terminal front end reads its key sequences and colours from terminfo.
pkg_check_modules(CONSOLE_TINFO REQUIRED IMPORTED_TARGET tinfo)
target_link_libraries(frontends PUBLIC PkgConfig::CONSOLE_TINFO)
target_link_libraries(console PUBLIC PkgConfig::CONSOLE_PNG)

# The font generator is built from the few sources it needs, so that the
# core library can depend on the fonts it generates.
set(console_fontgen_sources
    ${CMAKE_SOURCE_DIR}/tools/fontgen.cpp
    ${CMAKE_SOURCE_DIR}/src/console/box_chars.cpp
    ${CMAKE_SOURCE_DIR}/src/base/text_codec.cpp
    ${CMAKE_SOURCE_DIR}/src/base/koi8.cpp)
add_executable(fontgen ${console_fontgen_sources})
target_include_directories(fontgen PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(fontgen PRIVATE ZLIB::ZLIB)

set(CONSOLE_FONT_SOURCE_DIR /usr/share/consolefonts CACHE PATH "Where the PSF console fonts are")
set(console_font_dir ${CMAKE_BINARY_DIR}/fonts)
set(console_font_outputs)
# Output name, source font, glyph height.
foreach(spec vga16.fnt:Lat2-VGA16.psf.gz:16 ega14.fnt:Lat2-VGA14.psf.gz:14 vga8.fnt:Lat2-VGA8.psf.gz:8)
  string(REPLACE ":" ";" fields ${spec})
  list(GET fields 0 out_name)
  list(GET fields 1 in_name)
  list(GET fields 2 height)
  add_custom_command(
    OUTPUT ${console_font_dir}/${out_name}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${console_font_dir}
    COMMAND fontgen ${CONSOLE_FONT_SOURCE_DIR}/${in_name} ${console_font_dir}/${out_name} ${height}
    DEPENDS fontgen ${CONSOLE_FONT_SOURCE_DIR}/${in_name}
    COMMENT "Generating screen font ${out_name}")
  list(APPEND console_font_outputs ${console_font_dir}/${out_name})
endforeach()
# The default font list of the graphic-text mode.
add_custom_command(
  OUTPUT ${console_font_dir}/font5w
  COMMAND ${CMAKE_COMMAND} -E make_directory ${console_font_dir}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/src/console/font5w.txt ${console_font_dir}/font5w
  DEPENDS ${CMAKE_SOURCE_DIR}/src/console/font5w.txt)
list(APPEND console_font_outputs ${console_font_dir}/font5w)
add_custom_target(console_fonts ALL DEPENDS ${console_font_outputs})
add_dependencies(console console_fonts)
# Where the generated fonts are when the system search path has none.
target_compile_definitions(console PUBLIC SESTAVA_FONT_DIR="${console_font_dir}")

# The program the front-end peer tests drive (tests/peers/console_*_peer.py).
add_executable(console_demo ${CMAKE_SOURCE_DIR}/tests/peers/console_demo.cpp)
target_link_libraries(console_demo PRIVATE sestava_core)
