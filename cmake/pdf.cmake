# The PDF writer's faces: metrics, WinAnsi widths and the subsets of the
# Czech letters, generated at build time from the free fonts of the system.
set(PDF_FONT_SOURCE_DIRS /usr/share/fonts/truetype CACHE STRING "Where the TrueType fonts of the PDF writer are")
set(pdf_font_data ${CMAKE_BINARY_DIR}/generated/pdf_font_data.cpp)
add_custom_command(
  OUTPUT ${pdf_font_data}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tools/pdf_fontgen.py ${pdf_font_data} ${PDF_FONT_SOURCE_DIRS}
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/pdf_fontgen.py
  COMMENT "Generating the PDF font data")
target_sources(reports PRIVATE ${pdf_font_data})
