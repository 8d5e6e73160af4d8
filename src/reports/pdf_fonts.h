// How the PDF writer shows a character of the internal code page: which of
// the two font variants of a face holds it, at which code, and how wide it
// is. Variant N is the face under WinAnsiEncoding; variant H is the embedded
// subset of the Czech and Slovak letters WinAnsi lacks.
#pragma once
#include <cstdint>

#include "reports/pdf_font_data.h"

namespace sestava::reports {

constexpr int pdf_family_count = 5;
// The family letters in selector order (0 C fixed pitch, 1 A sans, 2 T
// serif, 3 V wide sans, 4 H narrow sans).
constexpr char pdf_family_letters[pdf_family_count + 1] = "CATVH";

struct PdfGlyph {
  bool subset = false;  // variant H
  uint8_t code = '?';   // the byte written in the string
};

// The glyph of an internal (KOI8-ČS) character. Characters neither variant
// holds are shown as '?'.
PdfGlyph pdf_glyph(uint8_t internal);

// The face of a family letter and style; an unknown letter gives the
// fixed-pitch face.
const PdfFace& pdf_face(char family, bool bold);
int pdf_face_index(char family, bool bold);

// The advance of a character in 1/1000 of the font size.
int pdf_advance(const PdfFace& face, uint8_t internal);

}  // namespace sestava::reports
