#include "store/czech_order.h"

#include <bit>
#include <cstring>
#include <string>

#include "base/koi8.h"

namespace sestava::store {

namespace {

// Groups of equal weight, lowest first (UTF-8). "CH" stands for the letter
// made of two bytes and is handled apart (ORDER ALPHABET GROUPS).
constexpr std::string_view alphabet_groups[] = {
    " ", "(", "<", "[{", "*", "-", "+", "/", ":", "=", ",", ";", ".",
    "!", "?", "\"", "'", "`", "#", "$", "%", "&", "@", "\\|", "_", "^~", "]}", ">", ")",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
    "AaáÁ", "üÜ", "Bb", "Cc", "čČ", "DdďĎ", "EeěéĚÉ", "Ff", "Gg", "Hh",
    "CH",
    "IiíÍ", "Jj", "Kk", "LlĺľĹĽ", "Mm", "NnňŇ", "OoöóÖÓ", "ôÔ", "Pp", "Qq", "Rr",
    "ŕřŔŘ", "Ss", "šŠ", "TtťŤ", "UuůúŮÚ", "Vv", "Ww", "Xx", "YyýÝ", "Zz", "žŽ",
};

struct Table {
  std::array<uint8_t, 256> weight{};
  uint8_t ch = 0;
  Table() {
    for (int b = 128; b < 256; ++b) weight[b] = b < 192 ? 0 : 255;
    uint8_t w = 1;
    for (std::string_view group : alphabet_groups) {
      if (group == "CH") {
        ch = w++;
        continue;
      }
      std::string bytes = koi8::from_utf8(group);
      for (unsigned char c : bytes) weight[c] = w;
      ++w;
    }
    weight[0] = weight[' '];
  }
};

const Table& table() {
  static const Table t;
  return t;
}

uint8_t at(std::string_view s, size_t i) {
  if (i >= s.size()) return ' ';
  uint8_t c = static_cast<uint8_t>(s[i]);
  return c == 0 ? ' ' : c;
}

bool is_c(uint8_t c) { return c == 'C' || c == 'c'; }

// How many leading bytes of a and b (n each) are equal, eight at a time.
size_t common_prefix(const char* a, const char* b, size_t n) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    if (x != y) {
      if constexpr (std::endian::native == std::endian::little) return i + std::countr_zero(x ^ y) / 8;
      else return i + std::countl_zero(x ^ y) / 8;
    }
  }
  while (i < n && a[i] == b[i]) ++i;
  return i;
}
bool is_h(uint8_t c) { return c == 'H' || c == 'h'; }

}  // namespace

const std::array<uint8_t, 256>& alphabet_weights() { return table().weight; }
uint8_t ch_weight() { return table().ch; }

int compare_alphabetical(std::string_view a, std::string_view b, bool tie_break) {
  const Table& t = table();
  size_t n = std::max(a.size(), b.size());
  // Bytes equal in both texts weigh the same: start at the first byte that
  // differs, one earlier when it follows a C (which may begin "CH" in one
  // text only). That place starts a letter in both texts, since a C is
  // never the second byte of one.
  size_t shorter = std::min(a.size(), b.size());
  size_t same = common_prefix(a.data(), b.data(), shorter);
  if (same == a.size() && same == b.size()) return 0;
  size_t from = same > 0 && is_c(static_cast<uint8_t>(a[same - 1])) ? same - 1 : same;
  size_t i = from, j = from;
  while (i < n || j < n) {
    uint8_t ca = at(a, i), cb = at(b, j);
    uint8_t wa = t.weight[ca], wb = t.weight[cb];
    size_t step_a = 1, step_b = 1;
    if (is_c(ca) && is_h(at(a, i + 1))) { wa = t.ch; step_a = 2; }
    if (is_c(cb) && is_h(at(b, j + 1))) { wb = t.ch; step_b = 2; }
    if (wa != wb) return wa < wb ? -1 : 1;
    i += step_a;
    j += step_b;
  }
  if (!tie_break) return 0;
  for (size_t k = same; k < n; ++k) {
    uint8_t ca = at(a, k), cb = at(b, k);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return 0;
}

int compare_folded(std::string_view a, std::string_view b) {
  size_t n = std::max(a.size(), b.size());
  for (size_t k = 0; k < n; ++k) {
    uint8_t ca = koi8::upper(koi8::strip(at(a, k))), cb = koi8::upper(koi8::strip(at(b, k)));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return 0;
}

int compare_bytes(std::string_view a, std::string_view b) {
  size_t n = std::max(a.size(), b.size());
  for (size_t k = 0; k < n; ++k) {
    uint8_t ca = at(a, k), cb = at(b, k);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return 0;
}

}  // namespace sestava::store
