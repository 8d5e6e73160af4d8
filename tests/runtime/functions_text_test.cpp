/*
 * Checks the functions that compare, search, cut, place and replace text, and those that turn
 * numbers into sortable bytes and back. Texts are KOI8, one byte to a character, so positions and
 * lengths are byte counts starting at 1. Expected values sit in tables that each test loops over,
 * and one test repeats the main calls at string_max_length, where an index error would show.
 */
#include "runtime/functions_text.h"

#include <gtest/gtest.h>

#include "base/koi8.h"
#include "base/day_number.h"
#include "runtime/variables.h"

namespace sestava {
namespace {

// Literals with accents must pass through here, since in UTF-8 each such letter takes two bytes
// and would shift every position after it.
std::string k(std::string_view utf8) { return koi8::from_utf8(utf8); }

// e1 compares bytes and returns the difference of the first unequal pair, so "ABC" against "abc"
// gives 'A' - 'a'. e0 ignores case and accents. e3 and e2 do the same as e1 and e0 but also ignore
// blanks at the end. The literal with the colour escape is split because "\x03b" would be read as
// one hex number.
TEST(FunctionText, Comparisons) {
  const struct {
    int number;
    std::string a, b;
    int result;
  } cases[] = {
      {fn::e1, "ab", "abc", -1},        {fn::e1, "abc", "ab", 1},    {fn::e1, "", "", 0},
      {fn::e1, "abd", "abc", 1},        {fn::e1, "ABC", "abc", 'A' - 'a'},
      {fn::e0, "abc", "ABC", 0},        {fn::e0, k("čá"), "CA", 0},  {fn::e0, "abd", "ABC", 1},
      {fn::e0, "a\x01\x02\x03" "b", "AB", 0},  // a colour escape is no character
      {fn::e1, "ab ", "ab", 1},         {fn::e3, "ab  ", "ab", 0},   {fn::e2, k("Žluť  "), k("zlut"), 0},
      {fn::e2, "", "   ", 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(compare_texts(c.number, c.a, c.b), c.result) << function_table[size_t(c.number)].name << "("
                                                            << c.a << ", " << c.b << ")";
}

// The result is the position of the match, or 0 for none; a name ending in r finds the last match.
// t1 is exact and t0 ignores case. t2 finds the first character not in the second text, t3 the
// first that is in it. t5 and t4 are the exact and the case-blind search with the blanks at the
// end of the pattern dropped, but a pattern of blanks alone still finds one blank.
TEST(FunctionText, Searches) {
  const struct {
    int number;
    std::string a, b;
    int result;
  } cases[] = {
      {fn::t1, "abcabc", "bc", 2},   {fn::t1r, "abcabc", "bc", 5},   {fn::t0, "Hello", "LL", 3},
      {fn::t1, "Hello", "LL", 0},    {fn::t0, k("Čeština"), "TI", 4}, {fn::t0r, "aXbx", "x", 4},
      {fn::t2, "   ab", " ", 4},     {fn::t2, "aaa", "a", 0},        {fn::t2r, "ab  ", " ", 2},
      {fn::t3, "ab,cd;", ",;", 3},   {fn::t3r, "ab,cd;", ",;", 6},   {fn::t3, "abc", "", 0},
      {fn::t4, "abc def", "de  ", 5}, {fn::t5, "abc DEF", "de  ", 0}, {fn::t4, "abc def", "DE ", 5},
      {fn::t1, "abc def", "de  ", 0}, {fn::t4, "ab cd", "   ", 3},   {fn::t5r, "a-b-c", "- ", 4},
      // The blank before the last word, however many blanks end the text.
      {fn::t4r, "ab cd  ", " ", 3},  {fn::t4r, "jan novak", " ", 4}, {fn::t4r, "abc", " ", 0},
      {fn::t1, "", "a", 0},          {fn::t1, "abc", "", 0},         {fn::t1r, "abc", "abcd", 0},
      {fn::t1, "abc", "abc", 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(search_text(c.number, c.a, c.b), c.result) << function_table[size_t(c.number)].name << "("
                                                          << c.a << ", " << c.b << ")";
}

TEST(FunctionText, FullLengthTexts) {
  std::string full(string_max_length, 'a');
  full.back() = 'z';
  EXPECT_EQ(trimmed_length(full), int(string_max_length));
  EXPECT_EQ(search_text(fn::t1, full, "z"), int(string_max_length));
  // The last character is "z", so the last "a" is one place before the end.
  EXPECT_EQ(search_text(fn::t1r, full, "a"), int(string_max_length) - 1);
  EXPECT_EQ(search_text(fn::t2, full, "a"), int(string_max_length));
  EXPECT_EQ(cut_text(full, int64_t(string_max_length), 5), "z");
  // A start one past the end gives empty text, not an error.
  EXPECT_EQ(cut_text(full, int64_t(string_max_length) + 1, 5), "");
  EXPECT_EQ(compare_texts(fn::e1, full, full.substr(0, full.size() - 1)), 1);
  EXPECT_EQ(place_text(full, 1), full);
  std::string blanks(string_max_length, ' ');
  EXPECT_EQ(trimmed_length(blanks), 0);
  EXPECT_EQ(place_text(blanks, 2), blanks);
}

TEST(FunctionText, CuttingAndPlacing) {
  // Zero bytes at the end are trimmed like blanks. The explicit length is needed because a plain
  // literal would stop at the zero byte.
  EXPECT_EQ(trimmed_length(std::string("ab  \0 ", 6)), 2);
  EXPECT_EQ(trimmed_length(""), 0);
  const struct {
    const char* text;
    int64_t start, count;
    const char* result;
  } cuts[] = {
      {"abcdef", 2, 3, "bcd"}, {"abcdef", 0, 2, "ab"}, {"abcdef", -5, 2, "ab"}, {"abcdef", 5, 10, "ef"},
      {"abc", 4, 1, ""},       {"abc", 3, 1, "c"},     {"abc", 2, -1, ""},      {"", 1, 1, ""},
  };
  // A start below 1 is moved to 1 without shortening the count, so -5 with count 2 still gives
  // "ab". A count past the end is cut off, and a negative one gives empty text.
  for (const auto& c : cuts) EXPECT_EQ(cut_text(c.text, c.start, c.count), c.result) << c.text << c.start;

  const struct {
    std::string text;
    int64_t mode;
    std::string result;
  } places[] = {
      {"  ab ", 0, "ab   "}, {"  ab ", 1, " ab  "}, {"  ab ", 2, "   ab"}, {"  ab ", 3, "  ab "},
      {"  ab ", -1, "  ab "}, {"", 1, ""},          {std::string("\0ab\0", 4), 2, "  ab"},
      {"abc", 1, "abc"},      {"a   ", 1, " a  "},
  };
  // Modes 0, 1 and 2 place the text left, centred and right within its own length; other modes
  // change nothing. When centring, an odd blank goes to the right: "  ab " has three spare places,
  // one before and two after. Zero bytes at the edges come back as blanks.
  for (const auto& c : places) EXPECT_EQ(place_text(c.text, c.mode), c.result) << c.text << c.mode;

  // The length stays the same: blanks taken from the front and between words are added at the end.
  EXPECT_EQ(capitalise_words(k("  jAN   nováK ")), k("Jan Novák     "));
  EXPECT_EQ(capitalise_words(""), "");
  EXPECT_EQ(capitalise_words(k("ŽLUŤOUČKÝ kůň")), k("Žluťoučký Kůň"));
  EXPECT_EQ(replace_text("a-b-c", "-", "+", 0), "a+b+c");
  // The last argument limits the number of replacements, and 0 means no limit.
  EXPECT_EQ(replace_text("a-b-c", "-", "", 1), "ab-c");
  // Inserted text is not searched again, or this call would never end.
  EXPECT_EQ(replace_text("aaa", "a", "aa", 0), "aaaaaa");
  EXPECT_EQ(replace_text("abc", "", "x", 0), "abc");
  // Every character of the longest text replaced by the longest text stops
  // just past the limit instead of growing to a gigabyte.
  const std::string longest(string_max_length, 'x');
  EXPECT_GT(replace_text(longest, "x", longest, 0).size(), string_max_length);
  // The text may pass the limit by one replacement at most, hence the bound of twice the maximum.
  EXPECT_LT(replace_text(longest, "x", longest, 0).size(), 2 * string_max_length + 1);
}

TEST(FunctionText, SortableForms) {
  const struct {
    int64_t type;
    const char* value;
  } cases[] = {{-1, "-128"}, {-1, "127"},   {1, "-5"},    {1, "0"},       {1, "32767"},
               {-2, "-70000"}, {-2, "2147483647"}, {2, "0"}, {2, "89651"}, {3, "-1.500000"}, {3, "1234.500000"}};
  // The round trip compares texts, so the decimal places must survive too; this is why the values
  // of type 3 are written with six.
  for (const auto& c : cases) {
    auto bytes = to_sortable(*parse_decimal(c.value), c.type);
    ASSERT_TRUE(bytes) << c.value;
    NumberOutcome back = from_sortable(*bytes, c.type);
    ASSERT_EQ(back.error, 0);
    EXPECT_EQ(to_string(back.value), c.value) << c.type;
  }
  // Bytes sort as the values do.
  EXPECT_LT(*to_sortable(from_int(-5), 1), *to_sortable(from_int(3), 1));
  EXPECT_LT(*to_sortable(from_int(-70000), -2), *to_sortable(from_int(1), -2));
  EXPECT_LT(*to_sortable(from_int(day_number(31, 12, 1999)), 2), *to_sortable(from_int(day_number(1, 1, 2000)), 2));
  // 1 January 1830 is day 668,029 counted from the year 0.
  EXPECT_EQ(*to_sortable(from_int(0), 2), std::string("\x80\x0A\x31\x7D", 4));
  // The 16-bit value is stored high byte first with its sign bit flipped, so negative numbers
  // start below 80 and sort before positive ones.
  EXPECT_EQ(*to_sortable(from_int(1), 1), std::string("\x80\x01", 2));
  // 32768 is one more than type 1 can hold, and 7 is not a known type; both give an empty
  // optional.
  EXPECT_FALSE(to_sortable(from_int(32768), 1));
  EXPECT_FALSE(to_sortable(from_int(0), 7));
  EXPECT_EQ(from_sortable("\x80", 1).error, 63);  // too short
  EXPECT_EQ(from_sortable(std::string("\x7F\xFF\xFF\xFF", 4), 2).error, 63);  // a day long before 1830
}

}  // namespace
}  // namespace sestava
