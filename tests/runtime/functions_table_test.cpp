#include "runtime/functions_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace sestava {
namespace {

TEST(FunctionTable, EntriesKeepTheirNumbers) {
  EXPECT_EQ(function_table.size(), 100u);
  const struct {
    int number;
    std::string_view name;
    uint8_t descriptor;
  } fixed[] = {{0, "dn", 2}, {7, "e0", 26}, {17, "pa", 60}, {39, "sqrt", 1}, {60, "dll", 60},
               {74, "nak", 108}, {75, "smem", 221}, {83, "prnt", 43}, {90, "call", 9}, {99, "zvst", 1}};
  for (const auto& f : fixed) {
    EXPECT_EQ(function_table[size_t(f.number)].name, f.name) << f.number;
    EXPECT_EQ(function_table[size_t(f.number)].descriptor, f.descriptor) << f.number;
  }
}

TEST(FunctionTable, ADoubledNameIsFoundAtItsFirstNumber) {
  EXPECT_EQ(find_function("pd"), 8);
  EXPECT_EQ(find_function("exp"), 49);
  EXPECT_EQ(find_function("t4r"), 88);
  EXPECT_EQ(find_function("zvst"), 99);
  EXPECT_FALSE(find_function("sqr"));
  EXPECT_FALSE(find_function("sqrtx"));
  EXPECT_FALSE(find_function(""));
  std::set<std::string_view> names;
  for (const auto& f : function_table) names.insert(f.name);
  EXPECT_EQ(names.size(), 98u);  // only pd and exp occur twice
}

// The interpreter reads the arguments the descriptor byte gives, except for
// the functions whose byte never described their arguments.
TEST(FunctionTable, ArgumentsAgreeWithTheDescriptor) {
  for (int i = 0; i < function_count; ++i) {
    const FunctionEntry& f = function_table[size_t(i)];
    EXPECT_LE(f.name.size(), size_t(function_name_max)) << i;
    EXPECT_LE(f.required, f.arguments.size()) << f.name;
    if (function_signature_differs(i)) continue;
    ASSERT_EQ(int(f.arguments.size()), descriptor_argument_count(f.descriptor)) << f.name;
    for (size_t k = 0; k < f.arguments.size(); ++k)
      EXPECT_EQ(f.arguments[k] == 't', descriptor_argument_is_text(f.descriptor, int(k))) << f.name << " " << k;
  }
  // The searches compare two texts although their byte marks only the second.
  EXPECT_FALSE(descriptor_argument_is_text(function_table[fn::t1].descriptor, 0));
  EXPECT_EQ(function_table[fn::t1].arguments, "tt");
}

}  // namespace
}  // namespace sestava
