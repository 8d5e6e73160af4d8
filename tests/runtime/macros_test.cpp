/*
 * Covers the macro store with its two limits, entries and bytes, and the text helpers behind macro
 * statements: splitting into fields, scanning for characters, searching line by line and measuring
 * wrapped text. The helpers work on plain values and need no running interpreter.
 */
#include "runtime/macros.h"

#include <gtest/gtest.h>

#include "runtime/runtime.h"
#include "runtime/tests_statements.h"

namespace sestava {
namespace {

TEST(MacroStore, HoldsAtMost999Macros) {
  MacroStore store;
  for (size_t i = 1; i <= macro_count_max; ++i)
    ASSERT_EQ(store.add({"m" + std::to_string(i), "", ";x\n"}), MacroStore::Added::ok) << i;
  // The directory is full now, so a new name is refused whatever its size, while a stored name can
  // still be redefined.
  EXPECT_EQ(store.add({"one_more", "", ""}), MacroStore::Added::directory_full);
  // Redefining a stored name replaces it and needs no new entry.
  EXPECT_EQ(store.add({"m5", "a", ";y\n"}), MacroStore::Added::ok);
  EXPECT_EQ(store.find("m5")->body, ";y\n");
  EXPECT_EQ(store.count(), macro_count_max);
  store.release();
  EXPECT_EQ(store.count(), 0u);
  EXPECT_EQ(store.find("m5"), nullptr);
}

TEST(MacroStore, BodiesMustFitTheStore) {
  MacroStore store;
  // Two halves alone would fill the store exactly, so the small overhead kept with each macro is
  // what makes the second one fail.
  std::string half(macro_body_bytes / 2, 'x');
  EXPECT_EQ(store.add({"a", "", half}), MacroStore::Added::ok);
  EXPECT_EQ(store.add({"b", "", half}), MacroStore::Added::store_full);  // + the parameter line feeds
  EXPECT_EQ(store.find("b"), nullptr);
  // The size is checked before the old definition is given up, so a failed redefinition loses
  // nothing.
  EXPECT_EQ(store.add({"a", "", half + half}), MacroStore::Added::store_full);
  EXPECT_EQ(store.find("a")->body.size(), half.size());  // the old body stays
}

// The n-th separator ends the n-th field and the last one given is reused: "a,b;c;d" with ",;"
// splits at the comma, then at each semicolon. Without last_gets_field the last target takes the
// whole rest. Blank separators count as one per run, and targets without a field become empty.
TEST(SplitFields, SeparatorsByPositionAndTheRestForTheLast) {
  using V = std::vector<std::string>;
  struct Case {
    const char* text;
    const char* seps;
    size_t targets;
    bool last_gets_field;
    V fields;
  } cases[] = {
      {"one;two;three", ";", 2, false, {"one", "two;three"}},
      {"one;two;three", ";", 2, true, {"one", "two"}},
      {"a,b;c;d", ",;", 4, false, {"a", "b", "c", "d"}},
      {"  a   b  c", " ", 3, false, {"a", "b", "c"}},
      {"a;", ";", 3, true, {"a", "", ""}},
      {"", ";", 1, false, {""}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(split_fields(c.text, c.seps, c.targets, c.last_gets_field), c.fields) << c.text;
}

// The position counts from 1 at the left even when scanning from the right. in_set is the place of
// the stopping character within the set, 2 for the comma in ".,", or 0 if it is not in the set. A
// scan that runs through gives 0 for both.
TEST(ScanCharacters, FromEitherEndInOrOutOfTheSet) {
  struct Case {
    const char* value;
    const char* set;
    bool from_left, stop_in_set;
    size_t position, in_set;
  } cases[] = {
      {"  abc", " ", true, false, 3, 0},   // .left-: first character not in the set
      {"abc,d", ".,", true, true, 4, 2},   // .left+: first character in the set
      {"abc  ", " ", false, false, 3, 0},  // .right-
      {"a/b/c", "/", false, true, 4, 1},   // .right+
      {"aaa", "a", true, false, 0, 0},     // ran through
  };
  for (const auto& c : cases) {
    ScanStop s = scan_characters(c.value, c.set, c.from_left, c.stop_in_set);
    EXPECT_EQ(s.position, c.position) << c.value;
    EXPECT_EQ(s.in_set, c.in_set) << c.value;
  }
}

TEST(FindInLines, ContinuesFromTheLastHit) {
  std::string content = "alpha\r\nbeta gamma\r\ngamma\r\n";
  // byte_position counts from 0, but in_line and line_number count from 1. Passing next_from back
  // in continues past the hit, and in_line 0 means nothing more was found.
  FindHit h = find_in_lines(content, 0, "gamma");
  EXPECT_EQ(h.byte_position, content.find("gamma"));
  EXPECT_EQ(h.in_line, 6u);
  EXPECT_EQ(h.line_number, 2u);
  h = find_in_lines(content, h.next_from, "gamma");
  EXPECT_EQ(h.line_number, 3u);
  EXPECT_EQ(h.in_line, 1u);
  h = find_in_lines(content, h.next_from, "gamma");
  EXPECT_EQ(h.in_line, 0u);
}

TEST(MeasureText, BreaksAtBlanks) {
  // Width 7 holds "aaa bbb" and leaves "ccc" for a second line. A word longer than the width is
  // cut, ten letters at width 4 making three lines; width 0 means no wrapping.
  EXPECT_EQ(measure_text("aaa bbb ccc", 7).lines, 2u);
  EXPECT_EQ(measure_text("aaa bbb ccc", 7).longest, 7u);
  EXPECT_EQ(measure_text("abcdefghij", 4).lines, 3u);
  EXPECT_EQ(measure_text("", 4).lines, 0u);
  EXPECT_EQ(measure_text("abc", 0).lines, 1u);
}

}  // namespace
}  // namespace sestava
