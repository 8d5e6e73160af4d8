// The expression fuzz target replayed over its seed corpus and simple
// mutations of it: every input must end as a value or a numbered error.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#define SESTAVA_FUZZ_REPLAY
#include "runtime/expression_fuzz.cpp"

namespace {

TEST(ExpressionFuzzReplay, SeedsAndMutationsEndCleanly) {
  std::filesystem::path dir = std::filesystem::path(SESTAVA_SOURCE_DIR) / "tests/runtime/expression_corpus";
  std::mt19937 random(7);
  int seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::string seed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ++seeds;
    expression_fuzz_one(reinterpret_cast<const uint8_t*>(seed.data()), seed.size());
    for (int i = 0; i < 300; ++i) {
      std::string m = seed;
      if (m.empty()) break;
      size_t at = random() % m.size();
      switch (random() % 3) {
        case 0: m[at] = char(random() % 256); break;
        case 1: m.erase(at, 1); break;
        default: m.insert(at, 1, "()\"'{}?:,/*+-=!&|"[random() % 17]); break;
      }
      expression_fuzz_one(reinterpret_cast<const uint8_t*>(m.data()), m.size());
    }
  }
  EXPECT_GT(seeds, 0);
}

}  // namespace
