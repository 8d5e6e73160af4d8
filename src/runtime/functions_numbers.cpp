/*
 * Picks digits, divides, rounds to a step and takes date-time values apart, all in decimal
 * arithmetic without floating point. Results pass through from_result, which turns a failed
 * decimal operation into the overflow error.
 */
#include "runtime/functions_numbers.h"

#include <algorithm>

#include "base/date_time.h"
#include "base/error_numbers.h"

namespace sestava {
namespace {

constexpr int64_t max_digits = 16;

NumberOutcome from_result(const DecimalResult& r) {
  NumberOutcome o;
  if (!r.ok()) {
    o.error = errors::overflow;
    return o;
  }
  o.value = r.value;
  return o;
}

NumberOutcome integer_outcome(int64_t n) { return from_result(from_int64(n)); }

}  // namespace

NumberOutcome digits_of(const Decimal& x, int64_t from, int64_t count) {
  if (count < 1) return integer_outcome(0);
  // Positions count from the right, 1 being the last digit, and the sign is ignored. Digits from
  // 2, count 3 of 123456 are 345. A start clamped to 17 divides everything away and gives 0, and
  // the clamp also bounds the loop.
  from = std::clamp<int64_t>(from, 1, max_digits + 1);
  count = std::min(count, max_digits);
  uint64_t n = uint64_t(std::abs(to_int64(x)));
  for (int64_t i = 1; i < from; ++i) n /= 10;
  uint64_t out = 0, scale = 1;
  for (int64_t i = 0; i < count && n; ++i, n /= 10, scale *= 10) out += (n % 10) * scale;
  return integer_outcome(int64_t(out));
}

NumberOutcome safe_divide(const Decimal& a, const Decimal& b, int64_t places) {
  const int p = int(std::clamp<int64_t>(places, 0, decimal_max_places));
  // Division by zero gives 0 in the requested places, not an error.
  if (is_zero(b)) return from_result(round_to(from_int(0), p));
  // One place more than asked, then rounded: divide() truncates.
  DecimalResult q = divide(a, b, std::min(p + 1, int(decimal_max_places)));
  if (!q.ok()) return from_result(q);
  return from_result(round_to(q.value, p));
}

NumberOutcome round_to_step(const Decimal& x, const Decimal& step, int64_t mode) {
  NumberOutcome o;
  // A zero or negative step means no rounding: `x` comes back unchanged.
  if (is_negative(step) || is_zero(step)) {
    o.value = x;
    return o;
  }
  // The number of steps, with one place to decide halves, then whole steps.
  DecimalResult q = divide(x, step, 1);
  if (!q.ok()) return from_result(q);
  DecimalResult whole = round_to(q.value, 0);  // half away from zero
  if (!whole.ok()) return from_result(whole);
  if (mode != 0) {
    // The quotient was cut to one place and may hide a remainder, so the product is compared with
    // `x` itself. For 7.01 and step 0.5 the quotient is 14.0, but 7.0 is below 7.01, so a positive
    // mode goes up to 7.5 and a negative one stays at 7.0.
    int64_t n = to_int64(q.value);  // toward zero
    DecimalResult exact = multiply(from_int64(n).value, step, step.places);
    if (!exact.ok()) return from_result(exact);
    int c = compare(exact.value, x);
    if (mode > 0 && c < 0) ++n;
    if (mode < 0 && c > 0) --n;
    whole = from_int64(n);
    if (!whole.ok()) return from_result(whole);
  }
  return from_result(multiply(whole.value, step, step.places));
}

NumberOutcome date_time_part(const Decimal& value, int64_t part) {
  // A plain number counts as a day without a time: part 0 is its integer part and the time parts
  // are 0.
  if (!is_date_time(value)) {
    if (part == 0) return integer_outcome(to_int64(value));
    if (part >= 1 && part <= 5) return integer_outcome(0);
    NumberOutcome o;
    o.error = errors::invalid_number;
    return o;
  }
  const DateTimeParts p = split_date_time(value);
  switch (part) {
    case 0: return integer_outcome(p.day_number);
    case 1: return integer_outcome(p.hour);
    case 2: return integer_outcome(p.minute);
    case 3: return integer_outcome(p.second);
    case 4: return integer_outcome(p.tenth);
    // Hour and minute as one number hhmm: 14:05 gives 1405.
    case 5: return integer_outcome(p.hour * 100 + p.minute);
    default: {
      NumberOutcome o;
      o.error = errors::invalid_number;
      return o;
    }
  }
}

}  // namespace sestava
