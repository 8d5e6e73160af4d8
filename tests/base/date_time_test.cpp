/*
 * Checks how a day number and a time of day are packed into the four groups of a decimal, and the
 * arithmetic in tenths of a second on that form. Values pass through make_date_time and back
 * through split_date_time, with the byte form in between.
 */
#include "base/date_time.h"

#include <gtest/gtest.h>

#include "base/day_number.h"

namespace sestava {
namespace {

TEST(DateTime, GroupsOfTheStorageForm) {
  const DateTimeParts parts{day_number(31, 12, 1999), 23, 59, 59, 9};
  const auto d = make_date_time(parts);
  ASSERT_TRUE(d.has_value());
  EXPECT_TRUE(is_date_time(*d));
  EXPECT_EQ(d->groups[0], 0);
  EXPECT_EQ(d->groups[1], 1999);
  // The group counts hours in a year of 31-day months: 371 days * 24 + 23 = 8927.
  EXPECT_EQ(d->groups[2], (11 * 31 + 30) * 24 + 23);
  // Tenths within the hour: 59 * 600 + 59 * 10 + 9 = 35999. That is above 32767, so the signed
  // group has to be read as unsigned.
  EXPECT_EQ(uint16_t(d->groups[3]), 35999);
  EXPECT_EQ(split_date_time(*d), parts);
  const auto bytes = to_bytes(*d);
  EXPECT_EQ(split_date_time(from_bytes(bytes.data())), parts);
  EXPECT_EQ(date_time_text(*d), "31.12.1999 23:59:59.9");
}

TEST(DateTime, RejectsPartsOutOfRange) {
  const int dn = day_number(1, 1, 2000);
  // Each value has one part just past its limit, and the last two lie just outside the years 1830
  // to 2070.
  for (const DateTimeParts& p : {DateTimeParts{dn, 24, 0, 0, 0}, DateTimeParts{dn, 0, 60, 0, 0},
                                 DateTimeParts{dn, 0, 0, 60, 0}, DateTimeParts{dn, 0, 0, 0, 10},
                                 DateTimeParts{-1, 0, 0, 0, 0}, DateTimeParts{day_number(1, 1, 2071), 0, 0, 0, 0}})
    EXPECT_FALSE(make_date_time(p).has_value());
}

TEST(DateTime, RealTimeBetweenAndAfter) {
  const auto before = *make_date_time({day_number(28, 2, 2000), 23, 0, 0, 0});
  const auto after = *make_date_time({day_number(1, 3, 2000), 1, 0, 0, 5});
  // One hour to midnight, the 24 hours of the leap day and one hour after it make 26.
  EXPECT_EQ(tenths_between(before, after), 26 * tenths_per_hour + 5);  // 29 February in between
  EXPECT_EQ(tenths_between(after, before), -(26 * tenths_per_hour + 5));
  EXPECT_EQ(*add_tenths(before, 26 * tenths_per_hour + 5), after);
  EXPECT_EQ(*add_tenths(after, -(26 * tenths_per_hour + 5)), before);
  const auto last = *make_date_time({day_number(31, 12, 2070), 23, 59, 59, 9});
  EXPECT_FALSE(add_tenths(last, 1).has_value());
  EXPECT_FALSE(add_tenths(*make_date_time({0, 0, 0, 0, 0}), -1).has_value());
}

}  // namespace
}  // namespace sestava
