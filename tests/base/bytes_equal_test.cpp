#include "base/bytes_equal.h"

#include <gtest/gtest.h>

#include <string>

namespace sestava {
namespace {

// Every length around the load widths, with one differing byte at every
// position: the overlapping loads must still see each byte.
TEST(BytesEqual, SeesEveryByteOfEveryLength) {
  for (size_t n = 0; n <= 40; ++n) {
    std::string a(n, 'x'), b(n, 'x');
    EXPECT_TRUE(bytes_equal(a.data(), b.data(), n)) << n;
    for (size_t i = 0; i < n; ++i) {
      std::string c = b;
      c[i] = 'y';
      EXPECT_FALSE(bytes_equal(a.data(), c.data(), n)) << n << " at " << i;
    }
  }
}

}  // namespace
}  // namespace sestava
