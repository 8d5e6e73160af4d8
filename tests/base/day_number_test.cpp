/*
 * Checks two ways of counting days. Day numbers give every month 31 positions and every year 372,
 * so they are quick to split but have gaps. Serial days, differences, steps and weekdays follow
 * the real calendar. The tests compare the two over the whole range and then check how date
 * literals are scanned into day numbers.
 */
#include "base/day_number.h"

#include <gtest/gtest.h>

namespace sestava {
namespace {

TEST(DayNumber, FormulaAndInverse) {
  EXPECT_EQ(day_number(1, 1, 1830), 0);
  // 11 * 31 + 30 = 371, although the real distance is 364 days.
  EXPECT_EQ(day_number(31, 12, 1999) - day_number(1, 1, 1999), 371);
  EXPECT_EQ(day_number(31, 12, 2070), 240 * 372 + 371);
  // 30 February has a position of its own, so it comes back unchanged even though it is no real
  // date.
  EXPECT_EQ(calendar_date(day_number(30, 2, 2001)), (CalendarDate{30, 2, 2001}));
  EXPECT_EQ(calendar_date(0), (CalendarDate{1, 1, 1830}));
  EXPECT_EQ(position_in_year(day_number(2, 3, 1999)), 2 * 31 + 1);
  EXPECT_EQ(date_text(day_number(5, 7, 1999)), "05.07.1999");
}

TEST(DayNumber, RealCalendar) {
  EXPECT_TRUE(is_leap_year(2000));
  EXPECT_TRUE(is_leap_year(2024));
  EXPECT_FALSE(is_leap_year(1900));
  EXPECT_FALSE(is_leap_year(2001));
  const struct {
    CalendarDate date;
    bool real;
  } cases[] = {
      {{29, 2, 2000}, true}, {{29, 2, 1900}, false}, {{31, 2, 2000}, false}, {{30, 2, 2000}, false},
      {{31, 4, 2000}, false}, {{30, 4, 2000}, true}, {{31, 12, 2070}, true}, {{1, 1, 2071}, false},
      {{1, 1, 1830}, true},  {{31, 12, 1829}, false}, {{0, 1, 2000}, false}, {{1, 13, 2000}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_real_date(c.date), c.real) << c.date.day << "." << c.date.month << "." << c.date.year;
  EXPECT_EQ(days_in_month(2, 2000), 29);
  EXPECT_EQ(days_in_month(2, 2100), 28);
  // A month that does not exist has no days, so a loop over its days would not run.
  EXPECT_EQ(days_in_month(13, 2000), 0);
}

TEST(DayNumber, WalkingEveryRealDayOfTheRange) {
  int count = 0;
  int previous = -1;
  for (int year = calendar_first_year; year <= calendar_last_year; ++year)
    for (int month = 1; month <= 12; ++month)
      for (int day = 1; day <= days_in_month(month, year); ++day) {
        const int dn = day_number(day, month, year);
        // ASSERT is used in this loop because one wrong day would usually make the following ones
        // fail too.
        ASSERT_EQ(serial_day(dn), count);
        ASSERT_EQ(day_number_from_serial(count), dn);
        if (previous >= 0) {
          ASSERT_EQ(add_days(previous, 1), dn);
          ASSERT_EQ(days_between(previous, dn), 1);
          // Weekdays run from 1 to 7, so 7 is followed by 7 % 7 + 1 = 1.
          ASSERT_EQ(weekday(dn), weekday(previous) % 7 + 1);
        }
        previous = dn;
        ++count;
      }
  // 241 years * 365 = 87965, plus 59 leap days: 60 years divisible by four, less 1900.
  EXPECT_EQ(count, 88024);  // 1 January 1830 to 31 December 2070
}

TEST(DayNumber, DifferencesAndSteps) {
  EXPECT_EQ(days_between(day_number(1, 1, 1999), day_number(31, 12, 1999)), 364);
  EXPECT_EQ(days_between(day_number(28, 2, 2000), day_number(1, 3, 2000)), 2);
  EXPECT_EQ(days_between(day_number(28, 2, 2001), day_number(1, 3, 2001)), 1);
  EXPECT_EQ(days_between(day_number(1, 3, 2001), day_number(28, 2, 2001)), -1);
  // 140 years * 365 = 51100, plus 34 leap days.
  EXPECT_EQ(days_between(day_number(1, 1, 1830), day_number(1, 1, 1970)), 51134);
  EXPECT_EQ(add_days(day_number(28, 2, 2001), 1), day_number(1, 3, 2001));
  EXPECT_EQ(add_days(day_number(1, 3, 2000), -1), day_number(29, 2, 2000));
  // 28 days lead to 28 February and two more to 2 March.
  EXPECT_EQ(add_days(day_number(31, 1, 2001), 30), day_number(2, 3, 2001));
  EXPECT_EQ(add_days(day_number(31, 2, 2001), 0), day_number(3, 3, 2001));  // no date: moved on
  EXPECT_EQ(add_days(day_number(31, 12, 1999), 366), day_number(31, 12, 2000));
  // Only the return without a failure is checked, not the resulting day.
  EXPECT_NO_FATAL_FAILURE(add_days(0, 2147483647));  // far away stays defined
  // 1 January 1830 was a Friday, so 1 stands for Monday.
  EXPECT_EQ(weekday(0), 5);
  EXPECT_EQ(weekday(day_number(1, 1, 2000)), 6);
  EXPECT_EQ(weekday(day_number(31, 12, 2070)), 3);
  EXPECT_EQ(day_of_year(day_number(31, 12, 2000)), 366);
  EXPECT_EQ(day_of_year(day_number(1, 3, 2001)), 60);
}

TEST(DayNumber, DateLiterals) {
  using S = DateLiteralStatus;
  const struct {
    const char* text;
    int pivot;
    S status;
    CalendarDate date;
  } cases[] = {
      {"1.1.1830", 0, S::ok, {1, 1, 1830}},
      {"31.12.1999", 0, S::ok, {31, 12, 1999}},
      {"31.12.99", 0, S::ok, {31, 12, 1999}},
      {"1.1.5", 0, S::ok, {1, 1, 1905}},
      {"1.1.05", 10, S::ok, {1, 1, 2005}},
      {"1.1.10", 10, S::ok, {1, 1, 1910}},
      {"1.1#05", 0, S::ok, {1, 1, 2005}},
      {"1.1#05", 10, S::ok, {1, 1, 2005}},  // "#" and the pivot do not add up
      {"1.1#70", 0, S::ok, {1, 1, 2070}},
      {"31.2.2000", 0, S::ok, {31, 2, 2000}},  // a position, not a calendar date
      {"1.1#71", 0, S::invalid, {}},
      {"1.1.71", 80, S::invalid, {}},
      {"32.1.2000", 0, S::invalid, {}},
      {"0.1.2000", 0, S::invalid, {}},
      {"1.13.2000", 0, S::invalid, {}},
      {"1.0.2000", 0, S::invalid, {}},
      {"1.1.1829", 0, S::invalid, {}},
      {"1.1.2071", 0, S::invalid, {}},
      {"1.1.999", 0, S::invalid, {}},
      {"1.1.99999999999", 0, S::invalid, {}},
      {"1.5", 0, S::not_a_date, {}},
      {"1.5.", 0, S::not_a_date, {}},
      {"1.5#x", 0, S::not_a_date, {}},
      {".1.2000", 0, S::not_a_date, {}},
      {"1#1.2000", 0, S::not_a_date, {}},
  };
  for (const auto& c : cases) {
    const ScannedDate s = scan_date_literal(c.text, c.pivot);
    EXPECT_EQ(s.status, c.status) << c.text;
    // The day number is compared only for a valid literal.
    if (c.status == S::ok) {
      EXPECT_EQ(calendar_date(s.day_number), c.date) << c.text;
    }
  }
  const ScannedDate followed = scan_date_literal("1.1.2000+3", 0);
  // Scanning stops at the "+", so only the 8 characters of the date are counted and the caller can
  // read on from there.
  EXPECT_EQ(followed.length, 8u);
  EXPECT_EQ(scan_date_literal("31.12.1999", 0).day_number - scan_date_literal("1.1.1999", 0).day_number, 371);
}

}  // namespace
}  // namespace sestava
