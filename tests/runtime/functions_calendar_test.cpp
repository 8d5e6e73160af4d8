/*
 * Checks the date and time functions against tables of expected results. Dates travel as day
 * numbers that give every year 372 places and every month 31, with 1 January 1830 as 0 and 31
 * December 2070 as 89651, so neighbouring dates need not have neighbouring numbers. A date-time is
 * a Decimal as well, built by make_date_time and recognised by is_date_time. Small helpers build
 * the inputs and turn a NumberOutcome into text, so one expected string can hold either a value or
 * an error. The last test joins writing and reading in a round trip.
 */
#include "runtime/functions_calendar.h"

#include <gtest/gtest.h>

#include "base/date_time.h"
#include "base/day_number.h"

namespace sestava {
namespace {

Decimal dn(int d, int m, int y) { return from_int(day_number(d, m, y)); }
// The parsed optional is dereferenced unchecked, so the literal must be valid number text.
Decimal num(std::string_view text) { return *parse_decimal(text); }
std::string text_of(const NumberOutcome& o) { return o.error ? "error " + std::to_string(o.error) : to_string(o.value); }
// Seconds and tenths are zero. The other parts must form a valid date-time, since the result is
// dereferenced unchecked.
Decimal date_time(int d, int m, int y, int h, int mi) { return *make_date_time({day_number(d, m, y), h, mi, 0, 0}); }

// The number is (year - 1830) * 372 + (month - 1) * 31 + (day - 1). For 31.12.1999 that is 169 *
// 372 + 11 * 31 + 30 = 63239. Three zeros together give 0, but a zero day with a real month and
// year is error 63. With pivot 0 the year 99 is read as 1999 and 15 as 1915.
TEST(FunctionCalendar, DayAndMonthNumbers) {
  const struct {
    int64_t d, m, y;
    int pivot;
    std::string result;
  } days[] = {
      {1, 1, 1830, 0, "0"},       {0, 0, 0, 0, "0"},        {31, 12, 99, 0, "63239"},
      {31, 12, 2070, 0, "89651"}, {1, 1, 2071, 0, "error 63"}, {31, 12, 1829, 0, "error 63"},
      {32, 1, 2000, 0, "error 63"}, {1, 13, 2000, 0, "error 63"}, {0, 1, 2000, 0, "error 63"},
      {1, 1, 15, 0, std::to_string(day_number(1, 1, 1915))},
  };
  for (const auto& c : days)
    EXPECT_EQ(text_of(day_number_of(c.d, c.m, c.y, c.pivot)), c.result) << c.d << "." << c.m << "." << c.y;
  // The century pivot of `.year_prefix` counts for dmr and mr as for id.
  EXPECT_EQ(text_of(day_number_of(1, 1, 15, 30)), std::to_string(day_number(1, 1, 2015)));
  // 45 is not below the pivot 30, so it stays in the 1900s, while 15 above moves to 2015.
  EXPECT_EQ(text_of(day_number_of(1, 1, 45, 30)), std::to_string(day_number(1, 1, 1945)));

  // Months count from January 1840 as (year - 1840) * 12 + month - 1, so December 1999 is 159 * 12
  // + 11 = 1919. Earlier months are negative and still valid results.
  EXPECT_EQ(text_of(month_number_of(1, 1840, 0)), "0");
  EXPECT_EQ(text_of(month_number_of(12, 99, 0)), "1919");
  EXPECT_EQ(text_of(month_number_of(12, 2070, 0)), "2771");
  EXPECT_EQ(text_of(month_number_of(12, 1839, 0)), "-1");
  EXPECT_EQ(text_of(month_number_of(13, 2000, 0)), "error 63");
  EXPECT_EQ(month_of_month_number(0), 1);
  EXPECT_EQ(year_of_month_number(0), 1840);
  EXPECT_EQ(month_of_month_number(1919), 12);
  EXPECT_EQ(year_of_month_number(1919), 1999);
  // The split must round down: -1 steps back to December 1839, where a division cut towards zero
  // would stay in 1840.
  EXPECT_EQ(month_of_month_number(-1), 12);
  EXPECT_EQ(year_of_month_number(-1), 1839);
  EXPECT_EQ(month_number_of_day(day_number(15, 2, 1841)), 13);
  // A day before 1840 gives 0 here, not the -1 that month_number_of returns for the same month.
  EXPECT_EQ(month_number_of_day(day_number(31, 12, 1839)), 0);
  EXPECT_EQ(first_day_of_month_number(13), day_number(1, 2, 1841));
}

// dr is the day number modulo 372, so it starts at 0 and gives each month 31 places; pd is the
// true day of the year, starting at 1. On 1 March 1900 dr is 2 * 31 = 62, but pd is 31 + 28 + 1 =
// 60 because 1900 has no leap day. cd numbers the weekday with Monday as 1, and mdnu is the length
// of the month. The date-time case must give the same parts as its plain date.
TEST(FunctionCalendar, PartsOfADate) {
  const struct {
    Decimal value;
    int de, me, ro, dr, pd, cd, mdnu;
  } cases[] = {
      {dn(1, 1, 1830), 1, 1, 1830, 0, 1, 5, 31},
      {dn(29, 2, 2000), 29, 2, 2000, 59, 60, 2, 29},
      {dn(1, 3, 1900), 1, 3, 1900, 62, 60, 4, 31},
      {dn(28, 2, 1900), 28, 2, 1900, 58, 59, 3, 28},
      {dn(31, 12, 2024), 31, 12, 2024, 371, 366, 2, 31},
      {dn(31, 12, 2070), 31, 12, 2070, 371, 365, 3, 31},
      {date_time(29, 2, 2000, 23, 59), 29, 2, 2000, 59, 60, 2, 29},
  };
  for (const auto& c : cases) {
    const std::string at = to_string(c.value);
    EXPECT_EQ(text_of(date_part(fn::de, c.value)), std::to_string(c.de)) << at;
    EXPECT_EQ(text_of(date_part(fn::me, c.value)), std::to_string(c.me)) << at;
    EXPECT_EQ(text_of(date_part(fn::ro, c.value)), std::to_string(c.ro)) << at;
    EXPECT_EQ(text_of(date_part(fn::dr, c.value)), std::to_string(c.dr)) << at;
    EXPECT_EQ(text_of(date_part(fn::pd, c.value)), std::to_string(c.pd)) << at;
    EXPECT_EQ(text_of(date_part(fn::cd, c.value)), std::to_string(c.cd)) << at;
    EXPECT_EQ(text_of(date_part(fn::mdnu, c.value)), std::to_string(c.mdnu)) << at;
  }
  // -1 and 89652 lie one step outside the range at either end.
  EXPECT_EQ(text_of(date_part(fn::de, num("-1"))), "error 63");
  EXPECT_EQ(text_of(date_part(fn::de, num("89652"))), "error 63");
}

// dn counts both end days, so equal dates give 1, and swapped dates give the negated count.
// Numbers that belong to no real date must not be counted: 28.2.1900 and 1.3.1900 are 4 numbers
// apart, yet the result is 2. days_between leaves one end out, hence the + 1 for the full range.
TEST(FunctionCalendar, CountingDays) {
  // With empty lists pr counts Monday to Friday and ne the weekend days. January 2024 has 31 days
  // with 8 on weekends, so pr gives 23.
  CalendarTables none;
  const struct {
    int number;
    Decimal a, b;
    std::string result;
  } cases[] = {
      {fn::dn, dn(1, 1, 2000), dn(1, 1, 2000), "1"},
      {fn::dn, dn(1, 1, 2000), dn(31, 12, 2000), "366"},
      {fn::dn, dn(31, 12, 2000), dn(1, 1, 2000), "-366"},
      {fn::dn, dn(28, 2, 1900), dn(1, 3, 1900), "2"},
      {fn::dn, dn(31, 12, 1999), dn(1, 1, 2000), "2"},
      {fn::dn, dn(1, 1, 1830), dn(31, 12, 2070), std::to_string(days_between(0, 89651) + 1)},
      {fn::pr, dn(1, 1, 2024), dn(7, 1, 2024), "5"},  // Monday to Sunday
      {fn::ne, dn(1, 1, 2024), dn(7, 1, 2024), "2"},
      {fn::pr, dn(6, 1, 2024), dn(7, 1, 2024), "0"},
      {fn::pr, dn(1, 1, 2024), dn(31, 1, 2024), "23"},
      {fn::pr, dn(31, 1, 2024), dn(1, 1, 2024), "-23"},
      {fn::dn, num("-1"), dn(1, 1, 2024), "error 63"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(text_of(count_days(c.number, c.a, c.b, none)), c.result)
        << function_table[size_t(c.number)].name << " " << to_string(c.a) << " " << to_string(c.b);

  CalendarTables t;
  t.lists[0] = {day_number(6, 1, 2024)};                          // a working Saturday
  t.lists[3] = {day_number(1, 1, 2024), day_number(1, 2, 2024)};  // holidays
  // With these lists pr and ne must still total 5 and 2, as they do with empty ones.
  EXPECT_EQ(text_of(count_days(fn::pr, dn(1, 1, 2024), dn(7, 1, 2024), t)), "5");
  EXPECT_EQ(text_of(count_days(fn::ne, dn(1, 1, 2024), dn(7, 1, 2024), t)), "2");
  EXPECT_EQ(text_of(count_days(fn::ps, dn(1, 1, 2024), dn(7, 1, 2024), t)), "1");
  // sv counts the listed holidays with both ends included: 1 January alone in the first week, both
  // when the range ends on 1 February, and none from 2 to 31 January.
  EXPECT_EQ(text_of(count_days(fn::sv, dn(1, 1, 2024), dn(7, 1, 2024), t)), "1");
  EXPECT_EQ(text_of(count_days(fn::sv, dn(1, 1, 2024), dn(1, 2, 2024), t)), "2");
  EXPECT_EQ(text_of(count_days(fn::sv, dn(2, 1, 2024), dn(31, 1, 2024), t)), "0");

  // January 2024 starts on a Monday, so Mondays (1) and Wednesdays (3) fall five times and Sundays
  // (7) four times. Both ends count, and a weekday above 7 is an error.
  EXPECT_EQ(text_of(count_weekday(dn(1, 1, 2024), dn(31, 1, 2024), 1)), "5");
  EXPECT_EQ(text_of(count_weekday(dn(1, 1, 2024), dn(31, 1, 2024), 3)), "5");
  EXPECT_EQ(text_of(count_weekday(dn(1, 1, 2024), dn(31, 1, 2024), 7)), "4");
  EXPECT_EQ(text_of(count_weekday(dn(2, 1, 2024), dn(2, 1, 2024), 1)), "0");
  EXPECT_EQ(text_of(count_weekday(dn(1, 1, 2024), dn(1, 1, 2024), 1)), "1");
  EXPECT_EQ(text_of(count_weekday(dn(1, 1, 2024), dn(31, 1, 2024), 8)), "error 63");
}

// Adding works on real days, not on day numbers: one day after 28.2.2023 is 1.3.2023, whose number
// is 4 higher, and 366 days across the leap year 2000 raise the number by 372.
TEST(FunctionCalendar, AddingDaysAndTimes) {
  const struct {
    Decimal from;
    int64_t days;
    Decimal result;
  } cases[] = {
      {dn(28, 2, 2023), 1, dn(1, 3, 2023)},   {dn(28, 2, 2024), 1, dn(29, 2, 2024)},
      {dn(1, 3, 2024), -1, dn(29, 2, 2024)},  {dn(31, 12, 1999), 1, dn(1, 1, 2000)},
      {dn(30, 4, 2000), 1, dn(1, 5, 2000)},   {dn(1, 1, 2000), 366, dn(1, 1, 2001)},
      {dn(1, 1, 1830), 0, dn(1, 1, 1830)},
  };
  for (const auto& c : cases) EXPECT_EQ(text_of(add_real_days(c.from, c.days)), to_string(c.result));
  // A result beyond either end of the calendar is an error; it is not held at the limit.
  EXPECT_EQ(text_of(add_real_days(dn(31, 12, 2070), 1)), "error 63");
  EXPECT_EQ(text_of(add_real_days(dn(1, 1, 1830), -1)), "error 63");

  // The last argument is tenths of a second, as the text form shows.
  NumberOutcome dt = date_time_of(day_number(29, 2, 2000), 13, 45, 10, 5);
  ASSERT_EQ(dt.error, 0);
  EXPECT_TRUE(is_date_time(dt.value));
  EXPECT_EQ(date_time_text(dt.value), "29.02.2000 13:45:10.5");
  EXPECT_EQ(date_time_of(day_number(1, 1, 2000), 24, 0, 0, 0).error, 63);
  EXPECT_EQ(date_time_of(-1, 0, 0, 0, 0).error, 63);

  // Plain numbers are clock times written as hours * 100 + minutes, and the result is in hours
  // with two places. An end before the start runs past midnight, so 2330 to 30 is 1.00; 800 to
  // 1620 is 8 hours 20 minutes, or 8.33.
  EXPECT_EQ(text_of(time_between(num("2330"), num("30"))), "1.00");
  EXPECT_EQ(text_of(time_between(num("800"), num("1620"))), "8.33");
  EXPECT_EQ(text_of(time_between(num("800"), num("801"))), "0.02");
  EXPECT_EQ(text_of(time_between(num("1200"), num("1200"))), "0.00");
  // Two date-times give tenths of a second instead, with a sign: one hour is 3600 * 10 = 36000. A
  // date-time mixed with a clock time is an error.
  EXPECT_EQ(text_of(time_between(date_time(1, 1, 2000, 0, 0), date_time(1, 1, 2000, 1, 0))), "36000");
  EXPECT_EQ(text_of(time_between(date_time(31, 12, 1999, 23, 0), date_time(1, 1, 2000, 1, 0))), "72000");
  EXPECT_EQ(text_of(time_between(date_time(1, 1, 2000, 1, 0), date_time(1, 1, 2000, 0, 0))), "-36000");
  EXPECT_EQ(text_of(time_between(date_time(1, 1, 2000, 1, 0), num("100"))), "error 63");
}

// Unreadable text gives 0, which is also the number of 1 January 1830, so the result alone cannot
// tell the two apart. A "#" before a two-digit year picks the century the pivot would not: with
// pivot 0 it turns 15 into 2015, with pivot 30 into 1915. Days padded with a blank and years too
// short for the format are refused.
TEST(FunctionCalendar, ReadingDateTexts) {
  const int d = day_number(31, 12, 1999);
  const struct {
    const char* text;
    int format, pivot, result;
  } cases[] = {
      {"31.12.99", 0, 0, d},           {"31.12.1999", 1, 0, d},
      {"991231", 2, 0, d},             {"19991231", 3, 0, d},
      {"1999-12-31", 4, 0, d},         {"31.12.99", 9, 0, d},  // formats above 4 read as 0
      {"31.12#15", 0, 0, day_number(31, 12, 2015)},
      {"31.12.15", 0, 30, day_number(31, 12, 2015)},
      {"31.12#15", 0, 30, day_number(31, 12, 1915)},
      {"01.01.1830", 1, 0, 0},         {"31.12.2070", 1, 0, day_number(31, 12, 2070)},
      {"01.01.2071", 1, 0, 0},         {"31.12.1829", 1, 0, 0},
      {"29.02.2000", 1, 0, day_number(29, 2, 2000)}, {"29.02.1900", 1, 0, 0},
      {"30.02.2000", 1, 0, 0},         {"ab.12.1999", 1, 0, 0},
      {" 1.12.1999", 1, 0, 0},         {"", 1, 0, 0},
      {"31.12.19", 1, 0, 0},           {"00.12.1999", 1, 0, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(parse_date_text(c.text, c.format, c.pivot), c.result) << c.text << " " << c.format;

  const int m = 1919;  // December 1999
  EXPECT_EQ(parse_month_text("12.99", 0, 0), m);
  EXPECT_EQ(parse_month_text("12.1999", 1, 0), m);
  EXPECT_EQ(parse_month_text("9912", 2, 0), m);
  EXPECT_EQ(parse_month_text("199912", 3, 0), m);
  // As with days, 0 stands both for the first month, January 1840, and for text that cannot be
  // read.
  EXPECT_EQ(parse_month_text("01.1840", 1, 0), 0);
  EXPECT_EQ(parse_month_text("13.1999", 1, 0), 0);
  EXPECT_EQ(parse_month_text("xx.1999", 1, 0), 0);
}

// Format 4 writes dots between the parts, although the reading test feeds it hyphens; the round
// trip below relies on both being read.
TEST(FunctionCalendar, WritingDateTexts) {
  const Decimal d = dn(31, 12, 1999);
  const char* expected[] = {"31.12.99", "31.12.1999", "991231", "19991231", "1999.12.31"};
  for (int f = 0; f < 5; ++f) EXPECT_EQ(format_date_text(d, f, 0), expected[f]) << f;
  EXPECT_EQ(format_date_text(d, 7, 0), "31.12.99");
  // Format 4 adds the hours and minutes of a date-time; format 1 leaves them out.
  EXPECT_EQ(format_date_text(date_time(31, 12, 1999, 23, 59), 4, 0), "1999.12.31 23:59");
  EXPECT_EQ(format_date_text(date_time(31, 12, 1999, 8, 5), 1, 0), "31.12.1999");
  // A two-digit year the pivot would read as the other century is marked.
  EXPECT_EQ(format_date_text(dn(5, 3, 2015), 0, 0), "05.03#15");
  // With pivot 30 the year 15 means 2015, so now 1915 needs the mark and 2015 does not.
  EXPECT_EQ(format_date_text(dn(5, 3, 2015), 0, 30), "05.03.15");
  EXPECT_EQ(format_date_text(dn(5, 3, 1915), 0, 30), "05.03#15");
  EXPECT_EQ(format_date_text(dn(5, 3, 1995), 0, 30), "05.03.95");
  EXPECT_EQ(format_date_text(dn(1, 1, 1830), 1, 0), "01.01.1830");
  EXPECT_EQ(format_date_text(dn(31, 12, 2070), 3, 0), "20701231");
  // A value outside the calendar gives an empty optional, not a text.
  EXPECT_FALSE(format_date_text(num("89652"), 1, 0));

  EXPECT_EQ(format_month_text(1919, 0, 0), "12.99");
  EXPECT_EQ(format_month_text(1919, 1, 0), "12.1999");
  EXPECT_EQ(format_month_text(1919, 2, 0), "9912");
  EXPECT_EQ(format_month_text(1919, 3, 0), "199912");
  EXPECT_EQ(format_month_text(0, 1, 0), "01.1840");
  // Months may be negative down to January 1830, which is -10 * 12 = -120; one month earlier has
  // no text.
  EXPECT_EQ(format_month_text(-120, 1, 0), "01.1830");
  EXPECT_FALSE(format_month_text(-121, 1, 0));
  EXPECT_EQ(format_month_text(2100, 0, 0), "01#15");
}

// What ed writes, id reads back (two-digit years within the two centuries
// the pivot rule can tell apart).
TEST(FunctionCalendar, WrittenDatesReadBack) {
  const int samples[] = {day_number(1, 1, 1830),  day_number(29, 2, 1904), day_number(31, 12, 1999),
                         day_number(1, 1, 2000),   day_number(29, 2, 2024), day_number(15, 6, 2049),
                         day_number(31, 12, 2070)};
  for (int pivot : {0, 30, 100}) {
    for (int dnum : samples) {
      const int year = calendar_date(dnum).year;
      for (int f = 0; f < 5; ++f) {
        const bool two_digits = f == 0 || f == 2;
        // Two digits and a mark can only tell 19xx from 20xx, so 1830 would not come back.
        if (two_digits && (year < 1900 || year > 2099)) continue;
        // Under pivot 30 the text for 29.2.1904 starts with 04 and would be read as 2004. Format 0
        // still runs for such dates because its "#" takes the place of a dot.
        if (f == 2 && expand_two_digit_year(year % 100, pivot, false) != year) continue;  // no room for "#"
        auto text = format_date_text(from_int(dnum), f, pivot);
        ASSERT_TRUE(text);
        EXPECT_EQ(parse_date_text(*text, f, pivot), dnum) << *text << " format " << f << " pivot " << pivot;
      }
    }
  }
}

}  // namespace
}  // namespace sestava
