/*
 * Computes the mathematical functions, mostly by going from decimal to double, calling the
 * standard library and coming back through from_double. That last step rounds and catches results
 * that are infinite, not a number or too large. Each function first tests its domain, so the
 * caller gets the error number of that function and not a general overflow. Absolute value, sign,
 * bit operations and colour codes stay in decimals or integers and skip the floating-point path.
 */
#include "runtime/functions_math.h"

#include <cmath>

#include "base/error_numbers.h"

namespace sestava {
namespace {

// Indexed by a number of places, so callers must keep that within 0..16.
constexpr double powers_of_ten[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8,
                                    1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16};

NumberOutcome failure(int error) { return {Decimal{}, error}; }

NumberOutcome integer(int64_t v) {
  DecimalResult r = from_int64(v);
  if (!r.ok()) return failure(errors::overflow);
  return {r.value, 0};
}

bool is_whole(double y) { return std::isfinite(y) && std::floor(y) == y; }

}  // namespace

double to_double(const Decimal& d) {
  const double v = double(magnitude(d)) / powers_of_ten[effective_places(d)];
  return is_negative(d) ? -v : v;
}

NumberOutcome from_double(double x, int places) {
  // Catches NaN as well as infinity; NaN would slip through the size comparison below, since it
  // compares false.
  if (!std::isfinite(x)) return failure(errors::overflow);
  const double scaled = std::round(std::fabs(x) * powers_of_ten[places]);
  // The size must be tested before the cast, because converting a double that is too large to
  // uint64_t is undefined.
  if (scaled > double(decimal_max_magnitude)) return failure(errors::overflow);
  const auto mag = uint64_t(scaled);
  // The sign is dropped when the magnitude rounds to 0, so no negative zero arises.
  return {make_decimal(mag, x < 0 && mag != 0, uint8_t(places)), 0};
}

NumberOutcome math_function(int number, const Decimal& d, bool radian) {
  // Handled before the conversion so that all digits are kept; a double cannot hold every 16-digit
  // decimal.
  if (number == fn::abs_) return {absolute(d), 0};
  const double x = to_double(d);
  // `angle` serves the functions that take an angle, `to_angle` those that return one; the others
  // use `x` itself.
  const double angle = radian ? x : x * radians_per_degree;
  const double to_angle = radian ? 1.0 : degrees_per_radian;
  double r = 0;
  switch (number) {
    case fn::sqrt_:
      if (x < 0) return failure(errors::sqrt_of_negative);
      r = std::sqrt(x);
      break;
    case fn::sin_: r = std::sin(angle); break;
    case fn::cos_: r = std::cos(angle); break;
    case fn::tan_: {
      // An odd multiple of a right angle has no tangent; the binary value of
      // the angle only comes near it, so a cosine below the precision counts.
      if (std::fabs(std::cos(angle)) < 1e-12) return failure(errors::tan_out_of_range);
      r = std::tan(angle);
      NumberOutcome o = from_double(r);
      // Replaces the overflow number of from_double with the function's own; exp and the powers do
      // the same.
      if (o.error) o.error = errors::tan_out_of_range;
      return o;
    }
    case fn::asin_:
      if (x < -1 || x > 1) return failure(errors::asin_out_of_domain);
      r = std::asin(x) * to_angle;
      break;
    case fn::acos_:
      if (x < -1 || x > 1) return failure(errors::acos_out_of_domain);
      r = std::acos(x) * to_angle;
      break;
    case fn::atan_: r = std::atan(x) * to_angle; break;
    case fn::sinh_: r = std::sinh(x); break;
    case fn::cosh_: r = std::cosh(x); break;
    case fn::tanh_: r = std::tanh(x); break;
    case fn::exp_:
    case fn::exp_checked: {
      NumberOutcome o = from_double(std::exp(x));
      if (o.error) o.error = errors::exp_overflow;
      return o;
    }
    case fn::ln:
      if (x <= 0) return failure(errors::ln_of_non_positive);
      r = std::log(x);
      break;
    case fn::log_:
      if (x <= 0) return failure(errors::log_of_non_positive);
      r = std::log10(x);
      break;
    default: return failure(errors::invalid_number);
  }
  return from_double(r);
}

NumberOutcome power(const Decimal& xd, const Decimal& yd) {
  const double x = to_double(xd), y = to_double(yd);
  // Zero is settled here, so std::pow never sees a zero base with a zero or negative exponent.
  if (x == 0) {
    if (y > 0) return from_double(0);
    return failure(errors::pow_out_of_range);
  }
  if (x < 0 && !is_whole(y)) return failure(errors::pow_out_of_range);
  NumberOutcome o = from_double(std::pow(x, y));
  if (o.error) o.error = errors::pow_out_of_range;
  return o;
}

NumberOutcome power_with_places(const Decimal& xd, const Decimal& yd, int places, bool& negative_base) {
  // Set on every call, so a flag left over from an earlier call does no harm.
  negative_base = is_negative(xd);
  if (negative_base) return {from_int(0), 0};
  if (places < 0) places = 0;
  if (places > decimal_max_places) places = decimal_max_places;
  const double x = to_double(xd), y = to_double(yd);
  if (x == 0 && y <= 0) return failure(errors::pow_out_of_range);
  NumberOutcome o = from_double(std::pow(x, y), places);
  if (o.error) o.error = errors::pow_out_of_range;
  return o;
}

NumberOutcome bitwise(int number, const Decimal& a, const Decimal& b) {
  const int64_t x = to_int64(a), y = to_int64(b);
  switch (number) {
    case fn::and_: return integer(x & y);
    case fn::ior: return integer(x | y);
    // Any number other than those of `and` and `ior` is computed as xor.
    default: return integer(x ^ y);
  }
}

Decimal sign_of(const Decimal& x) { return from_int(is_zero(x) ? 0 : is_negative(x) ? -1 : 1); }

NumberOutcome colour_code(const Decimal& a, const Decimal& b) {
  int64_t fore = to_int64(a), back = to_int64(b);
  // Values up to 7 stay as they are. Foreground 9 and background 8 become 21 and 100, giving 100 +
  // 210 = 310.
  if (fore > 7) fore += 12;
  if (back > 7) back += 92;
  return integer(back + 10 * fore);
}

}  // namespace sestava
