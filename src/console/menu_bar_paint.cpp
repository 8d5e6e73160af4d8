/*
 * Draws the strip, the pop-up menu and the tooltip as separate RGB pictures, each with its own
 * origin at (0, 0). The paint functions take rectangles from MenuStripLayout and enabled states
 * from MenuBarState, then draw back to front: face, frame, text. StripCanvas::frame and text write
 * pixels only through fill, which does the clipping, so they may run past the edges. The layout
 * has to be built with the glyph size of the font passed here, or labels no longer match their
 * buttons.
 */
#include "console/menu_bar_paint.h"

#include <algorithm>

#include "base/koi8.h"

namespace sestava::console {

using namespace strip_measure;

// Negative sizes become 0 before the buffer is sized. px_ is declared after w_ and h_, so its
// initialiser can rely on them.
StripCanvas::StripCanvas(int width, int height)
    : w_(std::max(width, 0)), h_(std::max(height, 0)), px_(size_t(w_) * h_ * 3, 0) {}

StripColour StripCanvas::at(int x, int y) const {
  if (x < 0 || y < 0 || x >= w_ || y >= h_) return {0, 0, 0};
  const uint8_t* p = px_.data() + (size_t(y) * w_ + x) * 3;
  return {p[0], p[1], p[2]};
}

// Clips to the canvas: on one 100 pixels wide, x = -3 with w = 10 paints columns 0 to 6. A
// rectangle that is empty or wholly outside leaves the loops with nothing to do.
void StripCanvas::fill(const StripRect& r, StripColour c) {
  const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
  const int x1 = std::min(r.right(), w_), y1 = std::min(r.bottom(), h_);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      uint8_t* p = px_.data() + (size_t(y) * w_ + x) * 3;
      p[0] = c.r, p[1] = c.g, p[2] = c.b;
    }
}

void StripCanvas::frame(const StripRect& r, StripColour tl, StripColour br) {
  if (r.w <= 0 || r.h <= 0) return;
  fill({r.x, r.y, r.w, 1}, tl);
  fill({r.x, r.y, 1, r.h}, tl);
  // The second colour goes on last, so it also takes the top right and bottom left corners.
  fill({r.x, r.bottom() - 1, r.w, 1}, br);
  fill({r.right() - 1, r.y, 1, r.h}, br);
}

void StripCanvas::text(int x, int y, const std::string& koi8, const BitmapFont& font, StripColour c,
                       std::optional<size_t> underline) {
  if (font.empty()) return;
  for (size_t i = 0; i < koi8.size(); ++i, x += font.width) {
    const uint8_t* g = font.glyph(uint8_t(koi8[i]));
    // Each glyph row takes stride() bytes with the leftmost pixel in the top bit: column 10 is
    // byte 1, mask 0x80 >> 2 = 0x20.
    for (int row = 0; row < font.height; ++row)
      for (int col = 0; col < font.width; ++col)
        if (g[row * font.stride() + col / 8] & (0x80 >> (col % 8))) fill({x + col, y + row, 1, 1}, c);
    if (underline && *underline == i) fill({x, y + font.baseline + 1, font.width, 1}, c);
  }
}

StripCanvas paint_strip(const MenuStripLayout& layout, const MenuBarState& state, const BitmapFont& font,
                        const StripLook& look) {
  StripCanvas c(layout.width(), layout.height());
  c.fill({0, 0, c.width(), c.height()}, strip_colour::face);
  // The line that parts the strip from the character cells.
  c.fill({0, c.height() - 1, c.width(), 1}, strip_colour::shadow);
  auto button = [&](const StripRect& r, const std::string& label, bool enabled, bool hovered, bool pressed) {
    // Width 0 marks an item that did not fit into the strip.
    if (r.w == 0) return;
    if (hovered && enabled) c.fill(r, strip_colour::hover);
    // Swapping the two edge colours makes the button look sunk.
    if (pressed) c.frame(r, strip_colour::shadow, strip_colour::light);
    else c.frame(r, strip_colour::light, strip_colour::shadow);
    // Centred by byte count, which is the glyph count in KOI8: 4 letters of 8 pixels in a 38 pixel
    // button start 3 pixels in.
    const int tx = r.x + (r.w - int(label.size()) * font.width) / 2, ty = r.y + padding;
    c.text(tx, ty, label, font, enabled ? strip_colour::text : strip_colour::shadow);
  };
  button(layout.caption(), koi8::from_utf8(menu_caption_label), true, look.hover.kind == StripHit::caption,
         look.menu_open);
  for (size_t i = 0; i < layout.program_items().size(); ++i) {
    const ProgramStripItem& p = layout.program_items()[i];
    button(p.rect, p.label, !p.greyed, look.hover.kind == StripHit::program && look.hover.index == i, false);
  }
  for (size_t i = 0; i < toolbar_items.size(); ++i) {
    const ToolbarItem& item = toolbar_items[i];
    // Spacers have rectangles in items() too, so skipping them here keeps i valid for both lists
    // and for the hover index.
    if (item.effect == ToolbarEffect::spacer) continue;
    // The search items are live only while the editor runs.
    bool enabled = state.item_enabled(item);
    if (item.effect == ToolbarEffect::editor_key || item.effect == ToolbarEffect::editor_search)
      enabled = enabled && state.editor_running();
    const bool hovered = look.hover.kind == StripHit::item && look.hover.index == i;
    button(layout.items()[i], koi8::from_utf8(item.label), enabled, hovered, false);
  }
  return c;
}

StripCanvas paint_menu(const MenuStripLayout& layout, const MenuBarState& state, const BitmapFont& font,
                       std::optional<size_t> selected) {
  const StripRect box = layout.menu_box();
  StripCanvas c(box.w, box.h);
  c.fill({0, 0, box.w, box.h}, strip_colour::face);
  c.frame({0, 0, box.w, box.h}, strip_colour::light, strip_colour::shadow);
  for (size_t i = 0; i < popup_menu_items.size(); ++i) {
    // Rows come in window coordinates, while this picture starts at the box's corner: a row at y
    // 23 in a box at y 20 is drawn at 3.
    StripRect r = layout.menu_rows()[i];
    r.x -= box.x;
    r.y -= box.y;
    const MenuItem& m = popup_menu_items[i];
    // An item without an id is a separator: a dark line over a light one, at offsets 2 and 3 in a
    // row 7 pixels high.
    if (!m.id) {
      c.fill({r.x + 2, r.y + r.h / 2 - 1, r.w - 4, 1}, strip_colour::shadow);
      c.fill({r.x + 2, r.y + r.h / 2, r.w - 4, 1}, strip_colour::light);
      continue;
    }
    const bool enabled = state.menu_item_enabled(m.id);
    const bool chosen = selected && *selected == i;
    if (chosen) c.fill(r, strip_colour::selected);
    const MenuLabel label = menu_label(m.text);
    // Greyed wins over chosen: a disabled row under the selection gets the selected background but
    // keeps the grey ink.
    StripColour ink = !enabled ? strip_colour::shadow : chosen ? strip_colour::selected_text : strip_colour::text;
    c.text(r.x + menu_text_indent - 1, r.y + menu_row_padding, label.text, font, ink, label.marked);
  }
  return c;
}

StripCanvas paint_tooltip(const StripRect& box, const std::vector<std::string>& lines, const BitmapFont& font) {
  StripCanvas c(box.w, box.h);
  c.fill({0, 0, box.w, box.h}, strip_colour::tooltip);
  c.frame({0, 0, box.w, box.h}, strip_colour::tooltip_frame, strip_colour::tooltip_frame);
  // The 1 steps over the frame: with 16 pixel glyphs the lines start at y 4, 20, 36.
  for (size_t i = 0; i < lines.size(); ++i)
    c.text(1 + tooltip_padding, 1 + tooltip_padding + int(i) * font.height, lines[i], font, strip_colour::text);
  return c;
}

}  // namespace sestava::console
