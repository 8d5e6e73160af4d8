/*
 * Packs a day number and a clock time into the groups of a decimal and unpacks them again. Reading
 * goes through split_date_time; building, including the result of add_tenths, goes through
 * make_date_time, which checks the ranges. Arithmetic first turns a value into one count of tenths
 * over real calendar days, so the unused slots of the 372-day year add no time.
 */
#include "base/date_time.h"

#include <cstdio>

#include "base/day_number.h"

namespace sestava {
namespace {

constexpr int hours_per_day = 24;

int64_t total_tenths(const Decimal& d) {
  const DateTimeParts p = split_date_time(d);
  return serial_day(p.day_number) * tenths_per_day + int64_t(p.hour) * tenths_per_hour + p.minute * 600 +
         p.second * 10 + p.tenth;
}

}  // namespace

bool is_date_time(const Decimal& d) { return d.places == date_time_places; }

std::optional<Decimal> make_date_time(const DateTimeParts& p) {
  if (p.hour < 0 || p.hour > 23 || p.minute < 0 || p.minute > 59 || p.second < 0 || p.second > 59 ||
      p.tenth < 0 || p.tenth > 9)
    return std::nullopt;
  if (p.day_number < 0 || p.day_number >= (calendar_year_offsets + 1) * day_slots_per_year) return std::nullopt;
  Decimal d;
  d.places = date_time_places;
  d.groups[1] = int16_t(calendar_first_year + p.day_number / day_slots_per_year);
  d.groups[2] = int16_t(position_in_year(p.day_number) * hours_per_day + p.hour);
  // A value such as 35,999 does not fit int16_t and is stored as -29,537; the uint16_t cast in
  // split_date_time brings it back.
  d.groups[3] = int16_t(uint16_t(p.minute * 600 + p.second * 10 + p.tenth));
  return d;
}

DateTimeParts split_date_time(const Decimal& d) {
  const int year = d.groups[1];
  const int hours = uint16_t(d.groups[2]);
  const int tenths = uint16_t(d.groups[3]);
  DateTimeParts p;
  p.day_number = (year - calendar_first_year) * day_slots_per_year + hours / hours_per_day;
  p.hour = hours % hours_per_day;
  p.minute = tenths / 600;
  p.second = tenths % 600 / 10;
  p.tenth = tenths % 10;
  return p;
}

int date_time_day_number(const Decimal& d) { return split_date_time(d).day_number; }

int64_t tenths_between(const Decimal& from, const Decimal& to) { return total_tenths(to) - total_tenths(from); }

std::optional<Decimal> add_tenths(const Decimal& d, int64_t tenths) {
  const int64_t last = serial_day(day_number(31, 12, calendar_last_year)) * tenths_per_day + tenths_per_day - 1;
  const int64_t start = total_tenths(d);
  // For a start inside the calendar, testing the distance to either end before adding keeps the
  // sum from overflowing and leaves t at 0 or more, so plain division and remainder work below.
  if (tenths > last - start || tenths < -start) return std::nullopt;
  const int64_t t = start + tenths;
  const int64_t in_day = t % tenths_per_day;
  // The serial day turns a position that is no date into a real one: 30 February 2001 plus 0
  // tenths comes back as 2 March.
  return make_date_time({day_number_from_serial(t / tenths_per_day), int(in_day / tenths_per_hour),
                         int(in_day % tenths_per_hour / 600), int(in_day % 600 / 10), int(in_day % 10)});
}

std::string date_time_text(const Decimal& d) {
  const DateTimeParts p = split_date_time(d);
  char text[48];
  std::snprintf(text, sizeof text, " %02d:%02d:%02d.%d", p.hour, p.minute, p.second, p.tenth);
  return date_text(p.day_number) + text;
}

}  // namespace sestava
