// The switch list every printing operation reads after "Zvolte režim: ":
// two-letter codes separated by ',' and ended by '.', each optionally with
// ':' and numbers. The shared mode switches shape the report settings; the
// operation's own codes set its value array.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "reports/report_settings.h"

namespace sestava::reports {

// The operation's side of a switch list.
struct OwnCodes {
  std::vector<std::string> codes;  // two letters each, numbered from 1 in table order
  // Bit k (0..14) presets code 15 - k to 1; bit 15 suppresses the error
  // report of a bad list; -1 leaves the values unchanged.
  int default_mask = 0;
  bool toggle = true;  // naming a code toggles it (`akk` always switches on)
};

struct SwitchListResult {
  char terminator = '.';        // '.', '!', '/' or 0 at the end of the text
  bool ok = true;
  int error = 0;                // errors::bad_switch and the like
  std::string bad;              // the code that was not understood
  bool asks_picture = false;    // hp: the picture file is asked next
  bool suppress_error = false;  // mask bit 15
};

// `<n>`: the value of variable number n (nullopt: not a number).
using VariableNumber = std::function<std::optional<int64_t>(int n)>;

// Resets the settings a switch list starts from (from the printer
// settings and the directives).
void reset_for_switch_list(ReportSettings& s, char language_decimal_point);

// Parses the list. `values` is indexed by own code number (index 0 unused)
// and is grown to hold every own code.
SwitchListResult parse_switch_list(std::string_view text, const OwnCodes& own, std::vector<int>& values,
                                   ReportSettings& settings, const VariableNumber& variable = {});

// "Režimy: " followed by the operation's own letter codes: "ab,cd."
std::string own_codes_hint(const OwnCodes& own);

}  // namespace sestava::reports
