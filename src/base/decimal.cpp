/*
 * Implements sixteen-digit decimal arithmetic and its conversion to and from text. Most operations
 * take a number apart into magnitude, sign and places, compute exactly on integers, and rebuild
 * the groups with make_decimal. The 128-bit type leaves room for aligning or multiplying two full
 * magnitudes, so the limit of sixteen digits is tested on the exact result before it is narrowed.
 * Because make_decimal clamps silently, overflow has to be detected before calling it.
 */
#include "base/decimal.h"

#include <algorithm>
#include <limits>

namespace sestava {
namespace {

using wide = __int128;  // holds the eight-group product of two magnitudes

// The last entry, 10^19, still fits 64 bits. The multiplication after it wraps, as unsigned
// arithmetic allows, and its result is not stored.
constexpr std::array<uint64_t, 20> powers_of_ten = [] {
  std::array<uint64_t, 20> p{};
  uint64_t v = 1;
  for (auto& x : p) {
    x = v;
    v *= 10;
  }
  return p;
}();

// Gives 1 for n of 0 or less. The type holds powers up to 10^38; callers here need at most 10^32.
wide pow10_wide(int n) {
  wide v = 1;
  for (int i = 0; i < n; ++i) v *= 10;
  return v;
}

// A number taken apart for arithmetic.
struct Parts {
  uint64_t magnitude;
  bool negative;
  int places;
};

// The places come out in 0..16 whatever the places byte holds, which bounds the powers of ten and
// the table index used later.
Parts parts_of(const Decimal& d) { return {magnitude(d), is_negative(d), effective_places(d)}; }

wide signed_value(const Parts& p) { return p.negative ? -wide(p.magnitude) : wide(p.magnitude); }

DecimalResult failed(DecimalStatus s) { return {Decimal{}, s}; }

// A signed exact result to store, or overflow.
DecimalResult stored(wide value, int places) {
  const bool negative = value < 0;
  const wide m = negative ? -value : value;
  // Tested while still 128 bits wide: the cast to uint64_t could otherwise cut a large value down
  // to one that looks valid.
  if (m > wide(decimal_max_magnitude)) return failed(DecimalStatus::overflow);
  return {make_decimal(uint64_t(m), negative, uint8_t(places))};
}

// Drops `k` digits of a magnitude rounding half away from zero.
wide round_off(wide m, int k) {
  if (k <= 0) return m;
  const wide unit = pow10_wide(k);
  const wide q = m / unit;
  const wide r = m % unit;
  // Works on magnitudes, so a half moves away from zero once the sign is put back. Dropping two
  // digits of 12345 leaves remainder 45 and gives 123; for 12350 the remainder 50 gives 124.
  return 2 * r >= unit ? q + 1 : q;
}

int clamp_places(int places) { return std::clamp(places, 0, decimal_max_places); }

}  // namespace

Decimal make_decimal(uint64_t m, bool negative, uint8_t places) {
  // The clamp keeps both halves below 10^8, so each group ends up in 0..9999.
  m = std::min(m, decimal_max_magnitude);
  Decimal d;
  d.places = places;
  // Two halves of eight digits, each split in 32 bits.
  const uint32_t high = uint32_t(m / 100000000u), low = uint32_t(m % 100000000u);
  d.groups[0] = int16_t(high / decimal_group_base);
  d.groups[1] = int16_t(high % decimal_group_base);
  d.groups[2] = int16_t(low / decimal_group_base);
  d.groups[3] = int16_t(low % decimal_group_base);
  // For example, -123456789012 has the magnitude groups 0, 1234, 5678, 9012 and is stored as -1,
  // -1235, -5679, -9012.
  if (negative) negate_with_borrow(d.groups);  // zero stays zero: no negative zero
  return d;
}


uint64_t decimal_detail::magnitude_slow(const Decimal& d) {
  // Four groups of at most 32,767 each fit a 64-bit sum, damaged ones too.
  // A date-time value keeps up to 35,999 tenths in G3: read it unsigned.
  const bool date_time = d.places == date_time_places;
  int64_t m = 0;
  if (d.groups[0] >= 0) {
    m = ((int64_t(d.groups[0]) * decimal_group_base + d.groups[1]) * decimal_group_base + d.groups[2]) *
            decimal_group_base +
        (date_time ? int64_t(uint16_t(d.groups[3])) : int64_t(d.groups[3]));
  } else {
    // Widened to 64 bits first, so that undoing the negation cannot wrap for a group of -32,768.
    std::array<int64_t, 4> mag{d.groups[0], d.groups[1], d.groups[2], d.groups[3]};
    negate_with_borrow(mag);
    m = ((mag[0] * decimal_group_base + mag[1]) * decimal_group_base + mag[2]) * decimal_group_base + mag[3];
  }
  // Groups of mixed sign in foreign data can still add up to a negative sum.
  if (m < 0) m = -m;
  return uint64_t(m) > decimal_max_magnitude ? decimal_max_magnitude : uint64_t(m);
}

bool is_zero(const Decimal& d) { return magnitude(d) == 0; }

bool well_formed(const Decimal& d) {
  if (d.places > decimal_max_places && d.places != date_time_places) return false;
  if (d.places == date_time_places) return d.groups[0] == 0 && d.groups[1] >= 0 && d.groups[2] >= 0;
  // Rebuilding from the decoded magnitude yields the canonical groups, so any other spelling of
  // the same number differs here.
  return make_decimal(magnitude(d), is_negative(d), d.places) == d;
}


Decimal from_int(int32_t v) {
  // Widened before negating, since the smallest int32_t has no positive counterpart in 32 bits.
  const int64_t w = v;
  return make_decimal(uint64_t(w < 0 ? -w : w), w < 0, 0);
}

DecimalResult from_int64(int64_t v) {
  if (v == std::numeric_limits<int64_t>::min()) return failed(DecimalStatus::overflow);
  return stored(wide(v), 0);
}

int64_t to_int64(const Decimal& d) {
  const Parts p = parts_of(d);
  // Dividing the magnitude before applying the sign is what truncates toward zero. With 16 places
  // the result is 0.
  const int64_t whole = int64_t(p.magnitude / powers_of_ten[p.places]);
  return p.negative ? -whole : whole;
}

int32_t to_int32(const Decimal& d) {
  return int32_t(std::clamp<int64_t>(to_int64(d), std::numeric_limits<int32_t>::min(),
                                     std::numeric_limits<int32_t>::max()));
}

DecimalResult add(const Decimal& a, const Decimal& b) {
  if (a.places == b.places && a.places <= decimal_max_places) {
    // The same scale: nothing to align, and neither magnitude can overflow
    // on the way.
    const int64_t xs = is_negative(a) ? -int64_t(magnitude(a)) : int64_t(magnitude(a));
    const int64_t ys = is_negative(b) ? -int64_t(magnitude(b)) : int64_t(magnitude(b));
    return stored(xs + ys, a.places);
  }
  // Date-time values also come this way, even when both operands are: they count with 0 places, so
  // the sum is an ordinary integer without the date-time mark.
  const Parts x = parts_of(a), y = parts_of(b);
  const int places = std::max(x.places, y.places);
  // Both operands are brought to the larger scale: 1.5 + 0.25 becomes 150 + 25 = 175 with 2
  // places, which is 1.75.
  const wide xs = signed_value(x) * pow10_wide(places - x.places);
  const wide ys = signed_value(y) * pow10_wide(places - y.places);
  // Each operand is tested before the sum so that a failed alignment has its own status:
  // 9999999999999999 + 0.1 needs seventeen digits for the first operand and gives scale_overflow.
  if ((xs < 0 ? -xs : xs) > wide(decimal_max_magnitude) || (ys < 0 ? -ys : ys) > wide(decimal_max_magnitude))
    return failed(DecimalStatus::scale_overflow);
  return stored(xs + ys, places);
}

DecimalResult subtract(const Decimal& a, const Decimal& b) { return add(a, negate(b)); }

DecimalResult multiply(const Decimal& a, const Decimal& b, int places) {
  if (places == 0 && a.places == 0 && b.places == 0) {
    // Integers: the product needs no rounding and, below 2^32 each, no
    // widening.
    const uint64_t x = magnitude(a), y = magnitude(b);
    if (x < (uint64_t(1) << 32) && y < (uint64_t(1) << 32)) {
      const uint64_t m = x * y;
      // make_decimal would turn a larger product into sixteen nines without a word.
      if (m > decimal_max_magnitude) return failed(DecimalStatus::overflow);
      const bool negative = is_negative(a) != is_negative(b);
      return {make_decimal(m, negative, 0)};
    }
  }
  places = clamp_places(places);
  const Parts x = parts_of(a), y = parts_of(b);
  const bool negative = x.negative != y.negative;
  const int product_places = x.places + y.places;
  wide m = wide(x.magnitude) * wide(y.magnitude);
  // With places 2, 1.25 * 0.5 is 625 with 3 places; one digit is dropped and 63 remains, which is
  // 0.63. When more places are wanted than the product has, nothing is dropped here.
  m = round_off(m, product_places - places);
  // Tested before scaling up as well as after, so the multiplication below starts from at most
  // sixteen digits and stays within 128 bits.
  if (m > wide(decimal_max_magnitude)) return failed(DecimalStatus::overflow);
  if (places > product_places) {
    m *= pow10_wide(places - product_places);
    if (m > wide(decimal_max_magnitude)) return failed(DecimalStatus::overflow);
  }
  return stored(negative ? -m : m, places);
}

DecimalResult divide(const Decimal& a, const Decimal& b, int places) {
  places = clamp_places(places);
  const Parts x = parts_of(a), y = parts_of(b);
  // The zero dividend is tested first, so 0 / 0 is 0 with status ok.
  if (x.magnitude == 0) return {make_decimal(0, false, uint8_t(places))};
  if (y.magnitude == 0)
    return {make_decimal(decimal_max_magnitude, x.negative, 0), DecimalStatus::divided_by_zero};
  const bool negative = x.negative != y.negative;
  // quotient = x.m * 10^e / y.m, truncated
  const int e = places + y.places - x.places;
  wide q;
  if (e >= 0) {
    uint64_t quotient = x.magnitude / y.magnitude;
    uint64_t rest = x.magnitude % y.magnitude;
    for (int i = 0; i < e; ++i) {
      // Tested before each further digit: the quotient then has at most sixteen digits, and ten
      // times it still fits 64 bits. An excess from the last digit is caught by stored.
      if (quotient > decimal_max_magnitude) return failed(DecimalStatus::overflow);
      rest *= 10;
      quotient = quotient * 10 + rest / y.magnitude;
      rest %= y.magnitude;
    }
    q = quotient;
  } else {
    // A negative exponent enlarges the divisor instead: 1.2345 / 1 with places 2 gives 12345 / 100
    // = 123, which is 1.23.
    q = -e > decimal_digits ? 0 : wide(x.magnitude) / (wide(y.magnitude) * pow10_wide(-e));
  }
  return stored(negative ? -q : q, places);
}

DecimalResult round_to(const Decimal& d, int places) {
  places = clamp_places(places);
  const Parts p = parts_of(d);
  if (places >= p.places) {
    const wide m = wide(p.magnitude) * pow10_wide(places - p.places);
    if (m > wide(decimal_max_magnitude)) return failed(DecimalStatus::scale_overflow);
    return {make_decimal(uint64_t(m), p.negative, uint8_t(places))};
  }
  // At least one digit is dropped here, so even sixteen nines rounded up fit and no overflow test
  // is needed.
  const wide m = round_off(p.magnitude, p.places - places);
  return {make_decimal(uint64_t(m), p.negative, uint8_t(places))};
}

Decimal negate(const Decimal& d) { return make_decimal(magnitude(d), !is_negative(d), d.places); }

Decimal absolute(const Decimal& d) { return make_decimal(magnitude(d), false, d.places); }

int decimal_detail::compare_scaled(const Decimal& a, const Decimal& b) {
  const Parts x = parts_of(a), y = parts_of(b);
  const int places = std::max(x.places, y.places);
  // Unlike add, this has no limit on the aligned values: sixteen digits times at most 10^16 fit
  // 128 bits, so numbers of very different scale still compare exactly.
  const wide xs = signed_value(x) * pow10_wide(places - x.places);
  const wide ys = signed_value(y) * pow10_wide(places - y.places);
  return xs < ys ? -1 : (xs > ys ? 1 : 0);
}

ScannedDecimal scan_decimal(std::string_view text, char decimal_point) {
  ScannedDecimal out;
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  wide m = 0;
  int significant = 0, places = 0, digits = 0;
  bool point = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    // A second point fails this test and then the digit test, so it ends the number.
    if (c == decimal_point && !point) {
      point = true;
      continue;
    }
    if (c < '0' || c > '9') break;
    ++digits;
    if (point) ++places;
    // Zeros before the first other digit of the integer part do not count, but each digit after
    // the point does: "007.5" has 2 significant digits, and "0.05" also has 2.
    if (significant > 0 || c != '0' || point) ++significant;
    // Digits beyond the seventeenth are counted but not added, which keeps m from overflowing on
    // long input while the length still covers the whole run.
    if (significant <= decimal_digits + 1) m = m * 10 + (c - '0');
  }
  if (digits == 0) return out;  // no number: a lone sign or point
  // A trailing point belongs to the number ("5." is 5).
  out.length = i;
  // Leading zeros of the fraction are places, not significant digits, but
  // they still take room among the sixteen.
  if (significant > decimal_digits || places > decimal_max_places || m > wide(decimal_max_magnitude))
    return out;
  out.value = make_decimal(uint64_t(m), negative, uint8_t(places));
  out.valid = true;
  return out;
}

std::optional<Decimal> parse_decimal(std::string_view text, char decimal_point) {
  const auto first = text.find_first_not_of(' ');
  // Empty text and text of blanks alone are no number. Past this point a last non-blank character
  // exists, so the trimming below is well defined.
  if (first == std::string_view::npos) return std::nullopt;
  text = text.substr(first, text.find_last_not_of(' ') - first + 1);
  const ScannedDecimal s = scan_decimal(text, decimal_point);
  // The scanner stops at the first character it cannot use; requiring the full length rejects text
  // such as "12 3" or "5x".
  if (!s.valid || s.length != text.size()) return std::nullopt;
  return s.value;
}

namespace {

// Integer digits and fraction digits of a magnitude with `places`.
struct Digits {
  std::string whole;     // at least "0"
  std::string fraction;  // exactly `places` digits
};

Digits digits_of(uint64_t m, int places) {
  std::string all = std::to_string(m);
  // Pads with zeros until one digit stands before the point: 5 with 2 places becomes "005", which
  // splits into "0" and "05".
  if (int(all.size()) <= places) all.insert(0, std::size_t(places + 1 - int(all.size())), '0');
  return {all.substr(0, all.size() - std::size_t(places)), all.substr(all.size() - std::size_t(places))};
}

std::string grouped(const std::string& whole) {
  std::string out;
  const std::size_t n = whole.size();
  for (std::size_t i = 0; i < n; ++i) {
    // The blank goes where the number of digits still to come is a multiple of three, so "1234567"
    // becomes "1 234 567".
    if (i > 0 && (n - i) % 3 == 0) out += ' ';
    out += whole[i];
  }
  return out;
}

}  // namespace

std::string to_string(const Decimal& d, char decimal_point) {
  return format_number(d, NumberLayout{0, -1, false, decimal_point});
}

std::string format_number(const Decimal& d, const NumberLayout& layout) {
  Decimal value = d;
  if (layout.places >= 0) {
    const DecimalResult r = round_to(d, layout.places);
    // When scaling up would need more than sixteen digits, the number is written with its own
    // places instead.
    if (r.ok()) value = r.value;
  }
  // The sign is read after rounding, so -0.4 rounded to 0 places prints as "0" without a minus.
  const Parts p = parts_of(value);
  const Digits digits = digits_of(p.magnitude, p.places);
  std::string body = layout.grouping ? grouped(digits.whole) : digits.whole;
  if (p.places > 0) body += layout.decimal_point + digits.fraction;
  const std::size_t width = std::size_t(layout.width < 0 ? -layout.width : layout.width);
  const std::size_t used = body.size() + (p.negative ? 1 : 0);
  // The comparison guards the unsigned subtraction, which would wrap for a text longer than the
  // field.
  const std::size_t pad = width > used ? width - used : 0;
  // The sign goes before the padding zeros: -12.5 in width -8 becomes "-00012.5", while width 8
  // puts three blanks before the sign.
  if (layout.width < 0) return (p.negative ? "-" : "") + std::string(pad, '0') + body;
  return std::string(pad, ' ') + (p.negative ? "-" : "") + body;
}

}  // namespace sestava
