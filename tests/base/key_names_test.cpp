/*
 * Checks the key name table and the lookups between names, codes and display forms. Several names
 * can share one code, and the reverse lookup gives the first of them, so the order of the table
 * matters to these tests.
 */
#include "base/key_names.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace sestava::console {
namespace {

TEST(KeyNames, TableHasUniqueNamesInOrder) {
  std::set<std::string> names;
  // Three characters are read from each name, so shorter names must be padded with blanks, as "FF
  // " is.
  for (const KeyNameEntry& e : key_names) EXPECT_TRUE(names.insert(std::string(e.name, 3)).second) << e.name;
  EXPECT_EQ(names.size(), size_t(key_name_count));
  EXPECT_EQ(std::string(key_names[0].name), "FF ");
  EXPECT_EQ(std::string(key_names[key_name_count - 1].name), "KEY");
}

TEST(KeyNames, ParseAndName) {
  struct Case {
    const char* name;
    KeyCode code;
  };
  // Letter case and a missing final blank don't matter: "CR" and "cr " both give 13. Code 0 is a
  // valid result, as for "ATB", so the loop tests for a result being present before it looks at
  // the code.
  const Case cases[] = {
      {"ESC", 27},    {"esc", 27},    {"CR", 13},      {"cr ", 13},     {"TB", 9},
      {"NA", 0x148},  {"CBS", 127},   {"ATB", 0},      {"F10", 0x144},  {"SF0", 0x15D},
      {"CFB", 0x18A}, {"AF9", 0x170}, {"AA0", 0x181},  {"AAZ", 0x12C},  {"AAB", 0x130},
      {"CCA", 1},     {"CCZ", 26},    {"COC", 10},     {"STB", 0x10F},  {"SKO", 0x1B3},
      {"NHV", 0x1B6}, {"LDO", 0x1A7}, {"SUP", 755},    {"V17", 0},      {"TIM", 600},
      {"KEY", 603},
  };
  for (const Case& c : cases) {
    auto code = parse_key_name(c.name);
    ASSERT_TRUE(code) << c.name;
    EXPECT_EQ(*code, c.code) << c.name;
  }
  for (const char* bad : {"", "XYZ", "F13", "ESCA", "C"}) EXPECT_FALSE(parse_key_name(bad)) << bad;
  // The first name of a code is its name.
  EXPECT_EQ(key_name(9), "TAB");
  EXPECT_EQ(key_name(8), "BS ");
  EXPECT_EQ(key_name(10), "CXR");
  EXPECT_EQ(key_name(0x13B), "F1 ");
  EXPECT_EQ(key_name(0x13B | keypad_flag), "F1 ");
  // A code without a name gives an empty string. So does 0, although names such as "V17" parse to
  // it, which is why the loop below skips entries with code 0.
  EXPECT_EQ(key_name('a'), "");
  EXPECT_EQ(key_name(0), "");
  // Every named code parses back to itself.
  for (const KeyNameEntry& e : key_names)
    if (e.code) {
      // Codes are compared, not names: "TB" has code 9, whose name is "TAB", and that parses to 9
      // again.
      EXPECT_EQ(*parse_key_name(key_name(e.code)), e.code);
    }
}

TEST(KeyNames, DisplayForms) {
  struct Case {
    const char* name;
    const char* shown;
  };
  // Display forms start with a blank and lose the padding. The last character of a function key
  // runs 0, A, B for 10, 11, 12, so "CFB" shows as Ctrl+F12. "CR " and "SN " begin with modifier
  // letters but stay plain.
  const Case cases[] = {
      {"AAX", " Alt+X"},     {"AF1", " Alt+F1"},    {"AF0", " Alt+F10"},   {"ACR", " Alt+CR"},
      {"CCA", " Ctrl+A"},    {"CFB", " Ctrl+F12"},  {"CBS", " Ctrl+BS"},   {"SFA", " Shift+F11"},
      {"STB", " Shift+TB"},  {"ESC", " ESC"},       {"CR ", " CR"},        {"SN ", " SN"},
      {"F1 ", " F1"},        {"F10", " F10"},
  };
  for (const Case& c : cases) EXPECT_EQ(key_display_name(c.name), c.shown) << c.name;
}

}  // namespace
}  // namespace sestava::console
