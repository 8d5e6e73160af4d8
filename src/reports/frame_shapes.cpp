/*
 * Looks a character up in two constant tables, first the line characters with their four arms,
 * then the blocks and shades, and copies the matching row into a FrameShape.
 */
#include "reports/frame_shapes.h"

namespace sestava::reports {

namespace {

struct ArmsEntry {
  char32_t c;
  // Strokes of each arm, in the order the rows are written: 0x2552 with 0, 1, 0, 2 has a single
  // arm down and a double arm to the right.
  uint8_t up, down, left, right;
};

// The box-drawing characters the internal code page holds.
constexpr ArmsEntry frame_arms[] = {
    {0x2500, 0, 0, 1, 1}, {0x2502, 1, 1, 0, 0}, {0x250C, 0, 1, 0, 1}, {0x2510, 0, 1, 1, 0},
    {0x2514, 1, 0, 0, 1}, {0x2518, 1, 0, 1, 0}, {0x251C, 1, 1, 0, 1}, {0x2524, 1, 1, 1, 0},
    {0x252C, 0, 1, 1, 1}, {0x2534, 1, 0, 1, 1}, {0x253C, 1, 1, 1, 1}, {0x2550, 0, 0, 2, 2},
    {0x2551, 2, 2, 0, 0}, {0x2552, 0, 1, 0, 2}, {0x2554, 0, 2, 0, 2}, {0x2555, 0, 1, 2, 0},
    {0x2557, 0, 2, 2, 0}, {0x2558, 1, 0, 0, 2}, {0x255A, 2, 0, 0, 2}, {0x255B, 1, 0, 2, 0},
    {0x255D, 2, 0, 2, 0}, {0x255E, 1, 1, 0, 2}, {0x2560, 2, 2, 0, 2}, {0x2561, 1, 1, 2, 0},
    {0x2563, 2, 2, 2, 0}, {0x2564, 0, 1, 2, 2}, {0x2566, 0, 2, 2, 2}, {0x2567, 1, 0, 2, 2},
    {0x2569, 2, 0, 2, 2}, {0x256A, 1, 1, 2, 2}, {0x256C, 2, 2, 2, 2},
};

struct BlockEntry {
  char32_t c;
  // The filled part as fractions of the cell, y counted downwards: 0x2584 starts at 0.5 with
  // height 0.5, the lower half.
  float x, y, w, h, density;
};

constexpr BlockEntry block_parts[] = {
    {0x2588, 0, 0, 1, 1, 1},      // full block
    {0x2580, 0, 0, 1, 0.5f, 1},   // upper half
    {0x2584, 0, 0.5f, 1, 0.5f, 1},  // lower half
    {0x258C, 0, 0, 0.5f, 1, 1},   // left half
    {0x2590, 0.5f, 0, 0.5f, 1, 1},  // right half
    {0x2591, 0, 0, 1, 1, 0.25f},  // light shade
    {0x2592, 0, 0, 1, 1, 0.5f},   // medium shade
    {0x2593, 0, 0, 1, 1, 0.75f},  // dark shade
};

}  // namespace

std::optional<FrameShape> frame_shape(char32_t c) {
  for (const ArmsEntry& e : frame_arms)
    if (e.c == c) {
      FrameShape s;
      // block stays false, which tells the caller to read the arms and not the filled part.
      s.up = e.up, s.down = e.down, s.left = e.left, s.right = e.right;
      return s;
    }
  for (const BlockEntry& e : block_parts)
    if (e.c == c) {
      FrameShape s;
      s.block = true;
      s.bx = e.x, s.by = e.y, s.bw = e.w, s.bh = e.h, s.density = e.density;
      return s;
    }
  return std::nullopt;
}

}  // namespace sestava::reports
