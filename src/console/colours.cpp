#include "console/colours.h"

namespace sestava::console {

std::array<Rgb, colour_list_size> default_colour_list() {
  std::array<Rgb, colour_list_size> list{};
  for (int i = 0; i < 16; ++i) list[i] = basic_colours[i];
  for (int i = 0; i < 16; ++i) list[16 + i] = {grey_ramp[i], grey_ramp[i], grey_ramp[i]};
  // The 64-colour adapter numbering: bits 0..2 blue, green, red at two
  // thirds, bits 3..5 the same at one third. Entries 32..63 are the upper
  // half of that set (the red third bit set); entry 49 keeps the warmer
  // red it always had.
  for (int i = 32; i < 64; ++i) {
    auto level = [&](int primary_bit, int secondary_bit) {
      int v = ((i >> primary_bit) & 1) * 2 + ((i >> secondary_bit) & 1);
      return uint8_t(v == 0 ? 0 : v * 84);
    };
    list[i] = {level(2, 5), level(1, 4), level(0, 3)};
  }
  list[49] = {196, 84, 168};
  // The colour cube of six levels in red-green-blue order from (0,152,48),
  // without the greys and without pure green and pure red (those are
  // basic colours already).
  constexpr uint8_t levels[6] = {0, 48, 100, 152, 204, 252};
  int n = 64;
  for (int idx = 3 * 6 + 1; idx < 216 && n < 254; ++idx) {
    Rgb c{levels[idx / 36], levels[(idx / 6) % 6], levels[idx % 6]};
    if (c.r == c.g && c.g == c.b) continue;
    if (c == Rgb{0, 252, 0} || c == Rgb{252, 0, 0}) continue;
    list[n++] = c;
  }
  list[254] = list[255] = {0, 0, 0};
  return list;
}

Palette::Palette() {
  list_ = default_colour_list();
  for (int i = 0; i < 16; ++i) registers_[i] = i < 8 ? i : 48 + i;
  rebuild_table();
}

void Palette::rebuild_table() {
  table_ = list_;
  for (int i = 0; i < 16; ++i) table_[i] = list_[registers_[i]];
  ++generation_;
}

void Palette::set_register(int n, int value) {
  registers_[n & 15] = value & 63;
  rebuild_table();
}

void Palette::set_list_rgb(int n, Rgb c) {
  list_[n & 255] = c;
  rebuild_table();
}

void Palette::set_list_colour(int n, int red, int green, int blue) {
  set_list_rgb(n, {scale_component(red), scale_component(green), scale_component(blue)});
}

void Palette::apply_scheme(ColourScheme scheme, const std::array<Rgb, 16>& user, int user_count) {
  list_ = default_colour_list();
  if (scheme == ColourScheme::standard) {
    for (int i = 0; i < 16; ++i) registers_[i] = i < 8 ? i : 48 + i;
  } else {
    for (int i = 0; i < 16; ++i) {
      registers_[i] = i;
      if (i < user_count)
        list_[i] = {scale_component(user[i].r), scale_component(user[i].g),
                    scale_component(user[i].b)};
    }
  }
  rebuild_table();
}

}  // namespace sestava::console
