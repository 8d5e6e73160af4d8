#include "console/scroll_bars.h"

#include <gtest/gtest.h>

#include <string>

namespace sestava::console {
namespace {

struct PageTest : testing::Test {
  Screen screen;
  WindowTable windows{screen};
  int slot = -1;
  void SetUp() override {
    screen.set_font_dir(SESTAVA_FONT_DIR);
    ASSERT_TRUE(screen.set_mode(13));
    screen.clear(0x07);
    WindowSpec s;
    s.number = 1;
    s.row = 3, s.column = 10, s.rows = 6, s.columns = 20;  // inner rows 3..8, columns 10..29
    s.frame = FrameStyle::single;
    slot = windows.open(s);
    ASSERT_TRUE(windows.set_page(12, 30));
    for (int i = 0; i < 12; ++i) {
      windows.write("line " + std::to_string(i), 0x07);
      if (i < 11) windows.newline();
    }
  }
  const VirtualPage& page() { return windows.slot(slot).page; }
  bool click(int row, int column) {
    MouseEvent e;
    e.action = MouseAction::press;
    e.row = row, e.column = column;
    return take_scroll_bar_event(windows, e);
  }
};

TEST_F(PageTest, TheWindowFollowsTheOutputAndShowsItsPart) {
  EXPECT_EQ(page().top, 6);  // the last line written is in the window
  EXPECT_EQ(screen.cell_at(8, 10).ch, 'l');
  EXPECT_EQ(screen.cell_at(8, 15).ch, '1');  // "line 11"
}

TEST_F(PageTest, FrameHitsAreDecidedByPlace) {
  int s = -1;
  struct Case {
    int row, column;
    ScrollBarPart part;
  };
  const Case cases[] = {
      {3, 30, ScrollBarPart::up},          {8, 30, ScrollBarPart::down},
      {5, 30, ScrollBarPart::vertical_track}, {9, 10, ScrollBarPart::left},
      {9, 29, ScrollBarPart::right},       {9, 15, ScrollBarPart::horizontal_track},
      {2, 30, ScrollBarPart::none},        // the corner
      {9, 30, ScrollBarPart::none},        // the other corner
      {5, 9, ScrollBarPart::none},         // the left side has no bar
      {5, 20, ScrollBarPart::none},        // inside
  };
  for (const Case& c : cases) EXPECT_EQ(windows.scroll_bar_at(c.row, c.column, s).part, c.part) << c.row << "," << c.column;
  // A character inside the window that looks like a frame or track cell is
  // no part of a bar.
  windows.write(std::string(1, char(0xB0)) + std::string(1, char(0xFD)), 0x07);
  EXPECT_EQ(windows.scroll_bar_at(8, 18, s).part, ScrollBarPart::none);
}

TEST_F(PageTest, ArrowsStepAndTracksJumpWithinThePage) {
  EXPECT_TRUE(click(3, 30));
  EXPECT_EQ(page().top, 5);
  EXPECT_TRUE(click(8, 30));
  EXPECT_TRUE(click(8, 30));
  EXPECT_EQ(page().top, 6);  // clamped at the last page row
  EXPECT_TRUE(click(9, 29));
  EXPECT_EQ(page().left, 1);
  EXPECT_TRUE(click(4, 30));  // the first track cell: the top of the page
  EXPECT_EQ(page().top, 0);
  EXPECT_TRUE(click(9, 28));  // the last track cell: the right edge
  EXPECT_EQ(page().left, 10);
  EXPECT_FALSE(click(5, 20));
  MouseEvent wheel;
  wheel.action = MouseAction::wheel_down;
  wheel.row = 5, wheel.column = 20;
  EXPECT_TRUE(take_scroll_bar_event(windows, wheel));
  EXPECT_EQ(page().top, 1);
  // Without its page the window has no bars.
  ASSERT_TRUE(windows.set_page(0, 0));
  EXPECT_FALSE(click(3, 30));
}

TEST_F(PageTest, RollMovesThePartOfThePageItNames) {
  // Rows 0..3 of the page, whole width: up by one, then down by two.
  windows.roll_page(0, 0, 4, 30, 1, 0x07);
  EXPECT_EQ(page().at(0, 5).ch, '1');  // "line 1" moved up
  EXPECT_EQ(page().at(3, 0).ch, ' ');  // the freed row
  EXPECT_EQ(page().at(4, 5).ch, '4');  // outside the rectangle
  windows.roll_page(0, 0, 4, 30, -2, 0x07);
  EXPECT_EQ(page().at(0, 0).ch, ' ');
  EXPECT_EQ(page().at(1, 0).ch, ' ');
  EXPECT_EQ(page().at(2, 5).ch, '1');
  windows.roll_page(0, 0, 12, 30, 0, 0x07);  // 0 clears
  EXPECT_EQ(page().at(11, 5).ch, ' ');
}

TEST_F(PageTest, AHeldArrowRepeatsUntilTheButtonComesUp) {
  using Clock = ArrowRepeat::Clock;
  ArrowRepeat repeat;
  const Clock::time_point t0{};
  MouseEvent press;
  press.action = MouseAction::press;
  press.row = 3, press.column = 30;  // the up arrow
  ASSERT_TRUE(take_scroll_bar_event(windows, press, &repeat, t0));
  EXPECT_EQ(page().top, 5);
  repeat.tick(windows, mouse_button::left, t0 + std::chrono::milliseconds(50));
  EXPECT_EQ(page().top, 5);
  repeat.tick(windows, mouse_button::left, t0 + std::chrono::milliseconds(310));
  EXPECT_EQ(page().top, 2);  // three intervals passed
  // The release ends it, and is no event for anybody else.
  MouseEvent release = press;
  release.action = MouseAction::release;
  EXPECT_TRUE(take_scroll_bar_event(windows, release, &repeat, t0 + std::chrono::milliseconds(320)));
  repeat.tick(windows, mouse_button::left, t0 + std::chrono::seconds(5));
  EXPECT_EQ(page().top, 2);
  // A button found up ends the repeat as well.
  ASSERT_TRUE(take_scroll_bar_event(windows, press, &repeat, t0));
  repeat.tick(windows, 0, t0 + std::chrono::seconds(1));
  EXPECT_FALSE(repeat.active());
  EXPECT_EQ(page().top, 1);
}

}  // namespace
}  // namespace sestava::console
