/*
 * Catches the Unwind that fail(275) throws and checks its kind, number and unset reported flag.
 */
#include "base/error.h"

#include <gtest/gtest.h>

namespace sestava {
TEST(Error, FailCarriesItsNumber) {
  try {
    fail(275);
  } catch (const Unwind& u) {
    EXPECT_EQ(u.kind, UnwindKind::failed);
    EXPECT_EQ(u.number, 275);
    EXPECT_FALSE(u.reported);
  }
}
}  // namespace sestava
