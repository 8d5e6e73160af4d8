/*
 * Maps each byte of the internal code page to a font variant and a code, and measures it. The 256
 * glyphs are worked out once by way of Unicode, WinAnsi first and the subset second; pdf_glyph and
 * pdf_advance then only index tables. The codes also index the width arrays of PdfFace, so the
 * order of subset_letters must match the generated font data.
 */
#include "reports/pdf_fonts.h"

#include <array>

#include "base/koi8.h"

namespace sestava::reports {

namespace {

// The letters of the subset, in the order of its codes.
constexpr char32_t subset_letters[pdf_subset_letters] = {
    U'č', U'ď', U'ě', U'ľ', U'ĺ', U'ň', U'ř', U'ŕ', U'ť', U'ů',
    U'Č', U'Ď', U'Ě', U'Ľ', U'Ĺ', U'Ň', U'Ř', U'Ŕ', U'Ť', U'Ů'};

// The characters of codes 128..159 of WinAnsiEncoding (0: none).
constexpr char32_t winansi_high[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

int winansi_code(char32_t u) {
  if (u >= 32 && u < 127) return int(u);
  if (u >= 160 && u <= 255) return int(u);
  for (int i = 0; i < 32; ++i)
    if (winansi_high[i] == u) return 128 + i;
  return -1;
}

std::array<PdfGlyph, 256> build_glyph_table() {
  std::array<PdfGlyph, 256> table{};
  for (int c = 0; c < 256; ++c) {
    char32_t u = koi8::to_unicode(uint8_t(c));
    PdfGlyph g;
    if (int w = winansi_code(u); w >= 0) {
      g.code = uint8_t(w);
    } else {
      // č is letter 0 and gets code 33, Ů is letter 19 and gets 52. Without a match g keeps its
      // default, '?' in variant N.
      for (int i = 0; i < pdf_subset_letters; ++i)
        if (subset_letters[i] == u) g = PdfGlyph{true, uint8_t(pdf_first_subset_code + i)};
    }
    table[size_t(c)] = g;
  }
  return table;
}

const std::array<PdfGlyph, 256>& glyph_table() {
  static const std::array<PdfGlyph, 256> table = build_glyph_table();
  return table;
}

}  // namespace

PdfGlyph pdf_glyph(uint8_t internal) { return glyph_table()[internal]; }

int pdf_face_index(char family, bool bold) {
  for (int i = 0; i < pdf_face_count; ++i)
    if (pdf_faces[size_t(i)].family == family && (pdf_faces[size_t(i)].style == 'B') == bold) return i;
  // Counts on the fixed-pitch face standing first in pdf_faces, normal at 0 and bold at 1.
  return bold ? 1 : 0;
}

const PdfFace& pdf_face(char family, bool bold) { return pdf_faces[size_t(pdf_face_index(family, bold))]; }

int pdf_advance(const PdfFace& face, uint8_t internal) {
  PdfGlyph g = pdf_glyph(internal);
  if (g.subset) return face.subset_widths[size_t(g.code - pdf_first_subset_code)];
  // The widths start at code 32, so 'A' (65) reads entry 33.
  return g.code >= 32 ? face.widths[size_t(g.code - 32)] : face.space_width;
}

}  // namespace sestava::reports
