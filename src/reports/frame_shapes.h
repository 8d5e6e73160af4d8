// What the frame, block and shade characters draw on a page: four arms
// (none, single or double) from the cell's centre, or a filled part of the
// cell. Drawn as lines and boxes, never taken from a font, so that frames
// join whatever the face.
#pragma once
#include <cstdint>
#include <optional>

namespace sestava::reports {

struct FrameShape {
  // Arms: 0 none, 1 single, 2 double.
  uint8_t up = 0, down = 0, left = 0, right = 0;
  // Blocks: the part of the cell filled (fractions of width and height
  // from the top left) and the grey level of shades (1 solid).
  bool block = false;
  float bx = 0, by = 0, bw = 1, bh = 1, density = 1;
};

// The shape of a Unicode box-drawing or block character, nothing for any
// other character.
std::optional<FrameShape> frame_shape(char32_t c);

}  // namespace sestava::reports
