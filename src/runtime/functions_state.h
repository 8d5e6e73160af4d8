// What the built-in functions keep between calls, one per running system.
#pragma once
#include <vector>

#include "runtime/host.h"
#include "runtime/functions_calendar.h"

namespace sestava {

struct FunctionState {
  CalendarTables calendar;         // the day lists loaded by `.setday`
  std::vector<KeyCode> hot_keys;   // keys registered by hkey(), for the key wait
};

}  // namespace sestava
