// A calendar date and time of day as peers report it (HTTP dates, FTP
// listings), and its conversion to the groups of a date-time value.
#pragma once
#include <optional>

namespace sestava::net {

struct CivilTime {
  int year = 0;    // four digits
  int month = 0;   // 1..12
  int day = 0;     // 1..31
  int hour = 0;    // 0..23
  int minute = 0;  // 0..59
  int second = 0;  // 0..60 (a leap second is kept as given)
  bool operator==(const CivilTime&) const = default;
};

// The three non-zero groups of a date-time value (decimal-places byte 60):
// the year, the hour counted in the 372-day year, the tenths of seconds
// within that hour.
struct DateTimeGroups {
  int year = 0;
  int hour_of_year = 0;  // ((month - 1) * 31 + day - 1) * 24 + hour
  int tenths = 0;        // minute * 600 + second * 10
};
DateTimeGroups date_time_groups(const CivilTime& t);

// True for a real calendar date and a time of day.
bool is_valid(const CivilTime& t);

// The same moment `hours` later (earlier when negative), across day, month
// and year boundaries.
CivilTime shifted_by_hours(const CivilTime& t, int hours);

// The current time in UTC.
CivilTime utc_now();

}  // namespace sestava::net
