// The hot keys the console carries out itself: the position ruler, the
// window list, fitting the window and the calculator's hook.
#include <gtest/gtest.h>

#include "console/console_host.h"
#include "console/position_ruler.h"
#include "console/screen_dump.h"
#include "console/window_list.h"

namespace sestava::console {
namespace {

// A framed window of 2 x 12 text cells. The frame lies outside them, so a window at row 2 also
// covers row 1, which the overlap checks depend on.
WindowSpec window(int number, int row, int column) {
  WindowSpec s;
  s.number = number;
  s.row = row, s.column = column, s.rows = 2, s.columns = 12;
  s.frame = FrameStyle::single;
  return s;
}

// Runs `step` at each idle moment of the waits, with the count so far.
void on_idle(ConsoleHost& host, std::function<void(int)> step) {
  // The count is shared through a pointer because the hook outlives this function and may be
  // copied; copies then go on with the same count.
  auto n = std::make_shared<int>(0);
  host.add_idle_hook([n, step] { step((*n)++); });
}

TEST(PositionRuler, ReadsRowColumnThenPixels) {
  EXPECT_EQ(ruler_text(1, 1, 0, 0), "001:001 0000:0000");
  EXPECT_EQ(ruler_text(25, 80, 384, 632), "025:080 0384:0632");
}

TEST(PositionRuler, FollowsTheMouseUntilCtrlAAndIsNotReturned) {
  ConsoleHost host;
  host.mouse().set_available(true);
  std::vector<std::string> seen;
  // The first idle moment sees the ruler's starting position and queues a mouse move, with
  // mouse_pending in the key ring to announce it. The second sees the new position, ends the ruler
  // with Ctrl+A and leaves "z" for the outer wait.
  on_idle(host, [&](int n) {
    seen.push_back(host.message_text());
    if (n == 0) {
      // A move to row 5, column 10 (from 0: 4, 9) announced in the keys.
      host.mouse().push(MouseEvent{MouseAction::move, 0, 0, 4, 9});
      host.key_ring()->push(key::mouse_pending);
    } else {
      host.key_ring()->push(key::ctrl_a);
      host.key_ring()->push('z');
    }
  });
  host.key_ring()->push(key::ctrl_a);
  EXPECT_EQ(host.keys().wait_key(), KeyCode('z'));
  ASSERT_EQ(seen.size(), 2u);
  // Rows and columns are shown from 1 but pixels from 0. The move to row 4, column 9 therefore
  // reads 005:010, with pixels 4 * 16 = 64 and 9 * 8 = 72.
  EXPECT_EQ(seen[0], "001:001 0000:0000");
  // Mode 13 cells are 8 x 16 pixels.
  EXPECT_EQ(seen[1], "005:010 0064:0072");
  EXPECT_EQ(host.message_text(), seen[1]) << "the last reading stays";
  EXPECT_FALSE(host.mouse().listening_for_moves()) << "moves are no longer asked for";
}

TEST(PositionRuler, WithoutAMouseShowsTheCursorAndEndsWithEsc) {
  ConsoleHost host;
  host.screen().set_text_caret(2, 7, 0);
  host.key_ring()->push(key::ctrl_a);
  host.key_ring()->push('q');  // ignored while the ruler runs
  host.key_ring()->push(key::escape);
  host.key_ring()->push('z');
  EXPECT_EQ(host.keys().wait_key(), KeyCode('z'));
  // The caret at row 2, column 7 gives 003:008 and pixels 2 * 16 = 32 and 7 * 8 = 56.
  EXPECT_EQ(host.message_text(), "003:008 0032:0056");
}

TEST(PositionRuler, CtrlAEndsAKeyRecordingInstead) {
  ConsoleHost host;
  std::string recorded;
  host.keys().record([&](std::string_view s) { recorded += s; });
  host.key_ring()->push(key::ctrl_a);
  // While keys are being recorded, Ctrl+A stops the recording and the wait returns Enter in its
  // place.
  EXPECT_EQ(host.keys().wait_key(), key::enter);
  EXPECT_FALSE(host.keys().recording());
  EXPECT_EQ(host.message_text(), "") << "no ruler ran";
}

TEST(WindowList, ShownWindowsFromTheTopThenHiddenOnesAndNoMenus) {
  ConsoleHost host;
  host.windows().open(window(1, 1, 1));
  host.window_text("jedna", 1);
  host.windows().open(window(2, 5, 1));
  host.window_text("dva", 1);
  host.windows().open(window(3, 9, 1));
  WindowSpec menu = window(4, 13, 1);
  menu.number_mark = -1;  // the window of a menu
  host.windows().open(menu);
  host.windows().hide(1);
  std::vector<ListedWindow> listed = listed_windows(host);
  ASSERT_EQ(listed.size(), 3u);
  // The menu is on top but left out, so window 3 comes first, then window 2; window 1 is hidden
  // and goes last, although it was opened first.
  EXPECT_EQ(listed[0].slot, host.windows().find(3));
  // Positions are listed from 1, so the window opened at row 5, column 1 reads 6,2. The size
  // follows, then text from the window's contents.
  EXPECT_EQ(listed[1].text, "   2    6,2     2x12  dva");
  EXPECT_EQ(listed[2].slot, host.windows().find(1));
  EXPECT_NE(listed[2].text.find(host.from_utf8("(skryté)")), std::string::npos);
}

TEST(WindowList, ChoosingAWindowBringsItToTheTop) {
  struct Case {
    bool hide_first;
    std::vector<KeyCode> keys;  // in the list
    int top;                    // the window on top afterwards
  };
  // The list starts on the top window, so one Down leads from window 2 to window 1, whether window
  // 1 is shown below it or listed as hidden.
  const Case cases[] = {
      {false, {key::down, key::enter}, 1},       // the one below comes up
      {true, {key::down, key::enter}, 1},        // a hidden one is shown again
      {false, {key::down, key::escape}, 2},      // Esc changes nothing
  };
  for (const Case& c : cases) {
    ConsoleHost host;
    host.windows().open(window(1, 1, 1));
    host.window_text("jedna", 1);
    host.windows().open(window(2, 2, 3));
    if (c.hide_first) host.windows().hide(1);
    host.key_ring()->push(key::ctrl_w);
    for (KeyCode k : c.keys) host.key_ring()->push(k);
    host.key_ring()->push('z');
    // The list runs inside this wait and uses up its own keys; only "z" comes back.
    EXPECT_EQ(host.keys().wait_key(), KeyCode('z'));
    const int top = host.windows().top_slot();
    EXPECT_EQ(top, host.windows().find(c.top)) << c.hide_first;
    EXPECT_EQ(host.windows().current(), top);
    // Window 2's frame crosses row 1 from column 2, so the whole word is readable only if window 1
    // was redrawn above it.
    if (c.top == 1) EXPECT_NE(screen_rows_utf8(host.screen())[1].find("jedna"), std::string::npos);
  }
}

TEST(WindowList, WithoutWindowsOnlyBeeps) {
  ConsoleHost host;
  host.key_ring()->push(key::ctrl_w);
  host.key_ring()->push('z');
  EXPECT_EQ(host.keys().wait_key(), KeyCode('z'));
  EXPECT_EQ(host.beeps(), 1);
}

class FitWindow : public WindowControl {
 public:
  void set_title(const std::string&) override {}
  std::string title() override { return {}; }
  void show(WindowShow how) override { shown.push_back(how); }
  void move_to(int, int) override {}
  void set_cursor(int) override {}
  void activate() override {}
  void desktop(int& w, int& h, int& b) override { w = 1920, h = 1080, b = 24; }
  std::vector<WindowShow> shown;
};

TEST(FitToRaster, OnlyWhileAtMostOneTextWindowIsOpen) {
  for (int windows : {0, 1, 2}) {
    ConsoleHost host;
    FitWindow desk;
    host.set_window_control(&desk);
    for (int i = 1; i <= windows; ++i) host.windows().open(window(i, 2 * i, 1));
    host.key_ring()->push(key::ctrl_f6);
    host.key_ring()->push('z');
    EXPECT_EQ(host.keys().wait_key(), KeyCode('z'));
    // With no window or one, Ctrl+F6 asks for the fit once; with two it only beeps. In both cases
    // the key is used up and the wait returns "z".
    if (windows <= 1) {
      EXPECT_EQ(desk.shown, std::vector<WindowShow>{WindowShow::fit}) << windows;
    } else {
      EXPECT_TRUE(desk.shown.empty());
      EXPECT_EQ(host.beeps(), 1);
    }
  }
}

TEST(CalculatorKey, RunsTheHookOnceAndItsOwnWaitsTakeHotKeysAsKeys) {
  ConsoleHost host;
  int runs = 0;
  KeyCode inside = 0;
  host.set_calculator([&] {
    ++runs;
    inside = host.keys().wait_key();
  });
  // The first F10 starts the hook. The second is read by the wait inside the hook, where hot keys
  // are ordinary keys, so the calculator does not start again within itself. The "z" is left for
  // the outer wait.
  host.key_ring()->push(key::f10);
  host.key_ring()->push(key::f10);
  host.key_ring()->push('z');
  EXPECT_EQ(host.keys().wait_key(), KeyCode('z'));
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(inside, key::f10);

  ConsoleHost without;
  without.key_ring()->push(key::f10);
  EXPECT_EQ(without.keys().wait_key(), key::f10) << "no calculator: an ordinary key";
}

}  // namespace
}  // namespace sestava::console
