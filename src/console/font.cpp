/*
 * Loads bitmap fonts, parses the lines of a font list and fills the numbered slots from them. A
 * list line goes from load_list through parse_font_line to install and then install_line, which
 * takes its glyphs from a system face, another slot or a font file. Lines that succeed are
 * remembered in installed_, because set_code_page replays them to rebuild the slots in another
 * glyph order. Lookups by number fall back to default_slot_, while best_fit picks a slot by its
 * cell size.
 */
#include "console/font.h"

#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>

#include "console/box_chars.h"
#include "console/system_fonts.h"
#include "base/koi8.h"

namespace sestava::console {

// A file carries no header, so its length is the one check that it matches the given size: 8x16
// glyphs need exactly 256 * 16 * 1 = 4096 bytes.
std::optional<BitmapFont> load_font_file(const std::string& path, int height, int width,
                                         int slot_width) {
  if (height <= 0 || height > 64 || width <= 0 || width > 64) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<uint8_t> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (raw.size() != font_file_size(height, width)) return std::nullopt;
  BitmapFont f;
  f.height = height;
  // The slot can only widen the glyphs, up to 64 pixels. With width 8 and slot_width 9 the stride
  // goes from 1 to 2 and the rows are copied one by one; with 9 and 12 both strides are 2 and the
  // bytes are taken as they are.
  f.width = std::max(width, std::min(slot_width, 64));
  f.baseline = height - height / 4;
  if (f.stride() == (width + 7) / 8) {
    f.data = std::move(raw);
  } else {
    // Each glyph row is widened with zero bytes to the slot's width.
    const int in_stride = (width + 7) / 8;
    f.data.assign(font_file_size(height, f.width), 0);
    for (int g = 0; g < glyph_count; ++g)
      for (int y = 0; y < height; ++y)
        std::memcpy(&f.data[(size_t(g) * height + y) * f.stride()],
                    &raw[(size_t(g) * height + y) * in_stride], in_stride);
  }
  return f;
}

// Needs data that already holds all 256 glyphs at the font's width and height, as the glyph
// addresses are computed without a check.
void draw_box_glyphs(BitmapFont& font) {
  for (int c = 128; c < 256; ++c)
    draw_box_glyph(uint8_t(c), font.width, font.height,
                   font.data.data() + size_t(c) * font.height * font.stride());
}

namespace {

void skip_blanks(std::string_view s, size_t& i) {
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
}

// Stops after six digits, so the value stays at most 999999 and fits an int; a seventh digit is
// left for the caller to meet. With no digit, `out` is unchanged.
bool read_number(std::string_view s, size_t& i, int& out) {
  skip_blanks(s, i);
  size_t start = i;
  long v = 0;
  while (i < s.size() && std::isdigit(uint8_t(s[i])) && i - start < 6) v = v * 10 + (s[i++] - '0');
  if (i == start) return false;
  out = int(v);
  return true;
}

// A quoted word may hold blanks and may be empty, but it fails without its closing quote. An
// unquoted one runs to the next blank, so a size must be set off from a file name by a blank.
bool read_word(std::string_view s, size_t& i, std::string& out) {
  skip_blanks(s, i);
  if (i >= s.size()) return false;
  if (s[i] == '"') {
    size_t end = s.find('"', i + 1);
    if (end == std::string_view::npos) return false;
    out = std::string(s.substr(i + 1, end - i - 1));
    i = end + 1;
    return true;
  }
  size_t start = i;
  while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
  out = std::string(s.substr(start, i - start));
  return !out.empty();
}

}  // namespace

// Reads from left to right with one shared position. For example, `8* font.fnt 16x8x9 i` gives
// slot 8 as the default, height 16, width 8, second width 9 and the double_height flag.
std::optional<FontLine> parse_font_line(std::string_view s) {
  FontLine line;
  size_t i = 0;
  if (!read_number(s, i, line.number) || line.number < 1 || line.number > font_slot_count)
    return std::nullopt;
  if (i < s.size() && s[i] == '*') {
    line.is_default = true;
    ++i;
  } else if (i < s.size() && s[i] == '=') {
    ++i;
    if (!read_number(s, i, line.shares) || line.shares < 1 || line.shares > font_slot_count)
      return std::nullopt;
  }
  skip_blanks(s, i);
  // The letter counts as a system face only before a blank or a quote, so a file name such as
  // tiny.fnt still reaches the file branch.
  if (i < s.size() && (s[i] == 't' || s[i] == 'T') && i + 1 < s.size() &&
      (s[i + 1] == ' ' || s[i + 1] == '"')) {
    ++i;
    line.system_face = true;
    skip_blanks(s, i);
    if (i >= s.size() || s[i] != '"' || !read_word(s, i, line.face)) return std::nullopt;
    if (!read_number(s, i, line.height)) return std::nullopt;
    int extra = 0;
    // The width and second width are optional here: `16` alone leaves both 0, and `16/8/9` sets
    // both.
    for (int k = 0; k < 2 && i < s.size() && s[i] == '/'; ++k) {
      ++i;
      if (!read_number(s, i, extra)) return std::nullopt;
      if (k == 0) line.width = extra;
      else line.second_width = extra;
    }
  } else if (i < s.size() && line.shares == 0) {
    if (!read_word(s, i, line.file)) return std::nullopt;
    if (!read_number(s, i, line.height)) return std::nullopt;
    if (i >= s.size() || (s[i] != 'x' && s[i] != 'X')) return std::nullopt;
    ++i;
    if (!read_number(s, i, line.width)) return std::nullopt;
    // An x right after the width starts a second width and must be followed by a number. The
    // option letter x therefore needs a blank before it, as in `16x8 x`.
    if (i < s.size() && (s[i] == 'x' || s[i] == 'X')) {
      ++i;
      if (!read_number(s, i, line.second_width)) return std::nullopt;
    }
  } else if (line.shares == 0) {
    return std::nullopt;
  }
  // Option letters.
  for (; i < s.size(); ++i) {
    switch (std::tolower(uint8_t(s[i]))) {
      case 'i': case 'v': line.flags |= font_flag::double_height; break;
      case 's': line.flags |= font_flag::double_width; break;
      case 'p': line.flags |= font_flag::proportional | 0x40; break;
      case 't': line.flags |= font_flag::letter_t; break;
      case 'x': line.flags |= font_flag::letter_x; break;
      case 'n': case ' ': case '\t': case '\r': break;
      default: return std::nullopt;
    }
  }
  return line;
}

// A line is recorded only after it worked, and install_line changes a slot only at its end, so a
// failed line leaves both the earlier slot and its record in place.
bool FontSet::install(const FontLine& line, const std::string& dir) {
  if (!install_line(line, dir)) return false;
  // A later line for the same slot replaces the earlier one.
  std::erase_if(installed_, [&](const auto& e) { return e.first.number == line.number; });
  installed_.emplace_back(line, dir);
  return true;
}

void FontSet::set_code_page(int page) {
  if (page == code_page_) return;
  // The page must be set before the replay, since install_line reads it. Clearing the slots first
  // means that a line which now fails leaves an empty slot instead of glyphs in the old order.
  code_page_ = page;
  // The glyphs of every slot are made again in the new page's order.
  const auto lines = installed_;
  slots_ = {};
  for (const auto& [line, dir] : lines) install_line(line, dir);
}

bool FontSet::install_line(const FontLine& line, const std::string& dir) {
  if (line.number < 1 || line.number > font_slot_count) return false;
  // Built aside and moved into slots_ only once the glyphs are ready.
  FontSlot slot;
  slot.flags = line.flags;
  slot.second_width = line.second_width;
  if (line.system_face) {
    // A face the system has is rendered at the line's size (height, then
    // width) for the internal code page; a missing one leaves the slot empty.
    auto face = find_system_face(koi8::to_utf8(line.face));
    if (!face) {
      missing_faces_.push_back(line.face);
      return false;
    }
    auto f = render_system_face(*face, line.height, line.width, code_page_);
    if (!f) return false;
    slot.font = std::move(*f);
    slot.face = line.face;
    slot.used = true;
    slots_[line.number] = std::move(slot);
    if (line.is_default) default_slot_ = line.number;
    return true;
  }
  if (line.file.empty()) {
    // The member is reached through this-> because the local variable hides its name. The glyphs
    // are copied in the current page's order, so they are not reordered again; flags and second
    // width come from the new line.
    const FontSlot* shared = this->slot(line.shares);
    if (!shared) return false;
    slot.font = shared->font;
  } else {
    // A name with a slash is used as it stands; a plain one is looked for in `dir` unless that is
    // empty.
    std::string path = line.file.find('/') == std::string::npos && !dir.empty()
                           ? dir + "/" + line.file
                           : line.file;
    auto f = load_font_file(path, line.height, line.width, line.second_width);
    if (!f) return false;
    slot.font = std::move(*f);
    // Redrawing comes before reordering, while the glyphs are still in the file's order, so the
    // reordering covers the new shapes too.
    draw_box_glyphs(slot.font);
    reorder_glyphs_for_page(slot.font, code_page_);
  }
  slot.used = true;
  slots_[line.number] = std::move(slot);
  if (line.is_default) default_slot_ = line.number;
  return true;
}

// Adds to the slots already filled. Malformed or unusable lines are skipped without stopping the
// list, and two good lines for one slot count twice.
int FontSet::load_list(const std::string& path, const std::string& dir) {
  missing_faces_.clear();
  std::ifstream in(path);
  if (!in) return 0;
  int n = 0;
  std::string text;
  while (std::getline(in, text)) {
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (text.empty() || text[0] == ';') continue;
    if (auto line = parse_font_line(text); line && install(*line, dir)) ++n;
  }
  return n;
}

const FontSlot* FontSet::slot(int n) const {
  if (n < 1 || n > font_slot_count || !slots_[n].used) return nullptr;
  return &slots_[n];
}

// Null when the default slot is empty as well. The pointer leads into slots_, so installing a line
// or changing the page can alter the font behind it.
const BitmapFont* FontSet::font(int n) const {
  if (const FontSlot* s = slot(n)) return &s->font;
  if (const FontSlot* s = slot(default_slot_)) return &s->font;
  return nullptr;
}

bool FontSet::any() const {
  for (int i = 1; i <= font_slot_count; ++i)
    if (slots_[i].used) return true;
  return false;
}

// On a 640x480 raster with 25 rows and 80 columns, an 8x16 font leaves 80 + 0 pixels and an 8x19
// font 5 + 0, so the latter wins. A 9 pixel wide font would need 720 and is passed over. On a tie
// the lower slot number stays.
int FontSet::best_fit(int raster_width, int raster_height, int rows, int columns) const {
  int best = 0, best_margin = 1 << 30;
  for (int i = 1; i <= font_slot_count; ++i) {
    if (!slots_[i].used) continue;
    const BitmapFont& f = slots_[i].font;
    int spare_h = raster_height - rows * f.height, spare_w = raster_width - columns * f.width;
    if (spare_h < 0 || spare_w < 0) continue;
    if (spare_h + spare_w < best_margin) {
      best_margin = spare_h + spare_w;
      best = i;
    }
  }
  return best;
}

}  // namespace sestava::console
