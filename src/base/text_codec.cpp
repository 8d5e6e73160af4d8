/*
 * Converts console text byte by byte through the KOI8 tables, with its own UTF-8 decoder that
 * steps through a string by position. Zero serves as the "no byte" answer between the steps, and
 * from_utf8 turns it into '?'.
 */
#include "base/text_codec.h"

#include <array>

#include "base/koi8.h"

namespace sestava::console {

char32_t glyph_unicode(uint8_t c) { return koi8::to_unicode(c); }

uint8_t glyph_from_unicode(char32_t u) {
  if (u < 128) return uint8_t(u);
  uint8_t b = koi8::from_unicode(u);
  // ASCII has returned above, so '?' here can only mean that the character has no byte.
  return b == '?' ? 0 : b;
}

void append_utf8(std::string& out, char32_t u) { koi8::append_utf8(out, u); }

char32_t decode_utf8(std::string_view s, size_t& pos) {
  auto b = uint8_t(s[pos]);
  int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  if (len == 0 || pos + len > s.size()) {
    ++pos;
    return 0xFFFD;
  }
  char32_t u = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
  for (int i = 1; i < len; ++i) {
    auto c = uint8_t(s[pos + i]);
    if ((c >> 6) != 2) {
      // Advancing by one lets the offending byte be decoded afresh: C3 41 gives U+FFFD, then 'A'.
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
