/*
 * Draws lines and boxes through FrameDrawing and compares the resulting screen rows as text. Lines
 * are added one by one and appear after commit, where crossing lines share one joint character.
 * Later lines may add to or erase what earlier commits left on the screen.
 */
#include "console/frame_drawing.h"

#include <gtest/gtest.h>

#include "console/screen_dump.h"

namespace sestava::console {
namespace {

struct FrameDrawingTest : testing::Test {
  Screen screen;
  // Built from screen, and members are initialised in order of declaration, so screen must stay
  // above it.
  FrameDrawing d{screen};
  void SetUp() override {
    screen.set_font_dir(SESTAVA_FONT_DIR);
    ASSERT_TRUE(screen.set_mode(13));
  }
  std::vector<std::string> rows(int n) {
    auto all = screen_rows_utf8(screen);
    return {all.begin(), all.begin() + n};
  }
};

TEST_F(FrameDrawingTest, CrossingLinesMeetAndEndsMakeTees) {
  d.box(0, 0, 4, 7, LineKind::single, LineKind::single, LineKind::single, LineKind::single, 0x07);
  d.vline(0, 3, 4, LineKind::single, 0x07);   // a column through the box
  d.hline(2, 0, 5, LineKind::single, 0x07);   // a line from the left side, ending inside
  d.commit();
  // The line on row 2 covers columns 0 to 4. It adds a right arm to the box side at column 0,
  // giving ├, and crosses the column at 3, giving ┼.
  EXPECT_EQ(rows(4), (std::vector<std::string>{"┌──┬──┐", "│  │  │", "├──┼─ │", "└──┴──┘"}));
}

TEST_F(FrameDrawingTest, DoubleFramesAndMixedJunctions) {
  d.box(0, 0, 3, 5, LineKind::dbl, LineKind::dbl, LineKind::dbl, LineKind::dbl, 0x07);
  d.vline(0, 2, 3, LineKind::single, 0x07);
  d.commit();
  // Where the code page has no double-vertical-single-horizontal joint, the
  // mixed joints are taken.
  EXPECT_EQ(rows(3), (std::vector<std::string>{"╔═╤═╗", "║ │ ║", "╚═╧═╝"}));
}

TEST_F(FrameDrawingTest, EraseRemovesArmsAndBlocksCombine) {
  d.hline(0, 0, 5, LineKind::single, 0x07);
  d.vline(0, 2, 2, LineKind::single, 0x07);
  d.commit();
  EXPECT_EQ(rows(2), (std::vector<std::string>{"──┬──", "  │"}));
  d.vline(0, 2, 2, LineKind::erase, 0x07);
  d.commit();
  // Erasing the column takes the lower arm from ┬, which leaves ─, and empties row 1.
  EXPECT_EQ(rows(2), (std::vector<std::string>{"─────", ""}));
  d.hline(3, 0, 2, LineKind::first_half, 0x07);
  d.hline(3, 1, 2, LineKind::second_half, 0x07);
  d.commit();
  // The two half lines overlap at column 1, where upper and lower half together make a full block.
  EXPECT_EQ(rows(4)[3], "▀█▄");
}

TEST(LineKinds, Letters) {
  EXPECT_EQ(line_kind_of('j'), LineKind::single);
  EXPECT_EQ(line_kind_of('l'), LineKind::first_half);
  EXPECT_EQ(line_kind_of('p'), LineKind::second_half);
  EXPECT_EQ(line_kind_of('b'), LineKind::erase);
  // A letter without a line kind gives an empty result, not a default kind.
  EXPECT_FALSE(line_kind_of('q'));
}

}  // namespace
}  // namespace sestava::console
