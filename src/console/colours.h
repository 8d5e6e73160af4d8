// Colours of the emulated screen: the colour list (up to 256 RGB entries),
// the 16 palette registers that a colour byte's nibbles index, and the
// colour table the renderer paints with.
#pragma once
#include <array>
#include <cstdint>

namespace sestava::console {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

constexpr int colour_list_size = 256;
constexpr int palette_register_count = 16;

// The 16 basic colours (colour list entries 0..15).
constexpr std::array<Rgb, 16> basic_colours = {{
    {0, 0, 0},       {0, 0, 180},     {0, 180, 0},     {0, 180, 180},
    {180, 0, 0},     {180, 0, 180},   {180, 180, 0},   {120, 120, 120},
    {220, 220, 220}, {0, 0, 255},     {0, 255, 0},     {0, 255, 255},
    {255, 0, 0},     {255, 0, 255},   {255, 255, 0},   {255, 255, 255},
}};

// Entries 16..31: the grey ramp.
constexpr std::array<uint8_t, 16> grey_ramp = {0,   28,  44,  60,  76,  92,  108, 124,
                                               140, 156, 172, 188, 204, 220, 236, 255};

// The default colour list: basic colours, grey ramp, the 64-colour adapter
// set (entries 32..63), the colour cube (64..253) and two blacks.
std::array<Rgb, colour_list_size> default_colour_list();

// Colour schemes chosen by the init file's screen line.
enum class ColourScheme { standard = 0, user = 1, user_second = 2, mono = 3 };

// Palette registers, colour list and the derived colour table.
// Invariant: `table` entries 0..15 are always list[registers[i]]; entries
// 16..255 equal the list.
class Palette {
 public:
  Palette();

  // Register n (0..15) names list entry `value`, masked to 63.
  void set_register(int n, int value);
  int register_value(int n) const { return registers_[n & 15]; }
  // List entry n with components 0..63 (63 becomes 255).
  void set_list_colour(int n, int red, int green, int blue);
  void set_list_rgb(int n, Rgb c);
  Rgb list_colour(int n) const { return list_[n & 255]; }
  // Start values of the registers and the list for a scheme; `user` holds
  // the init file's 16 user colours (components 0..63) and `user_count`
  // how many of them were given.
  void apply_scheme(ColourScheme scheme, const std::array<Rgb, 16>& user, int user_count);
  // The colour shown for colour index 0..15 of a colour byte.
  Rgb colour(int index) const { return table_[index & 15]; }
  const std::array<Rgb, colour_list_size>& table() const { return table_; }
  // Counts every change of the colour table, so that a front end knows
  // to repaint.
  uint32_t generation() const { return generation_; }

 private:
  void rebuild_table();

  std::array<int, palette_register_count> registers_{};  // list index per colour
  std::array<Rgb, colour_list_size> list_{};              // the colour list
  std::array<Rgb, colour_list_size> table_{};             // what pixels show
  uint32_t generation_ = 0;                               // bumped on change
};

// 0..63 adapter component scaled to 0..255.
constexpr uint8_t scale_component(int v) {
  v = v < 0 ? 0 : v > 63 ? 63 : v;
  return v == 63 ? 255 : uint8_t(v * 4);
}

}  // namespace sestava::console
