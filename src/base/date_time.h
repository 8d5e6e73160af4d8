// Date-time values: decimal numbers whose places byte is 60. G1 holds the
// year, G2 the hour of the 372-day year (position x 24 + hour) and G3 the
// tenths of seconds within that hour (minute x 600 + second x 10 + tenth,
// up to 35,999, so G3 is read as an unsigned 16-bit value); G0 is 0.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "base/decimal.h"

namespace sestava {

constexpr int tenths_per_hour = 36000;
constexpr int64_t tenths_per_day = 24 * int64_t(tenths_per_hour);

struct DateTimeParts {
  int day_number = 0;  // see day_number.h
  int hour = 0;        // 0..23
  int minute = 0;      // 0..59
  int second = 0;      // 0..59
  int tenth = 0;       // 0..9
  bool operator==(const DateTimeParts&) const = default;
};

bool is_date_time(const Decimal& d);
// Nullopt when a part is out of range or the day lies outside 1830..2070.
std::optional<Decimal> make_date_time(const DateTimeParts& parts);
// The parts of a date-time value (of any number: its groups read the same way).
DateTimeParts split_date_time(const Decimal& d);
int date_time_day_number(const Decimal& d);
// Real time from `from` to `to` in tenths of seconds, negative when earlier.
int64_t tenths_between(const Decimal& from, const Decimal& to);
// The value that many tenths later; nullopt when it leaves 1830..2070.
std::optional<Decimal> add_tenths(const Decimal& d, int64_t tenths);
// "31.12.1999 23:59:59.9"
std::string date_time_text(const Decimal& d);

}  // namespace sestava
