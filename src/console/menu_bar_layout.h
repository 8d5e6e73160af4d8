// Where the parts of the menu bar strip lie: the caption of the pop-up
// menu and the toolbar buttons in one row above the character cells, the
// pop-up menu's list below its caption and the tooltip box below an item.
// Pixels, from the window's top left corner; everything follows from the
// glyph size of the font the strip is drawn with.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "console/menu_bar.h"
#include "console/program_menu.h"

namespace sestava::console {

struct StripRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
  int right() const { return x + w; }
  int bottom() const { return y + h; }
};

// Fixed measures of the strip, in pixels.
namespace strip_measure {
constexpr int padding = 3;         // between a label and its button's edge, each side
constexpr int gap = 2;             // between neighbouring buttons
constexpr int spacer_width = 10;   // a spacer item
constexpr int margin = 2;          // above and below the buttons
constexpr int menu_row_padding = 3;
constexpr int menu_separator_height = 7;
constexpr int menu_text_indent = 10;
constexpr int tooltip_padding = 3;
constexpr int tooltip_offset = 2;  // below the item
constexpr int tooltip_delay_ms = 1000;
}  // namespace strip_measure

// What a point of the strip is over.
struct StripHit {
  enum Kind { none, caption, item, program } kind = none;
  size_t index = 0;  // into toolbar_items for `item`, program_items() for `program`
  bool operator==(const StripHit&) const = default;
};

// A bar item of the program menu of `.winmenu`, shown in the strip after
// the pop-up menu's caption.
struct ProgramStripItem {
  std::string label;    // KOI8-ČS, without "&"
  std::string tooltip;  // KOI8-ČS
  int item = 0;         // index into the program menu's items
  bool greyed = false;
  StripRect rect;
};

class MenuStripLayout {
 public:
  // A strip `width` pixels wide for glyphs of glyph_w x glyph_h pixels,
  // with the bar items of `program` when there is one.
  MenuStripLayout(int width, int glyph_w, int glyph_h, const ProgramMenu* program = nullptr);

  int width() const { return width_; }
  int height() const { return height_; }
  int glyph_width() const { return glyph_w_; }
  int glyph_height() const { return glyph_h_; }
  const StripRect& caption() const { return caption_; }
  // One rectangle per toolbar item (spacers included), in toolbar order.
  // Items that do not fit into the width have w == 0.
  const std::vector<StripRect>& items() const { return items_; }
  const std::vector<ProgramStripItem>& program_items() const { return program_; }
  StripHit hit(int x, int y) const;
  // The rectangle of whatever `h` names (empty for none).
  StripRect rect_of(const StripHit& h) const;
  // The tooltip text of what `h` names (a program item's own, else as
  // tooltip_text below).
  std::string tooltip_of(const StripHit& h) const;

  // The pop-up menu below the caption: its frame and one row per item
  // (separators included).
  const StripRect& menu_box() const { return menu_box_; }
  const std::vector<StripRect>& menu_rows() const { return menu_rows_; }
  // The menu row at a point (index into popup_menu_items), nothing outside
  // the rows or over a separator.
  std::optional<size_t> menu_row_at(int x, int y) const;

 private:
  int width_, glyph_w_, glyph_h_, height_;
  StripRect caption_;
  std::vector<StripRect> items_;
  std::vector<ProgramStripItem> program_;
  StripRect menu_box_;
  std::vector<StripRect> menu_rows_;
};

// The tooltip text (KOI8-ČS) of what a hit names; empty for spacers and
// nothing.
std::string tooltip_text(const StripHit& h);
// Its lines ("\r\n" breaks).
std::vector<std::string> tooltip_lines(const std::string& koi8_text);
// The tooltip box for `lines` below `anchor`, kept inside a window of
// `window_w` x `window_h` pixels.
StripRect tooltip_box(const StripRect& anchor, const std::vector<std::string>& lines, int glyph_w, int glyph_h,
                      int window_w, int window_h);

}  // namespace sestava::console
