/*
 * Lays attributed lines out as pages of text runs, rectangles and line segments, measured in
 * points from the top left. line() draws at the current position and leaves it on the same line;
 * control() moves it by returns, feeds and blanks. Characters gather in one open run until
 * flush_run() stores it, which has to happen before the position jumps or the font or colour
 * changes. page() creates a page when something is first drawn on it, and end_page() hands it to
 * the done_ callback. finish() must be called at the end, or the last page is never handed over.
 */
#include "reports/page_model.h"

#include <algorithm>

#include "base/koi8.h"
#include "reports/attributed_line.h"
#include "reports/frame_shapes.h"
#include "reports/pdf_fonts.h"

namespace sestava::reports {

namespace {

// The 16 colours of the screen, as the console shows them.
constexpr Rgb screen_colours[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                    0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                    0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

constexpr double points_per_mm = 72.0 / 25.4;
constexpr double tab_columns = 8;
// Frame lines: normal and bold widths, and the gap of double lines as a
// part of the cell width.
constexpr double double_gap = 1.0 / 6;

}  // namespace

// Bit 3 selects A3, and a value of 1 in the low two bits turns the sheet: 9 gives A3, 420 mm wide
// and 297 mm high.
PageGeometry geometry_for_orientation(int la) {
  PageGeometry g;
  if (la & 8) {  // ISO A3
    g.width = 297 * points_per_mm;
    g.height = 420 * points_per_mm;
  }
  if ((la & 3) == 1) std::swap(g.width, g.height);
  return g;
}

Rgb text_colour(int n) { return screen_colours[n & 15]; }

Rgb background_colour(int n, bool& has) {
  // The high four bits hold the background, where 0 means none and not black: 0x1E is yellow text
  // on blue.
  int b = (n >> 4) & 15;
  has = b != 0;
  return screen_colours[b];
}

PageLayout::PageLayout(PageGeometry geometry, LayoutStyle style, PageDone done)
    : geometry_(geometry), style_(std::move(style)), done_(std::move(done)) {
  // Worked out once, so that line() can tell frame characters from text by a table look-up for
  // each byte.
  for (int c = 32; c < 256; ++c) frame_bytes_[size_t(c)] = frame_shape(koi8::to_unicode(uint8_t(c))).has_value();
  x_ = geometry_.left;
  y_ = geometry_.top;
  font_.family = style_.family;
  font_.size = geometry_.font_size;
  set_attribute(style_.base_attribute, 0);
}

Page& PageLayout::page() {
  if (!started_) {
    started_ = true;
    current_ = Page{};
    current_.width = geometry_.width;
    current_.height = geometry_.height;
    // A picture marked once goes only on the first page made.
    if (picture_.picture >= 0 && !(picture_.once && pages_done_ > 0))
      current_.pictures.push_back(
          PlacedPicture{picture_.picture, picture_.x, picture_.y, picture_.width, picture_.height});
  }
  return current_;
}

void PageLayout::end_page() {
  // Comes before the started_ test, because a waiting run may be the first thing on its page and
  // creates it.
  flush_run();
  // A page on which nothing was drawn is not handed over, so two form feeds in a row give no empty
  // page.
  if (started_) {
    started_ = false;
    ++pages_done_;
    done_(std::move(current_));
    current_ = Page{};
  }
  x_ = geometry_.left;
  y_ = geometry_.top;
}

void PageLayout::line_feed() {
  flush_run();
  y_ += geometry_.line_height;
  // A line that would pass the bottom starts the next page. The page it
  // goes to is made only when something is drawn on it.
  if (y_ + geometry_.line_height > geometry_.height - geometry_.bottom) end_page();
}

void PageLayout::control(std::string_view bytes) {
  for (char ch : bytes) {
    switch (uint8_t(ch)) {
      case '\r': flush_run(); x_ = geometry_.left; break;
      case '\n': line_feed(); break;
      case form_feed: end_page(); break;
      case vertical_tab: break;
      // Blanks in control text, such as a left margin, move the position and draw nothing.
      case ' ': flush_run(); x_ += geometry_.advance; break;
      default: break;
    }
  }
}

void PageLayout::finish() { end_page(); }

void PageLayout::set_attribute(uint8_t attribute, uint8_t colour) {
  // A run has a single font and colour, so the text so far is stored with the old ones.
  flush_run();
  // Bit 3 turns bold on, bit 7 off, as in the attribute bytes of tagged files.
  font_.bold = (attribute & 8) != 0 && (attribute & 0x80) == 0;
  // Colours count from 1 in the style's list. 0, the drawing colours and numbers beyond the list
  // give black without a background.
  if (colour == 0 || colour >= drawing_colour_first || size_t(colour) > style_.colours.size()) {
    colour_ = rgb_black;
    has_background_ = false;
    return;
  }
  int n = style_.colours[size_t(colour - 1)];
  colour_ = text_colour(n);
  background_ = background_colour(n, has_background_);
  // White text on no background would not show on paper.
  if (!has_background_ && colour_ == 0xFFFFFF) colour_ = rgb_black;
}

double PageLayout::char_advance(uint8_t c) const {
  const PdfFace& face = pdf_face(font_.family, font_.bold);
  if (face.fixed_pitch) return geometry_.advance;
  // Widths of proportional faces are in thousandths of the font size: 600 at 10 points is 6
  // points.
  return pdf_advance(face, c) * font_.size / 1000.0;
}

void PageLayout::flush_run() {
  if (!run_open_) return;
  run_open_ = false;
  if (!run_.text.empty()) page().runs.push_back(std::move(run_));
  run_ = TextRun{};
}

void PageLayout::put_text(uint8_t c) {
  if (!run_open_) {
    run_open_ = true;
    run_ = TextRun{};
    // The run keeps the place of its first character only; the others follow by their widths.
    run_.x = x_;
    run_.baseline = y_ + geometry_.ascent;
    run_.font = font_;
    run_.colour = colour_;
  }
  double w = char_advance(c);
  if (has_background_)
    page().rects.push_back(FilledRect{x_, y_, w, geometry_.line_height, background_});
  run_.text += char(c);
  x_ += w;
}

// The caller must pass a character that has a shape, as line() ensures through frame_bytes_; the
// result is used without a test.
void PageLayout::put_frame(char32_t box) {
  flush_run();
  std::optional<FrameShape> s = frame_shape(box);
  double w = geometry_.advance, h = geometry_.line_height;
  Page& p = page();
  if (has_background_) p.rects.push_back(FilledRect{x_, y_, w, h, background_});
  if (s->block) {
    Rgb c = colour_;
    if (s->density < 1) {
      // A shade is the text colour thinned towards the paper.
      auto mix = [&](int shift) {
        int v = (c >> shift) & 0xFF;
        // Black at density 0.25 gives 255 - 63 = 192 in each part, a light grey.
        return Rgb(255 - int((255 - v) * s->density)) << shift;
      };
      c = mix(16) | mix(8) | mix(0);
    }
    p.rects.push_back(FilledRect{x_ + s->bx * w, y_ + s->by * h, s->bw * w, s->bh * h, c});
  } else {
    double cx = x_ + w / 2, cy = y_ + h / 2, gap = w * double_gap;
    auto arm = [&](uint8_t kind, double x2, double y2, bool vertical) {
      if (kind == 0) return;
      if (kind == 1) {
        p.segments.push_back(FrameSegment{cx, cy, x2, y2, font_.bold, colour_});
        return;
      }
      // Double arms run a sixth of the cell width to either side of the centre line: 1 point each
      // way in a cell 6 points wide.
      for (double d : {-gap, gap}) {
        if (vertical) p.segments.push_back(FrameSegment{cx + d, cy, cx + d, y2, font_.bold, colour_});
        else p.segments.push_back(FrameSegment{cx, cy + d, x2, cy + d, font_.bold, colour_});
      }
    };
    arm(s->up, cx, y_, true);
    arm(s->down, cx, y_ + h, true);
    arm(s->left, x_, cy, false);
    arm(s->right, x_ + w, cy, false);
  }
  x_ += w;
}

void PageLayout::line(std::string_view attributed) {
  for (const LineRun& r : decode_line(attributed)) {
    switch (r.kind) {
      case LineRun::Kind::attribute: set_attribute(r.attribute, r.colour); break;
      case LineRun::Kind::control: control(std::string(1, char(r.byte))); break;
      case LineRun::Kind::object:
      case LineRun::Kind::table_marker: break;
      case LineRun::Kind::text:
        for (char ch : r.text) {
          uint8_t c = uint8_t(ch);
          if (c == '\t') {
            flush_run();
            double column = (x_ - geometry_.left) / geometry_.advance;
            // Goes to the next multiple of 8 columns, always forward: column 10 moves to 16, and
            // so does column 8.
            x_ = geometry_.left + (double(int(column / tab_columns)) + 1) * tab_columns * geometry_.advance;
            continue;
          }
          if (c < 32) {
            // Other control bytes show as a caret and a letter, two characters wide: byte 1
            // becomes ^A.
            put_text('^');
            put_text(uint8_t(c + 64));
            continue;
          }
          if (frame_bytes_[c]) put_frame(koi8::to_unicode(c));
          else put_text(c);
        }
        break;
    }
  }
  // Stores the last run here, so no text stays open between lines.
  flush_run();
}

}  // namespace sestava::reports
