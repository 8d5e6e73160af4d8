/*
 * Computes where the parts of the menu strip lie, finds the part under a point and shapes the
 * tooltips. The constructor runs one x position from left to right through the caption, the
 * program's menus and the toolbar, then stacks the pop-up rows under the caption. The lookups only
 * read those rectangles, and a StripHit carries the kind and index from hit to rect_of and the
 * tooltip functions.
 */
#include "console/menu_bar_layout.h"

#include <algorithm>

#include "base/koi8.h"

namespace sestava::console {

using namespace strip_measure;

MenuStripLayout::MenuStripLayout(int width, int glyph_w, int glyph_h, const ProgramMenu* program)
    : width_(std::max(width, 0)), glyph_w_(std::max(glyph_w, 1)), glyph_h_(std::max(glyph_h, 1)) {
  const int button_h = glyph_h_ + 2 * padding;
  height_ = button_h + 2 * margin;
  auto button_width = [&](const char* utf8) {
    // Counted after conversion, where a character is one byte: "Vlož" is 4 wide, though its UTF-8
    // form has 5 bytes.
    return int(koi8::from_utf8(utf8).size()) * glyph_w_ + 2 * padding;
  };
  int x = gap;
  auto place = [&](int w) {
    StripRect r{x, margin, w, button_h};
    // A button that does not fit whole is not shown (and cannot be hit).
    if (r.right() > width_) r.w = 0;
    // x moves on even past a button that did not fit, so no later one is put in its place.
    x += w + gap;
    return r;
  };
  caption_ = place(button_width(menu_caption_label));
  // The program's menus follow the caption, as menus of a menu bar come
  // before its toolbar.
  if (program)
    for (int b : program->bar) {
      const ProgramMenuItem& it = program->items[size_t(b)];
      ProgramStripItem p{caption_text(it.caption), it.tooltip, b, it.greyed, {}};
      p.rect = place(int(p.label.size()) * glyph_w_ + 2 * padding);
      program_.push_back(std::move(p));
    }
  // Hidden buttons and spacers keep their entries too, so an index into items_ is also one into
  // toolbar_items.
  for (const ToolbarItem& item : toolbar_items)
    items_.push_back(place(item.effect == ToolbarEffect::spacer ? spacer_width : button_width(item.label)));

  // The pop-up menu hangs below its caption.
  size_t longest = 0;
  for (const MenuItem& m : popup_menu_items) longest = std::max(longest, menu_label(m.text).text.size());
  const int row_h = glyph_h_ + 2 * menu_row_padding;
  const int box_w = int(longest) * glyph_w_ + 2 * menu_text_indent + 2;
  int y = height_ + 1;
  for (const MenuItem& m : popup_menu_items) {
    const int h = m.id ? row_h : menu_separator_height;
    menu_rows_.push_back({caption_.x + 1, y, box_w - 2, h});
    y += h;
  }
  // The rows start one pixel inside the box at the left and top, and the extra 1 here leaves the
  // same at the bottom: rows of total height S give a box of S + 2.
  menu_box_ = {caption_.x, height_, box_w, y + 1 - height_};
}

StripHit MenuStripLayout::hit(int x, int y) const {
  if (caption_.w && caption_.contains(x, y)) return {StripHit::caption, 0};
  // Zero width marks a hidden button, hence the test before contains.
  for (size_t i = 0; i < program_.size(); ++i)
    if (program_[i].rect.w && program_[i].rect.contains(x, y)) return {StripHit::program, i};
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].w && items_[i].contains(x, y)) return {StripHit::item, i};
  return {};
}

StripRect MenuStripLayout::rect_of(const StripHit& h) const {
  if (h.kind == StripHit::caption) return caption_;
  if (h.kind == StripHit::item && h.index < items_.size()) return items_[h.index];
  if (h.kind == StripHit::program && h.index < program_.size()) return program_[h.index].rect;
  return {};
}

std::string MenuStripLayout::tooltip_of(const StripHit& h) const {
  if (h.kind == StripHit::program) return h.index < program_.size() ? program_[h.index].tooltip : std::string();
  return tooltip_text(h);
}

std::optional<size_t> MenuStripLayout::menu_row_at(int x, int y) const {
  for (size_t i = 0; i < menu_rows_.size(); ++i)
    if (menu_rows_[i].contains(x, y)) {
      // A separator takes up a row but cannot be chosen; the other rows return their index in
      // popup_menu_items, not the command id.
      if (!popup_menu_items[i].id) return std::nullopt;
      return i;
    }
  return std::nullopt;
}

std::string tooltip_text(const StripHit& h) {
  if (h.kind == StripHit::caption) return koi8::from_utf8(menu_caption_tooltip);
  if (h.kind == StripHit::item && h.index < toolbar_items.size())
    return koi8::from_utf8(toolbar_items[h.index].tooltip);
  return {};
}

std::vector<std::string> tooltip_lines(const std::string& text) {
  // Starting with one line means that even an empty text gives one empty line. A "\r" without "\n"
  // stays in its line as a character.
  std::vector<std::string> lines(1);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      lines.emplace_back();
      ++i;
    } else if (text[i] == '\n') {
      lines.emplace_back();
    } else {
      lines.back() += text[i];
    }
  }
  return lines;
}

StripRect tooltip_box(const StripRect& anchor, const std::vector<std::string>& lines, int glyph_w, int glyph_h,
                      int window_w, int window_h) {
  size_t longest = 0;
  for (const std::string& l : lines) longest = std::max(longest, l.size());
  StripRect box{anchor.x, anchor.bottom() + tooltip_offset, int(longest) * glyph_w + 2 * tooltip_padding + 2,
                int(lines.size()) * glyph_h + 2 * tooltip_padding + 2};
  // Kept inside the window: moved left first, then cut.
  if (box.right() > window_w) box.x = std::max(0, window_w - box.w);
  box.w = std::min(box.w, window_w - box.x);
  box.h = std::max(0, std::min(box.h, window_h - box.y));
  return box;
}

}  // namespace sestava::console
