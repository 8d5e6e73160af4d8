#include "comm/serial/data_items.h"

#include <gtest/gtest.h>

#include "base/error.h"

namespace sestava {
namespace {

// Parses the list just for its error number and drops the items; 0 means the list was accepted.
int error_of(std::string_view list, bool writing) {
  try {
    parse_item_list(list, writing);
  } catch (const Unwind& u) {
    return u.number;
  }
  return 0;
}

TEST(DataItems, ParsesEveryKindOfItem) {
  // Commas, blanks and semicolons all separate items, and names come out in lower case. A literal
  // between @ signs may contain quotes.
  auto items = parse_item_list(R"(Weight#2, n^1 t:10,f!8 "AT" @say "hi"@ g!4;rest)", true);
  ASSERT_EQ(items.size(), 7u);
  EXPECT_EQ(items[0].kind, ItemKind::signed_int);
  EXPECT_EQ(items[0].name, "weight");
  EXPECT_EQ(items[0].count, 2u);
  EXPECT_EQ(items[1].kind, ItemKind::unsigned_int);
  EXPECT_EQ(items[2].kind, ItemKind::text);
  EXPECT_EQ(items[2].count, 10u);
  EXPECT_EQ(items[3].kind, ItemKind::floating);
  EXPECT_EQ(items[4].literal, "AT");
  EXPECT_EQ(items[5].literal, "say \"hi\"");
  EXPECT_EQ(items[6].count, 4u);
  // Literals count without their delimiters, so say "hi" adds 8, and the sum is 35.
  EXPECT_EQ(item_list_size(items), 2u + 1 + 10 + 8 + 2 + 8 + 4);
}

TEST(DataItems, RejectsMalformedLists) {
  struct Case {
    const char* list;
    bool writing;
    int error;
  } cases[] = {
      {"a#5", true, 63},        // integers have 1..4 bytes
      {"a#0", true, 63},
      {"a^", true, 63},         // count missing
      {"a!6", true, 63},        // floats are 4 or 8 bytes
      {"a", true, 63},          // no marker
      {"a?3", true, 63},        // unknown marker
      {"a#2x", true, 63},       // junk after the count
      {"#2", true, 101},        // no name
      {"9x#2", true, 229},      // bad first character
      {"\"open", true, 66},     // literal without its closing quote
      {"@open", true, 66},
      {"\"AT\"", false, 63},    // literals only when writing
      {"a:70000", true, 63},
  };
  // The expected number tells the kinds of mistake apart: 63 for a bad count or marker, 101 for a
  // missing name, 229 for a bad first character and 66 for an open literal. An empty list is no
  // error.
  for (const Case& c : cases) EXPECT_EQ(error_of(c.list, c.writing), c.error) << c.list;
  EXPECT_EQ(error_of("", false), 0);
}

TEST(DataItems, EncodesLittleEndianAndPadsTexts) {
  auto items = parse_item_list(R"(a#2 b^3 t:5 "!" f!4 d!8)", true);
  // The callback's type need not match the item: the text " 65536" is converted for b despite its
  // leading blank, and the integer -1 becomes the double -1.0 for d.
  std::string bytes = encode_items(items, [](const DataItem& item) -> ItemValue {
    if (item.name == "a") return std::int64_t{-2};
    if (item.name == "b") return std::string(" 65536");
    if (item.name == "t") return std::string("ab");
    if (item.name == "f") return 1.5;
    return std::int64_t{-1};
  });
  const std::string expected =
      std::string("\xFE\xFF", 2) + std::string("\x00\x00\x01", 3) + "ab   " + "!" +
      std::string("\x00\x00\xC0\x3F", 4) + std::string("\x00\x00\x00\x00\x00\x00\xF0\xBF", 8);
  EXPECT_EQ(bytes, expected);

  // Literals are refused in reading lists, so c:1 takes the place of the exclamation mark. Padding
  // is not removed when t is read back.
  auto read = parse_item_list("a#2 b^3 t:5 c:1 f!4 d!8", false);
  auto values = decode_items(read, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  ASSERT_EQ(values.size(), 6u);
  EXPECT_EQ(std::get<std::int64_t>(values[0]), -2);
  EXPECT_EQ(std::get<std::int64_t>(values[1]), 65536);
  EXPECT_EQ(std::get<std::string>(values[2]), "ab   ");
  EXPECT_EQ(std::get<std::string>(values[3]), "!");
  EXPECT_DOUBLE_EQ(std::get<double>(values[4]), 1.5);
  EXPECT_DOUBLE_EQ(std::get<double>(values[5]), -1.0);
}

TEST(DataItems, UnsignedItemsAreNotSignExtendedAndWideValuesKeepLowBytes) {
  auto items = parse_item_list("u^1 s#1 w#2", false);
  // The same byte 0xFF gives 255 through ^ and -1 through #. The last two bytes are low byte
  // first, so 34 12 is 0x1234.
  const std::uint8_t raw[] = {0xFF, 0xFF, 0x34, 0x12};
  auto values = decode_items(items, raw);
  EXPECT_EQ(std::get<std::int64_t>(values[0]), 255);
  EXPECT_EQ(std::get<std::int64_t>(values[1]), -1);
  EXPECT_EQ(std::get<std::int64_t>(values[2]), 0x1234);
  auto w = parse_item_list("w#2", true);
  // A value too wide for its item is cut without an error: of 0x12345678 the low two bytes 0x5678
  // remain, sent as 78 56.
  EXPECT_EQ(encode_items(w, [](const DataItem&) -> ItemValue { return std::int64_t{0x12345678}; }), "\x78\x56");
}

TEST(DataItems, TextForANumberItemMustBeANumber) {
  auto items = parse_item_list("a#2", true);
  // Written out instead of using EXPECT_THROW because the error number is checked too; FAIL covers
  // the case that nothing is thrown.
  try {
    encode_items(items, [](const DataItem&) -> ItemValue { return std::string("abc"); });
    FAIL();
  } catch (const Unwind& u) {
    EXPECT_EQ(u.number, 63);
  }
}

TEST(DataItems, ShortInputIsAnError) {
  auto items = parse_item_list("a#4", false);
  // Two bytes are given where the item needs four; this must throw rather than yield a value from
  // part of the data.
  const std::uint8_t raw[] = {1, 2};
  EXPECT_THROW(decode_items(items, raw), Unwind);
}

}  // namespace
}  // namespace sestava
