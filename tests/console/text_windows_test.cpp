/*
 * Checks a table of text windows against the screen it draws on. Each test opens windows over a
 * backdrop of letters, writes or changes their order, and compares screen cells as UTF-8, so a
 * wrongly restored cell shows up as the wrong letter. Windows are known to callers by number and
 * kept in slots; one of them is current and takes the output. Hiding or closing has to bring back
 * what lay below, be it the backdrop or another window.
 */
#include "console/text_windows.h"

#include <gtest/gtest.h>

#include <memory>

#include "console/screen_dump.h"
#include "base/text_codec.h"
#include "base/error.h"

namespace sestava::console {
namespace {

// The screen is declared before the table, since the table is built on it and must be destroyed
// first.
struct WindowTableTest : testing::Test {
  Screen screen;
  WindowTable windows{screen};
  void SetUp() override {
    screen.set_font_dir(SESTAVA_FONT_DIR);
    ASSERT_TRUE(screen.set_mode(13));
    screen.clear(0x07);
    // Row r is filled with one letter, 'a' for row 0, 'c' for row 2, so a cell outside the windows
    // tells its row. A row takes 160 bytes, two for each of 80 cells.
    for (int r = 0; r < 25; ++r) screen.write_text(r * 160, 0, std::string(80, char('a' + r % 26)), 0x07);
  }
  std::string row(int r) { return screen_rows_utf8(screen)[size_t(r)]; }
  // The cells of one row from column c on, as UTF-8.
  std::string at(int r, int c, int n) {
    // The bytes are gathered first and converted together; n counts cells, not bytes of the
    // result.
    std::string bytes;
    for (int i = 0; i < n; ++i) bytes += char(screen.cell_at(r, c + i).ch);
    return to_utf8(bytes);
  }
  WindowSpec spec(int number, int row, int col, int rows, int cols, FrameStyle f = FrameStyle::single) {
    WindowSpec s;
    s.number = number;
    s.row = row, s.column = col, s.rows = rows, s.columns = cols;
    s.frame = f;
    s.attr = 0x1F;
    return s;
  }
};

// Zero gives the whole available size, and a negative value is taken off it: 25 - 2 = 23. A size
// of 40 is cut to 25, but 1200 comes back unchanged, so callers cannot rely on the result fitting
// the screen.
TEST(SizeRule, Values) {
  EXPECT_EQ(apply_size_rule(9912, 25), 12);
  EXPECT_EQ(apply_size_rule(9930, 80), 24);
  EXPECT_EQ(apply_size_rule(0, 25), 25);
  EXPECT_EQ(apply_size_rule(-2, 25), 23);
  EXPECT_EQ(apply_size_rule(9900, 25), 25);
  EXPECT_EQ(apply_size_rule(40, 25), 25);
  EXPECT_EQ(apply_size_rule(1200, 25), 1200);
  EXPECT_EQ(apply_size_rule(7, 25), 7);
}

TEST_F(WindowTableTest, OpenDrawsFrameAndCloseRestores) {
  const std::string before = screen_text_utf8(screen);
  WindowSpec s = spec(5, 3, 10, 2, 6);
  s.top_text = "Hi";
  windows.open(s);
  // The inner area starts at row 3, column 10; the frame lies around it.
  EXPECT_EQ(at(2, 8, 10), "c┌──Hi──┐c");
  EXPECT_EQ(at(3, 9, 8), "│      │");
  EXPECT_EQ(at(5, 8, 10), "f└──────┘f");
  // The inner width is 6, so \"hello \" fills the first row exactly and \"world\" goes on in the
  // second.
  windows.write("hello world", 0x1F);
  EXPECT_EQ(at(3, 9, 8), "│hello │");
  EXPECT_EQ(at(4, 9, 8), "│world │");
  EXPECT_TRUE(windows.close(5));
  EXPECT_EQ(screen_text_utf8(screen), before);
  EXPECT_EQ(windows.current(), -1);
}

TEST_F(WindowTableTest, HidingAWindowBelowAnotherKeepsBoth) {
  const std::string before = screen_text_utf8(screen);
  windows.open(spec(1, 2, 2, 5, 20));
  windows.write("lower", 0x1F);
  windows.open(spec(2, 4, 10, 5, 20, FrameStyle::dbl));
  windows.write("upper", 0x1F);
  const std::string both = screen_text_utf8(screen);
  EXPECT_TRUE(windows.hide(1));
  EXPECT_EQ(windows.current(), windows.find(2));
  // Window 1 has its inner area from row 2, so its frame ran along row 1, where the backdrop is
  // made of 'b'.
  EXPECT_EQ(at(1, 0, 12), std::string(12, 'b')) << "the lower window's frame is gone";
  EXPECT_EQ(at(4, 10, 5), "upper") << "the upper window stays";
  EXPECT_EQ(at(3, 9, 12), "╔═══════════") << "the upper window's frame stays";
  EXPECT_TRUE(windows.show(1));
  // Shown again it is on top, with its own contents.
  EXPECT_EQ(at(2, 2, 5), "lower");
  // Window 1 covers rows 2 to 6 and columns 2 to 21, which takes in the start of window 2's text
  // at row 4, column 10.
  EXPECT_EQ(at(4, 10, 5), "     ") << "window 1 covers window 2 now";
  EXPECT_TRUE(windows.hide(1));
  EXPECT_TRUE(windows.hide(2));
  EXPECT_EQ(screen_text_utf8(screen), before);
  // The windows come back in the other order, and closing both must still uncover the untouched
  // backdrop.
  EXPECT_TRUE(windows.show(2));
  EXPECT_TRUE(windows.show(1));
  EXPECT_EQ(windows.shown_count(), 2);
  windows.close_all();
  EXPECT_EQ(screen_text_utf8(screen), before);
}

TEST_F(WindowTableTest, WindowsLargerThanTheScreenAreClipped) {
  int s = windows.open(spec(1, 5, 30, 100, 200));
  const TextWindow& w = windows.slot(s);
  EXPECT_EQ(w.outer_left(), 0);
  // Right and bottom are one past the last cell: 80 and 25 for a window reaching column 79 and row
  // 24.
  EXPECT_EQ(w.outer_right(), 80);
  EXPECT_EQ(w.outer_top(), 0);
  EXPECT_EQ(w.outer_bottom(), 25);
  // The inner area ends at column 77 and row 22 and the frame at 78 and 23, so the shadow is what
  // brings the window to the edge.
  WindowSpec shadowed = spec(2, 20, 70, 3, 8);
  shadowed.shadow = true;
  int s2 = windows.open(shadowed);
  EXPECT_EQ(windows.slot(s2).outer_right(), 80);
  EXPECT_EQ(windows.slot(s2).outer_bottom(), 25);
}

TEST_F(WindowTableTest, OutputScrollsInsideTheWindow) {
  windows.open(spec(1, 1, 1, 2, 5));
  // Three lines in two rows push \"one\" out. \"three\" fills its row to the last column, and this
  // alone must not scroll again.
  windows.write("one\ntwo\nthree", 0x1F);
  EXPECT_EQ(at(1, 0, 7), "│two  │");
  EXPECT_EQ(at(2, 0, 7), "│three│");
}

TEST_F(WindowTableTest, SlotsAreReusedFromTwoWhenTheTableIsFull) {
  int last = -1;
  for (int n = 1; n <= window_last_slot; ++n) last = windows.open(spec(n, 1, 1, 1, 1, FrameStyle::none));
  EXPECT_EQ(last, window_last_slot);
  EXPECT_TRUE(windows.close(7));  // slot 7
  EXPECT_TRUE(windows.close(3));  // slot 3
  // Slot 7 was freed first, yet the lowest free slot is taken, so 3 comes before 7.
  EXPECT_EQ(windows.open(spec(200, 1, 1, 1, 1, FrameStyle::none)), 3);
  EXPECT_EQ(windows.open(spec(201, 1, 1, 1, 1, FrameStyle::none)), 7);
  try {
    windows.open(spec(202, 1, 1, 1, 1, FrameStyle::none));
    ADD_FAILURE() << "opened beyond the table";
  } catch (const Unwind& u) {
    // With no slot left, open throws error 39 instead of replacing a window.
    EXPECT_EQ(u.number, 39);
  }
}

TEST_F(WindowTableTest, OldWindowReturnsToThePreviousCurrent) {
  windows.open(spec(1, 1, 1, 3, 10));
  windows.open(spec(2, 10, 10, 3, 10));
  EXPECT_TRUE(windows.old_window());
  EXPECT_EQ(windows.current(), windows.find(1));
}

}  // namespace
}  // namespace sestava::console
