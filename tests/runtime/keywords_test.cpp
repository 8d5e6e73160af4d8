/*
 * Checks the keyword table itself and the lookups built on it. The first tests keep the table
 * sorted, unique and consistently named, with its numbers fixed at compile time. The rest look
 * words up at a position in a line, where the characters after a word help decide which keyword it
 * is, and turn a group and code back into text.
 */
#include "runtime/keywords.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace sestava {
namespace {

KeywordMatch look(std::string text) { return lookup_keyword(text, 0, keyword_lower_koi8); }

// The strict comparison of neighbours also matters for reverse lookup, which gives the first text
// in table order.
TEST(KeywordTable, HasAllEntriesSortedWithoutDuplicates) {
  auto table = keywords();
  ASSERT_EQ(table.size(), size_t(keyword_count));
  std::set<std::string> seen;
  for (size_t i = 0; i < table.size(); ++i) {
    EXPECT_TRUE(seen.insert(table[i].text).second) << "duplicate " << table[i].text;
    if (i) {
      EXPECT_LT(table[i - 1].text, table[i].text) << "order at " << i;
    }
    EXPECT_GE(table[i].group, 1);
    EXPECT_LE(table[i].group, 20);
  }
}

// Each group and code has one name, on its first text in table order (the
// text a token expands to); a name means one group and code in its namespace.
TEST(KeywordTable, NamesEachGroupAndCodeOnce) {
  // Names need to be unique only within op, opt or kw, so the same name may stand for different
  // keywords in two of them, as zuz could.
  auto namespace_of = [](uint8_t group) {
    return group == kw_group::operations ? "op" : group == kw_group::option_words ? "opt" : "kw";
  };
  std::map<std::pair<int, int>, std::string> named;
  std::map<std::string, std::pair<int, int>> owner;
  for (const StoredKeyword& k : stored_keywords()) {
    auto id = std::make_pair(int(k.group), int(k.code));
    // An entry without a name is a further spelling, allowed only after the entry that names its
    // group and code.
    if (!k.name) {
      EXPECT_TRUE(named.count(id)) << k.text << " is a further text of a group and code named before it";
      continue;
    }
    EXPECT_TRUE(named.emplace(id, k.name).second) << k.text << " names " << named[id] << " again";
    std::string qualified = std::string(namespace_of(k.group)) + "::" + k.name;
    EXPECT_TRUE(owner.emplace(qualified, id).second) << qualified << " names two groups and codes";
  }
  EXPECT_EQ(named.size(), 706u);
}

TEST(KeywordTable, NamesGiveTheTableNumbers) {
  // These are checked when the test is compiled, so a changed number stops the build. cls and
  // cls_fn are one word with two codes, chosen by what follows it.
  static_assert(kw::do_ == KeywordId{6, 55} && kw::rep == KeywordId{6, 60});
  static_assert(kw::askn == KeywordId{6, 2} && kw::askn_fn == KeywordId{3, 11});
  static_assert(kw::cls == KeywordId{10, 6} && kw::cls_fn == KeywordId{10, 41});
  static_assert(kw::db_find == KeywordId{13, 10} && kw::g_arc == KeywordId{14, 12});
  static_assert(kw::pct_zuz == KeywordId{4, 25} && op::zuz == KeywordId{5, 25} && op::typ == KeywordId{5, 20});
  static_assert(opt::trace == KeywordId{7, 7} && kw::cmp_ne == KeywordId{11, 1} && kw::and_ == KeywordId{12, 2});
  EXPECT_TRUE(look(".DO").is(kw::do_));
  EXPECT_TRUE(look("!.break").is(kw::enbreak));
}

// At the end of a word "~" becomes a backslash and "^" a zero byte, while operators made with "~"
// stay as they are. The length of 4 keeps the zero byte in the expected string.
TEST(KeywordTable, PreparationTurnsMarkersIntoBytes) {
  EXPECT_EQ(prepare_keyword_text("cd~"), "cd\\");
  EXPECT_EQ(prepare_keyword_text("cls^"), std::string("cls\0", 4));
  EXPECT_EQ(prepare_keyword_text("~="), "~=");
  EXPECT_EQ(prepare_keyword_text("~~"), "~~");
}

// Group 0 with code 0 means that no keyword is found.
struct LookupCase {
  const char* text;
  int group;
  int code;
};

class KeywordLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(KeywordLookup, FindsGroupAndCode) {
  auto c = GetParam();
  auto m = look(c.text);
  EXPECT_EQ(m.group, c.group) << c.text;
  EXPECT_EQ(m.code, c.code) << c.text;
}

// The character after a word decides: "cls" matches before a blank, ";" or the end, "cls(" has a
// code of its own, and "clsx" is no keyword. A word followed by "=" or ":=" is not one either, so
// "dir=5" gives 0, 0. Blanks in front are skipped and case is ignored.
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
  // ".exit" takes indexes 0 to 4 and the first ";" index 5, so reading goes on at 6, where the
  // second ";" is still unread.
  EXPECT_EQ(m.end, 6u);  // the ";" belongs to the keyword and ends the statement
  EXPECT_TRUE(m.semicolon_ends_statement);
  std::string comma = "cls,cls";
  EXPECT_EQ(lookup_keyword(comma, 0, keyword_lower_koi8).end, 3u);  // "," is not consumed
}

// "clr" and "cls" share group 10, code 6, and "clr" sorts first. The text keeps its closing zero
// byte, and an unknown code gives an empty optional.
TEST(KeywordReverse, SharedTokenExpandsToFirstInTableOrder) {
  auto t = keyword_text(10, 6);
  ASSERT_TRUE(t);
  EXPECT_EQ(*t, std::string("clr\0", 4));
  EXPECT_FALSE(keyword_text(10, 200));
}

}  // namespace
}  // namespace sestava
