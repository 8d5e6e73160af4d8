/*
 * Turns the text runs of a page into one block of PDF text operators. TextBlockWriter mirrors what
 * the reader holds, namely colour, font, line start and pen, and writes an operator only when that
 * has to change. Runs are cut where the font variant changes, and the pen advances by the reader's
 * widths rather than the layout's, so any difference between them is corrected at the next piece.
 * Coordinates are kept as whole ten-thousandths to make rounding predictable.
 */
#include "reports/pdf_text_block.h"

#include <cmath>
#include <cstdint>

#include "reports/pdf_fonts.h"

namespace sestava::reports {

namespace {

// A pen closer than this to where a glyph should start needs no move; the
// numbers of the content have four decimals anyway.
constexpr double same_place = 0.0001;
// Lies outside the 24 bits of a real colour, so the first run of a block writes its own.
constexpr Rgb no_colour = 0xFFFFFFFF;

// 7.2 becomes 72000. Infinities and NaN become 0, as PDF has no way to write them.
long long ten_thousandths(double v) { return std::isfinite(v) ? std::llround(v * 10000) : 0; }

void append_unsigned(std::string& out, unsigned long long v) {
  char b[24];
  int n = 0;
  do b[n++] = char('0' + v % 10), v /= 10;
  while (v);
  while (n) out += b[--n];
}

// The width a reader gives a glyph: the /Widths entry of the variant that
// holds it (codes below 32 have none).
int dictionary_width(const PdfFace& face, PdfGlyph g) {
  if (g.subset) return face.subset_widths[size_t(g.code - pdf_first_subset_code)];
  return g.code >= 32 ? face.widths[size_t(g.code - 32)] : 0;
}

// The advance the layout gave the glyph.
int layout_width(const PdfFace& face, uint8_t internal) {
  // A fixed-pitch glyph advances 600 whatever its width entry says; at 12 points that is 7.2, the
  // default advance of PageGeometry.
  return face.fixed_pitch ? 600 : pdf_advance(face, internal);
}

// Parentheses and the backslash have a meaning inside a PDF string and are escaped. Bytes outside
// printable ASCII become octal, 0xE1 for instance \341; three digits are written each time so that
// a digit following in the text is not read as part of the code.
void append_glyph_byte(std::string& out, uint8_t c) {
  if (c == '(' || c == ')' || c == '\\') {
    out += '\\';
    out += char(c);
  } else if (c < 32 || c >= 127) {
    out += '\\';
    out += char('0' + (c >> 6));
    out += char('0' + ((c >> 3) & 7));
    out += char('0' + (c & 7));
  } else {
    out += char(c);
  }
}

class TextBlockWriter {
 public:
  TextBlockWriter(std::string& out, double page_height) : out_(out), page_height_(page_height) {}

  void run(const TextRun& r, std::array<bool, pdf_face_count>& faces_used) {
    int face_index = pdf_face_index(r.font.family, r.font.bold);
    const PdfFace& face = pdf_faces[size_t(face_index)];
    faces_used[size_t(face_index)] = true;
    if (r.colour != colour_) {
      colour_ = r.colour;
      append_component(colour_ >> 16);
      append_component(colour_ >> 8);
      append_component(colour_);
      out_ += "rg\n";
    }
    long long size = ten_thousandths(r.font.size);
    // The reader computes with the rounded size it was given, so the pen does too; the layout
    // position below uses the exact one.
    double written_size = double(size) / 10000;
    // The model measures down from the top, PDF up from the bottom: a baseline of 27.48 on a page
    // of 841.8898 is written as 814.4098.
    double y = page_height_ - r.baseline;
    int advanced = 0;  // layout advance from the start of the run, 1/1000 of the size
    size_t i = 0;
    while (i < r.text.size()) {
      // Taken from the character at i, so the inner loop consumes at least that one and the outer
      // loop ends.
      bool subset = pdf_glyph(uint8_t(r.text[i])).subset;
      // Measured from the start of the run, so errors do not add up from piece to piece. Ten
      // glyphs of 600 at 12 points put the next piece 72 points on.
      move_to(r.x + advanced * r.font.size / 1000.0, y);
      select_font(face, face_index, subset, size);
      out_ += '(';
      int implied = 0;
      for (; i < r.text.size(); ++i) {
        uint8_t ch = uint8_t(r.text[i]);
        PdfGlyph g = pdf_glyph(ch);
        if (g.subset != subset) break;
        append_glyph_byte(out_, g.code);
        implied += dictionary_width(face, g);
        advanced += layout_width(face, ch);
      }
      out_ += ")Tj\n";
      pen_x_ += implied * written_size / 1000.0;
    }
  }

 private:
  void append_component(Rgb c) {
    append_pdf_fixed(out_, ten_thousandths((c & 0xFF) / 255.0));
    out_ += ' ';
  }

  void move_to(double x, double y) {
    if (placed_ && std::fabs(x - pen_x_) < same_place && std::fabs(y - pen_y_) < same_place) return;
    long long px = ten_thousandths(x), py = ten_thousandths(y);
    if (!placed_) {
      // After BT the pen is wherever the reader starts it: place absolutely.
      out_ += "1 0 0 1 ";
      append_pdf_fixed(out_, px);
      out_ += ' ';
      append_pdf_fixed(out_, py);
      out_ += " Tm\n";
      placed_ = true;
    } else {
      // Td counts from the start of the text line, not from the pen. Subtracting rounded whole
      // numbers makes the moves add up exactly.
      append_pdf_fixed(out_, px - line_x_);
      out_ += ' ';
      append_pdf_fixed(out_, py - line_y_);
      out_ += " Td\n";
    }
    line_x_ = px;
    line_y_ = py;
    pen_x_ = double(px) / 10000;
    pen_y_ = double(py) / 10000;
  }

  void select_font(const PdfFace& face, int face_index, bool subset, long long size) {
    if (face_index == font_face_ && subset == font_subset_ && size == font_size_) return;
    font_face_ = face_index;
    font_subset_ = subset;
    font_size_ = size;
    // Gives names such as /CBH: family C, bold, subset variant. The page's font resources must use
    // the same names.
    out_ += '/';
    out_ += face.family;
    out_ += face.style;
    out_ += subset ? 'H' : 'N';
    out_ += ' ';
    append_pdf_fixed(out_, size);
    out_ += " Tf\n";
  }

  std::string& out_;
  double page_height_;
  bool placed_ = false;
  long long line_x_ = 0, line_y_ = 0;  // the start of the reader's text line
  double pen_x_ = 0, pen_y_ = 0;      // where the reader's next glyph goes
  int font_face_ = -1;
  bool font_subset_ = false;
  long long font_size_ = 0;
  Rgb colour_ = no_colour;
};

}  // namespace

void append_pdf_fixed(std::string& out, long long v) {
  // Negated as unsigned, which also holds for the smallest long long, where -v would overflow.
  unsigned long long a = v < 0 ? 0ULL - (unsigned long long)v : (unsigned long long)v;
  if (v < 0) out += '-';
  append_unsigned(out, a / 10000);
  unsigned frac = unsigned(a % 10000);
  if (!frac) return;
  char digits[4];
  // Fills all four places, so 500 gives 0500 and is written as 0.05 once the trailing zeros are
  // cut. A fraction of 0 has returned already, so the cut stops at a digit.
  for (int k = 3; k >= 0; --k) digits[k] = char('0' + frac % 10), frac /= 10;
  int n = 4;
  while (digits[n - 1] == '0') --n;
  out += '.';
  out.append(digits, size_t(n));
}

void append_text_block(std::string& out, const std::vector<TextRun>& runs, double page_height,
                       std::array<bool, pdf_face_count>& faces_used) {
  // No runs, no block. faces_used is only ever set here, so one array can gather the faces of
  // several pages.
  if (runs.empty()) return;
  out += "BT\n";
  TextBlockWriter writer(out, page_height);
  for (const TextRun& r : runs) writer.run(r, faces_used);
  out += "ET\n";
}

}  // namespace sestava::reports
