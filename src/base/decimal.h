// The decimal number of the command language: sixteen digits in four base
// 10,000 groups plus a count of decimal places, in the 9-byte storage form
// that variables, relation fields and operation registers share.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sestava {

constexpr int decimal_digits = 16;                             // significant digits
constexpr uint64_t decimal_max_magnitude = 9999999999999999ULL;  // sixteen nines
constexpr int decimal_max_places = 16;
constexpr int decimal_group_base = 10000;
constexpr std::size_t decimal_storage_size = 9;  // 4 groups x 2 bytes + places
constexpr uint8_t date_time_places = 60;         // D of a date-time value

// The storage form. For a non-negative number each group holds four digits
// (0..9999) and the value is (G0 x 10^12 + G1 x 10^8 + G2 x 10^4 + G3) / 10^D.
// A negative number stores its magnitude negated word by word with borrow
// from G3 up: the lowest non-zero group becomes its negative, every higher
// group becomes -1 - group; so G0 < 0 exactly when the number is negative.
// Invariant: values built by this module are canonical (well_formed); values
// read from outside are decoded without trusting that.
struct Decimal {
  std::array<int16_t, 4> groups{};  // G0..G3, most significant first
  uint8_t places = 0;               // D: decimal places, 60 = date-time
  bool operator==(const Decimal&) const = default;  // same storage form
};

// --- Storage form -----------------------------------------------------------
// Negates four groups word by word with borrow from G3 up, as above: from a
// magnitude's groups to the stored form, and (the step undoes itself) back.
// All zero stays all zero. The arithmetic is in the groups' own type, so
// that 16-bit groups wrap as they are stored and wider ones do not.
template <class Group>
constexpr void negate_with_borrow(std::array<Group, 4>& g) {
  int i = 3;
  while (i >= 0 && g[i] == 0) --i;
  if (i < 0) return;
  g[i] = Group(-g[i]);
  for (int j = i - 1; j >= 0; --j) g[j] = Group(-1 - g[j]);
}

// `magnitude` above the largest is clamped to it; `places` is stored as given.
Decimal make_decimal(uint64_t magnitude, bool negative, uint8_t places);
// The digits without sign or point, read from any groups: out-of-range
// groups of foreign data are combined as they stand, clamped to 16 digits.
namespace decimal_detail {
uint64_t magnitude_slow(const Decimal& d);
}
inline uint64_t magnitude(const Decimal& d) {
  // The common case inline: a non-negative number of canonical groups.
  if (d.groups[0] >= 0 && d.groups[1] >= 0 && d.groups[2] >= 0 && d.groups[3] >= 0 && d.places != date_time_places) {
    const uint64_t m =
        ((uint64_t(d.groups[0]) * decimal_group_base + uint64_t(d.groups[1])) * decimal_group_base +
         uint64_t(d.groups[2])) * decimal_group_base + uint64_t(d.groups[3]);
    return m > decimal_max_magnitude ? decimal_max_magnitude : m;
  }
  return decimal_detail::magnitude_slow(d);
}
inline bool is_negative(const Decimal& d) { return d.groups[0] < 0; }
bool is_zero(const Decimal& d);
// Canonical groups (0..9999 or their negated-with-borrow form) and places
// within 0..16 or the date-time mark.
bool well_formed(const Decimal& d);
// The places arithmetic reads: D, except that a date-time value counts as
// an integer of its groups and a D above 16 of foreign data as 16.
inline int effective_places(const Decimal& d) {
  if (d.places == date_time_places) return 0;
  return d.places < decimal_max_places ? d.places : decimal_max_places;
}

// 8 bytes of groups (each little-endian) followed by the places byte.
inline std::array<uint8_t, decimal_storage_size> to_bytes(const Decimal& d) {
  std::array<uint8_t, decimal_storage_size> b{};
  for (int i = 0; i < 4; ++i) {
    const uint16_t g = uint16_t(d.groups[i]);
    b[2 * i] = uint8_t(g & 0xFF);
    b[2 * i + 1] = uint8_t(g >> 8);
  }
  b[8] = d.places;
  return b;
}
// Reads decimal_storage_size bytes.
inline Decimal from_bytes(const uint8_t* b) {
  Decimal d;
  for (int i = 0; i < 4; ++i) d.groups[i] = int16_t(uint16_t(b[2 * i] | (b[2 * i + 1] << 8)));
  d.places = b[8];
  return d;
}

// --- Results of arithmetic ----------------------------------------------------
enum class DecimalStatus : uint8_t {
  ok,
  overflow,         // more than 16 digits needed: error 275
  scale_overflow,   // an operand scaled to more places overflowed: text 244
  divided_by_zero,  // the result is the largest magnitude with the quotient's sign
};
struct DecimalResult {
  Decimal value;  // undefined (zero) on overflow
  DecimalStatus status = DecimalStatus::ok;
  bool ok() const { return status == DecimalStatus::ok; }
};

// --- Integers -------------------------------------------------------------------
Decimal from_int(int32_t v);           // always fits
DecimalResult from_int64(int64_t v);   // overflow above sixteen digits
// The integer part: the fraction is truncated toward zero (0.5 -> 0,
// -5.7 -> -5); a date-time value gives the integer of its groups.
int64_t to_int64(const Decimal& d);
int32_t to_int32(const Decimal& d);    // as to_int64, saturated to 32 bits

// --- Comparison (inline: conditions compare on every pass of a loop) ------------
namespace decimal_detail {
int compare_scaled(const Decimal& a, const Decimal& b);
}
// -1, 0, 1 comparing the values (1.5 equals 1.50).
inline int compare(const Decimal& a, const Decimal& b) {
  if (a.places == b.places && a.places <= decimal_max_places) {
    // The same scale: the signed magnitudes decide.
    const int64_t x = is_negative(a) ? -int64_t(magnitude(a)) : int64_t(magnitude(a));
    const int64_t y = is_negative(b) ? -int64_t(magnitude(b)) : int64_t(magnitude(b));
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  return decimal_detail::compare_scaled(a, b);
}

// --- Arithmetic -------------------------------------------------------------------
// "+" and "-": the result has the larger number of places of the operands.
DecimalResult add(const Decimal& a, const Decimal& b);
DecimalResult subtract(const Decimal& a, const Decimal& b);
// "*": the exact product rounded half away from zero to `places`.
DecimalResult multiply(const Decimal& a, const Decimal& b, int places);
// "/": long division truncated at `places`. 0 / anything is 0; x / 0 is the
// largest magnitude (no places) with the sign of x and status divided_by_zero.
DecimalResult divide(const Decimal& a, const Decimal& b, int places);
// Rounds half away from zero to fewer places or scales up to more.
DecimalResult round_to(const Decimal& d, int places);
Decimal negate(const Decimal& d);
Decimal absolute(const Decimal& d);

// --- Text -------------------------------------------------------------------------
// A number at the start of `text`: optional sign, digits with at most one
// decimal point; the digits after the point give the places.
struct ScannedDecimal {
  Decimal value;
  std::size_t length = 0;  // characters used; 0 = no number there
  bool valid = false;      // false with length > 0: more than 16 digits
};
ScannedDecimal scan_decimal(std::string_view text, char decimal_point = '.');
// The whole text (surrounding blanks allowed) as a number.
std::optional<Decimal> parse_decimal(std::string_view text, char decimal_point = '.');

// Plain form: "-12.50", "0.5", "7".
std::string to_string(const Decimal& d, char decimal_point = '.');

// Layout of the number formatter used by substitution and reports.
struct NumberLayout {
  int width = 0;             // right-aligned in |width|; negative pads with zeros
  int places = -1;           // -1 keeps the number's own, else rounds/scales to it
  bool grouping = false;     // a blank every three digits of the integer part
  char decimal_point = '.';
};
// A text longer than the width widens the field.
std::string format_number(const Decimal& d, const NumberLayout& layout);

}  // namespace sestava
