# System font faces for the font list's "t" lines: fontconfig finds a face
# by name, FreeType renders its glyphs into the screen's bitmap font form.
find_package(PkgConfig REQUIRED)
pkg_check_modules(FONTS_FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(FONTS_FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
target_link_libraries(console PUBLIC lazy_freetype lazy_fontconfig)  # loaded when first used: lazy_libraries.cmake
