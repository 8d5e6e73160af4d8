// Frame lines drawn with the frame characters of the internal code page:
// each line adds its arms to the character already in a cell, so that two
// crossing lines meet in a cross and a line ending on another forms a T.
// The cells of one drawing are collected and written in runs at the end.
#pragma once
#include <map>
#include <optional>
#include <string_view>
#include <utility>

#include "console/box_chars.h"
#include "console/screen.h"

namespace sestava::console {

// The line kinds of frame drawings: b erases, j single, d double, t full
// blocks, v upper (left) half blocks, s lower (right) half blocks.
enum class LineKind : uint8_t { erase, single, dbl, full, first_half, second_half };
// The kind a letter names (b, j, d, t, v or l, s or p); nothing otherwise.
std::optional<LineKind> line_kind_of(char letter);

class FrameDrawing {
 public:
  explicit FrameDrawing(Screen& screen) : screen_(screen) {}
  // A horizontal line of n cells from (row, column).
  void hline(int row, int column, int n, LineKind kind, uint16_t attr);
  // A vertical line of n cells.
  void vline(int row, int column, int n, LineKind kind, uint16_t attr);
  // A box of the given outer size.
  void box(int row, int column, int height, int width, LineKind top, LineKind bottom, LineKind left,
           LineKind right, uint16_t attr);
  void text(int row, int column, std::string_view text, uint16_t attr);
  // Writes the collected cells to the screen.
  void commit();
  // What a cell will show (collected or on the screen).
  Cell cell(int row, int column) const;

 private:
  void add(int row, int column, BoxArms arms, bool erase, uint16_t attr);
  void add_block(int row, int column, bool horizontal, LineKind kind, uint16_t attr);
  bool inside(int row, int column) const {
    return row >= 0 && column >= 0 && row < screen_.rows() && column < screen_.columns();
  }

  Screen& screen_;
  std::map<std::pair<int, int>, Cell> cells_;  // collected, by (row, column)
};

}  // namespace sestava::console
