/*
 * Converts between slot-based day numbers, real calendar dates and serial days, and reads and
 * writes dates as text. Splitting a day number is plain arithmetic on the 372-day year. Anything
 * that measures real time goes through serial_day, and day_number_from_serial leads back, so
 * add_days lands on existing dates. The literal scanner works on slots alone and does not ask
 * whether the date exists.
 */
#include "base/day_number.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace sestava {
namespace {

constexpr std::array<int, 12> month_lengths{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// C++ division truncates toward zero, so one is taken off when there is a remainder and the signs
// differ. Thus -1 / 372 gives -1, and day number -1 falls in 1829 instead of 1830.
int floor_div(int a, int b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Days from 1 January 1830 to 1 January of `year` (any year, proleptic).
int64_t days_before_year(int year) {
  auto leaps_before = [](int64_t y) { return floor_div(y, int64_t(4)) - floor_div(y, int64_t(100)) + floor_div(y, int64_t(400)); };
  // Leap days are counted over completed years, hence year - 1. For 1833 the counts are 444 up to
  // 1832 and 443 up to 1829, giving 3 * 365 + 1 = 1096 days.
  const int64_t y = year - 1, base = calendar_first_year - 1;
  return int64_t(year - calendar_first_year) * 365 + leaps_before(y) - leaps_before(base);
}

int days_before_month(int month, int year) {
  int days = 0;
  for (int m = 1; m < month; ++m) days += days_in_month(m, year);
  return days;
}

}  // namespace

CalendarDate calendar_date(int dn) {
  const int year_offset = floor_div(dn, day_slots_per_year);
  // The floored year keeps the position in 0..371 for negative numbers too: -1 gives position 371,
  // which is 31 December 1829.
  const int position = dn - year_offset * day_slots_per_year;
  return {position % day_slots_per_month + 1, position / day_slots_per_month + 1,
          calendar_first_year + year_offset};
}

int position_in_year(int dn) { return dn - floor_div(dn, day_slots_per_year) * day_slots_per_year; }

bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int month, int year) {
  if (month < 1 || month > 12) return 0;
  return month == 2 && is_leap_year(year) ? 29 : month_lengths[month - 1];
}

bool is_real_date(const CalendarDate& d) {
  return d.year >= calendar_first_year && d.year <= calendar_last_year && d.month >= 1 && d.month <= 12 &&
         d.day >= 1 && d.day <= days_in_month(d.month, d.year);
}

bool is_real_day_number(int dn) { return is_real_date(calendar_date(dn)); }

int64_t serial_day(int dn) {
  const CalendarDate d = calendar_date(dn);
  return days_before_year(d.year) + days_before_month(d.month, d.year) + (d.day - 1);
}

int day_number_from_serial(int64_t serial) {
  // Far-away results stay representable; callers check the calendar range.
  constexpr int far_year = 1000000;
  // The clamp also keeps serial * 400 within 64 bits and the year and day number within int.
  serial = std::clamp(serial, days_before_year(-far_year), days_before_year(far_year));
  // Estimate the year, then correct it by at most a step either way.
  int year = calendar_first_year + int(floor_div(serial * 400, int64_t(146097)));
  while (days_before_year(year) > serial) --year;
  while (days_before_year(year + 1) <= serial) ++year;
  // Zero-based day within the year. It is smaller than the year's length, so the month loop ends
  // by December at the latest.
  int rest = int(serial - days_before_year(year));
  int month = 1;
  while (rest >= days_in_month(month, year)) rest -= days_in_month(month++, year);
  return day_number(rest + 1, month, year);
}

int days_between(int from, int to) { return int(serial_day(to) - serial_day(from)); }

int add_days(int dn, int days) { return day_number_from_serial(serial_day(dn) + days); }

int weekday(int dn) {
  // Serial day 0 was a Friday.
  const int64_t w = (serial_day(dn) + 4) % 7;
  // The remainder is negative for days well before 1830, so 7 is added. Serial 0 gives 4 + 1 = 5;
  // serial -5 gives -1, then 6 + 1 = 7, a Sunday.
  return int(w < 0 ? w + 7 : w) + 1;
}

int day_of_year(int dn) {
  const CalendarDate d = calendar_date(dn);
  return days_before_month(d.month, d.year) + d.day;
}

std::string date_text(int dn) {
  const CalendarDate d = calendar_date(dn);
  char text[32];
  std::snprintf(text, sizeof text, "%02d.%02d.%04d", d.day, d.month, d.year);
  return text;
}

namespace {

struct DigitRun {
  int value = 0;
  std::size_t digits = 0;
};

// Reads digits at text[i]; large runs saturate so that they stay invalid.
DigitRun read_digits(std::string_view text, std::size_t& i) {
  DigitRun run;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    // The value stops growing once it has six digits, so it cannot overflow, while the digit count
    // and the position still advance over the whole run.
    if (run.value < 100000) run.value = run.value * 10 + (text[i] - '0');
    ++run.digits;
    ++i;
  }
  return run;
}

}  // namespace

ScannedDate scan_date_literal(std::string_view text, int century_pivot) {
  ScannedDate out;
  std::size_t i = 0;
  const DigitRun day = read_digits(text, i);
  if (day.digits == 0 || i >= text.size() || text[i] != '.') return out;
  ++i;
  const DigitRun month = read_digits(text, i);
  if (month.digits == 0 || i >= text.size() || (text[i] != '.' && text[i] != '#')) return out;
  const bool hash = text[i] == '#';
  ++i;
  const DigitRun year = read_digits(text, i);
  if (year.digits == 0) return out;
  // From here the text has the shape of a date, so the length is reported even if a part turns out
  // to be out of range.
  out.length = i;
  out.status = DateLiteralStatus::invalid;
  int offset;
  if (year.digits <= 2) {
    // With a pivot of 50, year 99 gives offset 169, which is 1999, and year 5 gives 75 + 100 =
    // 175, which is 2005. The choice goes by digits written, so "0099" is taken as the full year
    // 99 and is invalid.
    offset = year.value + 70;
    if (year.value < century_pivot || hash) offset += 100;
  } else {
    offset = year.value - calendar_first_year;
  }
  if (day.value < 1 || day.value > day_slots_per_month || month.value < 1 || month.value > 12 || offset < 0 ||
      offset > calendar_year_offsets)
    return out;
  out.status = DateLiteralStatus::ok;
  out.day_number = day_number(day.value, month.value, calendar_first_year + offset);
  return out;
}

}  // namespace sestava
