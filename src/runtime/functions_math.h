// The mathematical, integer and bit functions: pure computations on decimal
// numbers, each giving a value or the number of its error.
#pragma once
#include "base/decimal.h"
#include "runtime/functions_table.h"

namespace sestava {

// Places of the results of the functions that go through binary floating point.
constexpr int math_result_places = 6;
// The factors that turn degrees into radians and back, as the command
// language has always used them (not the exact values of pi / 180).
constexpr double radians_per_degree = 0.017453292519943;
constexpr double degrees_per_radian = 57.29577951308;

double to_double(const Decimal& d);
// Rounded half away from zero to `places`; error 275 when it does not fit.
NumberOutcome from_double(double x, int places = math_result_places);

// The one-argument functions sqrt (39) to abs (54), by table number;
// `radian` is the option that keeps angles in radians.
NumberOutcome math_function(int number, const Decimal& x, bool radian);
// pow (52): x to the power y. A zero base with a positive exponent is 0, a
// negative base needs a whole exponent.
NumberOutcome power(const Decimal& x, const Decimal& y);
// pw (16): the power rounded to `places` (0..16); a negative base gives
// error 0 with `negative_base` set, for the caller to show its message.
NumberOutcome power_with_places(const Decimal& x, const Decimal& y, int places, bool& negative_base);

// and (58), ior (59), xor (70) on the integer parts as 64-bit integers.
NumberOutcome bitwise(int number, const Decimal& a, const Decimal& b);
// sgn (73): -1, 0 or 1.
Decimal sign_of(const Decimal& x);
// col (55): the colour code of a foreground a and a background b.
NumberOutcome colour_code(const Decimal& a, const Decimal& b);

}  // namespace sestava
