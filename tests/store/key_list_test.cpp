/*
 * Tests Czech text order first, then key lists parsed against a structure and used to compare
 * records, then searches in a relation on disk. In the search tests records are appended in name
 * order and marked as a sorted prefix; later appends either extend that prefix or leave a tail to
 * be scanned. Expected record numbers follow the order of the appends, counted from 1.
 */
#include "store/key_list.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/koi8.h"
#include "base/error.h"
#include "base/error_numbers.h"
#include "store/czech_order.h"
#include "store/field_value.h"
#include "store/key_search.h"
#include "store/structure_text.h"
#include "temp_dir.h"
#include "error_of.h"

namespace sestava::store {
namespace {

using sestava::testing::error_of;

// Literals here are UTF-8, while the comparisons and the weight table work on KOI8, where one
// letter is one byte.
std::string k(std::string_view utf8) { return koi8::from_utf8(utf8); }

TEST(CzechOrder, WordsSortWithChAfterH) {
  std::vector<std::string> words = {k("Řeka"), k("Ihned"), k("Chata"), k("dům"), k("Hrad"),
                                    k("čaj"),  k("cukr"),  k("Ruka"),  k("Cibule")};
  std::sort(words.begin(), words.end(),
            [](const std::string& a, const std::string& b) { return compare_alphabetical(a, b, true) < 0; });
  // Č weighs more than C, so čaj follows cukr although a comes before u. Ch counts as one letter
  // after H, so Chata stands between Hrad and Ihned.
  std::vector<std::string> expected = {k("Cibule"), k("cukr"), k("čaj"), k("dům"), k("Hrad"),
                                       k("Chata"),  k("Ihned"), k("Ruka"), k("Řeka")};
  EXPECT_EQ(words, expected);
}

TEST(CzechOrder, TieBreaksByKind) {
  // Equal weights: kind 8 calls them equal, kinds 1, 2, 5 look at the bytes.
  EXPECT_EQ(compare_alphabetical(k("Novák"), k("NOVAK"), false), 0);
  EXPECT_GT(compare_alphabetical(k("Novák"), k("NOVAK"), true), 0);  // 'o' after 'O'
  EXPECT_LT(compare_alphabetical(k("a"), k("á"), true), 0);
  // Folding also drops the hook of č, which the alphabetical order above keeps apart from c.
  EXPECT_EQ(compare_folded(k("Žluťoučký"), k("ZLUTOUCKY")), 0);
  EXPECT_EQ(compare_alphabetical("abc", std::string("abc\0\0", 5), true), 0);  // 0 and padding are spaces
  EXPECT_LT(compare_alphabetical("ab", "ab!", true), 0);
  // Weight groups: signs before digits before letters; 128..191 below the space.
  const auto& w = alphabet_weights();
  EXPECT_LT(w[0x90], w[' ']);
  EXPECT_LT(w['('], w['!']);
  EXPECT_LT(w['9'], w['A']);
  EXPECT_EQ(w['['], w['{']);
  // The cast matters: this KOI8 letter lies above 127 and would give a negative index where char
  // is signed.
  EXPECT_EQ(w[static_cast<uint8_t>(k("ä")[0])], 255);
  EXPECT_GT(ch_weight(), w['H']);
  EXPECT_LT(ch_weight(), w['I']);
}

class KeyListTest : public ::testing::Test {
 protected:
  Structure s = parse_structure_text(
      "30 6\n"
      "jmeno 2 2 0 10 58 10 13\n"
      "castka 4 7 200 2 32 9 13\n"
      "datum 10 9 0 16 32 10 13\n"
      "pocet 1 10 0 8 32 3 13\n"
      "memo 25 11 0 0 58 10 13\n"
      "$\n");
};

TEST_F(KeyListTest, MarksKindsAndEnds) {
  size_t used = 0;
  // Marks combine into kind: on a text key & gives 8, ~ adds 16 and - negates the whole, so &~-
  // becomes -(8 | 16) = -24. The end mark '!' makes the list final, '.' does not, and used stops
  // just past that mark.
  KeyList l = parse_key_list(s, "jmeno+,castka-,datum:3#~,jmeno:2:3&~-! zbytek", &used);
  ASSERT_EQ(l.keys.size(), 4u);
  EXPECT_TRUE(l.final);
  EXPECT_EQ(std::string("jmeno+,castka-,datum:3#~,jmeno:2:3&~-! zbytek").substr(used), " zbytek");
  EXPECT_EQ(l.keys[0].kind, 2);
  EXPECT_EQ(l.keys[1].kind, -5);
  EXPECT_EQ(l.keys[2].kind, 3 | 16);
  EXPECT_EQ(l.keys[2].length, 3);
  EXPECT_EQ(l.keys[3].kind, -(8 | 16));
  EXPECT_EQ(l.keys[3].start, 2);
  // On a plain text key ~ gives kind 1 instead of adding 16.
  EXPECT_EQ(parse_key_list(s, "jmeno~.").keys[0].kind, 1);
  EXPECT_FALSE(parse_key_list(s, "jmeno.").final);
  struct Bad {
    const char* text;
    int error;
  } bad[] = {
      {"castka+.", errors::plus_not_string}, {"pocet:1.", errors::partial_key_type}, {"memo.", errors::reference_key},
      {"nikdo.", errors::not_found},         {"jmeno;", errors::bad_key_list_character},
  };
  for (const Bad& b : bad) EXPECT_EQ(error_of([&] { parse_key_list(s, b.text); }), b.error) << b.text;
}

TEST_F(KeyListTest, ComparisonByTypeAndDirection) {
  KeyList l = parse_key_list(s, "castka-,jmeno.");
  Bytes a(60, '\0'), b(60, '\0');
  set_integer(a, s.fields[1], -500);
  set_integer(b, s.fields[1], 300);
  set_text(s, a, s.fields[0], "x");
  set_text(s, b, s.fields[0], "x");
  EXPECT_EQ(compare_records(s, a, b, l), 5);  // descending: -5.00 after 3.00
  set_integer(b, s.fields[1], -500);
  // The amounts now tie, so the second key decides: C sorts before Č and the result is negative.
  set_text(s, b, s.fields[0], k("Čáp"));
  set_text(s, a, s.fields[0], "Cap");
  EXPECT_EQ(compare_records(s, a, b, l), -5);
  // Partial date keys: month only.
  KeyList month = parse_key_list(s, "datum:2.");
  // Day numbers count from 1830 with 31 days to every month, hence 372 to a year, and with month
  // and day from zero: 170 * 372 + 3 * 31 + 5 = 63338.
  set_day_number(a, s.fields[2], (2000 - 1830) * 372 + 3 * 31 + 5);  // 6.4.2000
  set_day_number(b, s.fields[2], (1990 - 1830) * 372 + 3 * 31 + 20);  // 21.4.1990
  EXPECT_EQ(compare_records(s, a, b, month), 0);
  // '#' on a number: a greater left side counts as equal.
  KeyList from = parse_key_list(s, "pocet#.");
  set_integer(a, s.fields[3], 9);
  set_integer(b, s.fields[3], 4);
  EXPECT_EQ(compare_records(s, a, b, from), 0);
  // With '#' the order of the arguments matters: 9 against 4 matches, but 4 against 9 is below, so
  // swapping the sides does not just flip the sign.
  EXPECT_EQ(compare_records(s, b, a, from), -3);
}

TEST_F(KeyListTest, SortDescriptionRoundTrip) {
  KeyList l = parse_key_list(s, "jmeno:2:3&,castka-,datum:5.");
  std::string area = pack_sort_description(l, 40);
  ASSERT_EQ(area.size(), 40u);
  KeyList back = unpack_sort_description(s, area, 3);
  EXPECT_TRUE(same_sort_description(l, back));
  KeyList other = parse_key_list(s, "jmeno:2:3&~,castka-,datum:5.");
  EXPECT_TRUE(same_sort_description(l, other));  // the quiet bit does not count
  EXPECT_FALSE(same_sort_description(l, parse_key_list(s, "jmeno:2:3&,castka,datum:5.")));
}

class SortedSearchTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
  FileTable files;
  Structure s = parse_structure_text("8 6\njmeno 2 2 0 10 58 10 13\n$\n");
  // Declared last, so it is destroyed first, before the file table it was opened through and the
  // directory.
  std::unique_ptr<DataFile> d;

  void SetUp() override {
    s.short_name = "LIDE";
    DataFile::create(files, dir.file("l.rda"), s, {});
    d = DataFile::open(files, dir.file("l.rda"), FileMode::read_write, &s, {});
  }
  void add(std::string_view name) {
    Bytes r = d->blank_record();
    set_text(s, r, s.fields[0], k(name));
    d->append(r);
  }
  Bytes probe(std::string_view name) {
    Bytes r = d->blank_record();
    set_text(s, r, s.fields[0], k(name));
    return r;
  }
};

TEST_F(SortedSearchTest, BinarySearchOverThePrefixSequentialAfterIt) {
  for (auto n : {"Adam", "Bára", "Cyril", "Dana", "Ema", "Filip"}) add(n);
  KeyList keys = parse_key_list(s, "jmeno.");
  mark_sorted(*d, keys, 6);
  d->flush();
  add("Alena");  // after the sorted part
  add("Dana");
  std::string message;
  SearchSettings ss;
  ss.message_line = [&](std::string_view m) { message = m; };
  uint32_t sorted = sorted_prefix(*d, keys, true, ss);
  EXPECT_EQ(sorted, 6u);  // Alena is below Filip: the prefix is not extended
  EXPECT_TRUE(d->header().flags & file_flag_out_of_order);
  EXPECT_EQ(koi8::to_utf8(message), "LIDE setříděna na 75 %, sekvenční dohledání");
  // The prefix holds 6 of the 8 records, the 75 % of the message. Record 4 lies in it and is found
  // by binary search, record 8 by the scan of the tail.
  EXPECT_EQ(find_equal(*d, keys, sorted, s, probe("Dana"), keys), (std::vector<uint32_t>{4, 8}));
  EXPECT_EQ(find_equal(*d, keys, sorted, s, probe("Alena"), keys), (std::vector<uint32_t>{7}));
  EXPECT_TRUE(find_equal(*d, keys, sorted, s, probe("Zora"), keys).empty());
  // Bára < Cecil < Cyril, so record 3 is the first not below the probe; no equal record is needed.
  EXPECT_EQ(lower_bound(*d, keys, sorted, s, probe("Cecil"), keys), 3u);
}

TEST_F(SortedSearchTest, PrefixIsExtendedWhenAppendsKeepTheOrder) {
  for (auto n : {"Adam", "Bára"}) add(n);
  KeyList keys = parse_key_list(s, "jmeno.");
  mark_sorted(*d, keys, 2);
  d->flush();
  add("Cyril");
  add("Dana");
  EXPECT_EQ(sorted_prefix(*d, keys, true), 4u);
  auto again = DataFile::open(files, dir.file("l.rda"), FileMode::read, &s, {});
  EXPECT_EQ(again->sorted_count(), 4u);  // written back to the header
  // Another key list: counted for this search only.
  KeyList desc = parse_key_list(s, "jmeno-.");
  // In descending order Bára may not follow Adam, so the prefix ends after record 1.
  EXPECT_EQ(sorted_prefix(*d, desc, false), 1u);
}

}  // namespace
}  // namespace sestava::store
