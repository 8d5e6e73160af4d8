#include "console/box_chars.h"

#include <cstring>

namespace sestava::console {
namespace {

constexpr Arm N = Arm::none, S = Arm::single, D = Arm::dbl;

struct BoxEntry {
  uint8_t code;
  BoxArms arms;
};

// ORDER: the three variants of each frame group are single line, double line
// and double horizontal with single vertical ("mixed").
constexpr BoxEntry box_table[] = {
    {0xB7, {N, N, S, S}}, {0xF8, {N, N, D, D}},                        // horizontal
    {0xB0, {S, S, N, N}}, {0xC7, {D, D, N, N}},                        // vertical
    {0xAF, {S, N, N, S}}, {0xC2, {D, N, N, D}}, {0xBA, {S, N, N, D}},  // bottom left
    {0xB1, {S, N, S, S}}, {0xD6, {D, N, D, D}}, {0xBB, {S, N, D, D}},  // bottom tee
    {0xB8, {S, N, S, N}}, {0xFC, {D, N, D, N}}, {0xFF, {S, N, D, N}},  // bottom right
    {0xB2, {S, S, N, S}}, {0xD8, {D, D, N, D}}, {0xBC, {S, S, N, D}},  // left tee
    {0xB4, {S, S, S, S}}, {0xDC, {D, D, D, D}}, {0xBE, {S, S, D, D}},  // cross
    {0xB3, {S, S, S, N}}, {0xDB, {D, D, D, N}}, {0xBD, {S, S, D, N}},  // right tee
    {0xAE, {N, S, N, S}}, {0xC0, {N, D, N, D}}, {0xB9, {N, S, N, D}},  // top left
    {0xB5, {N, S, S, S}}, {0xDE, {N, D, D, D}}, {0xBF, {N, S, D, D}},  // top tee
    {0xB6, {N, S, S, N}}, {0xDF, {N, D, D, N}}, {0xFE, {N, S, D, N}},  // top right
};

struct BlockEntry {
  uint8_t code;
  BlockShape shape;
};
constexpr BlockEntry block_table[] = {
    {0xDD, BlockShape::full},       {0xE2, BlockShape::upper_half},
    {0xE0, BlockShape::lower_half}, {0xFB, BlockShape::left_half},
    {0xE7, BlockShape::right_half}, {0xFD, BlockShape::light_shade},
    {0xF6, BlockShape::medium_shade},
};

struct Bits {
  int width, height, stride;
  uint8_t* rows;
  void set(int x, int y) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    rows[y * stride + x / 8] |= uint8_t(0x80 >> (x % 8));
  }
  void hline(int y, int x0, int x1) {
    if (x0 > x1) std::swap(x0, x1);
    for (int x = x0; x <= x1; ++x) set(x, y);
  }
  void vline(int x, int y0, int y1) {
    if (y0 > y1) std::swap(y0, y1);
    for (int y = y0; y <= y1; ++y) set(x, y);
  }
};

// Where the lines of a cell lie: single lines on the centre row and column,
// double lines one pixel either side of them.
struct Geometry {
  int cx, cy;  // centre column and row
};

// How far a single arm reaches towards the centre, given the two arms at
// right angles to it: `near_line` and `far_line` are the positions of the
// perpendicular double lines on this arm's side and beyond the centre.
int single_end(Arm p1, Arm p2, int centre, int near_line, int far_line) {
  bool d1 = p1 == Arm::dbl, d2 = p2 == Arm::dbl;
  if (d1 && d2) return near_line;        // meets a through double line
  if (d1 || d2) return far_line;         // turns into a double corner
  return centre;
}

// How far one line of a double arm reaches: `side` is the perpendicular arm
// on the side of this line, `other` the one on the opposite side.
int double_end(Arm side, Arm other, int centre, int near_line, int far_line) {
  if (side == Arm::dbl) return near_line;   // inner corner
  if (side == Arm::single) return centre;   // meets a single line
  if (other == Arm::dbl) return far_line;   // outer corner
  return centre;
}

void draw_arms(const BoxArms& a, Bits& b) {
  const int cx = b.width / 2 - 1, cy = b.height / 2 - 1;
  const int l = cx - 1, r = cx + 1;  // double vertical lines
  const int t = cy - 1, u = cy + 1;  // double horizontal lines
  const int W = b.width - 1, H = b.height - 1;
  // Up arm.
  if (a.up == Arm::single) b.vline(cx, 0, single_end(a.left, a.right, cy, t, u));
  if (a.up == Arm::dbl) {
    b.vline(l, 0, double_end(a.left, a.right, cy, t, u));
    b.vline(r, 0, double_end(a.right, a.left, cy, t, u));
  }
  if (a.down == Arm::single) b.vline(cx, H, single_end(a.left, a.right, cy, u, t));
  if (a.down == Arm::dbl) {
    b.vline(l, H, double_end(a.left, a.right, cy, u, t));
    b.vline(r, H, double_end(a.right, a.left, cy, u, t));
  }
  if (a.left == Arm::single) b.hline(cy, 0, single_end(a.up, a.down, cx, l, r));
  if (a.left == Arm::dbl) {
    b.hline(t, 0, double_end(a.up, a.down, cx, l, r));
    b.hline(u, 0, double_end(a.down, a.up, cx, l, r));
  }
  if (a.right == Arm::single) b.hline(cy, W, single_end(a.up, a.down, cx, r, l));
  if (a.right == Arm::dbl) {
    b.hline(t, W, double_end(a.up, a.down, cx, r, l));
    b.hline(u, W, double_end(a.down, a.up, cx, r, l));
  }
}

void draw_block(BlockShape s, Bits& b) {
  for (int y = 0; y < b.height; ++y)
    for (int x = 0; x < b.width; ++x) {
      bool on = false;
      switch (s) {
        case BlockShape::full: on = true; break;
        case BlockShape::upper_half: on = y < b.height / 2; break;
        case BlockShape::lower_half: on = y >= b.height / 2; break;
        case BlockShape::left_half: on = x < b.width / 2; break;
        case BlockShape::right_half: on = x >= b.width / 2; break;
        case BlockShape::light_shade: on = (x % 4 == 0 && y % 2 == 0) || (x % 4 == 2 && y % 2 == 1); break;
        case BlockShape::medium_shade: on = (x + y) % 2 == 0; break;
      }
      if (on) b.set(x, y);
    }
}

}  // namespace

std::optional<BoxArms> box_arms(uint8_t c) {
  for (const BoxEntry& e : box_table)
    if (e.code == c) return e.arms;
  return std::nullopt;
}

uint8_t box_char(BoxArms arms) {
  if (arms == BoxArms{}) return ' ';
  for (const BoxEntry& e : box_table)
    if (e.arms == arms) return e.code;
  return 0;
}

std::optional<BlockShape> block_shape(uint8_t c) {
  for (const BlockEntry& e : block_table)
    if (e.code == c) return e.shape;
  return std::nullopt;
}

bool draw_box_glyph(uint8_t c, int width, int height, uint8_t* rows) {
  Bits b{width, height, (width + 7) / 8, rows};
  if (auto arms = box_arms(c)) {
    std::memset(rows, 0, size_t(b.stride) * height);
    draw_arms(*arms, b);
    return true;
  }
  if (auto shape = block_shape(c)) {
    std::memset(rows, 0, size_t(b.stride) * height);
    draw_block(*shape, b);
    return true;
  }
  return false;
}

}  // namespace sestava::console
