/*
 * Translates between one-byte screen characters and Unicode, and between Unicode and UTF-8. A
 * 256-entry table, or the koi8 module when its header is found, answers from byte to character,
 * and the reverse lookup goes through the same source. to_utf8() and from_utf8() chain such a
 * lookup with append_utf8() or decode_utf8() for each character; no state is kept between calls.
 */
#include "console/text_codec.h"

#include <array>

#if __has_include("platform/koi8.h")
#include "platform/koi8.h"
#define SESTAVA_HAVE_KOI8 1
#endif

namespace sestava::console {
namespace {

#ifndef SESTAVA_HAVE_KOI8
// Until the shared KOI8-ČS module is linked in, the console knows the
// characters it has to draw: the Czech and Slovak letters, the frame, block
// and shade characters. Every other high byte has no glyph.
struct Pair {
  uint8_t byte;
  char32_t unicode;
};
constexpr Pair koi8_pairs[] = {
    {0xE1, 0xC1},  {0xF1, 0xC4},  {0xE3, 0x10C}, {0xE4, 0x10E}, {0xF7, 0xC9},  {0xE5, 0x11A},
    {0xE9, 0xCD},  {0xEC, 0x13D}, {0xEB, 0x139}, {0xEE, 0x147}, {0xEF, 0xD3},  {0xF0, 0xD4},
    {0xED, 0xD6},  {0xF2, 0x158}, {0xE6, 0x154}, {0xF3, 0x160}, {0xF4, 0x164}, {0xF5, 0xDA},
    {0xEA, 0x16E}, {0xE8, 0xDC},  {0xF9, 0xDD},  {0xFA, 0x17D}, {0xC1, 0xE1},  {0xD1, 0xE4},
    {0xC3, 0x10D}, {0xC4, 0x10F}, {0xD7, 0xE9},  {0xC5, 0x11B}, {0xC9, 0xED},  {0xCC, 0x13E},
    {0xCB, 0x13A}, {0xCE, 0x148}, {0xCF, 0xF3},  {0xD0, 0xF4},  {0xCD, 0xF6},  {0xD2, 0x159},
    {0xC6, 0x155}, {0xD3, 0x161}, {0xD4, 0x165}, {0xD5, 0xFA},  {0xCA, 0x16F}, {0xC8, 0xFC},
    {0xD9, 0xFD},  {0xDA, 0x17E}, {0xB7, 0x2500}, {0xF8, 0x2550}, {0xB0, 0x2502}, {0xC7, 0x2551},
    {0xAF, 0x2514}, {0xC2, 0x255A}, {0xBA, 0x2558}, {0xB1, 0x2534}, {0xD6, 0x2569}, {0xBB, 0x2567},
    {0xB8, 0x2518}, {0xFC, 0x255D}, {0xFF, 0x255B}, {0xB2, 0x251C}, {0xD8, 0x2560}, {0xBC, 0x255E},
    {0xB4, 0x253C}, {0xDC, 0x256C}, {0xBE, 0x256A}, {0xB3, 0x2524}, {0xDB, 0x2563}, {0xBD, 0x2561},
    {0xAE, 0x250C}, {0xC0, 0x2554}, {0xB9, 0x2552}, {0xB5, 0x252C}, {0xDE, 0x2566}, {0xBF, 0x2564},
    {0xB6, 0x2510}, {0xDF, 0x2557}, {0xFE, 0x2555}, {0xDD, 0x2588}, {0xE0, 0x2584}, {0xFB, 0x258C},
    {0xF6, 0x2592}, {0xE2, 0x2580}, {0xE7, 0x2590}, {0xFD, 0x2591}, {0xAD, 0xA7},  {0x81, 0xB0},
    {0xA0, 0xA0},
};

// Runs at compile time. The pairs must be applied last, since they overwrite the U+FFFD that the
// loop before them gives to the whole upper half.
constexpr std::array<char32_t, 256> build_table() {
  std::array<char32_t, 256> t{};
  for (int i = 0; i < 128; ++i) t[i] = char32_t(i);
  for (int i = 128; i < 256; ++i) t[i] = 0xFFFD;
  for (const Pair& p : koi8_pairs) t[p.byte] = p.unicode;
  return t;
}
constexpr std::array<char32_t, 256> unicode_of = build_table();
#endif

}  // namespace

char32_t glyph_unicode(uint8_t c) {
#ifdef SESTAVA_HAVE_KOI8
  return koi8::to_unicode(c);
#else
  return unicode_of[c];
#endif
}

// Zero serves as the answer for no glyph, so U+0000 cannot be told from a missing character and
// from_utf8() turns both into '?'.
uint8_t glyph_from_unicode(char32_t u) {
  if (u < 128) return uint8_t(u);
#ifdef SESTAVA_HAVE_KOI8
  uint8_t b = koi8::from_unicode(u);
  // A real '?' has already been returned by the test for u < 128, so a '?' at this point is taken
  // as no match.
  return b == '?' ? 0 : b;
#else
  for (int i = 128; i < 256; ++i)
    if (unicode_of[i] == u) return uint8_t(i);
  return 0;
#endif
}

void append_utf8(std::string& out, char32_t u) {
  if (u < 0x80) {
    out += char(u);
  } else if (u < 0x800) {
    // U+010D gives 0xC0 | 4 = 0xC4, then 0x80 | 0x0D = 0x8D.
    out += char(0xC0 | (u >> 6));
    out += char(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    out += char(0xE0 | (u >> 12));
    out += char(0x80 | ((u >> 6) & 0x3F));
    out += char(0x80 | (u & 0x3F));
  } else {
    out += char(0xF0 | (u >> 18));
    out += char(0x80 | ((u >> 12) & 0x3F));
    out += char(0x80 | ((u >> 6) & 0x3F));
    out += char(0x80 | (u & 0x3F));
  }
}

char32_t decode_utf8(std::string_view s, size_t& pos) {
  // The caller must keep pos below s.size(), as the first byte is read without a test.
  auto b = uint8_t(s[pos]);
  int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  // A stray continuation byte has length 0; a sequence cut off by the end of the text is caught
  // before its missing bytes are read.
  if (len == 0 || pos + len > s.size()) {
    ++pos;
    return 0xFFFD;
  }
  char32_t u = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
  for (int i = 1; i < len; ++i) {
    auto c = uint8_t(s[pos + i]);
    if ((c >> 6) != 2) {
      // Steps over the lead byte alone, so the byte that broke the sequence is decoded afresh: C4
      // 41 gives U+FFFD and then 'A'.
      ++pos;
      return 0xFFFD;
    }
    u = (u << 6) | (c & 0x3F);
  }
  pos += len;
  return u;
}

std::string to_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) append_utf8(out, glyph_unicode(uint8_t(c)));
  return out;
}

std::string from_utf8(std::string_view utf8) {
  std::string out;
  size_t pos = 0;
  while (pos < utf8.size()) {
    char32_t u = decode_utf8(utf8, pos);
    uint8_t b = glyph_from_unicode(u);
    out += b ? char(b) : '?';
  }
  return out;
}

}  // namespace sestava::console
