/*
 * Checks the Base64 encoder and decoder with known pairs, with line lengths and with malformed
 * input. The line encoder serves as the model for the in-place one, which must give the same text
 * inside the caller's buffer.
 */
#include "comm/base64.h"

#include <gtest/gtest.h>

#include <vector>

namespace sestava::base64 {
namespace {

TEST(Base64, KnownVectors) {
  const struct {
    std::string_view plain, encoded;
  } table[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
               {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xff\xfe\x00", "//4A"}};
  for (const auto& row : table) {
    // Both views made from this literal stop at its zero byte, so they compare equal, and the true
    // length of 3 is put back by hand.
    const std::string plain(row.plain.data(), row.plain == "\xff\xfe\x00" ? 3 : row.plain.size());
    EXPECT_EQ(encode(plain), row.encoded);
    auto back = decode(row.encoded);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, plain);
  }
}

TEST(Base64, HundredBytesGiveLinesOf76And60) {
  std::string data(100, '\0');
  for (int i = 0; i < 100; ++i) data[i] = static_cast<char>(i * 37);
  const std::string text = encode_lines(data);
  const auto first_end = text.find("\r\n");
  ASSERT_EQ(first_end, chars_per_line);
  const std::string second = text.substr(first_end + 2);
  // The first line takes 57 bytes; the other 43 need 15 groups of four, with one byte in the last
  // group, hence "==".
  ASSERT_EQ(second.size(), 60u + 2);
  EXPECT_EQ(second.substr(56, 4), second.substr(56, 2) + "==");
  EXPECT_EQ(text.size(), encoded_lines_length(data.size()));
  EXPECT_EQ(*decode(text), data);
}

TEST(Base64, InPlaceEncodingMatchesTheLineEncoder) {
  // The sizes lie around multiples of 57, where a line fills up.
  for (std::size_t n : {0, 1, 2, 3, 56, 57, 58, 113, 114, 115, 171, 1000, 4096}) {
    std::string data(n, '\0');
    for (std::size_t i = 0; i < n; ++i) data[i] = static_cast<char>((i * 131 + 7) & 0xFF);
    std::vector<uint8_t> buf(encoded_bound(n), 0xAA);
    ASSERT_GE(buf.size(), encoded_lines_length(n));
    std::copy(data.begin(), data.end(), buf.begin());
    auto len = encode_in_place(buf.data(), n, buf.size());
    ASSERT_TRUE(len) << n;
    EXPECT_EQ(std::string(buf.begin(), buf.begin() + *len), encode_lines(data)) << n;
  }
  uint8_t small[8] = {1, 2, 3, 4, 5, 6};
  // Six bytes need eight characters plus a line end, so the buffer is too small and must stay
  // untouched.
  EXPECT_FALSE(encode_in_place(small, 6, sizeof small));
  EXPECT_EQ(small[0], 1);
}

TEST(Base64, MalformedInputIsRefused) {
  for (std::string_view bad : {"Zg=", "Z", "Zm9v!", "Zg==Zg==", "=Zg=", "Zm9vY"}) EXPECT_FALSE(decode(bad)) << bad;
  EXPECT_EQ(*decode("Zm9v\r\nYmFy\n"), "foobar");
  EXPECT_EQ(*decode("Zm8"), "fo");  // unpadded end
}

}  // namespace
}  // namespace sestava::base64
