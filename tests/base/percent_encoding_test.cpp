#include "base/percent_encoding.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace sestava {
namespace {

TEST(PercentEncoding, KeepsLettersDigitsAndTheCallersMarksOnly) {
  using namespace std::string_literals;
  struct Case {
    std::string text;
    std::string safe;
    std::string encoded;
  };
  const Case cases[] = {
      {"", "", ""},
      {"AZaz09", "", "AZaz09"},
      {"a b/c~d", "", "a%20b%2Fc%7Ed"},
      {"a b/c~d", "-._~/", "a%20b/c~d"},    // a URL path keeps its slashes
      {"x.y-z_w~", ".-_", "x.y-z_w%7E"},    // a MIME value has no '~'
      {"\xC1\xFF", "", "%C1%FF"},           // high bytes, upper-case hex
      {"\xE1", "\xE1", "\xE1"},             // a safe byte is kept whatever it is
      {"a\0b"s, "", "a%00b"},
      {"%", "", "%25"},
  };
  for (const Case& c : cases) {
    std::string out = "prefix:";
    append_percent_encoded(out, c.text, c.safe);
    EXPECT_EQ(out, "prefix:" + c.encoded) << testing::PrintToString(c.text) << " safe " << c.safe;
  }
}

TEST(PercentEncoding, LettersOutsideAsciiAreEncoded) {
  // Every byte from 0x80 up is encoded, however the byte would be classed
  // as a letter in some text encoding.
  for (int b = 0x80; b <= 0xFF; ++b) {
    std::string out;
    append_percent_encoded(out, std::string(1, char(b)), "");
    char expected[4];
    std::snprintf(expected, sizeof expected, "%%%02X", b);
    EXPECT_EQ(out, expected);
  }
}

}  // namespace
}  // namespace sestava
