/*
 * Checks the keyword table and its use in both directions: from source text to a group and code,
 * and from a group and code back to text. Table texts are prepared first, with end markers turned
 * into the bytes that lookup and reverse lookup work with. Group 0 with code 0 means that no
 * keyword was found.
 */
#include "runtime/keywords.h"

#include <gtest/gtest.h>

#include <set>

namespace sestava {
namespace {

KeywordMatch look(std::string text) { return lookup_keyword(text, 0, keyword_lower_koi8); }

TEST(KeywordTable, HasAllEntriesSortedWithoutDuplicates) {
  auto table = keywords();
  ASSERT_EQ(table.size(), size_t(keyword_count));
  std::set<std::string> seen;
  for (size_t i = 0; i < table.size(); ++i) {
    EXPECT_TRUE(seen.insert(table[i].text).second) << "duplicate " << table[i].text;
    if (i) {
      // Strict byte order matters beyond uniqueness: the reverse lookup returns the first entry in
      // this order.
      EXPECT_LT(table[i - 1].text, table[i].text) << "order at " << i;
    }
    EXPECT_GE(table[i].group, 1);
    EXPECT_LE(table[i].group, 20);
  }
}

// A final "~" becomes a backslash and a final "^" a NUL byte. The operators "~=" and "~~" are
// exceptions and stay as written.
TEST(KeywordTable, PreparationTurnsMarkersIntoBytes) {
  EXPECT_EQ(prepare_keyword_text("cd~"), "cd\\");
  EXPECT_EQ(prepare_keyword_text("cls^"), std::string("cls\0", 4));
  EXPECT_EQ(prepare_keyword_text("~="), "~=");
  EXPECT_EQ(prepare_keyword_text("~~"), "~~");
}

struct LookupCase {
  const char* text;
  int group;
  int code;
};

class KeywordLookup : public ::testing::TestWithParam<LookupCase> {};

// A stand-alone word needs a delimiter or the end of the text after it: "cls" and "cls;" give code
// 6, "clsx" nothing, and "cls(" is an entry of its own with code 41. "dir=5" is no keyword because
// the word is being assigned to. Leading blanks and upper case do not prevent a match.
TEST_P(KeywordLookup, FindsGroupAndCode) {
  auto c = GetParam();
  auto m = look(c.text);
  EXPECT_EQ(m.group, c.group) << c.text;
  EXPECT_EQ(m.code, c.code) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    EdgeCases, KeywordLookup,
    ::testing::Values(LookupCase{"cls", 10, 6}, LookupCase{"cls;", 10, 6}, LookupCase{"cls x", 10, 6},
                      LookupCase{"cls(1,2)", 10, 41}, LookupCase{"clsx", 0, 0},
                      LookupCase{"dir=5", 0, 0}, LookupCase{"eq=5", 0, 0}, LookupCase{"dir:=a", 0, 0},
                      LookupCase{"cd\\tmp", 10, 2}, LookupCase{"cd..", 10, 34}, LookupCase{"cd", 10, 3},
                      LookupCase{".BEEP", 1, 1}, LookupCase{"!.break", 1, 2}, LookupCase{"!.test x", 6, 43},
                      LookupCase{".break", 6, 57}, LookupCase{";Ahoj", 9, 4}, LookupCase{"@soubor", 9, 2},
                      LookupCase{"zuz", 5, 25}, LookupCase{"%zuz", 4, 25}, LookupCase{"type", 5, 20},
                      LookupCase{".okno(1)", 3, 1}, LookupCase{".window(1)", 3, 1},
                      LookupCase{"  .sets a=1", 6, 31}, LookupCase{".clear $key", 6, 44},
                      LookupCase{"~~", 11, 7}, LookupCase{"~=", 11, 6}, LookupCase{"", 0, 0}));

TEST(KeywordLookup, StandAloneWordConsumesItsDelimiter) {
  std::string line = ".exit;;x";
  auto m = lookup_keyword(line, 0, keyword_lower_koi8);
  EXPECT_EQ(m.group, 6);
  EXPECT_EQ(m.code, 13);
  // ".exit" takes offsets 0 to 4, so an end of 6 lies just past the first ";".
  EXPECT_EQ(m.end, 6u);  // the ";" belongs to the keyword and ends the statement
  EXPECT_TRUE(m.semicolon_ends_statement);
  std::string comma = "cls,cls";
  EXPECT_EQ(lookup_keyword(comma, 0, keyword_lower_koi8).end, 3u);  // "," is not consumed
}

TEST(KeywordReverse, SharedTokenExpandsToFirstInTableOrder) {
  // "cls" and "clr" share group 10, code 6, so a line entered with "cls" reads back as "clr". The
  // NUL that marks a stand-alone word is still in the returned text.
  auto t = keyword_text(10, 6);
  ASSERT_TRUE(t);
  EXPECT_EQ(*t, std::string("clr\0", 4));
  EXPECT_FALSE(keyword_text(10, 200));
}

}  // namespace
}  // namespace sestava
