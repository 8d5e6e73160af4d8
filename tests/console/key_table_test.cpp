/*
 * Follows a key from the virtual key code to the program that reads it. KeyTranslator turns key
 * presses into codes and pushes them to a KeySink; KeyRing is such a sink, and KeyInput reads from
 * it, applying layouts, accents, hot keys, scripts and recording on the way. The tests push keys
 * first and read afterwards, and close the ring where a read is meant to run past the last key.
 */
#include "console/key_table.h"

#include <gtest/gtest.h>

#include <vector>

#include "console/key_input.h"

namespace sestava::console {
namespace {

// Stands in for the ring so that pushed keys and break requests can be told apart. It accepts each
// key, so the translator never meets a full buffer here.
struct RecordingSink : KeySink {
  std::vector<KeyCode> keys;
  int breaks = 0;
  bool push(KeyCode k) override {
    keys.push_back(k);
    return true;
  }
  void raise_break() override { ++breaks; }
};

TEST(KeyTable, TranslatesByColumn) {
  using M = uint32_t;
  struct Case {
    uint8_t vk;
    M mods;
    KeyCode code;
  };
  const M shift = modifier::shift, ctrl = modifier::ctrl, alt = modifier::alt, caps = modifier::caps_lock;
  // Caps Lock acts on letters but not digits, and Shift reverses it, so Caps Lock with Shift gives
  // a small a. Code 0 means that the combination produces no key.
  const Case cases[] = {
      {vk::escape, alt, 0x101},         {vk::backspace, alt, 0x10E},
      {vk::backspace, ctrl, 127},       {vk::backspace, 0, 8},
      {vk::letter_a, caps, 'A'},        {vk::letter_a, caps | shift, 'a'},
      {vk::digit0 + 1, caps, '1'},      {vk::digit0 + 1, shift, '!'},
      {vk::letter_a + 25, 0, 'z'},      {vk::letter_a + 25, ctrl, 26},
      {vk::f1, 0, 0x13B},               {vk::f1 + 11, alt, 0x18C},
      {vk::tab, shift, 0x10F},          {vk::enter, ctrl, 10},
      {vk::up, 0, 0x148},               {vk::pause, 0, 0},
      {vk::letter_a, ctrl | alt, 0x11E}, // Alt wins over Ctrl
      {vk::digit0 + 1, ctrl, 0},
      {0x07, 0, 0},                     // not in the table
  };
  for (const Case& c : cases)
    EXPECT_EQ(KeyTranslator::translate(c.vk, c.mods), c.code) << std::hex << int(c.vk) << " " << c.mods;
  // Keypad rows carry the keypad flag.
  EXPECT_EQ(KeyTranslator::translate(vk::pad0 + 8, shift), 0x148 | keypad_flag);
  EXPECT_EQ(KeyTranslator::translate(vk::pad_plus, 0), '+' | keypad_flag);
}

TEST(KeyTable, EveryVirtualKeyOnce) {
  std::vector<int> seen(256);
  // The count is compared before it is raised, so a second row for the same virtual key finds 1
  // and fails.
  for (const KeyTableRow& row : key_table) EXPECT_EQ(seen[row.virtual_key]++, 0) << int(row.virtual_key);
}

TEST(KeyTranslator, CtrlCOnlyRaisesTheBreakFlag) {
  RecordingSink sink;
  KeyTranslator t(sink);
  // The code 3 is returned to the caller but not pushed; the sink learns of it through raise_break
  // alone.
  EXPECT_EQ(t.key_down(vk::letter_a + 2, modifier::ctrl), 3u);
  EXPECT_EQ(sink.breaks, 1);
  EXPECT_TRUE(sink.keys.empty());
}

TEST(KeyTranslator, AltKeypadDigitsMakeOneCharacter) {
  RecordingSink sink;
  KeyTranslator t(sink);
  // The digits build a decimal number, (2 * 10 + 3) * 10 + 5 = 235, which is held back until Alt
  // is released.
  for (int d : {2, 3, 5}) t.key_down(uint8_t(vk::pad0 + d), modifier::alt);
  EXPECT_TRUE(sink.keys.empty());
  t.alt_released();
  ASSERT_EQ(sink.keys.size(), 1u);
  EXPECT_EQ(sink.keys[0], 235 | alt_digits_flag);
  // A fourth digit starts a new value from that digit.
  for (int d : {1, 2, 3, 6, 5}) t.key_down(uint8_t(vk::pad0 + d), modifier::alt);
  // After 1, 2, 3 the digit 6 starts afresh, so 6 and 5 leave 65.
  t.alt_released();
  EXPECT_EQ(sink.keys[1], 65 | alt_digits_flag);
  // Values wrap at 256; a value of 0 sends nothing.
  for (int d : {9, 9, 9}) t.key_down(uint8_t(vk::pad0 + d), modifier::alt);
  t.alt_released();
  // 999 - 3 * 256 = 231 is the character sent.
  EXPECT_EQ(sink.keys[2], (999 % 256) | alt_digits_flag);
  t.key_down(vk::pad0, modifier::alt);
  t.alt_released();
  EXPECT_EQ(sink.keys.size(), 3u);
}

TEST(KeyRing, DropsKeysWhenFull) {
  KeyRing ring;
  for (int i = 0; i < KeyRing::capacity; ++i) EXPECT_TRUE(ring.push(KeyCode('a' + i % 26)));
  EXPECT_FALSE(ring.push('x'));
  // The refused key is the newest one, so the oldest is still first out, and taking it frees one
  // place.
  EXPECT_EQ(*ring.pop(), KeyCode('a'));
  EXPECT_TRUE(ring.push('y'));
}

TEST(KeyInput, BreakDiscardsEarlierKeysAndIsSeenOnce) {
  KeyRing ring;
  KeyInput input(ring);
  ring.push('a');
  ring.push('b');
  ring.raise_break();
  // The break overtakes a and b, which were pushed before it. The next poll returns 0 because
  // nothing is left.
  EXPECT_EQ(input.poll(), 3u);
  EXPECT_EQ(input.poll(), 0u);
}

TEST(KeyInput, LayoutReplacementComesOneKeyAtATime) {
  KeyRing ring;
  KeyInput input(ring);
  KeyLayout layout;
  layout.parse("2 \xC5\n3 ab<315>\n");
  input.set_layout(&layout);
  ring.push('2');
  ring.push('3');
  ring.push('2' | keypad_flag);       // keypad characters stay as typed
  ring.push(0xC5 | alt_digits_flag);  // so do Alt + digits characters
  EXPECT_EQ(input.poll(), 0xC5u);
  EXPECT_EQ(input.poll(), KeyCode('a'));
  EXPECT_EQ(input.poll(), KeyCode('b'));
  EXPECT_EQ(input.poll(), 315u);
  EXPECT_EQ(input.poll(), KeyCode('2'));
  EXPECT_TRUE(input.last_from_keypad());
  EXPECT_EQ(input.poll(), 0xC5u);
}

TEST(KeyInput, DeadKeyComposes) {
  KeyRing ring;
  KeyInput input(ring);
  // Traced in order: two accents and e give the second form, accent and Backspace give nothing, e
  // stays plain, accent and u give ú, and accent and 5 give just 5, as no such composition exists.
  for (KeyCode k : {KeyCode('`'), KeyCode('`'), KeyCode('e'), KeyCode('`'), KeyCode(key::backspace),
                    KeyCode('e'), KeyCode('`'), KeyCode('u'), KeyCode('`'), KeyCode('5')})
    ring.push(k);
  ring.close();
  EXPECT_EQ(input.wait_key(), 0xC5u);  // second form of e: ě
  EXPECT_EQ(input.wait_key(), KeyCode('e'));  // Backspace cancelled the accent
  EXPECT_EQ(input.wait_key(), 0xD5u);  // ú
  EXPECT_EQ(input.wait_key(), KeyCode('5'));
  EXPECT_EQ(input.wait_key(), key::escape) << "exhausted input answers Esc";
}

TEST(KeyInput, HotKeysAreHandledNotReturned) {
  KeyRing ring;
  KeyInput input(ring);
  std::vector<KeyCode> handled;
  // Returning true uses the key up, and returning false lets it through to the reader.
  input.set_hot_keys([&](KeyCode k) {
    if (k != key::f10) return false;
    handled.push_back(k);
    return true;
  });
  ring.push(key::f10);
  ring.push('x');
  EXPECT_EQ(input.wait_key(), KeyCode('x'));
  EXPECT_EQ(handled.size(), 1u);
}

}  // namespace
}  // namespace sestava::console

namespace sestava::console {
namespace {

TEST(KeyScript, PlaysKeysNamesAndWords) {
  KeyRing ring;
  KeyInput input(ring);
  std::vector<std::string> shown;
  std::vector<int> slept;
  // Byte 1 introduces a key name or a word. TIM 5 sleeps 500 ms, so its unit is a tenth of a
  // second; TXT shows the rest of its line, REM skips it, and byte 0x1A ends the script. The
  // literals are split before CR and F10 because C and F are hex digits and would extend the
  // escape.
  input.play("ab\x01" "CR \x01" "TIM 5\r\nc\x01TXT hello\r\n\x01REM nothing\r\nd\x01" "F10\x1a" "ignored",
             [&](const std::string& t) { shown.push_back(t); }, [&](int ms) { slept.push_back(ms); });
  ring.push('z');
  std::vector<KeyCode> got;
  for (int i = 0; i < 6; ++i) got.push_back(input.wait_key());
  EXPECT_EQ(got, (std::vector<KeyCode>{'a', 'b', key::enter, 'c', 'd', key::f10}));
  EXPECT_EQ(shown, std::vector<std::string>{"hello"});
  ASSERT_FALSE(slept.empty());
  EXPECT_EQ(slept[0], 500);
  EXPECT_EQ(input.wait_key(), KeyCode('z')) << "typed keys come after the script";
  EXPECT_FALSE(input.playing());
}

TEST(KeyScript, KeyWordWaitsForTheNamedKey) {
  KeyRing ring;
  KeyInput input(ring);
  // While the word waits, q is thrown away and F2 ends the wait. The script then supplies x, and y
  // stays in the ring until the script is done.
  input.play("\x01KEY Press F2 F2 \r\nx", [](const std::string&) {}, [](int) {});
  ring.push('q');
  ring.push(key::f2);
  ring.push('y');
  ring.close();
  EXPECT_EQ(input.wait_key(), KeyCode('x'));
  EXPECT_EQ(input.wait_key(), KeyCode('y')) << "keys up to the named one are consumed";
}

TEST(KeyScript, RecorderWritesNamesAndCharacters) {
  KeyRing ring;
  KeyInput input(ring);
  std::string out;
  input.record([&](std::string_view s) { out += s; });
  for (KeyCode k : {KeyCode('a'), KeyCode(key::f1), KeyCode(key::enter), KeyCode(key::ctrl_a)}) ring.push(k);
  for (int i = 0; i < 3; ++i) input.wait_key();
  EXPECT_EQ(input.wait_key(), key::enter) << "Ctrl+A ends the recording as Enter";
  EXPECT_FALSE(input.recording());
  // A named key goes on its own line behind byte 1. There is a single CR although two Enters were
  // returned, so ending the recording adds no key of its own.
  EXPECT_EQ(out, "a\r\n\x01" "F1 \r\n\x01" "CR \r\n");
}

}  // namespace
}  // namespace sestava::console
