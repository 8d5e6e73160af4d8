/*
 * Checks three text layout functions against tables: character translation, picking an item from a
 * separated list, and number pictures.
 */
#include "runtime/functions_layout.h"

#include <gtest/gtest.h>

namespace sestava {
namespace {

Decimal num(std::string_view text) { return *parse_decimal(text); }

// Each character is mapped once from the original text. Replacing one pair after another would
// turn the swapped marks of "12.345,67" into a single kind.
TEST(FunctionLayout, TranslatesAndDropsCharacters) {
  const struct {
    const char *text, *from, *to, *expected;
    int64_t mode;
  } cases[] = {
      {"12.345,67", ".,", ",.", "12,345.67", 0},  // swapped marks
      {"a-b-c", "-", "", "abc", 0},                // dropped when `to` is shorter
      {"Abc", "a", "x", "Abc", 0},                 {"Abc", "a", "x", "xbc", 1},  // case ignored
      {"", "a", "b", "", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(translate_characters(c.text, c.from, c.to, c.mode), c.expected) << c.text;
}

// Items count from 1. An empty item inside the list is returned as empty, while the fallback is
// only for a number outside it; empty text therefore has one empty item. Inside quotes the
// separator is plain text and a doubled quote stands for one.
TEST(FunctionLayout, ItemsOfASeparatedList) {
  const struct {
    const char *text, *sep;
    int64_t n;
    const char *quotes, *fallback, *expected;
  } cases[] = {
      {"a,b,c", ",", 2, "", "-", "b"},            {"a,b,c", "", 3, "", "-", "c"},  // "," when none given
      {"a,b,c", ",", 4, "", "-", "-"},            {"a,b,c", ",", 0, "", "-", "-"},
      {"a,,c", ",", 2, "", "-", ""},              {"a;\"b;c\";d", ";", 2, "\"", "", "b;c"},
      {"\"say \"\"hi\"\"\",x", ",", 1, "\"", "", "say \"hi\""},
      {"\"open,x", ",", 1, "\"", "-", "open,x"},  // a quote never closed runs to the end
      {"", ",", 1, "", "-", ""},                  {"", ",", 2, "", "-", "-"},
  };
  for (const auto& c : cases) EXPECT_EQ(list_item(c.text, c.sep, c.n, c.quotes, c.fallback), c.expected) << c.text << " " << c.n;
}

// The result is as wide as the picture, or all stars when the number does not fit. A 9 forces a
// digit where # leaves a blank. A "-" in the picture fixes the place of the sign; otherwise the
// minus stands right before the number. The first character of marks is the decimal mark, the
// second the fill.
TEST(FunctionLayout, NumbersThroughAPicture) {
  const struct {
    const char *picture, *x, *marks, *expected;
  } cases[] = {
      {"### ###.99", "1234.5", "", "  1 234.50"},   {"### ###.99", "12.345", "", "     12.35"},
      {"### ###.99", "0.5", "", "       .50"},    {"### ##9.99", "0.5", "", "      0.50"},
      {"### ##9.99", "-12", "", "    -12.00"},   {"-### ##9.99", "-12", "", "-     12.00"},
      {"-### ##9.99", "12", "", "      12.00"},   {"##9.99-", "-3", "", "  3.00-"},
      {"999999", "42", "", "000042"},            {"##9,99", "1234.5", ",", "******"},  // too big
      {"#.##9,99", "1234.5", ",", "1.234,50"},  {"###9", "-1234", "", "****"},     // no room for the minus
      {"####", "12", "*", "  12"},              {"####", "12", ".*", "**12"},      // a fill character
      {"", "5", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(picture_number(c.picture, num(c.x), c.marks, '.'), c.expected) << c.picture << " " << c.x;
}

}  // namespace
}  // namespace sestava
