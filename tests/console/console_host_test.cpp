/*
 * Drives a console host with no person at the keys. Keys are pushed into the key ring before a
 * call, or from an idle hook while the call is waiting, and a closed ring means that no more will
 * come. Results are checked through return values, single cells and the screen converted to UTF-8.
 */
#include "console/console_host.h"

#include <gtest/gtest.h>

#include "console/screen_dump.h"
#include "base/text_codec.h"

namespace sestava::console {
namespace {

void type(ConsoleHost& host, std::string_view keys, bool close = true) {
  // The cast through uint8_t keeps a character above 0x7F from becoming a negative number and so a
  // wrong key code.
  for (char c : keys) host.key_ring()->push(c == '\n' ? key::enter : KeyCode(uint8_t(c)));
  // With the ring closed, a question that wants more keys than were typed ends instead of waiting.
  if (close) host.key_ring()->close();
}

TEST(ConsoleHost, YesNoQuestions) {
  struct Case {
    const char* keys;
    bool default_yes;
    std::optional<char> answer;
  };
  // Enter alone takes the default, "a" and "Y" both mean yes, and the answer comes back as a small
  // letter. After "x" the question goes on and takes the "n" that follows; Escape gives no answer
  // at all.
  const Case cases[] = {
      {"\n", false, 'n'}, {"\n", true, 'y'},  {"a\n", false, 'y'}, {"Y\n", false, 'y'},
      {"N\n", true, 'n'}, {"x\nn\n", true, 'n'}, {"\x1B", false, std::nullopt},
  };
  for (const Case& c : cases) {
    ConsoleHost host;
    type(host, c.keys);
    EXPECT_EQ(host.ask_yes_no("Smazat", c.default_yes), c.answer) << c.keys;
  }
}

TEST(ConsoleHost, QuestionPromptIsOnTheMessageLine) {
  ConsoleHost host;
  host.key_ring()->push('x');
  // Look at the screen while the editor waits: the prompt and the answer.
  std::string seen;
  // The ring stays open, so once the editor has taken "x" it goes idle and runs this hook. The
  // hook has to push Enter, or the question would wait on.
  host.keys().set_idle([&] {
    seen = screen_rows_utf8(host.screen())[24];
    host.key_ring()->push(key::enter);
  });
  auto answer = host.ask_string(from_utf8("Jméno"));
  EXPECT_EQ(seen, "Jméno? [s]: x");
  EXPECT_EQ(answer, "x");
}

TEST(ConsoleHost, WindowTextWithoutWindowGoesToTheMessageLine) {
  ConsoleHost host;
  host.window_text("ahoj ", 1);
  host.window_text(from_utf8("světe"), 2);
  EXPECT_EQ(screen_rows_utf8(host.screen())[24], "ahoj světe");
  // Texts on the message line are appended until a newline; after it the next text starts the line
  // afresh.
  host.window_newline();
  host.window_text("znovu", 1);
  EXPECT_EQ(screen_rows_utf8(host.screen())[24], "znovu");
}

TEST(ConsoleHost, WindowTextUsesColourClasses) {
  ConsoleHost host;
  WindowSpec s;
  s.number = 1;
  s.row = 1, s.column = 1, s.rows = 3, s.columns = 20;
  s.attr = 0x17;
  host.windows().open(s);
  host.window_text("a", 1);
  host.window_text("b", 3);
  EXPECT_EQ(host.screen().cell_at(1, 1).attr, 0x17);
  // Class 1 uses the window's own attribute; class 3 changes the foreground from 7 to E and keeps
  // the background 1.
  EXPECT_EQ(host.screen().cell_at(1, 2).attr, 0x1E);
  host.window_newline();
  host.window_text("c", 1);
  EXPECT_EQ(host.screen().cell_at(2, 1).ch, 'c');
}

TEST(ConsoleHost, MessageBoxWaitsForEnterAndRestoresTheScreen) {
  ConsoleHost host;
  host.message_line("pod");
  const std::string before = screen_text_utf8(host.screen());
  std::string shown;
  // The box is open only while message_box waits, so its picture must be taken from inside the
  // wait.
  host.keys().set_idle([&] {
    shown = screen_text_utf8(host.screen());
    host.key_ring()->push('q');  // ignored
    host.key_ring()->push(key::enter);
  });
  // Byte 0x12 breaks the text into lines. The literal is in two pieces because the "d" of the next
  // word would otherwise be read as another hex digit of the escape.
  host.message_box(from_utf8("První\x12" "druhá"), from_utf8("Chyba"));
  EXPECT_NE(shown.find("╔═ Chyba ══╗"), std::string::npos) << shown;
  EXPECT_NE(shown.find("║  První   ║"), std::string::npos);
  EXPECT_NE(shown.find("║  druhá   ║"), std::string::npos);
  EXPECT_NE(shown.find("╚═══ OK ═══╝"), std::string::npos);
  EXPECT_EQ(screen_text_utf8(host.screen()), before);
}

TEST(ConsoleHost, MessageBoxDoesNotWaitWhenNobodyCanAnswer) {
  ConsoleHost host;
  host.key_ring()->close();
  EXPECT_TRUE(host.input_exhausted());
  host.message_box("x", "y");  // returns at once
}

}  // namespace
}  // namespace sestava::console

namespace sestava::console {
namespace {

WindowSpec small_window(int number, int row, int col) {
  WindowSpec s;
  s.number = number;
  s.row = row, s.column = col, s.rows = 2, s.columns = 8;
  s.frame = FrameStyle::single;
  return s;
}

TEST(ConsoleHost, WindowBrowsingShowsEachWindowInTurnAndPutsThemBack) {
  ConsoleHost host;
  host.windows().open(small_window(1, 2, 2));
  host.window_text("one", 1);
  host.windows().open(small_window(2, 3, 4));
  host.window_text("two", 1);
  const std::string before = screen_text_utf8(host.screen());
  std::vector<std::string> seen;
  // The key pushed before the wait starts the browsing. The first two idle moments record the
  // screen and send F9 again, the third records it and sends "z", the key that ends the wait.
  host.keys().set_idle([&] {
    seen.push_back(screen_text_utf8(host.screen()));
    host.key_ring()->push(seen.size() < 3 ? key::f9 : KeyCode('z'));
  });
  host.key_ring()->push(key::f9);
  EXPECT_EQ(host.keys().wait_key(), KeyCode('z')) << "browsing keys are not returned";
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_NE(seen[0].find("F9-odkryj"), std::string::npos);
  EXPECT_NE(seen[0].find("two"), std::string::npos);
  EXPECT_NE(seen[1].find("one"), std::string::npos) << "window 1 shows once window 2 is hidden";
  EXPECT_EQ(seen[1].find("two"), std::string::npos);
  EXPECT_EQ(seen[2], before) << "all windows back after the last one";
  EXPECT_EQ(screen_text_utf8(host.screen()), before);
}

TEST(ConsoleHost, F11BringsTheWindowBelowToTheTop) {
  ConsoleHost host;
  host.windows().open(small_window(1, 2, 2));
  host.windows().open(small_window(2, 3, 4));
  host.switch_recent_window();
  EXPECT_EQ(host.windows().current(), host.windows().find(1));
  host.window_text("top", 1);
  // Window 2's frame crosses this row from column 3, so an unbroken "top" shows that window 1 lies
  // above it. The length counts UTF-8 bytes: 1 for the space, 3 for the frame character and 6 for
  // the text.
  EXPECT_EQ(screen_rows_utf8(host.screen())[2].substr(0, 10), " │top   ");
}

TEST(ConsoleHost, WritesConvertThroughTheCodePages) {
  ConsoleHost host;
  // KOI8-ČS č written with the conversion 0 -> 5 is stored as 0xE8.
  uint16_t c = 0xC3;
  host.screen().write_cells(0, 0, &c, 1, 0x07, 5);
  EXPECT_EQ(host.screen().cell_at(0, 0).ch, 0xE8);
}

}  // namespace
}  // namespace sestava::console

namespace sestava::console {
namespace {

TEST(ConsoleHost, MessageBoxButtons) {
  struct Case {
    const char* keys;
    int buttons, default_button, result;
  };
  const Case cases[] = {
      {"\r", 1, 1, 1},          // OK
      {"\r", 4, 2, 7},          // Yes No, No preselected
      {"\x1b", 5, 1, 2},        // Esc is Cancel
      {"\x1b", 4, 1, 6},        // no Cancel: the preselected button
      {"R\r", 6, 1, 4},         // Right moves to Retry
      {"RR\r", 3, 1, 4},        // wraps around
      {"\r", 9, 9, 3},          // clamped: Abort Retry Ignore, first button
  };
  for (const Case& c : cases) {
    ConsoleHost host;
    // In the key strings "R" stands for the Right arrow and "\r" for Enter; other characters are
    // pushed as they are, so 0x1B is Escape.
    for (const char* k = c.keys; *k; ++k)
      host.key_ring()->push(*k == 'R' ? key::right : *k == '\r' ? key::enter : KeyCode(uint8_t(*k)));
    EXPECT_EQ(host.message_box_buttons("text", "cap", 2, c.buttons, c.default_button), c.result) << c.keys;
  }
  ConsoleHost nobody;
  nobody.key_ring()->close();
  // With nobody to answer, the box returns its preselected button: set 4 with button 2 gives 7,
  // just as Enter does in the second case above.
  EXPECT_EQ(nobody.message_box_buttons("t", "c", 1, 4, 2), 7);
}

}  // namespace
}  // namespace sestava::console
