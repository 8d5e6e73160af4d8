#include "base/koi8.h"

#include <algorithm>
#include <array>
#include <utility>

namespace sestava::koi8 {
namespace {

// A letter of KOI8-ČS: its byte, its character and the plain letter it is
// written on. Capitals are 0xE0..0xFA, their small forms 0x20 lower.
struct Letter {
  uint8_t byte;
  char32_t capital;
  char32_t small;
  char base;  // capital base letter
};

constexpr std::array<Letter, 22> czech_letters{{
    {0xE1, U'Á', U'á', 'A'}, {0xF1, U'Ä', U'ä', 'A'}, {0xE3, U'Č', U'č', 'C'},
    {0xE4, U'Ď', U'ď', 'D'}, {0xF7, U'É', U'é', 'E'}, {0xE5, U'Ě', U'ě', 'E'},
    {0xE9, U'Í', U'í', 'I'}, {0xEC, U'Ľ', U'ľ', 'L'}, {0xEB, U'Ĺ', U'ĺ', 'L'},
    {0xEE, U'Ň', U'ň', 'N'}, {0xEF, U'Ó', U'ó', 'O'}, {0xF0, U'Ô', U'ô', 'O'},
    {0xED, U'Ö', U'ö', 'O'}, {0xF2, U'Ř', U'ř', 'R'}, {0xE6, U'Ŕ', U'ŕ', 'R'},
    {0xF3, U'Š', U'š', 'S'}, {0xF4, U'Ť', U'ť', 'T'}, {0xF5, U'Ú', U'ú', 'U'},
    {0xEA, U'Ů', U'ů', 'U'}, {0xE8, U'Ü', U'ü', 'U'}, {0xF9, U'Ý', U'ý', 'Y'},
    {0xFA, U'Ž', U'ž', 'Z'},
}};
constexpr uint8_t small_offset = 0x20;

// Frame, block and sign characters. Single, double and mixed frames (single
// vertical with double horizontal lines) map to the matching box-drawing
// characters so that frames drawn on a Linux terminal join up.
constexpr std::array<std::pair<uint8_t, char32_t>, 42> symbols{{
    {0x80, U'€'}, {0x81, U'°'}, {0xAC, U'˝'}, {0xAD, U'§'},
    // single line
    {0xB7, U'─'}, {0xB0, U'│'}, {0xAE, U'┌'}, {0xB5, U'┬'}, {0xB6, U'┐'},
    {0xB2, U'├'}, {0xB4, U'┼'}, {0xB3, U'┤'}, {0xAF, U'└'}, {0xB1, U'┴'},
    {0xB8, U'┘'},
    // double line
    {0xF8, U'═'}, {0xC7, U'║'}, {0xC0, U'╔'}, {0xDE, U'╦'}, {0xDF, U'╗'},
    {0xD8, U'╠'}, {0xDC, U'╬'}, {0xDB, U'╣'}, {0xC2, U'╚'}, {0xD6, U'╩'},
    {0xFC, U'╝'},
    // mixed: single vertical, double horizontal
    {0xB9, U'╒'}, {0xBF, U'╤'}, {0xFE, U'╕'}, {0xBC, U'╞'}, {0xBE, U'╪'},
    {0xBD, U'╡'}, {0xBA, U'╘'}, {0xBB, U'╧'}, {0xFF, U'╛'},
    // blocks and shades
    {0xDD, U'█'}, {0xE0, U'▄'}, {0xFB, U'▌'}, {0xE2, U'▀'}, {0xE7, U'▐'},
    {0xFD, U'░'}, {0xF6, U'▒'},
}};

// High bytes without a character of their own stand for a private-use
// character, so that arbitrary bytes (binary fields, odd file names) are
// never lost between the internal form and UTF-8.
constexpr char32_t private_base = 0xF700;

struct Tables {
  std::array<char32_t, 256> unicode{};
  std::array<uint8_t, 256> lower{};
  std::array<uint8_t, 256> upper{};
  std::array<uint8_t, 256> strip{};
  std::array<uint8_t, 256> kind{};  // 0 other, 1 capital, 2 small
  std::array<bool, 256> displayable{};
  std::array<std::pair<char32_t, uint8_t>, 256> by_unicode{};  // sorted
};

constexpr Tables build_tables() {
  Tables t;
  for (int c = 0; c < 256; ++c) {
    t.unicode[c] = c < 128 ? char32_t(c) : private_base + char32_t(c);
    t.displayable[c] = c < 128;
    t.lower[c] = t.upper[c] = t.strip[c] = uint8_t(c);
  }
  for (int c = 'A'; c <= 'Z'; ++c) {
    t.lower[c] = uint8_t(c + 32);
    t.upper[c + 32] = uint8_t(c);
    t.kind[c] = 1;
    t.kind[c + 32] = 2;
  }
  for (const auto& [byte, ch] : symbols) {
    t.unicode[byte] = ch;
    t.displayable[byte] = true;
  }
  for (const Letter& l : czech_letters) {
    const uint8_t cap = l.byte;
    const uint8_t sml = uint8_t(l.byte - small_offset);
    t.unicode[cap] = l.capital;
    t.unicode[sml] = l.small;
    t.displayable[cap] = t.displayable[sml] = true;
    t.lower[cap] = sml;
    t.upper[sml] = cap;
    t.kind[cap] = 1;
    t.kind[sml] = 2;
    t.strip[cap] = uint8_t(l.base);
    t.strip[sml] = uint8_t(l.base + 32);
  }
  for (int c = 0; c < 256; ++c) t.by_unicode[c] = {t.unicode[c], uint8_t(c)};
  std::sort(t.by_unicode.begin(), t.by_unicode.end());
  return t;
}

constexpr Tables tables = build_tables();

// Length of the UTF-8 sequence a lead byte starts, 0 for a bad lead byte.
constexpr int sequence_length(uint8_t lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Decodes one sequence at text[i]; returns the character and its length,
// or length 0 when malformed (overlong, surrogate, truncated, > U+10FFFF).
std::pair<char32_t, int> decode(std::string_view text, size_t i) {
  const uint8_t lead = uint8_t(text[i]);
  const int n = sequence_length(lead);
  if (n == 0 || i + n > text.size()) return {0, 0};
  if (n == 1) return {lead, 1};
  char32_t u = lead & (0x7F >> n);
  for (int k = 1; k < n; ++k) {
    const uint8_t b = uint8_t(text[i + k]);
    if ((b & 0xC0) != 0x80) return {0, 0};
    u = (u << 6) | (b & 0x3F);
  }
  constexpr char32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (u < least[n] || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) return {0, 0};
  return {u, n};
}

}  // namespace

char32_t to_unicode(uint8_t c) { return tables.unicode[c]; }

uint8_t from_unicode(char32_t u) {
  if (u < 128) return uint8_t(u);
  const auto& v = tables.by_unicode;
  auto it = std::lower_bound(v.begin(), v.end(), std::pair<char32_t, uint8_t>{u, 0});
  return (it != v.end() && it->first == u) ? it->second : uint8_t('?');
}

bool is_displayable(uint8_t c) { return tables.displayable[c]; }

void append_utf8(std::string& out, char32_t u) {
  if (u < 0x80) {
    out += char(u);
  } else if (u < 0x800) {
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

std::string to_utf8(std::string_view koi8_text) {
  std::string out;
  out.reserve(koi8_text.size() * 2);
  for (char c : koi8_text) append_utf8(out, to_unicode(uint8_t(c)));
  return out;
}

std::string from_utf8(std::string_view utf8_text) {
  std::string out;
  out.reserve(utf8_text.size());
  size_t i = 0;
  while (i < utf8_text.size()) {
    auto [u, n] = decode(utf8_text, i);
    if (n == 0) {
      out += '?';
      ++i;
      continue;
    }
    out += char(from_unicode(u));
    i += size_t(n);
  }
  return out;
}

uint8_t lower(uint8_t c) { return tables.lower[c]; }
uint8_t upper(uint8_t c) { return tables.upper[c]; }
uint8_t strip(uint8_t c) { return tables.strip[c]; }
bool is_letter(uint8_t c) { return tables.kind[c] != 0; }
bool is_upper(uint8_t c) { return tables.kind[c] == 1; }
bool is_lower(uint8_t c) { return tables.kind[c] == 2; }

namespace {
template <typename F>
std::string map_bytes(std::string_view text, F f) {
  std::string out(text);
  for (char& c : out) c = char(f(uint8_t(c)));
  return out;
}
}  // namespace

std::string lower(std::string_view text) { return map_bytes(text, [](uint8_t c) { return lower(c); }); }
std::string upper(std::string_view text) { return map_bytes(text, [](uint8_t c) { return upper(c); }); }
std::string strip(std::string_view text) { return map_bytes(text, [](uint8_t c) { return strip(c); }); }

}  // namespace sestava::koi8
