// The local date and time the program shows ($date, $time, report page
// headers). SESTAVA_CLOCK="YYYY-MM-DD HH:MM:SS" fixes it, so that a test
// run prints the same every time; otherwise it is the system's local time.
#pragma once
#include <ctime>

namespace sestava {

std::tm local_time_now();

}  // namespace sestava
