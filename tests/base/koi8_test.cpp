/*
 * Checks the conversion between UTF-8 and the one-byte KOI8 text used internally, then the letter
 * functions that work on those bytes. Conversion is tested with whole sentences, single known
 * bytes, all 256 byte values, frame characters and malformed input. Case, stripping and letter
 * tests follow the layout of the code page, where accented capitals lie 32 above their small
 * letters, the reverse of ASCII.
 */
#include "base/koi8.h"

#include <gtest/gtest.h>

#include <set>

namespace sestava {
namespace {

TEST(Koi8, CzechSentencesRoundTrip) {
  for (const char* text : {"Ahoj světe", "Příliš žluťoučký kůň úpěl ďábelské ódy",
                           "PŘÍLIŠ ŽLUŤOUČKÝ KŮŇ ÚPĚL ĎÁBELSKÉ ÓDY", "Ľubomír Ĺ ĺ Ŕ ŕ Ä ä Ô ô Ö ö Ü ü"}) {
    const std::string internal = koi8::from_utf8(text);
    // '?' replaces what has no code, and the samples contain none of their own, so finding one
    // means a character was lost.
    EXPECT_EQ(internal.find('?'), std::string::npos) << text;
    EXPECT_EQ(koi8::to_utf8(internal), text);
  }
}

TEST(Koi8, KnownBytes) {
  // "Ahoj světe": s=0x73, v, ě=0xC5, t, e
  EXPECT_EQ(koi8::from_utf8("světe"), "sv\xC5te");
  EXPECT_EQ(koi8::from_utf8("Ř"), "\xF2");
  EXPECT_EQ(koi8::from_utf8("ř"), "\xD2");
  EXPECT_EQ(koi8::from_utf8("€°§"), "\x80\x81\xAD");
}

TEST(Koi8, EveryByteRoundTrips) {
  std::set<char32_t> seen;
  for (int c = 0; c < 256; ++c) {
    const std::string one(1, char(c));
    EXPECT_EQ(koi8::from_utf8(koi8::to_utf8(one)), one) << c;
    EXPECT_TRUE(seen.insert(koi8::to_unicode(uint8_t(c))).second) << "duplicate for " << c;
  }
  // Displayable: ASCII, 0x80, 0x81 and 0xAC..0xFF; 0x82..0xAB are stand-ins.
  EXPECT_TRUE(koi8::is_displayable(0x81));
  EXPECT_FALSE(koi8::is_displayable(0x82));
  EXPECT_FALSE(koi8::is_displayable(0xAB));
  for (int c = 0xAC; c < 256; ++c) EXPECT_TRUE(koi8::is_displayable(uint8_t(c))) << c;
}

TEST(Koi8, BoxCharacters) {
  struct Box {
    uint8_t byte;
    const char* utf8;
  };
  // The single, double and mixed frame of a window, and the block signs.
  const Box boxes[] = {
      {0xB7, "─"}, {0xB0, "│"}, {0xAE, "┌"}, {0xB5, "┬"}, {0xB6, "┐"}, {0xB2, "├"},
      {0xB4, "┼"}, {0xB3, "┤"}, {0xAF, "└"}, {0xB1, "┴"}, {0xB8, "┘"},
      {0xF8, "═"}, {0xC7, "║"}, {0xC0, "╔"}, {0xDE, "╦"}, {0xDF, "╗"}, {0xD8, "╠"},
      {0xDC, "╬"}, {0xDB, "╣"}, {0xC2, "╚"}, {0xD6, "╩"}, {0xFC, "╝"},
      {0xB9, "╒"}, {0xBF, "╤"}, {0xFE, "╕"}, {0xBC, "╞"}, {0xBE, "╪"}, {0xBD, "╡"},
      {0xBA, "╘"}, {0xBB, "╧"}, {0xFF, "╛"},
      {0xDD, "█"}, {0xE0, "▄"}, {0xFB, "▌"}, {0xE2, "▀"}, {0xE7, "▐"}, {0xFD, "░"}, {0xF6, "▒"},
  };
  for (const Box& b : boxes) {
    EXPECT_EQ(koi8::to_utf8(std::string(1, char(b.byte))), b.utf8) << int(b.byte);
    EXPECT_EQ(koi8::from_utf8(b.utf8), std::string(1, char(b.byte))) << b.utf8;
    // Frame and block bytes lie between the letters: 0xE7 is a block while 0xE6 and 0xE8 are
    // capitals. A plain range test for letters would therefore be wrong.
    EXPECT_FALSE(koi8::is_letter(b.byte));
  }
  // A double frame drawn with these bytes is one joined frame.
  EXPECT_EQ(koi8::to_utf8("\xC0\xF8\xDF\n\xC7 \xC7\n\xC2\xF8\xFC"), "╔═╗\n║ ║\n╚═╝");
}

TEST(Koi8, UnmappableAndMalformedBecomeQuestionMarks) {
  EXPECT_EQ(koi8::from_utf8("ß"), "?");
  EXPECT_EQ(koi8::from_utf8("a😀b"), "a?b");
  EXPECT_EQ(koi8::from_utf8("a\xC3"), "a?");          // truncated
  EXPECT_EQ(koi8::from_utf8("\xC0\xAF"), "??");       // overlong '/'
  EXPECT_EQ(koi8::from_utf8("\xED\xA0\x80"), "???");  // surrogate
  EXPECT_EQ(koi8::from_utf8("\xFF" "x"), "?x");
}

TEST(Koi8, CaseAndStripping) {
  const std::string upper = koi8::from_utf8("PŘÍLIŠ ŽLUŤOUČKÝ KŮŇ ÚPĚL ĎÁBELSKÉ ÓDY ĽĹŔÄÔÖÜ");
  const std::string lower = koi8::from_utf8("příliš žluťoučký kůň úpěl ďábelské ódy ľĺŕäôöü");
  EXPECT_EQ(koi8::lower(upper), lower);
  EXPECT_EQ(koi8::upper(lower), upper);
  // Stripping removes the accent and keeps the case, one byte for one byte.
  EXPECT_EQ(koi8::strip(lower), "prilis zlutoucky kun upel dabelske ody llraoou");
  EXPECT_EQ(koi8::strip(upper), "PRILIS ZLUTOUCKY KUN UPEL DABELSKE ODY LLRAOOU");
  // Exactly the capitals the system lowers by 32, and nothing else above 127.
  for (int c = 128; c < 256; ++c) {
    // The gaps matter: 0xE2, 0xE7 and 0xF6 are block signs and have to come through unchanged,
    // while 0xF2 (Ř) lowers to 0xD2 (ř).
    const bool capital = c == 0xE1 || (c >= 0xE3 && c <= 0xE6) || (c >= 0xE8 && c <= 0xF5) ||
                         c == 0xF7 || c == 0xF9 || c == 0xFA;
    EXPECT_EQ(koi8::lower(uint8_t(c)), capital ? c - 32 : c) << c;
    EXPECT_EQ(koi8::is_upper(uint8_t(c)), capital) << c;
    if (capital) {
      // Raising is checked only from the small letters that have a capital here.
      EXPECT_EQ(koi8::upper(uint8_t(c - 32)), c);
    }
  }
  // Bytes that aren't letters, such as the euro sign and a frame line, pass through stripping as
  // they are.
  EXPECT_EQ(koi8::strip(0x80), 0x80);
  EXPECT_EQ(koi8::strip(0xB7), 0xB7);
  EXPECT_TRUE(koi8::is_letter('q'));
  EXPECT_FALSE(koi8::is_letter('1'));
  EXPECT_FALSE(koi8::is_letter(0x80));
}

}  // namespace
}  // namespace sestava
