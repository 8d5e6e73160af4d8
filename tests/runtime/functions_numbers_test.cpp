/*
 * Checks digit extraction, division, rounding to a step and the parts of a date-time, comparing
 * results as text so that the number of decimal places counts too.
 */
#include "runtime/functions_numbers.h"

#include <gtest/gtest.h>

#include "base/date_time.h"
#include "base/day_number.h"

namespace sestava {
namespace {

Decimal num(std::string_view text) { return *parse_decimal(text); }
std::string text_of(const NumberOutcome& o) { return o.error ? "error " + std::to_string(o.error) : to_string(o.value); }

// Positions count from the right, starting at 1, and the count runs leftwards: for 123456, from 3
// and count 2 take the 4 and the 3, giving 34. A start below 1 is read as 1.
TEST(FunctionNumbers, DigitsOfTheIntegerPart) {
  const struct {
    const char *x, *expected;
    int64_t from, count;
  } cases[] = {
      {"123456", "34", 3, 2},   {"123456", "6", 1, 1},       {"-123456", "123", 4, 3},  // the sign is dropped
      {"987.65", "87", 1, 2},   {"123", "123", 1, 10},       {"123", "0", 5, 2},        // beyond the digits
      {"123", "0", 1, 0},       {"123", "23", -4, 2},        {"9999999999999999", "9999999999999999", 1, 40},
  };
  for (const auto& c : cases) EXPECT_EQ(text_of(digits_of(num(c.x), c.from, c.count)), c.expected) << c.x;
}

// A zero divisor gives zero with the requested places. Places are held between 0 and 16, so -3
// rounds 0.125 to 0.
TEST(FunctionNumbers, DivisionRoundsAndNeverFailsOnZero) {
  const struct {
    const char *a, *b, *expected;
    int64_t places;
  } cases[] = {
      {"10", "3", "3.33", 2},  {"2", "3", "0.67", 2},   {"-2", "3", "-0.67", 2},  // rounded, not cut
      {"7", "0", "0.00", 2},   {"0", "0", "0", 0},      {"1", "8", "0.1250000000000000", 20},  // places at most 16
      {"1", "8", "0", -3},
  };
  for (const auto& c : cases)
    EXPECT_EQ(text_of(safe_divide(num(c.a), num(c.b), c.places)), c.expected) << c.a << "/" << c.b;
}

// Mode 0 takes the nearest multiple with halves away from zero, so -12.25 becomes -12.5. Mode 1
// goes up and -1 down by value, not by size: -12.01 gives -12.0 and -12.5. A step of zero or less
// returns the number unchanged.
TEST(FunctionNumbers, RoundingToAStep) {
  const struct {
    const char *x, *step, *expected;
    int64_t mode;
  } cases[] = {
      {"12.24", "0.5", "12.0", 0},  {"12.25", "0.5", "12.5", 0},  {"12.26", "0.5", "12.5", 0},
      {"-12.25", "0.5", "-12.5", 0}, {"12.01", "0.5", "12.5", 1},  {"12.5", "0.5", "12.5", 1},  // exact stays
      {"-12.01", "0.5", "-12.0", 1}, {"12.49", "0.5", "12.0", -1}, {"-12.01", "0.5", "-12.5", -1},
      {"1234", "100", "1200", 0},   {"1250", "100", "1300", 0},   {"7.3", "0", "7.3", 0},      // no step
      {"7.3", "-1", "7.3", 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(text_of(round_to_step(num(c.x), num(c.step), c.mode)), c.expected) << c.x << " " << c.step << " " << c.mode;
}

// Part 5 joins hours and minutes as 13 * 100 + 45 = 1345.
TEST(FunctionNumbers, PartsOfADateTime) {
  const int day = day_number(15, 11, 2024);
  const Decimal when = *make_date_time({day, 13, 45, 30, 7});
  const struct {
    int64_t part;
    std::string expected;
  } cases[] = {{0, std::to_string(day)}, {1, "13"}, {2, "45"}, {3, "30"}, {4, "7"}, {5, "1345"}, {6, "error 63"}, {-1, "error 63"}};
  for (const auto& c : cases) EXPECT_EQ(text_of(date_time_part(when, c.part)), c.expected) << c.part;
  // A day number alone has no time.
  EXPECT_EQ(text_of(date_time_part(from_int(day), 0)), std::to_string(day));
  // The time parts of a plain day number read as 0, but an unknown part is still an error.
  EXPECT_EQ(text_of(date_time_part(from_int(day), 1)), "0");
  EXPECT_EQ(text_of(date_time_part(from_int(day), 9)), "error 63");
}

}  // namespace
}  // namespace sestava
