/*
 * Builds frame drawings in a map of pending cells and sends them to the screen in one go. hline
 * and vline split a line into cells and pass each to add, which merges line arms, or to add_block,
 * which combines half blocks; box is four such lines. Since cell looks in the map before the
 * screen, each new line joins both what was drawn earlier and what is already shown. Nothing
 * reaches the screen until commit, which also empties the map.
 */
#include "console/frame_drawing.h"

#include <vector>

namespace sestava::console {

namespace {
constexpr uint8_t full_block = 0xDD, upper_half = 0xE2, lower_half = 0xE0, left_half = 0xFB,
                  right_half = 0xE7;

// An erasing line gets single arms too: add skips arms that are none, so the arms to remove must
// be marked with some kind.
Arm arm_of(LineKind k) { return k == LineKind::dbl ? Arm::dbl : Arm::single; }

// The character for a set of arms; where the code page has none, the arms
// of the other direction take the new line's kind, and at last all arms.
uint8_t char_for(BoxArms a, Arm kind) {
  // The changes add up from one try to the next, vertical arms first whichever way the line runs.
  // If a double arm down joins single left and right arms and no such character exists, lifting
  // the vertical arms changes nothing, and lifting the others then asks for a double T.
  if (uint8_t c = box_char(a)) return c;
  auto lift = [&](Arm& x) { if (x != Arm::none) x = kind; };
  BoxArms b = a;
  lift(b.up), lift(b.down);
  if (uint8_t c = box_char(b)) return c;
  lift(b.left), lift(b.right);
  if (uint8_t c = box_char(b)) return c;
  // A single arm alone: the line goes through the cell.
  if (b.left == Arm::none && b.right == Arm::none) b.up = b.down = kind;
  else b.left = b.right = kind;
  if (uint8_t c = box_char(b)) return c;
  return ' ';
}
}  // namespace

std::optional<LineKind> line_kind_of(char letter) {
  switch (letter) {
    case 'b': case 'B': return LineKind::erase;
    case 'j': case 'J': return LineKind::single;
    case 'd': case 'D': return LineKind::dbl;
    case 't': case 'T': return LineKind::full;
    case 'v': case 'V': case 'l': case 'L': return LineKind::first_half;
    case 's': case 'S': case 'p': case 'P': return LineKind::second_half;
    default: return std::nullopt;
  }
}

// Outside the screen this gives a blank, so add can ask about neighbours beyond an edge without
// testing for it.
Cell FrameDrawing::cell(int row, int column) const {
  if (auto it = cells_.find({row, column}); it != cells_.end()) return it->second;
  if (!inside(row, column)) return Cell{' ', 0};
  return screen_.cell_at(row, column);
}

// Only the arms passed in are changed; the others survive, so erasing a horizontal line through a
// cross leaves the vertical one. A new arm replaces an old one of another kind in the same
// direction. The whole cell takes the new attribute, even where nothing is left but a blank.
void FrameDrawing::add(int row, int column, BoxArms arms, bool erase, uint16_t attr) {
  if (!inside(row, column)) return;
  Cell c = cell(row, column);
  BoxArms have = box_arms(uint8_t(c.ch)).value_or(BoxArms{});
  // Arms of the existing character that point at a neighbour with no arm
  // pointing back are dropped first.
  auto arms_at = [&](int r, int col) { return box_arms(uint8_t(cell(r, col).ch)).value_or(BoxArms{}); };
  if (have.up != Arm::none && arms_at(row - 1, column).down == Arm::none) have.up = Arm::none;
  if (have.down != Arm::none && arms_at(row + 1, column).up == Arm::none) have.down = Arm::none;
  if (have.left != Arm::none && arms_at(row, column - 1).right == Arm::none) have.left = Arm::none;
  if (have.right != Arm::none && arms_at(row, column + 1).left == Arm::none) have.right = Arm::none;
  Arm kind = Arm::single;
  auto merge = [&](Arm& h, Arm a) {
    if (a == Arm::none) return;
    kind = a;
    h = erase ? Arm::none : a;
  };
  merge(have.up, arms.up);
  merge(have.down, arms.down);
  merge(have.left, arms.left);
  merge(have.right, arms.right);
  uint8_t ch = have == BoxArms{} ? ' ' : char_for(have, kind);
  cells_[{row, column}] = Cell{ch, attr};
}

// Blocks have no arms, so a half replaces any frame character in the cell. Halves combine only
// with their opposite: upper and lower give a full block, but left over upper just gives left. A
// full block stays full.
void FrameDrawing::add_block(int row, int column, bool horizontal, LineKind kind, uint16_t attr) {
  if (!inside(row, column)) return;
  uint8_t want = kind == LineKind::full         ? full_block
                 : kind == LineKind::first_half ? (horizontal ? upper_half : left_half)
                                                : (horizontal ? lower_half : right_half);
  const uint8_t have = uint8_t(cell(row, column).ch);
  // Two halves that complete each other give a full block.
  if ((have == upper_half && want == lower_half) || (have == lower_half && want == upper_half) ||
      (have == left_half && want == right_half) || (have == right_half && want == left_half) || have == full_block)
    want = full_block;
  cells_[{row, column}] = Cell{want, attr};
}

void FrameDrawing::hline(int row, int column, int n, LineKind kind, uint16_t attr) {
  for (int i = 0; i < n; ++i) {
    if (kind == LineKind::full || kind == LineKind::first_half || kind == LineKind::second_half) {
      add_block(row, column + i, true, kind, attr);
      continue;
    }
    // Inside the line both arms; its ends only the arm towards the line,
    // so that an end on another line makes a T.
    BoxArms a;
    // With n = 3 the cells get right, both and left arms. A line of one cell gets both, as it has
    // no neighbour of its own to point to.
    Arm k = arm_of(kind);
    if (i > 0 || n == 1) a.left = k;
    if (i < n - 1 || n == 1) a.right = k;
    add(row, column + i, a, kind == LineKind::erase, attr);
  }
}

void FrameDrawing::vline(int row, int column, int n, LineKind kind, uint16_t attr) {
  for (int i = 0; i < n; ++i) {
    if (kind == LineKind::full || kind == LineKind::first_half || kind == LineKind::second_half) {
      add_block(row + i, column, false, kind, attr);
      continue;
    }
    BoxArms a;
    Arm k = arm_of(kind);
    if (i > 0 || n == 1) a.up = k;
    if (i < n - 1 || n == 1) a.down = k;
    add(row + i, column, a, kind == LineKind::erase, attr);
  }
}

// Corners rely on add dropping loose arms. The top line's first cell has only a right arm; if it
// is shown as a line going through, its left arm finds no partner in a blank neighbour. The left
// side then drops that arm and adds its own downwards, leaving right and down: a corner.
void FrameDrawing::box(int row, int column, int height, int width, LineKind top, LineKind bottom, LineKind left,
                       LineKind right, uint16_t attr) {
  if (height < 2 || width < 2) return;
  hline(row, column, width, top, attr);
  hline(row + height - 1, column, width, bottom, attr);
  vline(row, column, height, left, attr);
  vline(row, column + width - 1, height, right, attr);
}

// Puts one byte in each cell, replacing what is there without merging. Text past an edge is cut
// off, not wrapped.
void FrameDrawing::text(int row, int column, std::string_view text, uint16_t attr) {
  for (size_t i = 0; i < text.size(); ++i)
    if (inside(row, column + int(i))) cells_[{row, column + int(i)}] = Cell{uint8_t(text[i]), attr};
}

void FrameDrawing::commit() {
  // Runs of neighbouring cells go to the screen together.
  screen_.begin_deferred();
  std::vector<Cell> run;
  int run_row = -1, run_col = 0;
  auto flush = [&] {
    if (!run.empty())
      screen_.write_cell_pairs(run_row * screen_.cell_height(), run_col * screen_.cell_width(), run.data(),
                               int(run.size()));
    run.clear();
  };
  // The map is sorted by row, then column, so neighbours follow each other. Cells (2,3), (2,4) and
  // (2,7) make two runs, one of two cells and one of a single cell.
  for (const auto& [pos, c] : cells_) {
    if (pos.first != run_row || pos.second != run_col + int(run.size())) {
      flush();
      run_row = pos.first;
      run_col = pos.second;
    }
    run.push_back(c);
  }
  // The loop writes a run only when the next one starts, so the last is still waiting here.
  flush();
  cells_.clear();
  screen_.end_deferred();
}

}  // namespace sestava::console
