/*
 * Turns day, month and year values, date texts and date-time values into numbers and back, and
 * counts days between two dates. Day numbers give every month the same number of slots, so month
 * arithmetic is plain division, while real distances go through days_between and add_days. Most
 * functions taking a value first pass it through day_of, which accepts both day numbers and
 * date-time values and refuses what is out of range. Failures come back as an error number, an
 * empty optional or, from the text parsers, 0. The caller hands in the century pivot and the
 * working-day lists, so nothing is kept here between calls.
 */
#include "runtime/functions_calendar.h"

#include <algorithm>

#include "base/date_time.h"
#include "base/day_number.h"
#include "base/error_numbers.h"

namespace sestava {
namespace {

// Where the parts of a date text stand (0-based) and how long it is.
struct DateLayout {
  int day, month, year, year_digits, length;
};
// The index is the format number, shared by parse_date_text and format_date_text, so the order of
// the rows must not change.
constexpr std::array<DateLayout, 5> date_layouts{{
    {0, 3, 6, 2, 8},   // 31.12.99
    {0, 3, 6, 4, 10},  // 31.12.1999
    {4, 2, 0, 2, 6},   // 991231
    {6, 4, 0, 4, 8},   // 19991231
    {8, 5, 0, 4, 10},  // 1999.12.31
}};
struct MonthLayout {
  int month, year, year_digits, length;
};
constexpr std::array<MonthLayout, 4> month_layouts{{
    {0, 3, 2, 5},  // 12.99
    {0, 3, 4, 7},  // 12.1999
    {2, 0, 2, 4},  // 9912
    {4, 0, 4, 6},  // 199912
}};
// The characters of a written date that no part overwrites come from here.
constexpr std::string_view date_pattern = "01.01.1990 23:59";
// Format 4 puts the year first, so it needs its own separators; the time positions below are
// offsets into this pattern.
constexpr std::string_view format4_pattern = "1990.01.01 23:59";
constexpr int time_hour_at = 11, time_minute_at = 14, time_text_end = 16;

NumberOutcome failure(int error = errors::invalid_number) { return {Decimal{}, error}; }
NumberOutcome integer(int64_t v) {
  DecimalResult r = from_int64(v);
  if (!r.ok()) return failure(errors::overflow);
  return {r.value, 0};
}

// Rounds down where C++ division rounds toward zero. Month numbers before January 1840 are
// negative and need this: floor_div(-1, 12) is -1, which gives December 1839, while plain division
// would give 0.
int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Digits at `pos`, or -1 when any of them is no digit or the text is short.
int digits_at(std::string_view text, int pos, int count) {
  // Only the upper end is checked, so `pos` must not be negative; the layout tables keep to that.
  if (pos + count > int(text.size())) return -1;
  int v = 0;
  for (int i = 0; i < count; ++i) {
    char c = text[size_t(pos + i)];
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v;
}

// Four digits are taken as they stand and the -1 of a failed read is passed on; only two-digit
// years go through the pivot. A year at the start of the text has no character before it, so it
// cannot carry the "#" mark.
int read_year(std::string_view text, int pos, int digits, int century_pivot) {
  int y = digits_at(text, pos, digits);
  if (y < 0 || digits == 4) return y;
  bool reversed = pos > 0 && text[size_t(pos - 1)] == '#';
  return expand_two_digit_year(y, century_pivot, reversed);
}

// Fills from the right, so short values get leading zeros (7 in two places is "07") and digits
// beyond `count` are dropped.
void put_digits(std::string& out, int pos, int count, int value) {
  for (int i = count - 1; i >= 0; --i) {
    out[size_t(pos + i)] = char('0' + value % 10);
    value /= 10;
  }
}

// A year written with two digits: "#" replaces the separator before it when
// the pivot rule alone would read it back as the other century.
void put_year(std::string& out, int pos, int digits, int year, int century_pivot) {
  if (digits == 4) {
    put_digits(out, pos, 4, year);
    return;
  }
  const int y = year % 100;
  put_digits(out, pos, 2, y);
  // With pivot 50, 1920 would read back as 2020, so it is written "31.12#20". A year that neither
  // reading gives back, such as 1830, gets no mark, and neither does a layout that starts with the
  // year.
  if (pos > 0 && expand_two_digit_year(y, century_pivot, false) != year &&
      expand_two_digit_year(y, century_pivot, true) == year)
    out[size_t(pos - 1)] = '#';
}

// The Monday-to-Friday days among the real days lo..hi.
int64_t weekdays_between(int lo, int hi) {
  // Each whole week adds five days and leaves the weekday unchanged, so only the remainder is
  // walked, starting at the weekday of `lo`. Ten days from a Thursday give 5 for the week, then
  // Thursday, Friday and Saturday add 2, making 7.
  const int64_t total = days_between(lo, hi) + 1;
  int64_t count = total / 7 * 5;
  int w = weekday(lo);
  for (int64_t i = 0; i < total % 7; ++i, w = w % 7 + 1)
    if (w <= 5) ++count;
  return count;
}

// Both ends count. The binary searches need the list sorted, and a day listed twice counts twice.
int64_t listed_between(const std::vector<int>& list, int lo, int hi) {
  return std::upper_bound(list.begin(), list.end(), hi) - std::lower_bound(list.begin(), list.end(), lo);
}

}  // namespace

// The pivot itself belongs to the 1900s: with pivot 50, 49 is 2049 and 50 is 1950.
int expand_two_digit_year(int y, int century_pivot, bool reversed) {
  bool twenty_first = y < century_pivot;
  if (reversed) twenty_first = !twenty_first;
  return (twenty_first ? 2000 : 1900) + y;
}

// The range is checked on 64 bits before narrowing to int. The time of day of a date-time value is
// dropped here.
std::optional<int> day_of(const Decimal& value) {
  int64_t dn = is_date_time(value) ? date_time_day_number(value) : to_int64(value);
  if (dn < 0 || dn >= day_numbers_in_range) return std::nullopt;
  return int(dn);
}

NumberOutcome day_number_of(int64_t day, int64_t month, int64_t year, int century_pivot) {
  // This test must come before the pivot rule, which would turn year 0 into a full year and let
  // day 0 fail below.
  if (day == 0 && month == 0 && year == 0) return integer(0);
  if (year >= 0 && year < 100) year = expand_two_digit_year(int(year), century_pivot, false);
  // The day is held against the slots of a month, not its real length, so 30 February passes here,
  // although parse_date_text refuses it.
  if (day < 1 || day > day_slots_per_month || month < 1 || month > 12 || year < calendar_first_year ||
      year > calendar_last_year)
    return failure();
  return integer(day_number(int(day), int(month), int(year)));
}

NumberOutcome month_number_of(int64_t month, int64_t year, int century_pivot) {
  if (year >= 0 && year < 100) year = expand_two_digit_year(int(year), century_pivot, false);
  if (month < 1 || month > 12 || year < calendar_first_year || year > calendar_last_year) return failure();
  // March 1999 gives 159 * 12 + 2 = 1910; the two functions below turn 1910 back into month 3 and
  // year 1999.
  return integer((year - month_number_first_year) * 12 + month - 1);
}

int64_t month_of_month_number(int64_t n) { return n - floor_div(n, 12) * 12 + 1; }
int64_t year_of_month_number(int64_t n) { return floor_div(n, 12) + month_number_first_year; }
int64_t month_number_of_day(int64_t dn) {
  // The 120 months are the ten years between 1830, where day numbers begin, and 1840, where month
  // numbers begin.
  const int64_t n = floor_div(dn, day_slots_per_month) - 120;
  return n < 0 ? 0 : n;
}
int64_t first_day_of_month_number(int64_t n) { return (n + 120) * day_slots_per_month; }

NumberOutcome date_part(int number, const Decimal& value) {
  auto dn = day_of(value);
  if (!dn) return failure();
  const CalendarDate d = calendar_date(*dn);
  switch (number) {
    case fn::de: return integer(d.day);
    case fn::me: return integer(d.month);
    case fn::ro: return integer(d.year);
    case fn::dr: return integer(position_in_year(*dn));
    case fn::pd:
    case fn::pd2: return integer(day_of_year(*dn));
    case fn::cd: return integer(weekday(*dn));
    case fn::mdnu: return integer(days_in_month(d.month, d.year));
    default: return failure();
  }
}

NumberOutcome count_days(int number, const Decimal& a, const Decimal& b, const CalendarTables& tables) {
  auto from = day_of(a), to = day_of(b);
  if (!from || !to) return failure();
  // The counting below needs lo <= hi, so the order of the arguments survives only in `sign`.
  // Equal days give a positive count of one day.
  const int lo = std::min(*from, *to), hi = std::max(*from, *to);
  const int64_t sign = *to < *from ? -1 : 1;
  const auto& L = tables.lists;
  // The lists are added and subtracted without looking at the weekday. The result is therefore
  // right only when extra working days fall on weekends, days off fall on Monday to Friday, and no
  // day is listed twice.
  auto working = [&] {
    return weekdays_between(lo, hi) + listed_between(L[0], lo, hi) + listed_between(L[1], lo, hi) -
           listed_between(L[2], lo, hi) - listed_between(L[3], lo, hi);
  };
  switch (number) {
    case fn::dn: return integer(sign * (days_between(lo, hi) + 1));
    case fn::pr: return integer(sign * working());
    case fn::ne: return integer(sign * (days_between(lo, hi) + 1 - working()));
    case fn::ps: return integer(sign * listed_between(L[0], lo, hi));
    case fn::sv: return integer(sign * listed_between(L[3], lo, hi));
    default: return failure();
  }
}

NumberOutcome count_weekday(const Decimal& a, const Decimal& b, int64_t w) {
  auto from = day_of(a), to = day_of(b);
  if (!from || !to || w < 1 || w > 7) return failure();
  const int lo = std::min(*from, *to), hi = std::max(*from, *to);
  const int64_t total = days_between(lo, hi) + 1;
  // Days from lo to the first day of weekday w, then every seventh.
  const int64_t first = (w - weekday(lo) + 7) % 7;
  // From a Wednesday (3) to Mondays (1), `first` is 5. A span of 13 days then holds (13 - 1 - 5) /
  // 7 + 1 = 2 Mondays, and a span of 5 days or fewer holds none.
  const int64_t count = first >= total ? 0 : (total - 1 - first) / 7 + 1;
  return integer(*to < *from ? -count : count);
}

NumberOutcome add_real_days(const Decimal& value, int64_t days) {
  auto dn = day_of(value);
  // Bounding `days` first keeps the cast to int below from losing bits; the sum still needs its
  // own range check.
  if (!dn || days > day_numbers_in_range || days < -day_numbers_in_range) return failure();
  const int r = add_days(*dn, int(days));
  if (r < 0 || r >= day_numbers_in_range) return failure();
  return integer(r);
}

NumberOutcome date_time_of(int64_t dn, int64_t hour, int64_t minute, int64_t second, int64_t tenth) {
  // This bound only makes the casts to int lossless; whether the parts form a valid time is left
  // to make_date_time.
  auto fits = [](int64_t v) { return v >= 0 && v < day_numbers_in_range; };
  if (!fits(dn) || !fits(hour) || !fits(minute) || !fits(second) || !fits(tenth)) return failure();
  auto d = make_date_time({int(dn), int(hour), int(minute), int(second), int(tenth)});
  if (!d) return failure();
  return {*d, 0};
}

NumberOutcome time_between(const Decimal& a, const Decimal& b) {
  if (is_date_time(a) != is_date_time(b)) return failure();
  if (is_date_time(a)) return integer(tenths_between(a, b));
  // Splits hhmm into minutes since midnight: 2230 is 22 * 60 + 30 = 1350. The limit of 1440 below
  // lets 2400 through as the end of a day.
  auto minutes = [](int64_t hhmm) { return hhmm / 100 * 60 + hhmm % 100; };
  const int64_t start = minutes(to_int64(a)), end0 = minutes(to_int64(b));
  if (start < 0 || end0 < 0 || start > 1440 || end0 > 1440) return failure();
  // From 2230 to 615 the end becomes 375 + 1440 = 1815, so 465 minutes or 7.75 hours. Equal times
  // give 0, not a full day.
  const int64_t end = end0 < start ? end0 + 1440 : end0;
  // A third place is computed so that the rounding to two has a digit to go by: 100 minutes give
  // 1.666, then 1.67.
  DecimalResult hours = divide(from_int(int32_t(end - start)), from_int(60), 3);
  DecimalResult r = round_to(hours.value, 2);
  if (!r.ok()) return failure(errors::overflow);
  return {r.value, 0};
}

int parse_date_text(std::string_view text, int64_t format, int century_pivot) {
  // Separators are not compared with the layout and text after the date is ignored; only the digit
  // positions matter.
  const DateLayout& f = date_layouts[size_t(format >= 0 && format <= 4 ? format : 0)];
  const int day = digits_at(text, f.day, 2), month = digits_at(text, f.month, 2);
  const int year = read_year(text, f.year, f.year_digits, century_pivot);
  if (day < 0 || month < 0 || year < 0) return 0;
  const CalendarDate d{day, month, year};
  return is_real_date(d) ? day_number(d) : 0;
}

int parse_month_text(std::string_view text, int64_t format, int century_pivot) {
  const MonthLayout& f = month_layouts[size_t(format >= 0 && format <= 3 ? format : 0)];
  const int month = digits_at(text, f.month, 2);
  const int year = read_year(text, f.year, f.year_digits, century_pivot);
  if (month < 1 || month > 12 || year < calendar_first_year || year > calendar_last_year) return 0;
  return (year - month_number_first_year) * 12 + month - 1;
}

std::optional<std::string> format_date_text(const Decimal& value, int64_t format, int century_pivot) {
  auto dn = day_of(value);
  if (!dn) return std::nullopt;
  if (format < 0 || format > 4) format = 0;
  const DateLayout& f = date_layouts[size_t(format)];
  const CalendarDate d = calendar_date(*dn);
  // The time is written only when both hold; a plain day number in format 4 ends after the date.
  const bool with_time = format == 4 && is_date_time(value);
  std::string out(format == 4 ? format4_pattern.substr(0, with_time ? time_text_end : size_t(f.length))
                              : date_pattern.substr(0, size_t(f.length)));
  put_digits(out, f.day, 2, d.day);
  put_digits(out, f.month, 2, d.month);
  put_year(out, f.year, f.year_digits, d.year, century_pivot);
  if (with_time) {
    const DateTimeParts p = split_date_time(value);
    put_digits(out, time_hour_at, 2, p.hour);
    put_digits(out, time_minute_at, 2, p.minute);
  }
  return out;
}

std::optional<std::string> format_month_text(int64_t n, int64_t format, int century_pivot) {
  // Checking the year also bounds `n`, so the casts to int below cannot overflow.
  const int64_t year = year_of_month_number(n);
  if (year < calendar_first_year || year > calendar_last_year) return std::nullopt;
  const MonthLayout& f = month_layouts[size_t(format >= 0 && format <= 3 ? format : 0)];
  std::string out(date_pattern.substr(3, size_t(f.length)));  // "01.1990"
  put_digits(out, f.month, 2, int(month_of_month_number(n)));
  put_year(out, f.year, f.year_digits, int(year), century_pivot);
  return out;
}

}  // namespace sestava
