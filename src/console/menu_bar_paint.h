// Painting the menu bar strip, the pop-up menu and the tooltip box into
// RGB pictures of their own, which the window front end puts on the
// window above (the strip) and over (menu, tooltip) the screen raster.
// Texts are KOI8-ČS and drawn with a screen font of the console.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/font.h"
#include "console/menu_bar_layout.h"

namespace sestava::console {

struct StripColour {
  uint8_t r, g, b;
};
// ORDER STRIP COLOURS: what each colour of the strip is for.
namespace strip_colour {
constexpr StripColour face{212, 208, 200};      // strip and button face
constexpr StripColour light{255, 255, 255};     // raised edge
constexpr StripColour shadow{128, 128, 128};    // sunk edge, greyed text
constexpr StripColour text{0, 0, 0};
constexpr StripColour hover{232, 230, 224};     // button under the pointer
constexpr StripColour selected{10, 36, 106};    // chosen menu row
constexpr StripColour selected_text{255, 255, 255};
constexpr StripColour tooltip{255, 255, 225};
constexpr StripColour tooltip_frame{255, 0, 0};
}  // namespace strip_colour

// A picture of RGB pixels, top-down rows.
class StripCanvas {
 public:
  StripCanvas(int width, int height);
  int width() const { return w_; }
  int height() const { return h_; }
  const std::vector<uint8_t>& pixels() const { return px_; }
  StripColour at(int x, int y) const;
  void fill(const StripRect& r, StripColour c);
  // A one-pixel frame: `top_left` on the top and left edges, `bottom_right`
  // on the others.
  void frame(const StripRect& r, StripColour top_left, StripColour bottom_right);
  // Text at (x, y), the glyph cell's top left corner; an underline below
  // the character at `underline` when given.
  void text(int x, int y, const std::string& koi8, const BitmapFont& font, StripColour c,
            std::optional<size_t> underline = std::nullopt);

 private:
  int w_, h_;
  std::vector<uint8_t> px_;
};

// What the strip shows: the item under the pointer, a pressed one.
struct StripLook {
  StripHit hover;
  bool menu_open = false;
};

// The strip, `layout.width()` x `layout.height()`.
StripCanvas paint_strip(const MenuStripLayout& layout, const MenuBarState& state, const BitmapFont& font,
                        const StripLook& look);
// The pop-up menu, the size of `layout.menu_box()`; `selected` indexes
// popup_menu_items.
StripCanvas paint_menu(const MenuStripLayout& layout, const MenuBarState& state, const BitmapFont& font,
                       std::optional<size_t> selected);
// The tooltip box of `box`'s size.
StripCanvas paint_tooltip(const StripRect& box, const std::vector<std::string>& lines, const BitmapFont& font);

}  // namespace sestava::console
