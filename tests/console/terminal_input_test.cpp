/*
 * Feeds raw terminal bytes to TerminalInputParser and checks what comes out: key codes, a break, a
 * pasted text or mouse events. The parser keeps unfinished sequences between calls of feed, and
 * flush_escape tells it that nothing more follows. Keys go to a KeySink, which is a recording one
 * here or a real ring; pastes and mouse reports take their own way once a paste handler or a mouse
 * queue is set. Further tests cover the ring shared with the interpreter and what is learnt from
 * the environment and terminfo.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/key_codes.h"
#include "console/shared_key_ring.h"
#include "frontends/terminal_frontend.h"

namespace sestava {
namespace {

using namespace console;

// Records what the parser pushes. Codes pass through code_of first, so that they compare equal to
// plain key codes, and breaks are counted apart from keys.
struct Keys : KeySink {
  std::vector<KeyCode> got;
  int breaks = 0;
  bool push(KeyCode k) override {
    got.push_back(code_of(k));
    return true;
  }
  void raise_break() override { ++breaks; }
};

// The flush settles an escape byte at the end of the input: without it the parser cannot know
// whether a lone Esc is the start of a longer sequence.
std::vector<KeyCode> parse(std::string_view bytes, bool flush = true) {
  Keys keys;
  TerminalInputParser p(keys);
  p.feed(bytes);
  if (flush) p.flush_escape();
  return keys.got;
}

TEST(TerminalInput, Sequences) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<KeyCode> keys;
  };
  // In the wheel row, 64 is a turn up, and 81 = 64 + 16 + 1 is a turn down with Ctrl held. The
  // Alt+letter literal is split in two because a directly after \\x1b would be read as one more
  // hex digit.
  const Case cases[] = {
      {"letters", "aZ", {'a', 'Z'}},
      {"0x7F is Backspace", "\x7f", {key::backspace}},
      {"Ctrl+letter", "\x01\x1a", {1, 26}},
      {"Enter", "\r", {key::enter}},
      {"arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", {key::up, key::down, key::right, key::left}},
      {"Ctrl+Right", "\x1b[1;5C", {key::ctrl_right}},
      {"Ctrl+Home", "\x1b[1;5H", {key::ctrl_home}},
      {"SS3 F1..F4", "\x1bOP\x1bOQ\x1bOR\x1bOS", {key::f1, key::f2, key::f3, key::f4}},
      {"F5..F12", "\x1b[15~\x1b[17~\x1b[21~\x1b[23~\x1b[24~", {key::f5, key::f6, key::f10, key::f11, key::f12}},
      {"Shift+F1", "\x1b[1;2P", {0x154}},
      {"Alt+F1", "\x1b[1;3P", {key::alt_f1}},
      {"Ins Del PgUp PgDn", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {key::insert, key::del, key::page_up, key::page_down}},
      {"Shift+Tab", "\x1b[Z", {key::shift_tab}},
      {"Alt+letter", "\x1b" "a", {0x11E}},
      {"Alt+Backspace", "\x1b\x7f", {key::alt_backspace}},
      {"lone Esc", "\x1b", {key::escape}},
      {"Czech letters", "ř\xc5\xaf", {0xD2, 0xCA}},
      {"punctuation", "?_", {'?', '_'}},
      {"bracketed paste", "\x1b[200~a\tř\nb\x1b[201~", {'a', key::tab, 0xD2, key::enter, 'b'}},
      {"wheel", "\x1b[<64;10;5M\x1b[<81;1;1M", {key::up, key::wheel_ctrl_down}},
      {"mouse click ignored", "\x1b[<0;10;5M\x1b[<0;10;5m", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(parse(c.bytes), c.keys) << c.what;
}

TEST(TerminalInput, SplitSequencesWaitForTheirRest) {
  Keys keys;
  TerminalInputParser p(keys);
  p.feed("\x1b[");
  EXPECT_TRUE(keys.got.empty());
  p.feed("1;5");
  p.feed("A\xc5");
  // One key has come out of three pieces. The byte 0xC5 begins a two-byte UTF-8 letter, so it
  // waits and adds nothing to the list.
  EXPECT_EQ(keys.got, (std::vector<KeyCode>{0x18D}));
}

}  // namespace
}  // namespace sestava

namespace sestava {
namespace {

TEST(TerminalInput, CtrlCRaisesTheBreakFlagOnly) {
  console::KeyRing ring;
  TerminalInputParser p(ring);
  p.feed("ab\x03");
  EXPECT_TRUE(ring.take_break());
}

TEST(SharedKeyRing, FeedsTheInterpretersRing) {
  sestava::KeyRing ring;
  console::SharedKeyRing shared(ring);
  console::KeyInput input(shared);
  shared.push('a');
  shared.push('b');
  shared.raise_break();
  EXPECT_EQ(input.poll(), 3u);  // the keys before the break are gone
  EXPECT_EQ(input.poll(), 0u);
  shared.push('c');
  shared.close();
  // Closing does not drop what was pushed before: the ring is not exhausted while 'c' is waiting.
  // Once it is empty, wait_key answers Escape instead of waiting for a key that cannot come.
  EXPECT_FALSE(shared.exhausted());
  EXPECT_EQ(input.wait_key(), KeyCode('c'));
  EXPECT_EQ(input.wait_key(), console::key::escape);
}

TEST(TerminalColours, FromEnvironment) {
  const char* old_term = getenv("TERM");
  const char* old_colorterm = getenv("COLORTERM");
  // The values are copied at once, because the pointers from getenv may no longer hold after
  // setenv or unsetenv.
  std::string term = old_term ? old_term : "", colorterm = old_colorterm ? old_colorterm : "";
  setenv("COLORTERM", "truecolor", 1);
  EXPECT_EQ(terminal_colours_from_env(), TerminalColours::truecolor);
  // COLORTERM has to go first, since it would otherwise decide the answer before TERM is looked
  // at.
  unsetenv("COLORTERM");
  setenv("TERM", "xterm-256color", 1);
  EXPECT_EQ(terminal_colours_from_env(), TerminalColours::colours256);
  setenv("TERM", "xterm", 1);
  EXPECT_EQ(terminal_colours_from_env(), TerminalColours::colours16);
  if (old_term) setenv("TERM", term.c_str(), 1); else unsetenv("TERM");
  // No else is needed here: the variable was already removed above, which is right if it was not
  // set at the start.
  if (old_colorterm) setenv("COLORTERM", colorterm.c_str(), 1);
}

// Each terminal's own key sequences come from its terminfo entry: the
// Linux console's F1 is "\e[[A" (read by the xterm rules alone it would be
// a stray "A").
TEST(TerminalInput, KeySequencesOfTheTerminalInUse) {
  struct Case {
    const char* term;
    std::string bytes;
    KeyCode want;
  };
  const Case cases[] = {
      {"linux", "\x1b[[A", key::f1},
      {"linux", "\x1b[[E", key::f1 + 4},
      {"linux", "\x1b[A", key::up},
      {"xterm", "\x1bOP", key::f1},
      {"xterm", "\x1b[1;2P", key::f1 + 0x19},  // Shift+F1 by the xterm rules
      {"screen", "\x1b[1~", key::home},
  };
  for (const Case& c : cases) {
    auto sequences = terminfo_key_sequences(c.term);
    // With an empty list the parser would fall back on its built-in rules, and some of the cases
    // would pass without testing terminfo.
    ASSERT_FALSE(sequences.empty()) << "no terminfo entry for " << c.term;
    Keys keys;
    TerminalInputParser p(keys);
    // The sequences must be set before the bytes are fed, as feed already decodes with them.
    p.set_key_sequences(sequences);
    p.feed(c.bytes);
    p.flush_escape();
    // The message leaves out the leading escape byte, so that a failure does not send a control
    // sequence to the terminal.
    EXPECT_EQ(keys.got, std::vector<KeyCode>{c.want}) << c.term << " " << c.bytes.substr(1);
  }
  EXPECT_TRUE(terminfo_key_sequences("no-such-terminal-here").empty());
  EXPECT_EQ(terminfo_colours("xterm-256color").colours, 256);
  EXPECT_EQ(terminfo_colours("linux").colours, 8);
}

}  // namespace
}  // namespace sestava

namespace sestava {
namespace {

TEST(TerminalInput, APasteIsHandedOverWhole) {
  console::KeyRing ring;
  TerminalInputParser p(ring);
  std::string got;
  // With a handler set, the text between the paste marks arrives as one string; without one, as in
  // the Sequences test, it is typed key by key.
  p.set_paste([&](std::string t) { got = std::move(t); });
  const std::string long_text(200, 'x');
  p.feed("\x1b[200~" + long_text + "\x1b[201~");
  EXPECT_EQ(got, long_text);
  EXPECT_FALSE(ring.pop());  // nothing typed into the ring
}

TEST(TerminalInput, SgrMouseReportsGoToTheMouseQueue) {
  console::KeyRing ring;
  console::MouseQueue mouse;
  TerminalInputParser p(ring);
  p.set_mouse(&mouse);
  // Nobody reads the mouse: the state follows, nothing is queued.
  p.feed("\x1b[<0;7;8M");
  EXPECT_FALSE(mouse.pop());
  EXPECT_EQ(mouse.row(), 7);
  EXPECT_EQ(mouse.buttons(), console::mouse_button::left);
  EXPECT_FALSE(ring.pop());
  // From here on, while this reader exists, mouse events are queued.
  console::MouseReader reading(mouse);
  // A press and its release in one read, a drag with the right button, a
  // Ctrl+click, and a wheel turn (which stays a key).
  p.feed("\x1b[<0;10;5M\x1b[<0;10;5m\x1b[<34;3;4M\x1b[<16;1;2M\x1b[<64;1;1M");
  using console::MouseAction;
  // Reports give column and row counted from 1, events give row and column counted from 0: 10;5
  // becomes row 4, column 9. The code 34 is 32 for motion plus 2 for the right button, and 16 is
  // Ctrl with the left button.
  const console::MouseEvent want[] = {
      {MouseAction::press, console::mouse_button::left, 0, 4, 9},
      {MouseAction::release, console::mouse_button::left, 0, 4, 9},
      {MouseAction::move, console::mouse_button::right, 0, 3, 2},
      {MouseAction::press, console::mouse_button::left, console::modifier::ctrl, 1, 0},
  };
  for (const auto& w : want) {
    // Each queued event is announced by one code in the key ring, which keeps mouse events in
    // order with typed keys.
    EXPECT_EQ(ring.pop(), console::mouse_announcement);
    EXPECT_EQ(mouse.pop(), w);
  }
  EXPECT_EQ(ring.pop(), KeyCode(console::key::up));
  EXPECT_FALSE(mouse.pop());
}

}  // namespace
}  // namespace sestava
