#include "runtime/place_map.h"

#include <gtest/gtest.h>

#include <string>

namespace sestava {
namespace {

// Keys as the interpreter makes them (offset << 12 | position << 1 | flag)
// crowd the low bits; every entry must survive the table's growth.
TEST(PlaceMap, FindsEveryEntryAcrossGrowth) {
  PlaceMap<std::string> m;
  EXPECT_EQ(m.find(0), nullptr);
  constexpr uint64_t entries = 5000;
  for (uint64_t i = 0; i < entries; ++i) m[(i * 37) << 12 | (i % 7) << 1] = std::to_string(i);
  EXPECT_EQ(m.size(), entries);
  for (uint64_t i = 0; i < entries; ++i) {
    std::string* v = m.find((i * 37) << 12 | (i % 7) << 1);
    ASSERT_NE(v, nullptr) << i;
    EXPECT_EQ(*v, std::to_string(i));
  }
  EXPECT_EQ(m.find(1), nullptr);  // an odd key was never made
  m[0] = "again";                 // an existing key is replaced, not added
  EXPECT_EQ(m.size(), entries);
  EXPECT_EQ(*m.find(0), "again");
}

}  // namespace
}  // namespace sestava
