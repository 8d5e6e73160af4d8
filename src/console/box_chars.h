// The frame, block and shade characters of the internal code page, described
// by what they draw: four arms (up, down, left, right), each none, single or
// double, or a block shape. The glyphs of these characters are drawn from
// the description, never taken from a font, so that frames join exactly.
#pragma once
#include <cstdint>
#include <optional>

namespace sestava::console {

enum class Arm : uint8_t { none = 0, single = 1, dbl = 2 };

struct BoxArms {
  Arm up = Arm::none, down = Arm::none, left = Arm::none, right = Arm::none;
  bool operator==(const BoxArms&) const = default;
};

enum class BlockShape : uint8_t { full, upper_half, lower_half, left_half, right_half,
                                  light_shade, medium_shade };

// The arms of a frame character, or nothing when the byte is no frame
// character.
std::optional<BoxArms> box_arms(uint8_t c);
// The frame character with exactly these arms, or 0 when the code page has
// none (a blank for no arms at all).
uint8_t box_char(BoxArms arms);
std::optional<BlockShape> block_shape(uint8_t c);

// Draws the glyph of a frame or block character into `rows` (height rows of
// ceil(width/8) bytes, most significant bit leftmost). False when `c` is
// neither.
bool draw_box_glyph(uint8_t c, int width, int height, uint8_t* rows);

}  // namespace sestava::console
