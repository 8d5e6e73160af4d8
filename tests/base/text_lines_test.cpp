#include "base/text_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sestava {
namespace {

TEST(SplitLines, LineEndsAndTheCarriageReturnsTheyTake) {
  using namespace std::string_literals;
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", {}},
      {"\n", {""}},
      {"a", {"a"}},
      {"a\n", {"a"}},                  // a last line end starts no empty line
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\n\nb", {"a", "", "b"}},      // an empty line inside is kept
      {"a\r", {"a"}},                  // CR at the very end goes too
      {"a\r\r\n", {"a\r"}},            // only the CR right before LF is a line end
      {"a\rb\n", {"a\rb"}},            // a lone CR is text
      {"x\0y\nz"s, {"x\0y"s, "z"}},    // zero bytes are text
  };
  for (const Case& c : cases) {
    std::vector<std::string> got;
    for (std::string_view line : split_lines(c.text)) got.emplace_back(line);
    EXPECT_EQ(got, c.lines) << testing::PrintToString(c.text);
  }
}

}  // namespace
}  // namespace sestava
