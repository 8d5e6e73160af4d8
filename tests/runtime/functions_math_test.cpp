/*
 * Checks the maths functions through their outcome, which is either a value or an error number.
 * Roots, trigonometry, logarithms and plain powers give six decimal places whatever the argument
 * had. A bad argument gets a number tied to its function, while 275 stands for a result that does
 * not fit into 16 digits.
 */
#include "runtime/functions_math.h"

#include <gtest/gtest.h>

namespace sestava {
namespace {

Decimal num(std::string_view text) { return *parse_decimal(text); }
std::string text_of(const NumberOutcome& o) { return o.error ? "error " + std::to_string(o.error) : to_string(o.value); }

TEST(FunctionMath, OneArgumentFunctions) {
  const struct {
    int number;
    const char* arg;
    // True means angles in radians, false in degrees, for arguments and results alike: the sine of
    // 90 is 0.893997 or 1.
    bool radian;
    // The tangent of 90 degrees must be an error, not the huge number floating point yields. The
    // hyperbolic sine of 30 is about 5.3e12, whose 13 digits plus six places exceed 16.
    const char* result;
  } cases[] = {
      {fn::sqrt_, "2", false, "1.414214"},     {fn::sqrt_, "0", false, "0.000000"},
      {fn::sqrt_, "-1", false, "error 267"},   {fn::sin_, "90", false, "1.000000"},
      {fn::sin_, "90", true, "0.893997"},      {fn::sin_, "-30", false, "-0.500000"},
      {fn::cos_, "60", false, "0.500000"},     {fn::cos_, "90", false, "0.000000"},
      {fn::tan_, "45", false, "1.000000"},     {fn::tan_, "90", false, "error 245"},
      {fn::tan_, "-270", false, "error 245"},  {fn::asin_, "1", false, "90.000000"},
      {fn::asin_, "1.01", false, "error 246"}, {fn::acos_, "-1", true, "3.141593"},
      {fn::acos_, "-1.5", false, "error 247"}, {fn::atan_, "1", false, "45.000000"},
      {fn::sinh_, "0", false, "0.000000"},     {fn::cosh_, "0", false, "1.000000"},
      {fn::tanh_, "100", false, "1.000000"},   {fn::exp_, "1", false, "2.718282"},
      {fn::exp_, "100", false, "error 257"},   {fn::exp_checked, "100", false, "error 257"},
      {fn::exp_, "-100", false, "0.000000"},   {fn::ln, "1", false, "0.000000"},
      {fn::ln, "0", false, "error 248"},       {fn::log_, "1000", false, "3.000000"},
      {fn::log_, "-1", false, "error 249"},    {fn::abs_, "-2.5", false, "2.5"},
      {fn::abs_, "-9999999999999999", false, "9999999999999999"},
      {fn::sqrt_, "9999999999999999", false, "100000000.000000"},
      {fn::sinh_, "30", false, "error 275"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(text_of(math_function(c.number, num(c.arg), c.radian)), c.result)
        << function_table[size_t(c.number)].name << "(" << c.arg << ")";
}

// Error 250 covers undefined powers as well as those too large, such as 10^20 with its 21 digits.
TEST(FunctionMath, Powers) {
  const struct {
    const char *x, *y, *result;
  } cases[] = {
      {"2", "10", "1024.000000"}, {"2", "-1", "0.500000"},  {"0", "2", "0.000000"},
      {"0", "0", "error 250"},    {"0", "-1", "error 250"}, {"-2", "3", "-8.000000"},
      {"-2", "0.5", "error 250"}, {"10", "20", "error 250"}, {"1.5", "2", "2.250000"},
  };
  for (const auto& c : cases) EXPECT_EQ(text_of(power(num(c.x), num(c.y))), c.result) << c.x << "^" << c.y;

  bool negative = false;
  EXPECT_EQ(text_of(power_with_places(num("2"), num("0.5"), 2, negative)), "1.41");
  EXPECT_FALSE(negative);
  EXPECT_EQ(text_of(power_with_places(num("3"), num("2"), 0, negative)), "9");
  // The flag follows the base, not the result: (-3)^2 is 9, yet it is set.
  power_with_places(num("-3"), num("2"), 0, negative);
  EXPECT_TRUE(negative);
}

TEST(FunctionMath, IntegersAndBits) {
  EXPECT_EQ(text_of(bitwise(fn::and_, num("12"), num("10"))), "8");
  EXPECT_EQ(text_of(bitwise(fn::ior, num("12"), num("10"))), "14");
  EXPECT_EQ(text_of(bitwise(fn::xor_, num("12"), num("10"))), "6");
  // In two's complement -1 has all bits set, so the other operand comes back.
  EXPECT_EQ(text_of(bitwise(fn::and_, num("-1"), num("5.9"))), "5");  // the fraction is dropped
  // Flipping all bits of 9999999999999999 gives -10^16, which needs 17 digits.
  EXPECT_EQ(text_of(bitwise(fn::xor_, num("-1"), num("9999999999999999"))), "error 275");
  EXPECT_EQ(to_string(sign_of(num("-3.2"))), "-1");
  EXPECT_EQ(to_string(sign_of(num("0.00"))), "0");
  EXPECT_EQ(to_string(sign_of(num("0.01"))), "1");
  EXPECT_EQ(text_of(colour_code(num("7"), num("0"))), "70");
  EXPECT_EQ(text_of(colour_code(num("8"), num("9"))), "301");
  // Rounds to zero at six places and keeps no minus sign.
  EXPECT_EQ(text_of(from_double(-0.0000001)), "0.000000");
}

}  // namespace
}  // namespace sestava
