// Day numbers: a date as (month - 1) x 31 + (day - 1) + (year - 1830) x 372,
// so that every month takes 31 numbers and every year 372 whether or not
// those days exist; and the real calendar behind them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace sestava {

constexpr int calendar_first_year = 1830;  // day number 0 is 1 January 1830
constexpr int calendar_last_year = 2070;
constexpr int day_slots_per_month = 31;
constexpr int day_slots_per_year = 372;
constexpr int calendar_year_offsets = calendar_last_year - calendar_first_year;  // 240

struct CalendarDate {
  int day = 0;    // 1..31
  int month = 0;  // 1..12
  int year = 0;   // four digits
  bool operator==(const CalendarDate&) const = default;
};

// The formula alone, without checks.
constexpr int day_number(int day, int month, int year) {
  return (month - 1) * day_slots_per_month + (day - 1) + (year - calendar_first_year) * day_slots_per_year;
}
constexpr int day_number(const CalendarDate& d) { return day_number(d.day, d.month, d.year); }
// The inverse of the formula (positions that are no dates, such as
// 30 February, come back as they are).
CalendarDate calendar_date(int day_number);
// (month - 1) x 31 + day - 1: the place in the 372-day year.
int position_in_year(int day_number);

bool is_leap_year(int year);             // by 4, centuries only by 400
int days_in_month(int month, int year);  // 0 for a month outside 1..12
// A date that exists in the calendar, in the years 1830..2070.
bool is_real_date(const CalendarDate& d);
bool is_real_day_number(int day_number);

// Days since 1 January 1830 in the real calendar. A position that is no
// date counts on from the first of its month (30 February 2001 = 2 March).
int64_t serial_day(int day_number);
int day_number_from_serial(int64_t serial);

// Real calendar days from `from` to `to`; negative when `to` is earlier.
int days_between(int from, int to);
// The day number that many real days later (earlier when negative); the
// positions that are no dates are skipped.
int add_days(int day_number, int days);
// 1 Monday .. 7 Sunday; 1 January 1830 was a Friday (5).
int weekday(int day_number);
// The ordinal of the day in its real calendar year, 1 for 1 January.
int day_of_year(int day_number);

// "31.12.1999": day and month with two digits, the year with four.
std::string date_text(int day_number);

// A date literal: day "." month "." (or "#") year.
enum class DateLiteralStatus : uint8_t {
  not_a_date,  // the text does not have the shape of a date
  invalid,     // shaped like a date, a part out of range: error 63
  ok,
};
struct ScannedDate {
  DateLiteralStatus status = DateLiteralStatus::not_a_date;
  int day_number = 0;
  std::size_t length = 0;  // characters used when shaped like a date
};
// Day 1..31, month 1..12 (a position that is no calendar date, such as
// 31.2., is accepted as the literal it is). A year of one or two digits y
// has the offset y + 70, plus 100 when y is below `century_pivot` or the
// second separator is "#"; a longer year counts from 1830. The offset must
// lie in 0..240.
ScannedDate scan_date_literal(std::string_view text, int century_pivot);

}  // namespace sestava
