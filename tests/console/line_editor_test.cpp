/*
 * Runs the field editor of a ConsoleHost on prepared keys and checks the resulting text, its
 * length and the key that ended the edit. Keys go into the host's ring before edit is called, so
 * each list has to finish with a key that ends editing. Beeps, clipboard and screen belong to the
 * host and are examined after the edit returns.
 */
#include "console/line_editor.h"

#include <gtest/gtest.h>

#include "console/console_host.h"
#include "console/screen_dump.h"

namespace sestava::console {
namespace {

struct Edit {
  // The host outlives a run, so a second run on the same Edit sees the clipboard the first one
  // left.
  ConsoleHost host;
  EditResult run(std::vector<KeyCode> keys, std::string proposal = {}, KeyCode start = 0, int length = 10,
                 bool overwrite = false) {
    for (KeyCode k : keys) host.key_ring()->push(k);
    EditField f;
    f.row = 2;
    f.column = 5;
    f.width = 20;
    f.length = length;
    EditOptions o;
    o.overwrite = overwrite;
    return host.editor().edit(f, std::move(proposal), start, o);
  }
};

TEST(LineEditor, Keys) {
  using K = KeyCode;
  struct Case {
    const char* what;
    std::vector<K> keys;
    const char* proposal;
    K start;
    bool overwrite;
    int length;
    const char* text;
  };
  // A zero length stands for a field of 10. A printable start key wipes the proposal and becomes
  // the first character, while a key such as F2 keeps the text with the cursor at its end. A
  // marked block includes the character under the cursor: marking from a, moving right once and
  // closing it removes "ab" from "abcd". Ctrl+U takes the next key as a control character, so B
  // (0x42) becomes 0x02.
  const Case cases[] = {
      {"typing", {'a', 'b', key::enter}, "", 0, false, 0, "ab"},
      {"insert at home", {key::home, 'x', key::enter}, "abc", 0, false, 0, "xabc"},
      {"overwrite", {key::home, 'x', key::enter}, "abc", 0, true, 0, "xbc"},
      {"insert toggles", {key::home, key::insert, 'x', key::enter}, "abc", 0, false, 0, "xbc"},
      {"end appends", {key::home, key::end, 'd', key::enter}, "abc", 0, false, 0, "abcd"},
      {"backspace", {key::backspace, key::backspace, key::enter}, "abc", 0, false, 0, "a"},
      {"delete at cursor", {key::home, key::del, key::enter}, "abc", 0, false, 0, "bc"},
      {"left and insert", {key::left, 'X', key::enter}, "abc", 0, false, 0, "abXc"},
      {"kill to end", {key::home, key::right, key::ctrl_k, key::enter}, "abc", 0, false, 0, "a"},
      {"clear", {key::ctrl_del, 'z', key::enter}, "abc", 0, false, 0, "z"},
      {"printable start key replaces", {'y', key::enter}, "abc", 'q', false, 0, "qy"},
      {"other start keys keep", {'y', key::enter}, "abc", key::f2, false, 0, "abcy"},
      {"trailing blanks dropped", {key::enter}, "ab   ", 0, false, 0, "ab"},
      {"block delete", {key::home, key::alt_b, key::right, key::alt_k, key::del, key::enter}, "abcd", 0, false, 0, "cd"},
      {"block replaced by typing", {key::home, key::alt_b, key::alt_k, 'Z', key::enter}, "abcd", 0, false, 0, "Zbcd"},
      {"field end", {'a', 'b', 'c', 'd', key::enter}, "", 0, false, 3, "abc"},
      {"insert drops the last character", {key::home, 'x', key::enter}, "abc", 0, false, 3, "xab"},
      {"accent F4", {key::home, key::f4, key::enter}, "e", 0, false, 0, "\xC5"},
      {"strip F5", {key::home, key::f5, key::enter}, "\xC5", 0, false, 0, "e"},
      {"case F6", {key::home, key::f6, key::enter}, "\xC5", 0, false, 0, "\xE5"},
      {"literal control", {key::ctrl_u, 'B', key::enter}, "", 0, false, 0, "\x02"},
  };
  for (const Case& c : cases) {
    Edit e;
    EditResult r = e.run(c.keys, c.proposal, c.start, c.length ? c.length : 10, c.overwrite);
    EXPECT_EQ(r.text, c.text) << c.what;
    EXPECT_EQ(r.length, int(std::string(c.text).size())) << c.what;
    EXPECT_EQ(r.end_key, key::enter) << c.what;
  }
}

TEST(LineEditor, EscAbandonsAndOtherEndKeysAreReported) {
  Edit e;
  // Length -1 tells an abandoned edit from one that ended with empty text, whose length is 0.
  EXPECT_EQ(e.run({'a', key::escape}).length, -1);
  Edit e2;
  EditResult r = e2.run({'a', key::page_down});
  EXPECT_EQ(r.end_key, key::page_down);
  EXPECT_EQ(r.text, "a");
  Edit e3;
  EXPECT_EQ(e3.run({key::alt_f}).end_key, 3u);
}

TEST(LineEditor, TypingAtTheFieldEndBeeps) {
  Edit e;
  // The field holds two characters, so c is refused with the single beep.
  e.run({'a', 'b', 'c', key::enter}, "", 0, 2);
  EXPECT_EQ(e.host.beeps(), 1);
}

TEST(LineEditor, ClipboardCutAndPaste) {
  Edit e;
  // The block covers the first two characters, so cutting leaves y and pasting at the end gives
  // them back behind it. The field works in single-byte characters while the clipboard is read as
  // UTF-8.
  EditResult r = e.run({key::home, key::alt_b, key::right, key::alt_k, key::ctrl_x, key::end, key::ctrl_v, key::enter},
                       "\xD2xy");
  EXPECT_EQ(r.text, "y\xD2x");
  EXPECT_EQ(e.host.clipboard().text_utf8(), "řx");
  e.host.clipboard().set_text_utf8("a\tb\nč");
  EditResult r2 = e.run({key::ctrl_v, key::enter});
  // Pasting turns the tab into a blank and drops the line break.
  EXPECT_EQ(r2.text, "a b\xC3");
}

TEST(LineEditor, WrapsALongFieldAndShowsIt) {
  Edit e;
  // The 25 letters fill rows 3 and 4 with ten each, and the last five fall on row 5.
  for (char c : std::string("abcdefghijklmnopqrstuvwxy")) e.host.key_ring()->push(KeyCode(c));
  e.host.key_ring()->push(key::enter);
  EditField f;
  f.row = 3;
  f.column = 0;
  f.width = 10;
  f.length = 30;
  EditResult r = e.host.editor().edit(f, "", 0);
  EXPECT_EQ(r.length, 25);
  auto rows = screen_rows_utf8(e.host.screen());
  EXPECT_EQ(rows[3], "abcdefghij");
  EXPECT_EQ(rows[5], "uvwxy");
}

}  // namespace
}  // namespace sestava::console
