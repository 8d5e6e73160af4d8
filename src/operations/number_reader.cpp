/*
 * Turns the text typed for a numeric field into padded digits and a decimal value, or into a
 * message saying why it was refused. The sign is read first, then the rest as hexadecimal or
 * decimal; both ways leave an integer part and a fraction, which are padded and converted together
 * at the end. Blank text takes the decimal way and reads as zero.
 */
#include "operations/number_reader.h"

#include <algorithm>

#include "base/koi8.h"

namespace sestava::operations {

namespace {

constexpr std::string_view whole_number = "Číslo je celé!";
constexpr std::string_view too_many_decimals = "Příliš mnoho desetinných míst!";
constexpr std::string_view out_of_range = "Překročen rozsah čísla";
constexpr int largest_digit_count = 16;  // what a decimal number holds

NumberReading refused(std::string_view utf8) {
  NumberReading r;
  r.message = koi8::from_utf8(utf8);
  return r;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

NumberReading read_number(std::string_view text, int digits, int decimals, bool arithmetic_mode,
                          char decimal_point) {
  // With at most 16 digits the magnitude, and v * 16 in the hexadecimal loop, stay within 64 bits.
  digits = std::clamp(digits, 1, largest_digit_count);
  decimals = std::clamp(decimals, 0, digits);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  NumberReading r;
  if (text == "?") {
    r.ok = r.no_value = true;
    return r;
  }
  size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    r.had_sign = true;
    r.negative = text[i] == '-';
    ++i;
  }
  std::string integer, fraction;
  const int integer_room = digits - decimals;
  if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    // Hexadecimal: converted digit by digit, stopping as soon as the value
    // needs more places than the field has.
    i += 2;
    if (i == text.size()) return refused(out_of_range);
    uint64_t v = 0;
    uint64_t limit = 1;
    for (int k = 0; k < integer_room; ++k) limit *= 10;
    for (; i < text.size(); ++i) {
      int h = hex_digit(text[i]);
      if (h < 0) return refused(out_of_range);
      v = v * 16 + uint64_t(h);
      // Tested after each digit, so v cannot overflow. With room for two integer places the limit
      // is 100: 0x63 gives 99 and passes, 0x64 is refused.
      if (v >= limit) return refused(out_of_range);
    }
    integer = v ? std::to_string(v) : "";
  } else {
    bool point = false;
    for (; i < text.size(); ++i) {
      const char c = text[i];
      if (c == decimal_point || c == '.') {
        if (point) return refused(out_of_range);
        if (decimals == 0 && arithmetic_mode) return refused(whole_number);
        point = true;
      } else if (c >= '0' && c <= '9') {
        if (point) fraction += c;
        else if (!(integer.empty() && c == '0')) integer += c;
      } else {
        return refused(out_of_range);
      }
    }
    while (!fraction.empty() && fraction.back() == '0' && int(fraction.size()) > decimals) fraction.pop_back();
    // Surplus trailing zeros are already gone: with two decimals 1.500 passes as 1.50, while 1.505
    // is refused.
    if (int(fraction.size()) > decimals) return refused(too_many_decimals);
    if (int(integer.size()) > integer_room) return refused(out_of_range);
  }
  fraction.resize(size_t(decimals), '0');
  // For 7 digits with 2 decimals, 12.5 becomes "000" + "12" + "50", and the magnitude 1250 is then
  // scaled by the two decimals.
  r.digits = std::string(size_t(integer_room) - integer.size(), '0') + integer + fraction;
  uint64_t magnitude = 0;
  for (char c : r.digits) magnitude = magnitude * 10 + uint64_t(c - '0');
  // Zero carries no minus, so "-0" gives plain zero; had_sign still tells that a sign was typed.
  if (magnitude == 0) r.negative = false;
  r.value = make_decimal(magnitude, r.negative, uint8_t(decimals));
  r.ok = true;
  return r;
}

}  // namespace sestava::operations
