/*
 * Writes a menu to bytes and reads it back, then alters good bytes and expects the reader to
 * refuse them with the right reason. Both tests start from sample(), and their byte offsets depend
 * on its texts, so a changed title or first item moves them.
 */
#include "console/big_menu_file.h"

#include <gtest/gtest.h>

namespace sestava::console {
namespace {

BigMenu sample() {
  BigMenu m;
  m.descriptor[list_byte::frame] = 0x4F;
  m.descriptor[list_byte::cyclic] = 1;
  m.title = "Titul";
  m.label = "";
  m.items = {"jedna", std::string(200, 'x'), "\x10označená"};
  return m;
}

TEST(BigMenuFile, ReadsBackWhatItWrote) {
  const std::string bytes = write_big_menu(sample());
  // Descriptor, length, then "Titul" with its one-byte length 7.
  EXPECT_EQ(uint8_t(bytes[big_menu_header_size]), 7);
  // A text of 200 characters takes the two-byte length 0x80 0xCB.
  const size_t long_at = big_menu_header_size + 7 + 2 + 7;
  // A stored length counts its own bytes and the closing zero: 200 + 2 + 1 = 203. The offset skips
  // 7 bytes of title, 2 of the empty label and 7 of "jedna".
  EXPECT_EQ(uint8_t(bytes[long_at]), 0x80);
  EXPECT_EQ(uint8_t(bytes[long_at + 1]), 203);
  // Left unset on purpose of the check below: the reader has to fill it in on success too.
  BigMenuRead why;
  auto m = read_big_menu(bytes, why);
  ASSERT_TRUE(m);
  EXPECT_EQ(why, BigMenuRead::ok);
  EXPECT_EQ(m->descriptor, sample().descriptor);
  EXPECT_EQ(m->title, "Titul");
  EXPECT_EQ(m->items, sample().items);
  EXPECT_EQ(big_menu_file_name(7, 3), "big00703.men");
}

TEST(BigMenuFile, RefusesDamagedFiles) {
  const std::string good = write_big_menu(sample());
  auto with_length = [&](uint32_t n) {
    std::string b = good;
    for (int i = 0; i < 4; ++i) b[size_t(list_byte::size + i)] = char((n >> (8 * i)) & 0xFF);
    return b;
  };
  std::string no_end = good;
  no_end.pop_back();
  no_end = with_length(uint32_t(no_end.size() - big_menu_header_size));
  std::string past_end = good;
  past_end[big_menu_header_size] = char(120);  // the title's length reaches past the store
  std::string inner_zero = good;
  // Offset 0 holds the title's length, so offset 3 is the "t" of "Titul".
  inner_zero[big_menu_header_size + 3] = '\0';
  struct Case {
    const char* what;
    std::string bytes;
    BigMenuRead why;
  };
  const Case cases[] = {
      {"shorter than its header", good.substr(0, 10), BigMenuRead::damaged},
      {"length not the file's", with_length(uint32_t(good.size())), BigMenuRead::damaged},
      {"cut short", good.substr(0, good.size() - 5), BigMenuRead::damaged},
      {"no closing zero byte", no_end, BigMenuRead::damaged},
      {"a text past the store", past_end, BigMenuRead::damaged},
      {"a zero byte inside a text", inner_zero, BigMenuRead::damaged},
      {"longer than a menu may be", with_length(uint32_t(big_menu_store_max + 1)), BigMenuRead::too_large},
  };
  // The last case also disagrees with the real size of the bytes, yet expects too_large, so the
  // limit has to be tested before the sizes are compared.
  for (const Case& c : cases) {
    BigMenuRead why;
    EXPECT_FALSE(read_big_menu(c.bytes, why)) << c.what;
    EXPECT_EQ(why, c.why) << c.what;
  }
}

}  // namespace
}  // namespace sestava::console
