/*
 * Gives report code its state in the runtime, the clock and the path of a port printer, which is
 * searched from explicit settings down to device files.
 */
#include "reports/reports_state.h"

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

#include "platform/clock.h"
#include "runtime/runtime.h"

namespace sestava::reports {

ReportsState& reports_state(Runtime& rt) { return rt.slots.get<ReportsState>(); }

std::tm report_clock() { return local_time_now(); }

std::string port_printer_path(const ReportsState& s, int port) {
  // Ports count from 0, the keys from 1: port 0 looks up key 1, then "1=" in SESTAVA_LPT, then
  // /dev/lp0.
  int n = port + 1;
  if (auto it = s.port_paths.find(n); it != s.port_paths.end()) return it->second;
  if (const char* env = std::getenv("SESTAVA_LPT")) {
    std::string list = env;
    size_t from = 0;
    while (from < list.size()) {
      size_t end = list.find(';', from);
      if (end == std::string::npos) end = list.size();
      std::string item = list.substr(from, end - from);
      size_t eq = item.find('=');
      if (eq != std::string::npos && std::atoi(item.substr(0, eq).c_str()) == n) return item.substr(eq + 1);
      from = end + 1;
    }
  }
  std::string lp = "/dev/lp" + std::to_string(port);
  struct stat st;
  if (::stat(lp.c_str(), &st) == 0) return lp;
  return "/dev/usb/lp" + std::to_string(port);
}

}  // namespace sestava::reports
