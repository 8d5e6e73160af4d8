#include "operations/report_heading.h"

#include <algorithm>

#include "base/error_numbers.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"

namespace sestava::operations {

std::string heading_within_width(Runtime& rt, const std::string& heading, int width, int first_line_width) {
  std::string out;
  std::string cut;  // the first line cut: its length and its room
  bool first = true;
  for (size_t from = 0; from <= heading.size();) {
    size_t end = heading.find('\n', from);
    if (end == std::string::npos) end = heading.size();
    const size_t room = size_t(std::max(0, first && first_line_width >= 0 ? first_line_width : width));
    std::string line = heading.substr(from, end - from);
    if (line.size() > room) {
      if (cut.empty()) cut = std::to_string(line.size()) + " > " + std::to_string(room);
      line.resize(room);
    }
    if (!first) out += '\n';
    out += line;
    first = false;
    from = end + 1;
  }
  if (!cut.empty() && rt.regs.abort_state == 0) {
    // Shown and logged like any error, then the report is printed.
    raise_error(rt, errors::heading_cut, cut);
    rt.regs.abort_state = 0;
  }
  return out;
}

}  // namespace sestava::operations
