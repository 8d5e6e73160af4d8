// The text of a page as one BT ... ET block. The first run after BT is
// placed with an absolute Tm; after that the writer keeps track of where the
// reader's pen stands. A run or a font change that continues exactly where
// the last glyph ended writes no move at all (a Tj advances the pen by the
// widths of the font dictionary), and any other start is a Td relative to
// the last placed point. Lines of a listing thus repeat byte for byte apart
// from their own text, which is what makes the compressed page small.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "reports/page_model.h"
#include "reports/pdf_font_data.h"

namespace sestava::reports {

// Appends a number given in ten-thousandths: at most four decimals, no
// trailing zeros or point, then nothing (the caller adds the blank).
void append_pdf_fixed(std::string& out, long long ten_thousandths);

// Appends the runs of a page (y measured down from the top of a page
// `page_height` points high) and marks the faces they use.
void append_text_block(std::string& out, const std::vector<TextRun>& runs, double page_height,
                       std::array<bool, pdf_face_count>& faces_used);

}  // namespace sestava::reports
