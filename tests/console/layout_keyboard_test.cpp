#include "console/layout_keyboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/koi8.h"

namespace sestava::console {
namespace {

struct RecordingSink : KeySink {
  std::vector<KeyCode> keys;
  bool push(KeyCode k) override {
    keys.push_back(k);
    return true;
  }
  void raise_break() override {}
};

// One press, as the desktop reports it: the key by position, its modifiers,
// and the text (if any) the layout made of it.
struct Press {
  uint8_t vk;
  uint32_t mods;
  bool level3;
  const char* text;  // nullptr: the system sent no text
};

std::vector<KeyCode> type(std::initializer_list<Press> presses) {
  RecordingSink sink;
  KeyTranslator translator(sink);
  LayoutKeyboard keyboard(translator);
  for (const Press& p : presses) {
    keyboard.key_down(p.vk, p.mods, p.level3);
    if (p.text) keyboard.text(p.text);
    keyboard.end_of_events();
  }
  return sink.keys;
}

KeyCode koi(const char* utf8) { return uint8_t(koi8::from_utf8(utf8)[0]); }

TEST(LayoutKeyboard, CharactersComeFromTheLayoutOtherKeysByPosition) {
  const uint32_t shift = modifier::shift, ctrl = modifier::ctrl, alt = modifier::alt;
  struct Case {
    const char* what;
    std::vector<KeyCode> got, want;
  };
  const Case cases[] = {
      // Czech layout: the key of "4" types "č", Shift+it "4".
      {"czech letter", type({{vk::digit0 + 4, 0, false, "č"}}), {koi("č")}},
      {"shifted digit", type({{vk::digit0 + 4, shift, false, "4"}}), {'4'}},
      {"y and z swapped", type({{vk::letter_a + 25, 0, false, "y"}}), {'y'}},
      // A dead key gives no text; the next key gives the composed letter.
      {"dead key", type({{vk::equals, 0, false, nullptr}, {vk::letter_a + 4, 0, false, "é"}}), {koi("é")}},
      // AltGr+Q on the Czech layout types a backslash, not Alt+Q.
      {"altgr character", type({{vk::letter_a + 16, alt, true, "\\"}}), {'\\'}},
      // Where AltGr types nothing it is an Alt key.
      {"altgr as alt", type({{vk::letter_a + 16, alt, true, nullptr}}), {0x110}},
      {"ctrl letter", type({{vk::letter_a, ctrl, false, nullptr}}), {1}},
      {"left alt letter", type({{vk::letter_a + 16, alt, false, nullptr}}), {0x110}},
      {"enter", type({{vk::enter, 0, false, nullptr}}), {0x0D}},
      {"arrow", type({{vk::up, 0, false, nullptr}}), {0x148}},
      // The keypad keeps its mark; its text is not typed a second time.
      {"keypad digit", type({{vk::pad0 + 1, modifier::num_lock, false, "1"}}), {'1' | keypad_flag}},
      // Text the internal code cannot hold is dropped, a real "?" kept.
      {"unmappable", type({{vk::letter_a, 0, false, "漢?"}}), {'?'}},
      {"input method", type({{vk::letter_a, 0, false, "žluť"}}), {koi("ž"), 'l', 'u', koi("ť")}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

}  // namespace
}  // namespace sestava::console
