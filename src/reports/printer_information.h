// What the window's printing items show and do: the printer information
// box ("&Parametry tisku"), the test page ("&Zkouška tisku"), the printer
// list of "&Nastavení tisku", and the driver status line. The items are
// chosen on the window's thread while the interpreter runs its own, so the
// interpreter publishes a snapshot of the printer (PrinterMenu::publish)
// and the window reads only that snapshot; the test page is written by a
// short-lived thread of its own from the snapshot's copy of the driver.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "reports/printer_driver.h"
#include "reports/printer_queue.h"

namespace sestava {
class Runtime;
}

namespace sestava::reports {

struct ReportsState;

constexpr int resolution_default = 180;  // dots per inch when the printer does not say
constexpr int colour_planes_default = 1;

// A box's title and text (KOI8-ČS).
struct PrinterBox {
  std::string title;
  std::string text;
};

// The information box of a printer queue: resolution, paper length in
// inches and millimetres, page height in lines at 6 and 8 lines per inch,
// colour planes. `paper_length_thousandths` is the paper length in
// thousandths of an inch.
PrinterBox queue_information(const std::string& queue, int dpi_x, int dpi_y, int64_t paper_length_thousandths,
                             int colour_planes);
// The information of a port printer ("na kanál: X - LPTX"), or of none
// when no driver is loaded.
PrinterBox port_information(const PrinterDriver* driver, int port, const std::string& driver_name);

// Thousandths of an inch of a queue paper (given in hundredths of a millimetre).
int64_t paper_thousandths(const QueuePaper& p);

// "PRN4W ano INIT4W  ne VIDEO xx": the driver loaded, the printer
// initialised, the screen mode (left out when 0).
std::string driver_status_line(bool driver_loaded, bool printer_initialised, int video_mode);

// The test page as report lines: for every step of its command list a
// label and the sample line, each in the attribute of its pitch and style.
std::vector<std::string> test_page_lines();

// The snapshot the window's printing items read.
struct PrinterSnapshot {
  std::optional<PrinterDriver> driver;
  std::string driver_name;
  int port = 0;
  std::string port_path;
  bool queue_chosen = false;
  std::string queue;
  bool czech_unchanged = false;
  bool reset_on_start = false;
  PrinterBox information;
  std::vector<std::string> queues;  // the server's destinations, the default first
};

class PrinterMenu {
 public:
  ~PrinterMenu();
  // Interpreter thread: takes what the items need from the reports state
  // (asks the print server for its queues and paper).
  void publish(const ReportsState& st);
  // Window thread: the box a printing item shows (menu_command ids 1-3).
  std::optional<PrinterBox> choose(int command);
  // Waits until a test page being written is done (tests, the end).
  void wait();
  PrinterSnapshot snapshot() const;

 private:
  void print_test_page(const PrinterSnapshot& s);
  mutable std::mutex mutex_;
  PrinterSnapshot snapshot_;
  std::thread test_page_;
};

// The reports subsystem's menu service (kept in its slot).
std::shared_ptr<PrinterMenu> printer_menu(Runtime& rt);
// A printing item chosen in the window (on the interpreter thread, which
// serves the window's choices): the snapshot is brought up to date first.
std::optional<PrinterBox> choose_printer_item(Runtime& rt, int id);

}  // namespace sestava::reports
