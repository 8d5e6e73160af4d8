// The calendar functions: day numbers, month numbers (0 = January 1840),
// date-time values, working-day counts over the `.setday` lists, and the
// date texts read by id/io and written by ed/eo.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/decimal.h"
#include "base/error_numbers.h"
#include "runtime/functions_table.h"

namespace sestava {

constexpr int month_number_first_year = 1840;  // month number 0 is January 1840
constexpr int day_numbers_in_range = 241 * 372;  // 1830..2070

// The four day lists of `.setday`, with their limits per year.
// List 1: extra working days (added to Monday..Friday), list 2: more extra
// working days, list 3 and list 4: days off (taken away); `ps` counts list 1,
// `sv` list 4.
constexpr int calendar_list_count = 4;
constexpr std::array<int, calendar_list_count> calendar_list_limits{100, 30, 30, 200};
// The error file has no text of its own for list 2: it shares 133, and the
// statement adds the list and its limit to the text.
constexpr std::array<int, calendar_list_count> calendar_list_errors{
    errors::calendar_list_1_too_long, errors::operation_args_on_line, errors::calendar_list_3_too_long,
    errors::calendar_list_4_too_long};

struct CalendarTables {
  std::array<std::vector<int>, calendar_list_count> lists;  // sorted day numbers, all loaded years
  std::array<Decimal, 4> settings{};                         // `.setday` with four numbers
  int years = 0;                                             // years loaded from the file
};

// A year written with one or two digits: 2000 + y below the pivot, else
// 1900 + y; `reversed` (a "#" before the year) swaps the two.
int expand_two_digit_year(int y, int century_pivot, bool reversed);
// The day number of a day number or a date-time value; nullopt outside 1830..2070.
std::optional<int> day_of(const Decimal& value);

// dmr (68): year below 100 by the pivot rule, dmr(0, 0, 0) = 0; error 63
// for a day, month or year out of range.
NumberOutcome day_number_of(int64_t day, int64_t month, int64_t year, int century_pivot);
// mr (69): (year - 1840) x 12 + month - 1.
NumberOutcome month_number_of(int64_t month, int64_t year, int century_pivot);
int64_t month_of_month_number(int64_t n);  // ome (66)
int64_t year_of_month_number(int64_t n);   // oro (67)
int64_t month_number_of_day(int64_t dn);   // do (33): 0 before 1840
int64_t first_day_of_month_number(int64_t n);  // od (34)

// de, me, ro, dr, pd, cd, mdnu of a day number or date-time value.
NumberOutcome date_part(int number, const Decimal& value);

// dn, pr, ne, ps, sv: days from a to b, both counted, negative when b is
// earlier than a.
NumberOutcome count_days(int number, const Decimal& a, const Decimal& b, const CalendarTables& tables);
// dt (38): the days of weekday w (1 Monday .. 7 Sunday) from a to b.
NumberOutcome count_weekday(const Decimal& a, const Decimal& b, int64_t w);
// ad (6): that many real days later.
NumberOutcome add_real_days(const Decimal& value, int64_t days);
// dati (71).
NumberOutcome date_time_of(int64_t dn, int64_t hour, int64_t minute, int64_t second, int64_t tenth);
// ti (30): tenths of seconds between two date-time values, or hours with
// two places between two times of day hhmm (across midnight when the end
// is earlier).
NumberOutcome time_between(const Decimal& a, const Decimal& b);

// id (31), formats 0..4 (others read as 0): the day number, 0 when the text
// holds no date there.
int parse_date_text(std::string_view text, int64_t format, int century_pivot);
// io (32), formats 0..3 (others read as 0): the month number, 0 when none.
int parse_month_text(std::string_view text, int64_t format, int century_pivot);
// ed (23): the date in the layout of id's format, on the pattern
// "01.01.1990 23:59"; format 4 is "1990.01.01" and, for a date-time value,
// " 23:59" after it. Nullopt for a value outside 1830..2070.
std::optional<std::string> format_date_text(const Decimal& value, int64_t format, int century_pivot);
// eo (24): the month in the layout of io's format.
std::optional<std::string> format_month_text(int64_t month_number, int64_t format, int century_pivot);

}  // namespace sestava
