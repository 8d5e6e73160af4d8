/*
 * Converts whole texts between UTF-8 and KOI8-ČS and records what could not be carried over
 * exactly. A strict sequence check serves both the detection of UTF-8 and its decoding. Each
 * conversion counts lines as it goes, so that a note can name the place. Input of unknown form is
 * tested first and converted only when it proves to be UTF-8.
 */
#include "base/text_conversion.h"

#include <algorithm>
#include <array>
#include <utility>

#include "base/koi8.h"

namespace sestava::text {
namespace {

// The closest KOI8-ČS forms of the typographic characters a Czech text
// written on Linux is full of.
struct Approximation {
  char32_t character;
  const char* written;
};
constexpr std::array<Approximation, 10> closest_forms = {{
    {U'\u00A0', " "},    // no-break space
    {U'\u2013', "-"},    // en dash
    {U'\u2014', "-"},    // em dash
    {U'\u2018', "'"},    // ‘
    {U'\u2019', "'"},    // ’
    {U'\u201A', "'"},    // ‚
    {U'\u201C', "\""},   // “
    {U'\u201D', "\""},   // ”
    {U'\u201E', "\""},   // „
    {U'\u2026', "..."},  // …
}};

// Length of a valid UTF-8 sequence at `i`, 0 when it is not one.
size_t utf8_sequence(std::string_view s, size_t i, char32_t& out) {
  const uint8_t b = uint8_t(s[i]);
  size_t n;
  char32_t u;
  if (b < 0x80) {
    out = b;
    return 1;
  } else if (b >= 0xC2 && b <= 0xDF) {
    n = 2, u = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3, u = b & 0x0F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4, u = b & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is malformed; `out` is written only on success.
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    const uint8_t c = uint8_t(s[i + k]);
    if ((c & 0xC0) != 0x80) return 0;
    u = (u << 6) | (c & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
  if ((n == 3 && u < 0x800) || (n == 4 && (u < 0x10000 || u > 0x10FFFF)) || (u >= 0xD800 && u <= 0xDFFF))
    return 0;
  out = u;
  return n;
}

}  // namespace

// Approximated characters do not count as lost, and neither does a conversion without notes.
bool Conversion::lost() const {
  return std::any_of(notes.begin(), notes.end(), [](const ConversionNote& n) { return !n.approximated; });
}

bool is_utf8_text(std::string_view bytes) {
  // The mark settles the matter alone; the bytes after it are not checked.
  if (bytes.substr(0, utf8_byte_order_mark.size()) == utf8_byte_order_mark) return true;
  bool high = false;
  for (size_t i = 0; i < bytes.size();) {
    char32_t u;
    const size_t n = utf8_sequence(bytes, i, u);
    if (n == 0) return false;
    if (n > 1) high = true;
    i += n;
  }
  // Pure ASCII gives false, since it reads the same in both forms.
  return high;
}

Conversion utf8_to_koi8(std::string_view utf8) {
  Conversion c;
  if (utf8.substr(0, utf8_byte_order_mark.size()) == utf8_byte_order_mark) utf8.remove_prefix(3);
  c.text.reserve(utf8.size());
  size_t line = 1;
  for (size_t i = 0; i < utf8.size();) {
    char32_t u;
    size_t n = utf8_sequence(utf8, i, u);
    if (n == 0) {
      c.notes.push_back({line, U'\uFFFD', "?", false});  // a malformed byte
      c.text += '?';
      // Stepping one byte gives a note for each bad byte: a text ending in E2 80 yields two '?'
      // and two notes.
      ++i;
      continue;
    }
    i += n;
    if (u == '\n') ++line;
    if (u < 0x80) {
      c.text += char(u);
      continue;
    }
    // An exact byte is preferred; the approximations are tried only when there is none.
    const uint8_t b = koi8::from_unicode(u);
    if (b != '?') {
      c.text += char(b);
      continue;
    }
    auto it = std::find_if(closest_forms.begin(), closest_forms.end(),
                           [u](const Approximation& a) { return a.character == u; });
    if (it != closest_forms.end()) {
      // The result may grow here: one ellipsis becomes three bytes.
      c.text += it->written;
      c.notes.push_back({line, u, it->written, true});
    } else {
      c.text += '?';
      c.notes.push_back({line, u, "?", false});
    }
  }
  return c;
}

Conversion koi8_to_utf8(std::string_view bytes) {
  Conversion c;
  c.text.reserve(bytes.size() * 2);
  size_t line = 1;
  for (char ch : bytes) {
    const uint8_t b = uint8_t(ch);
    if (b == '\n') ++line;
    const char32_t u = koi8::to_unicode(b);
    koi8::append_utf8(c.text, u);
    if (b >= 0x80 && !koi8::is_displayable(b)) {
      std::string written;
      koi8::append_utf8(written, u);
      // The note holds the original byte, not its private-use character: 0x82 is noted as 0x82 and
      // written as U+F782. It counts as lost although from_unicode can turn it back.
      c.notes.push_back({line, char32_t(b), written, false});
    }
  }
  return c;
}

std::string input_to_internal(std::string_view bytes) {
  // One malformed sequence in a text without the mark makes the whole of it pass through unchanged
  // as internal bytes.
  if (!is_utf8_text(bytes)) return std::string(bytes);
  // The notes are dropped here, so a caller that must report losses needs utf8_to_koi8 itself.
  return utf8_to_koi8(bytes).text;
}

}  // namespace sestava::text
