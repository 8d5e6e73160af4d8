/*
 * Checks that encoding names are parsed and that one Czech line gets the right bytes and line end
 * in each encoding.
 */
#include "base/text_file_encoding.h"

#include <gtest/gtest.h>

#include "base/koi8.h"

namespace sestava {
namespace {

TEST(TextFileEncoding, NamesAndTheLinesWrittenInEach) {
  const std::string line = koi8::from_utf8("Žluťoučký kůň");
  struct Case {
    const char* name;
    std::string written;  // the line as it lands in the file
  };
  // The suffix overrides the default line end: plain "utf-8" writes LF and plain "koi8" writes CR
  // LF. Letter case in the name is ignored.
  const Case cases[] = {
      {"utf-8", "Žluťoučký kůň\n"},
      {"UTF-8-crlf", "Žluťoučký kůň\r\n"},
      {"koi8", line + "\r\n"},
      {"koi8-lf", line + "\n"},
      {"cp1250", "\x8Elu\x9Dou\xE8k\xFD k\xF9\xF2\r\n"},
      {"iso8859-2", "\xAElu\xBBou\xE8k\xFD k\xF9\xF2\r\n"},
      {"cp852", "\xA6lu\x9Cou\x9Fk\xEC k\x85\xE5\r\n"},
  };
  for (const Case& c : cases) {
    auto e = parse_text_file_encoding(c.name);
    ASSERT_TRUE(e) << c.name;
    EXPECT_EQ(encode_text_file_line(*e, line), c.written) << c.name;
    // Only the line-end setting is compared after the name has gone out and back in.
    EXPECT_EQ(parse_text_file_encoding(text_file_encoding_name(*e))->crlf, e->crlf) << c.name;
  }
  EXPECT_FALSE(parse_text_file_encoding("ebcdic"));
  // A suffix without an encoding before it is no name.
  EXPECT_FALSE(parse_text_file_encoding("-crlf"));
  // The default is the Linux form.
  TextFileEncoding d;
  EXPECT_EQ(encode_text_file_line(d, line), "Žluťoučký kůň\n");
}

}  // namespace
}  // namespace sestava
