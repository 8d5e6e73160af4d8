// The number reader of the data entry form: "?" alone is no value, a
// leading "-" a negative number, digits the integer part (leading zeros
// dropped), "." the decimals, "0x" a hexadecimal number. The digits are
// kept right-aligned in a buffer of the field's digit count.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "base/decimal.h"

namespace sestava::operations {

struct NumberReading {
  bool ok = false;
  bool no_value = false;   // "?": the field is left without a value
  bool negative = false;
  bool had_sign = false;   // a sign was typed (unsigned fields refuse it)
  std::string digits;      // `digits` places, the last `decimals` of them after the point
  Decimal value;
  std::string message;     // why not, as the message line shows it (KOI8-ČS)
};

// Reads `text` for a field of `digits` places of which `decimals` are
// decimals. In the arithmetic mode a decimal point in a field without
// decimals is refused as such.
NumberReading read_number(std::string_view text, int digits, int decimals, bool arithmetic_mode = true,
                          char decimal_point = '.');

}  // namespace sestava::operations
