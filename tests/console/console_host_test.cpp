#include "console/console_host.h"

#include <gtest/gtest.h>

#include "console/screen_dump.h"
#include "console/text_codec.h"

namespace sestava::console {
namespace {

void type(ConsoleHost& host, std::string_view keys, bool close = true) {
  for (char c : keys) host.key_ring()->push(c == '\n' ? key::enter : KeyCode(uint8_t(c)));
  if (close) host.key_ring()->close();
}

TEST(ConsoleHost, YesNoQuestions) {
  struct Case {
    const char* keys;
    bool default_yes;
    std::optional<char> answer;
  };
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
  host.keys().set_idle([&] {
    shown = screen_text_utf8(host.screen());
    host.key_ring()->push('q');  // ignored
    host.key_ring()->push(key::enter);
  });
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
