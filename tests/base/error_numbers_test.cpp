/*
 * Expands the error definition list into a table and checks it as data: numbers climb, no name
 * repeats, and texts convert to KOI8 and back unchanged. The last test pins selected named
 * constants to literal numbers, so renumbering one of them fails here even when the list stays in
 * order.
 */
#include "base/error_numbers.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/koi8.h"

namespace sestava {
namespace {

struct ErrorEntry {
  int number;
  std::string_view name;
  std::string_view text;
};

// The included list is a run of ERROR(...) entries, and the macro turns each into one initializer,
// with the name made a string from its identifier.
const std::vector<ErrorEntry> error_table = {
#define ERROR(number, name, text) {number, #name, text},
#include "base/errors.def"
#undef ERROR
};

TEST(ErrorNumbers, AscendFromOneWithOneNamePerNumber) {
  ASSERT_FALSE(error_table.empty());
  EXPECT_GE(error_table.front().number, 1);
  std::set<std::string_view> names;
  for (size_t i = 0; i < error_table.size(); ++i) {
    const ErrorEntry& e = error_table[i];
    // Strictly greater also rules out a repeated number.
    if (i > 0) {
      EXPECT_GT(e.number, error_table[i - 1].number) << e.name;
    }
    EXPECT_TRUE(names.insert(e.name).second) << "name used twice: " << e.name;
  }
}

// The error file holds KOI8-ČS: a shipped text with a character the code
// page lacks would reach the user as '?'.
TEST(ErrorNumbers, ShippedTextsHaveOnlyKoi8Characters) {
  for (const ErrorEntry& e : error_table) {
    if (e.text.empty()) continue;
    std::string koi8_text = koi8::from_utf8(e.text);
    // Comparing the round trip, rather than looking for '?', lets a text contain a question mark
    // of its own.
    EXPECT_EQ(koi8::to_utf8(koi8_text), e.text) << e.number;
  }
}

TEST(ErrorNumbers, NamesGiveTheNumbersUsersSee) {
  struct Case {
    int named;
    int number;
  };
  const Case cases[] = {
      {errors::internal_error, 32},   {errors::file_cannot_open, 44}, {errors::invalid_number, 63},
      {errors::unknown_operation, 68}, {errors::out_of_place, 75},     {errors::operation_args_on_line, 133},
      {errors::bad_name, 229},         {errors::missing_angle, 230},   {errors::access_denied, 371},
  };
  for (const Case& c : cases) EXPECT_EQ(c.named, c.number);
}

}  // namespace
}  // namespace sestava
