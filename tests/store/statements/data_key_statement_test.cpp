#include <gtest/gtest.h>

#include "runtime/tracing.h"

namespace sestava {
namespace {

// The key text of `.password` never reaches the trace or the error log.
TEST(DataKeyStatement, KeyTextIsMaskedInTraces) {
  EXPECT_EQ(mask_secrets(".password \"tajné heslo\""), ".password ***");
  EXPECT_EQ(mask_secrets(".PASSWORD heslo; ;dál"), ".PASSWORD ***; ;dál");
  EXPECT_EQ(mask_secrets(".password"), ".password");
  EXPECT_EQ(mask_secrets(std::string("\x02\x0E", 2) + "heslo"), std::string("\x02\x0E", 2) + "***");
}

}  // namespace
}  // namespace sestava
