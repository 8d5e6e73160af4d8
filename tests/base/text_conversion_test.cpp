/*
 * Checks how text input is recognised as UTF-8 or KOI8, how it is converted each way with notes on
 * what changed, and the reader function that accepts both. Recognition rests on the bytes alone:
 * malformed UTF-8 is taken as KOI8.
 */
#include "base/text_conversion.h"

#include <gtest/gtest.h>

#include "base/koi8.h"

namespace sestava::text {
namespace {

TEST(TextConversion, RecognisesUtf8AgainstKoi8) {
  const std::string koi8_czech = koi8::from_utf8("Příliš žluťoučký kůň úpěl ďábelské ódy\r\n");
  struct Case {
    std::string bytes;
    bool utf8;
  };
  const Case cases[] = {
      {"Příliš žluťoučký kůň", true},
      {"\xEF\xBB\xBF;ahoj", true},         // a byte-order mark before ASCII
      {";ahoj\r\n", false},                 // ASCII is read as it stands either way
      {koi8_czech, false},
      {koi8::from_utf8("ČŠŘŽÝÁÍÉ ěščřžýáíé ůú ťď ň"), false},
      {"a\xC3", false},                     // a cut sequence
      {"\xC0\xAF", false},                  // an overlong "/"
      {"\xED\xA0\x80", false},              // a surrogate
  };
  for (const Case& c : cases) EXPECT_EQ(is_utf8_text(c.bytes), c.utf8) << c.bytes;
}

TEST(TextConversion, Utf8ToKoi8NotesWhatDoesNotSurvive) {
  Conversion c = utf8_to_koi8("\xEF\xBB\xBF„Ahoj“ – řekl…\nznak 漢\n");
  EXPECT_EQ(c.text, koi8::from_utf8("\"Ahoj\" - řekl...\nznak ?\n"));
  // One note for each altered character, in text order: two quotes, the dash, the ellipsis and the
  // Chinese character. Letters such as ř that have a code give none, nor does the byte-order mark,
  // which is dropped.
  ASSERT_EQ(c.notes.size(), 5u);
  EXPECT_EQ(c.notes[0].character, U'„');
  EXPECT_TRUE(c.notes[0].approximated);
  EXPECT_EQ(c.notes[3].written, "...");
  EXPECT_EQ(c.notes[4].line, 2u);
  EXPECT_EQ(c.notes[4].character, U'漢');
  EXPECT_FALSE(c.notes[4].approximated);
  EXPECT_TRUE(c.lost());
  // Approximated characters alone don't count as a loss; above, it took the character that became
  // '?'.
  EXPECT_FALSE(utf8_to_koi8("jen „uvozovky“").lost());
}

TEST(TextConversion, Koi8RoundTripsThroughUtf8) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += char(b);
  Conversion there = koi8_to_utf8(all);
  EXPECT_EQ(utf8_to_koi8(there.text).text, all);
  // The bytes with no character of their own are noted, on their line.
  ASSERT_FALSE(there.notes.empty());
  EXPECT_EQ(there.notes[0].line, 2u);  // byte 10 ended line 1
  EXPECT_TRUE(there.lost());
  EXPECT_FALSE(koi8_to_utf8(koi8::from_utf8("Příliš žluťoučký kůň\r\n")).lost());
}

TEST(TextConversion, ReadersTakeEitherEncoding) {
  const std::string want = koi8::from_utf8(";Příliš žluťoučký kůň\n");
  EXPECT_EQ(input_to_internal(";Příliš žluťoučký kůň\n"), want);
  EXPECT_EQ(input_to_internal("\xEF\xBB\xBF;Příliš žluťoučký kůň\n"), want);
  // Text already in KOI8 has to pass through unchanged, since these bytes don't form valid UTF-8.
  EXPECT_EQ(input_to_internal(want), want);
}

}  // namespace
}  // namespace sestava::text
