/*
 * Does calendar arithmetic on plain date fields, without time zones or the C library's
 * normalisation; only utc_now asks the system clock.
 */
#include "comm/net/civil_time.h"

#include <ctime>

namespace sestava::net {
namespace {

bool is_leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int days_in_month(int y, int m) {
  constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && is_leap(y) ? 29 : days[m - 1];
}

}  // namespace

DateTimeGroups date_time_groups(const CivilTime& t) {
  // 16 March 16:35:39 gives hour (2 * 31 + 15) * 24 + 16 = 1864 and 35 * 600 + 390 = 21390 tenths.
  return {t.year, ((t.month - 1) * 31 + t.day - 1) * 24 + t.hour, t.minute * 600 + t.second * 10};
}

bool is_valid(const CivilTime& t) {
  // The month range is tested before days_in_month, which uses the month as an array index.
  return t.year >= 1 && t.year <= 9999 && t.month >= 1 && t.month <= 12 && t.day >= 1 &&
         t.day <= days_in_month(t.year, t.month) && t.hour >= 0 && t.hour <= 23 &&
         t.minute >= 0 && t.minute <= 59 && t.second >= 0 && t.second <= 60;
}

CivilTime shifted_by_hours(const CivilTime& t, int hours) {
  CivilTime r = t;
  int h = r.hour + hours;
  // Rounds down where plain division would round towards zero: h = -1 gives day shift -1 and hour
  // 23, h = -24 gives -1 and hour 0.
  int day_shift = h >= 0 ? h / 24 : -((23 - h) / 24);
  r.hour = h - day_shift * 24;
  for (; day_shift > 0; --day_shift) {
    if (++r.day > days_in_month(r.year, r.month)) {
      r.day = 1;
      if (++r.month > 12) r.month = 1, ++r.year;
    }
  }
  for (; day_shift < 0; ++day_shift) {
    if (--r.day < 1) {
      if (--r.month < 1) r.month = 12, --r.year;
      r.day = days_in_month(r.year, r.month);
    }
  }
  return r;
}

CivilTime utc_now() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

}  // namespace sestava::net
