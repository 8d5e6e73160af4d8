/*
 * Turns the position arguments of window statements into rectangles with 0-based top and left. A
 * placement character read from the line becomes a numeric code, which place_rect later unpacks to
 * align a box against the screen or the current window. Roll areas and side text switches are
 * resolved separately, without placement codes.
 */
#include "console/statements/window_geometry.h"

#include <algorithm>
#include <cctype>

#include "console/box_chars.h"
#include "runtime/line.h"

namespace sestava {

int placement_of_box_char(unsigned char c) {
  auto arms = console::box_arms(c);
  // 0 means "no placement". Plain horizontal and vertical lines also end there, since their two
  // opposite arms match no shape below.
  if (!arms) return 0;
  using console::Arm;
  const bool u = arms->up != Arm::none, d = arms->down != Arm::none, l = arms->left != Arm::none,
             r = arms->right != Arm::none;
  // The keypad place of each corner, tee and cross.
  struct Shape {
    bool u, d, l, r;
    int row, column;
  };
  static constexpr Shape shapes[] = {
      {false, true, false, true, 0, 0}, {false, true, true, true, 0, 1}, {false, true, true, false, 0, 2},
      {true, true, false, true, 1, 0},  {true, true, true, true, 1, 1},  {true, true, true, false, 1, 2},
      {true, false, false, true, 2, 0}, {true, false, true, true, 2, 1}, {true, false, true, false, 2, 2},
  };
  for (const Shape& s : shapes) {
    if (s.u != u || s.d != d || s.l != l || s.r != r) continue;
    bool any_single = false, any_double = false;
    for (Arm a : {arms->up, arms->down, arms->left, arms->right}) {
      any_single |= a == Arm::single;
      any_double |= a == Arm::dbl;
    }
    // Style 1 is all single, 2 all double, 3 mixed. The code packs style, row and column: a double
    // lower right corner gives 64 * 2 + 8 * 2 + 2 = 146.
    const int style = any_single && any_double ? 3 : any_double ? 2 : 1;
    return 64 * style + 8 * s.row + s.column;
  }
  return 0;
}

namespace {
int placement_char_code(const Line& L, size_t i) {
  const unsigned char c = L.at(i);
  const unsigned char next = L.at(i + 1);
  switch (c) {
    case '[': return placement_left;
    // A "." before a digit starts a number such as .5, so it is not taken as centring.
    case '.': return std::isdigit(next) ? 0 : placement_centre;
    case ']': return placement_right;
    case '!': return placement_window;
    default: return c >= 128 ? placement_of_box_char(c) : 0;
  }
}
}  // namespace

Placement read_placement(Line& L) {
  Placement p;
  // The scan runs on copies of the position; the line moves only once a placement character is
  // recognised.
  size_t i = L.stmt;
  while (L.at(i) == ' ') ++i;
  int prefixes = 0;
  size_t j = i;
  // Up to three prefixes: "+", "%" and another "+".
  for (int k = 0; k < 3 && (L.at(j) == '+' || L.at(j) == '%'); ++k, ++j)
    prefixes |= L.at(j) == '+' ? 0x200 : 0x400;
  const int code = placement_char_code(L, j);
  if (code == 0) {
    // "+" before a number is its sign; "%" alone is malformed and left
    // for the number reader to report.
    return p;
  }
  p.code = code;
  p.prefixes = prefixes;
  L.stmt = j + 1;
  return p;
}

bool place_rect(const Placement& p, const RequestedRect& q, const PlacedArea& area, OuterRect& out) {
  out.height = std::max(q.height, 1);
  out.width = std::max(q.width, 1);
  // Without a placement, text positions count from 1 and pixel positions are used as given. Row 0
  // in text thus becomes -1 and the request is refused.
  if (!p.given()) {
    out.top = q.row_pixels ? q.row : q.row - 1;
    out.left = q.column_pixels ? q.column : q.column - 1;
    return out.top >= 0 && out.left >= 0;
  }
  // The whole screen is the reference unless the code asks for the window and one exists.
  OuterRect ref{0, 0, area.screen_rows, area.screen_columns};
  int vrow = 0, vcol = 0;
  if (p.code == placement_window) {
    if (area.has_window) ref = area.window;
  } else if (p.code >= placement_left && p.code <= placement_right) {
    vcol = p.code - placement_left;
  } else {
    const int style = p.code / 64;
    vrow = (p.code / 8) % 8;
    vcol = p.code % 8;
    if (style == 2 && area.has_window) ref = area.window;
  }
  // The offset moves the box inwards from the edge it is aligned to. With 80 columns, a width of
  // 20 and an offset of 3, left gives 3, centre 33 and right 57.
  auto along = [](int align, int start, int whole, int size, int offset) {
    switch (align) {
      case 0: return start + offset;
      case 1: return start + (whole - size) / 2 + offset;
      default: return start + whole - size - offset;
    }
  };
  // A box larger than its reference would start before 0 when centred or set to the far edge, so
  // it is held at 0; its size is not cut.
  out.top = std::max(along(vrow, ref.top, ref.height, out.height, q.row), 0);
  out.left = std::max(along(vcol, ref.left, ref.width, out.width, q.column), 0);
  return true;
}

bool resolve_roll(const RollRect& q, const OuterRect& window, int screen_rows, int screen_columns, OuterRect& out) {
  if (q.row < 0 || q.column < 0 || q.rows < 0 || q.columns < 0) return false;
  // A 0 in any field takes that value from the window; other positions count from 1.
  out.top = q.row == 0 ? window.top : q.row - 1;
  out.left = q.column == 0 ? window.left : q.column - 1;
  out.height = q.rows == 0 ? window.height : q.rows;
  out.width = q.columns == 0 ? window.width : q.columns;
  if (out.top >= screen_rows || out.left >= screen_columns) return false;
  // Cut at the screen edge: top 20 with height 10 on 25 rows leaves 5.
  out.height = std::min(out.height, screen_rows - out.top);
  out.width = std::min(out.width, screen_columns - out.left);
  return out.height > 0 && out.width > 0;
}

SideSwitches parse_side_switches(const std::string& switches) {
  SideSwitches s;
  // -1 marks that no digit was seen, so the default attribute stays. Digits add up across letters
  // ("1T2" gives 12), and of several place letters the last one wins.
  int attr = -1;
  for (char ch : switches) {
    char c = char(std::toupper(static_cast<unsigned char>(ch)));
    if (c == 'T') s.top = true;
    else if (c == 'B') s.top = false;
    else if (c == 'L' || c == 'C' || c == 'R') s.place = c;
    else if (std::isdigit(static_cast<unsigned char>(c))) attr = (attr < 0 ? 0 : attr) * 10 + (c - '0');
  }
  if (attr >= 0) s.attr = std::min(attr, 0xFFFF);
  return s;
}

}  // namespace sestava
