// The page model of reports drawn as pages (PDF): attributed report lines
// and their control bytes laid out into pages of text runs, filled
// rectangles, frame segments and placed pictures, in points from the top
// left corner of the page. The byte stream of port printers does not pass
// through here.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sestava::reports {

using Rgb = uint32_t;  // 0xRRGGBB
constexpr Rgb rgb_black = 0x000000;

struct RunFont {
  char family = 'C';
  bool bold = false;
  double size = 12;  // points
  bool operator==(const RunFont&) const = default;
};

struct TextRun {
  double x = 0, baseline = 0;
  RunFont font;
  Rgb colour = rgb_black;
  std::string text;  // internal code page, printable characters only
};

struct FilledRect {
  double x = 0, y = 0, width = 0, height = 0;
  Rgb colour = rgb_black;
};

struct FrameSegment {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool bold = false;
  Rgb colour = rgb_black;
};

struct PlacedPicture {
  int picture = 0;  // index into the document's pictures
  double x = 0, y = 0, width = 0, height = 0;
};

struct Page {
  double width = 0, height = 0;
  std::vector<FilledRect> rects;
  std::vector<FrameSegment> segments;
  std::vector<PlacedPicture> pictures;
  std::vector<TextRun> runs;
};

// Paper and metrics. Without a printer a page is laid out at 600 dots per
// inch: a character advance of 60 dots, a line height of 100 and an ascent
// of 79, which is 10 characters an inch and 6 lines an inch in 12 points.
struct PageGeometry {
  double width = 595.2756, height = 841.8898;  // ISO A4 in points
  double left = 18, top = 18;                   // the printable area's corner
  double bottom = 18;                           // below it no line starts
  double advance = 7.2, line_height = 12, ascent = 9.48, font_size = 12;
};

// A4 or A3 (bit 3 of the `la` value; bit 2 or none: A4), turned by its
// landscape bit ((n & 3) == 1).
PageGeometry geometry_for_orientation(int la_value);

// What a character of a line is drawn with.
struct LayoutStyle {
  char family = 'C';
  std::vector<int> colours;  // the report's colour list (`cl`)
  uint8_t base_attribute = 0x11;
};

// The colour of a colour number: the low four bits the text, the high four
// bits the background (0: none), both in the 16 colours of the screen.
Rgb text_colour(int colour_number);
Rgb background_colour(int colour_number, bool& has_background);

// The picture drawn on every page (or the first only).
struct PagePicture {
  int picture = -1;  // -1: none
  double x = 0, y = 0, width = 0, height = 0;
  bool once = false;
};

class PageLayout {
 public:
  using PageDone = std::function<void(Page&&)>;
  PageLayout(PageGeometry geometry, LayoutStyle style, PageDone done);

  void set_page_picture(PagePicture p) { picture_ = p; }
  // One attributed line at the current position.
  void line(std::string_view attributed);
  // Carriage return, line feed, form feed, vertical tab; blanks (a margin)
  // move right.
  void control(std::string_view bytes);
  // Closes the last page when anything was drawn on it.
  void finish();

  int pages_done() const { return pages_done_; }
  const PageGeometry& geometry() const { return geometry_; }

 private:
  Page& page();  // starts the page on first use: a page nobody drew on is never made
  void end_page();
  void line_feed();
  void put_text(uint8_t c);
  void put_frame(char32_t box);
  void flush_run();
  void set_attribute(uint8_t attribute, uint8_t colour);
  double char_advance(uint8_t c) const;

  PageGeometry geometry_;
  LayoutStyle style_;
  PageDone done_;
  PagePicture picture_;
  Page current_;
  bool started_ = false;
  int pages_done_ = 0;
  double x_ = 0, y_ = 0;  // y: top of the current line
  RunFont font_;
  Rgb colour_ = rgb_black;
  Rgb background_ = 0;
  bool has_background_ = false;
  TextRun run_;
  bool run_open_ = false;
  // The bytes drawn as frame lines, looked up once: every character of
  // every line is checked.
  std::array<bool, 256> frame_bytes_{};
};

}  // namespace sestava::reports
