// What the reports subsystem keeps in a runtime (its slot): the report
// settings, the loaded printer driver and the printer directives' state.
#pragma once
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "reports/printer_driver.h"
#include "reports/report_settings.h"

namespace sestava {
class Runtime;
}

namespace sestava::reports {

constexpr int64_t length_calibration_default = 252000;

struct ReportsState {
  ReportSettings settings;
  std::optional<PrinterDriver> driver;
  int driver_error = 0;             // the load result of the last `.setprn`
  bool printer_initialised = false; // `.lptfnt` sent the start sequences
  bool czech_unchanged = false;     // `.lpczech`
  bool reset_on_start = false;      // `.lpreset`
  int port = 0;                     // 0 = LPT1
  std::map<int, std::string> port_paths;  // --lpt N=PATH
  int64_t length_calibration = length_calibration_default;  // `.setprninch`
  int euro_character = 0;           // `.euro`
  std::vector<std::string> replacement_texts;  // `.settxt`
  bool stop_waits = false;          // `.stoptime`: page waits with a time-out end at once
  // The printer queue `.setprns` chose (empty: the server's default); with
  // one chosen the printer channel goes to the queue instead of the port.
  std::string queue;
  bool queue_chosen = false;
  std::string driver_name;          // the driver file the last `.setprn` read
  // What the window's printing items read (made on first use).
  std::shared_ptr<class PrinterMenu> menu;
};

ReportsState& reports_state(Runtime& rt);

// The time a report shows in its page header line: the local time, or the
// time SESTAVA_CLOCK gives ("YYYY-MM-DD HH:MM:SS"), so that a test run
// prints the same page every time.
std::tm report_clock();

// The device or file of port printer LPT(port + 1): the path given with
// `--lpt N=PATH` (in SESTAVA_LPT as "N=PATH;N=PATH" for the headless runner
// and tests), else /dev/lp(N-1), else /dev/usb/lp(N-1).
std::string port_printer_path(const ReportsState& s, int port);

}  // namespace sestava::reports
