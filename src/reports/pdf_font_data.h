// The faces of the PDF writer, generated at build time from the free fonts
// of the system (tools/pdf_fontgen.py): the metrics and WinAnsi widths of
// each family and style, and the embedded subset that holds the Czech and
// Slovak letters WinAnsi lacks.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace sestava::reports {

constexpr int pdf_face_count = 10;              // five families in two styles
constexpr int pdf_subset_letters = 20;          // č ď ě ľ ĺ ň ř ŕ ť ů, then the capitals
constexpr int pdf_first_subset_code = 33;       // the code of subset letter 0

struct PdfFace {
  char family;            // C, A, T, V, H
  char style;             // N normal, B bold
  const char* base_name;  // the /BaseFont of both variants
  int fixed_pitch;
  int ascent, descent, cap_height, italic_angle, stem_v;
  int bbox[4];
  int space_width;
  std::array<int16_t, 224> widths;                     // WinAnsi codes 32..255, 1/1000 em
  std::array<int16_t, pdf_subset_letters> subset_widths;
  const unsigned char* program;  // the subset font program, zlib-compressed
  std::size_t program_size;
  std::size_t program_length;    // uncompressed
};

extern const std::array<PdfFace, pdf_face_count> pdf_faces;

}  // namespace sestava::reports
