// The alphabetical comparison skips the bytes both texts share; it must
// order exactly as a comparison from the first byte does, "CH" and the
// padding included.
#include "store/czech_order.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace sestava::store {
namespace {

// The comparison letter by letter from the start, as the order is defined.
int reference_compare(std::string_view a, std::string_view b, bool tie_break) {
  const auto& w = alphabet_weights();
  auto at = [](std::string_view s, size_t i) -> uint8_t {
    if (i >= s.size()) return ' ';
    uint8_t c = static_cast<uint8_t>(s[i]);
    return c == 0 ? ' ' : c;
  };
  auto is_ch = [&](std::string_view s, size_t i) {
    return (at(s, i) == 'C' || at(s, i) == 'c') && (at(s, i + 1) == 'H' || at(s, i + 1) == 'h');
  };
  size_t n = std::max(a.size(), b.size()), i = 0, j = 0;
  while (i < n || j < n) {
    uint8_t wa = is_ch(a, i) ? ch_weight() : w[at(a, i)], wb = is_ch(b, j) ? ch_weight() : w[at(b, j)];
    if (wa != wb) return wa < wb ? -1 : 1;
    i += is_ch(a, i) ? 2 : 1;
    j += is_ch(b, j) ? 2 : 1;
  }
  if (!tie_break) return 0;
  for (size_t k = 0; k < n; ++k)
    if (at(a, k) != at(b, k)) return at(a, k) < at(b, k) ? -1 : 1;
  return 0;
}

TEST(CzechOrder, SharedBytesSkippedOrderAsFromTheStart) {
  struct Case {
    std::string a, b;
  } cases[] = {
      {"abc", "abch"}, {"Bac", "Bach"}, {"cha", "cza"}, {"XCh", "XCi"}, {"ach", "acx"},
      {"a", "a  "},    {"a", std::string("a\0", 2)},   {"CHCH", "CHC"}, {"", " "}, {"hc", "hch"},
  };
  for (const Case& c : cases) {
    for (bool tie : {true, false}) {
      SCOPED_TRACE(c.a + " / " + c.b);
      EXPECT_EQ(compare_alphabetical(c.a, c.b, tie), reference_compare(c.a, c.b, tie));
      EXPECT_EQ(compare_alphabetical(c.b, c.a, tie), reference_compare(c.b, c.a, tie));
    }
  }
  // Random texts over the letters that matter: C, H, their cases, spaces,
  // zero bytes and a few others, sharing prefixes of every length.
  const std::string alphabet = std::string("cChH a\0b", 8);
  std::mt19937 rng(7);
  for (int round = 0; round < 20000; ++round) {
    std::string a, b;
    size_t shared = rng() % 6;
    for (size_t i = 0; i < shared; ++i) a += alphabet[rng() % alphabet.size()];
    b = a;
    for (size_t i = rng() % 4; i > 0; --i) a += alphabet[rng() % alphabet.size()];
    for (size_t i = rng() % 4; i > 0; --i) b += alphabet[rng() % alphabet.size()];
    bool tie = rng() % 2;
    ASSERT_EQ(compare_alphabetical(a, b, tie), reference_compare(a, b, tie)) << a << " / " << b;
  }
}

}  // namespace
}  // namespace sestava::store
