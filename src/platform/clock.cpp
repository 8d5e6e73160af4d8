/*
 * Takes the time from SESTAVA_CLOCK when all six numbers parse, otherwise from the system clock.
 */
#include "platform/clock.h"

#include <cstdio>
#include <cstdlib>

namespace sestava {

std::tm local_time_now() {
  std::tm tm{};
  if (const char* fixed = std::getenv("SESTAVA_CLOCK")) {
    int y, mo, d, h, mi, s;
    if (std::sscanf(fixed, "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s) == 6) {
      tm.tm_year = y - 1900;
      tm.tm_mon = mo - 1;
      tm.tm_mday = d;
      tm.tm_hour = h;
      tm.tm_min = mi;
      tm.tm_sec = s;
      // -1 lets mktime work out whether summer time applies on that date in the local zone.
      tm.tm_isdst = -1;
      std::mktime(&tm);  // fills the weekday and the day of the year
      return tm;
    }
  }
  std::time_t now = std::time(nullptr);
  localtime_r(&now, &tm);
  return tm;
}

}  // namespace sestava
