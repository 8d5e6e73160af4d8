/*
 * Checks the decimal type: four base-10000 groups with a count of decimal places, up to 16 digits
 * in all. Most tests build values from text with num and compare the result as text, which shows
 * both the digits and the places kept. Others look at the groups and bytes directly, because
 * negatives, damaged input and date-times have forms that the text does not show.
 */
#include "base/decimal.h"

#include <gtest/gtest.h>

#include <random>

namespace sestava {
namespace {

Decimal num(const char* text) {
  auto d = parse_decimal(text);
  // A bad literal is reported here, and the test goes on with zero instead of reading an empty
  // optional.
  EXPECT_TRUE(d.has_value()) << text;
  return d.value_or(Decimal{});
}

// From the lowest group up, zeros stay zero, the first nonzero group is negated, and each group g
// above it becomes -g - 1. So 1, 2345, 6789, 123 turns into -2, -2346, -6790, -123, and -10000
// keeps its lowest group at 0.
TEST(Decimal, StorageFormOfNegativesIsNegatedWithBorrow) {
  struct Case {
    const char* text;
    std::array<int16_t, 4> groups;
    uint8_t places;
  };
  const Case cases[] = {
      {"5", {0, 0, 0, 5}, 0},
      {"-5", {-1, -1, -1, -5}, 0},
      {"-10000", {-1, -1, -1, 0}, 0},
      {"-1000000000000", {-1, 0, 0, 0}, 0},
      {"123456789.0123", {1, 2345, 6789, 123}, 4},
      {"-123456789.0123", {-2, -2346, -6790, -123}, 4},
      {"-0.5", {-1, -1, -1, -5}, 1},
      {"0", {0, 0, 0, 0}, 0},
      {"-0.00", {0, 0, 0, 0}, 2},  // no negative zero
  };
  for (const Case& c : cases) {
    const Decimal d = num(c.text);
    EXPECT_EQ(d.groups, c.groups) << c.text;
    EXPECT_EQ(d.places, c.places) << c.text;
    EXPECT_TRUE(well_formed(d)) << c.text;
    // Zero loses its sign but keeps its places, so "-0.00" is printed as "0.00".
    EXPECT_EQ(to_string(d), std::string(c.text) == "-0.00" ? "0.00" : c.text);
  }
}

TEST(Decimal, NegationWithBorrowUndoesItselfAndWrapsOnlyNarrowGroups) {
  const std::array<int16_t, 4> magnitudes[] = {
      {0, 0, 0, 0}, {0, 0, 0, 5}, {0, 0, 1, 0}, {1, 0, 0, 0}, {9999, 9999, 9999, 9999}, {1, 2345, 6789, 123}};
  for (const auto& m : magnitudes) {
    std::array<int16_t, 4> g = m;
    negate_with_borrow(g);
    // Building a negative decimal from a magnitude must follow the same borrow rule. For zero both
    // must give all zeros.
    EXPECT_EQ(make_decimal(magnitude(Decimal{m, 0}), true, 0).groups, g);
    negate_with_borrow(g);
    EXPECT_EQ(g, m);
  }
  // Damaged stored groups: read wide, the lowest group's magnitude is 32768;
  // negated as 16 bits it wraps to where it was.
  std::array<int64_t, 4> wide{-1, -1, -1, -32768};
  negate_with_borrow(wide);
  EXPECT_EQ(wide, (std::array<int64_t, 4>{0, 0, 0, 32768}));
  std::array<int16_t, 4> narrow{-1, -1, -1, -32768};
  negate_with_borrow(narrow);
  EXPECT_EQ(narrow, (std::array<int16_t, 4>{0, 0, 0, -32768}));
}

TEST(Decimal, BytesAreLittleEndianGroupsThenPlaces) {
  const auto b = to_bytes(num("-5"));
  // The lowest group, -5, is 0xFFFB and is stored as FB FF. The three borrowed groups are -1, and
  // the ninth byte is the number of places.
  const std::array<uint8_t, 9> expected{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFB, 0xFF, 0x00};
  EXPECT_EQ(b, expected);
  // The seed is fixed, so a failing value turns up again on the next run.
  std::mt19937_64 rng(7);
  for (int i = 0; i < 2000; ++i) {
    // The remainders keep the magnitude within 16 digits and the places between 0 and 16.
    const Decimal d = make_decimal(rng() % (decimal_max_magnitude + 1), rng() & 1, uint8_t(rng() % 17));
    const auto bytes = to_bytes(d);
    EXPECT_EQ(from_bytes(bytes.data()), d);
    EXPECT_TRUE(well_formed(d));
  }
}

TEST(Decimal, ForeignBytesNeverBreakArithmetic) {
  // Groups out of range and an absurd places byte, as a damaged file has them.
  const uint8_t junk[9] = {0x20, 0x4E, 0x20, 0x4E, 0x20, 0x4E, 0x20, 0x4E, 0xC8};
  const Decimal d = from_bytes(junk);
  EXPECT_FALSE(well_formed(d));
  EXPECT_LE(magnitude(d), decimal_max_magnitude);
  // Places above 16 are read as 16, and the magnitude above is limited to the largest one as well.
  EXPECT_EQ(effective_places(d), 16);
  EXPECT_EQ(add(d, d).status, DecimalStatus::overflow);
  EXPECT_EQ(compare(d, d), 0);
  EXPECT_FALSE(to_string(d).empty());
}

TEST(Decimal, IntegerConversionsTruncateTheFraction) {
  EXPECT_EQ(to_int64(num("-5")), -5);
  EXPECT_EQ(to_int64(num("0.5")), 0);
  EXPECT_EQ(to_int64(num("-5.7")), -5);
  EXPECT_EQ(to_int64(num("123.99")), 123);
  EXPECT_EQ(to_int64(num("9999999999999999")), 9999999999999999LL);
  // A value outside 32 bits becomes the nearest limit instead of wrapping.
  EXPECT_EQ(to_int32(num("9999999999999999")), INT32_MAX);
  EXPECT_EQ(to_int32(num("-9999999999999999")), INT32_MIN);
  EXPECT_EQ(from_int(-5), num("-5"));
  // The magnitude 2147483648 does not fit in an int32_t, so the sign cannot be removed in 32 bits.
  EXPECT_EQ(from_int(INT32_MIN), num("-2147483648"));
  EXPECT_TRUE(from_int64(9999999999999999LL).ok());
  // One more than the largest 16-digit value.
  EXPECT_EQ(from_int64(10000000000000000LL).status, DecimalStatus::overflow);
  EXPECT_EQ(from_int64(INT64_MIN).status, DecimalStatus::overflow);
}

TEST(Decimal, Arithmetic) {
  enum Op { add_op, sub_op, mul_op, div_op };
  struct Case {
    Op op;
    const char* a;
    const char* b;
    int places;  // for * and /
    const char* result;
    DecimalStatus status;
  };
  const auto ok = DecimalStatus::ok;
  // Multiplication rounds the exact product to the wanted places, so 2.25 at one place gives 2.3,
  // while division cuts off, so 2 / 3 gives 0.66. Dividing a nonzero value by zero gives the
  // largest magnitude with the dividend's sign along with the status, but 0 / 0 is plain zero.
  // Adding 0.1 to 9999999999999999 fails as scale_overflow, because aligning it to one place would
  // take 17 digits.
  const Case cases[] = {
      {mul_op, "1.5", "1.5", 1, "2.3", ok},
      {mul_op, "-1.5", "1.5", 1, "-2.3", ok},
      {mul_op, "1.5", "1.5", 3, "2.250", ok},
      {mul_op, "0.04", "-1", 1, "0.0", ok},  // rounds to zero, no sign left
      {mul_op, "99999999", "99999999", 0, "9999999800000001", ok},
      {mul_op, "-3", "4", 0, "-12", ok},  // integers: signs of the short product
      {mul_op, "-3", "-4", 0, "12", ok},
      {mul_op, "0", "-5", 0, "0", ok},
      {mul_op, "4294967296", "2", 0, "8589934592", ok},  // an operand of 2^32 takes the wide product
      {mul_op, "100000000", "100000000", 0, "", DecimalStatus::overflow},
      {mul_op, "9999999999999999", "9999999999999999", 0, "", DecimalStatus::overflow},
      {mul_op, "0.0000000000000001", "0.0000000000000001", 16, "0.0000000000000000", ok},
      {mul_op, "12345678", "1", 16, "", DecimalStatus::overflow},
      {div_op, "5", "0", 0, "9999999999999999", DecimalStatus::divided_by_zero},
      {div_op, "-5", "0", 2, "-9999999999999999", DecimalStatus::divided_by_zero},
      {div_op, "0", "0", 0, "0", ok},
      {div_op, "0", "-7", 2, "0.00", ok},
      {div_op, "2", "3", 2, "0.66", ok},  // digit by digit: truncated
      {div_op, "-2", "3", 2, "-0.66", ok},
      {div_op, "2", "-3", 0, "0", ok},
      {div_op, "1", "8", 3, "0.125", ok},
      {div_op, "10", "0.004", 0, "2500", ok},
      {div_op, "0.0000000000000009", "1000000000000000", 0, "0", ok},
      {div_op, "9999999999999999", "0.0000000000000001", 0, "", DecimalStatus::overflow},
      {div_op, "1", "0.0000000000000003", 16, "", DecimalStatus::overflow},
      {add_op, "1.5", "0.25", 0, "1.75", ok},
      {add_op, "1", "-1.5", 0, "-0.5", ok},
      {add_op, "-0.5", "0.5", 0, "0.0", ok},
      {add_op, "-7", "3", 0, "-4", ok},  // the same scale: no alignment
      {add_op, "-2.50", "-7.25", 0, "-9.75", ok},
      {sub_op, "1", "1.5", 0, "-0.5", ok},
      {sub_op, "-9999999999999999", "1", 0, "", DecimalStatus::overflow},
      {add_op, "9999999999999999", "1", 0, "", DecimalStatus::overflow},
      {add_op, "9999999999999999", "0.1", 0, "", DecimalStatus::scale_overflow},
  };
  for (const Case& c : cases) {
    const Decimal a = num(c.a), b = num(c.b);
    DecimalResult r;
    switch (c.op) {
      case add_op: r = add(a, b); break;
      case sub_op: r = subtract(a, b); break;
      case mul_op: r = multiply(a, b, c.places); break;
      case div_op: r = divide(a, b, c.places); break;
    }
    EXPECT_EQ(r.status, c.status) << c.a << " op" << c.op << " " << c.b;
    // An empty result means that only the status counts. Division by zero still names a value, so
    // its result is checked too.
    if (*c.result) {
      EXPECT_EQ(to_string(r.value), c.result) << c.a << " op" << c.op << " " << c.b;
    }
  }
}

// A half moves away from zero for both signs, so 2.345 gives 2.35 and -2.345 gives -2.35. A
// negative value that rounds to zero loses its sign.
TEST(Decimal, RoundingHalfAwayFromZero) {
  EXPECT_EQ(to_string(round_to(num("2.345"), 2).value), "2.35");
  EXPECT_EQ(to_string(round_to(num("-2.345"), 2).value), "-2.35");
  EXPECT_EQ(to_string(round_to(num("2.3449"), 2).value), "2.34");
  EXPECT_EQ(to_string(round_to(num("0.5"), 0).value), "1");
  EXPECT_EQ(to_string(round_to(num("-0.4"), 0).value), "0");
  EXPECT_EQ(to_string(round_to(num("7"), 3).value), "7.000");
  // 13 digits and 4 places would need 17 digits.
  EXPECT_EQ(round_to(num("1234567890123"), 4).status, DecimalStatus::scale_overflow);
}

TEST(Decimal, CompareAlignsPlaces) {
  EXPECT_EQ(compare(num("1.5"), num("1.50")), 0);
  EXPECT_EQ(compare(num("-1"), num("0.5")), -1);
  EXPECT_EQ(compare(num("-2"), num("-1.99")), -1);
  // Writing both at 16 places would take 32 digits, more than a decimal holds, and the order must
  // still come out right.
  EXPECT_EQ(compare(num("9999999999999999"), num("0.0000000000000001")), 1);
  EXPECT_EQ(compare(num("0"), num("-0.000")), 0);
  // The same scale, both signs and the largest magnitudes.
  EXPECT_EQ(compare(num("-3"), num("-4")), 1);
  EXPECT_EQ(compare(num("-9999999999999999"), num("9999999999999999")), -1);
  EXPECT_EQ(compare(num("12.34"), num("12.35")), -1);
}

TEST(Decimal, Parsing) {
  EXPECT_EQ(num("12.50").places, 2);
  EXPECT_EQ(to_string(num("5.")), "5");
  EXPECT_EQ(to_string(num(".5")), "0.5");
  EXPECT_EQ(to_string(num("+7")), "7");
  EXPECT_EQ(to_string(num("  -3.25 ")), "-3.25");
  // Leading zeros do not count towards the 16 digits.
  EXPECT_EQ(to_string(num("0000000000000000000001")), "1");
  EXPECT_EQ(to_string(*parse_decimal("1,5", ',')), "1.5");
  EXPECT_EQ(to_string(*parse_decimal("1,5", ','), ','), "1,5");
  // The long entries have 17 digits each: before the point, after it, or 10 and 7 on both sides.
  // "1,5" is refused here because the default separator is the point.
  for (const char* bad : {"", " ", "-", ".", "1,5", "1.2.3", "12345678901234567", "0.12345678901234567",
                          "1234567890.1234567", "1e5", "--1"})
    EXPECT_FALSE(parse_decimal(bad).has_value()) << bad;
  const ScannedDecimal s = scan_decimal("12.5+x");
  EXPECT_TRUE(s.valid);
  EXPECT_EQ(s.length, 4u);
  EXPECT_EQ(scan_decimal("abc").length, 0u);
  // All 17 digits are counted even though the number is invalid, so the length still reaches the
  // ";" after it.
  const ScannedDecimal too_long = scan_decimal("12345678901234567;");
  EXPECT_FALSE(too_long.valid);
  EXPECT_EQ(too_long.length, 17u);
}

TEST(Decimal, Formatter) {
  struct Case {
    const char* value;
    NumberLayout layout;
    const char* text;
  };
  // The layout gives width, places, grouping by thousands and the decimal separator. A positive
  // width pads with spaces, a negative one with zeros after the sign, so -12.5 in -8 becomes
  // "-00012.5". Places of -1 keep those of the value, and other counts round or extend it. A
  // number longer than its width is never cut.
  const Case cases[] = {
      {"-12.5", {8, -1, false, '.'}, "   -12.5"},
      {"-12.5", {-8, -1, false, '.'}, "-00012.5"},
      {"12.5", {-6, 2, false, ','}, "012,50"},
      {"1234567.89", {0, -1, true, '.'}, "1 234 567.89"},
      {"-123456", {10, -1, true, '.'}, "  -123 456"},
      {"123", {0, -1, true, '.'}, "123"},
      {"123456789", {3, -1, false, '.'}, "123456789"},  // widens
      {"2.345", {0, 2, false, '.'}, "2.35"},
      {"0.05", {0, -1, false, '.'}, "0.05"},
      {"0", {4, -1, false, '.'}, "   0"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_number(num(c.value), c.layout), c.text) << c.value;
}

TEST(Decimal, DateTimeGroupsReadUnsigned) {
  // 23:59:59.9 is 35,999 tenths in G3, beyond a signed 16-bit group.
  Decimal d;
  // Stored in 16 signed bits, 35999 becomes -29537, which would make an ordinary decimal look
  // negative.
  d.groups = {0, 2024, 100, int16_t(uint16_t(35999))};
  // This places value marks the decimal as a date-time, so its lowest group is read as unsigned.
  d.places = date_time_places;
  EXPECT_TRUE(well_formed(d));
  EXPECT_FALSE(is_negative(d));
  // The groups keep their usual weights, so a lowest group above 9999 simply adds into the digits
  // of the next one.
  EXPECT_EQ(magnitude(d), 2024ULL * 100000000 + 100 * 10000 + 35999);
  const auto b = to_bytes(d);
  EXPECT_EQ(from_bytes(b.data()), d);
}

}  // namespace
}  // namespace sestava
