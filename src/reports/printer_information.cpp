/*
 * Builds the boxes and the test page behind the window's printing items. State flows one way:
 * publish condenses the reports state into a snapshot under a mutex, and choose answers from a
 * copy of it without touching the live state. The test page is written on a separate thread that
 * holds its own copy, through a queue sink or a port sink. Publish has to come before choose,
 * otherwise the answers rest on an empty snapshot. Texts are written here in UTF-8 and converted
 * to KOI8-ČS for the boxes and page lines.
 */
#include "reports/printer_information.h"

#include <cstdio>

#include "base/koi8.h"
#include "reports/attributed_line.h"
#include "reports/port_printer.h"
#include "reports/printer_output.h"
#include "reports/reports_state.h"
#include "runtime/runtime.h"

namespace sestava::reports {

namespace {

constexpr const char* information_title = "Parametry tisku -";
constexpr const char* inch_sign = "\"";
constexpr const char* port_text = "Souborový tisk\nna kanál: %d - LPT%d";
constexpr const char* no_driver_text = "%s se nenašel nebo je prázdný";
constexpr const char* test_page_title = "Zkouška tisku";
constexpr const char* setup_title = "Nastavení tisku";
constexpr const char* no_queue_text = "Není nainstalována\nžádná tiskárna\n nebo nelze standardně nastavit";
constexpr const char* no_queue_title = "Upozornění";
constexpr const char* test_page_sent = "Zkouška tisku odeslána na ";
constexpr const char* current_mark = " *";
constexpr const char* sample_line =
    "Zkouška tisku áäčďéěíĺľňóôŕřšťúůýž ÁÄČĎÉĚÍĹĽŇÓÔŔŘŠŤÚŮÝŽ 0123456789 @#$%&*()[]{}<>";

// The steps of the test page: line spacing, pitch, bold, italic, underline.
struct TestStep {
  int lines_per_inch;
  int pitch;
  bool bold, italic, underline;
};
constexpr int test_pitches[] = {5, 10, 12, 17, 20};
// The pitch's sequence of attribute group 0 (10 characters per inch is the
// printer's normal pitch, digit 1 of the default attribute 021).
constexpr struct {
  int pitch;
  int digit;
} pitch_digits[] = {{5, 4}, {10, 1}, {12, 2}, {17, 3}, {20, 5}};
// Blocks of the five pitches: plain; bold; bold and italic; italic and
// underlined at 8 lines per inch; all three at 6 lines per inch.
constexpr struct {
  int lines_per_inch;
  bool bold, italic, underline;
} test_blocks[] = {
    {6, false, false, false}, {6, true, false, false}, {6, true, true, false},
    {8, false, true, true},   {6, true, true, true},
};
constexpr int double_strike_on = 2, double_strike_off = 3;
constexpr int underline_on = 1;

// Packs three octal digits, one for each attribute group: underline in the highest, strike in the
// middle, pitch in the lowest. Pitch 12 in bold gives 0, 2, 2, that is 022 or 18; plain pitch 10
// gives 031 or 25. A pitch missing from the table falls back to digit 1.
uint8_t test_attribute(const TestStep& s) {
  int d0 = 1;
  for (const auto& p : pitch_digits)
    if (p.pitch == s.pitch) d0 = p.digit;
  int d1 = s.bold ? double_strike_on : double_strike_off;
  int d2 = s.underline ? underline_on : 0;
  return uint8_t(d2 << 6 | d1 << 3 | d0);
}

std::string k(const char* utf8) { return koi8::from_utf8(utf8); }

}  // namespace

// 2540 hundredths of a millimetre make 1000 thousandths of an inch; adding 1270, half the divisor,
// rounds to the nearest. A length of 29700 gives 11693.
int64_t paper_thousandths(const QueuePaper& p) { return (int64_t(p.length) * 1000 + 1270) / 2540; }

// A length of 11693 shows as 11.693 inches, 297 mm, 70 lines at 6 per inch and 93 at 8, since the
// divisions drop the remainder. The queue name goes into the title as it is, without conversion.
PrinterBox queue_information(const std::string& queue, int dpi_x, int dpi_y, int64_t length, int planes) {
  PrinterBox b;
  b.title = k(information_title) + queue;
  char text[256];
  // Millimetres are length x 254 / 10000, whole; the page holds length x 6
  // (or 8) / 1000 lines.
  std::snprintf(text, sizeof text,
                "DPI vodorovně/svisle: %d/%d\ndélka strany: %lld.%03lld%s, %lld mm,\n"
                "počet řádků: %lld 1/6%s, %lld 1/8%s\npočet barevných rovin: %d",
                dpi_x, dpi_y, (long long)(length / 1000), (long long)(length % 1000), inch_sign,
                (long long)(length * 254 / 10000), (long long)(length * 6 / 1000), inch_sign,
                (long long)(length * 8 / 1000), inch_sign, planes);
  b.text = k(text);
  return b;
}

// A null driver selects the "not found" text with the driver's name. Ports count from zero, so
// port 0 is shown as LPT1.
PrinterBox port_information(const PrinterDriver* driver, int port, const std::string& driver_name) {
  PrinterBox b;
  char text[160];
  if (!driver) {
    b.title = k(information_title);
    std::snprintf(text, sizeof text, no_driver_text, driver_name.c_str());
  } else {
    b.title = k(information_title) + "LPT" + std::to_string(port + 1);
    std::snprintf(text, sizeof text, port_text, port, port + 1);
  }
  b.text = k(text);
  return b;
}

// " ne" is padded to the width of "ano", which keeps the columns in place. The remainder by 100
// holds the mode to two digits, so the small buffer suffices.
std::string driver_status_line(bool loaded, bool initialised, int video_mode) {
  std::string s = std::string("PRN4W ") + (loaded ? "ano" : " ne") + " INIT4W " + (initialised ? "ano" : " ne");
  if (video_mode > 0) {
    char v[16];
    std::snprintf(v, sizeof v, " VIDEO %2d", video_mode % 100);
    s += v;
  }
  return s;
}

std::vector<std::string> test_page_lines() {
  std::vector<std::string> lines;
  const std::string sample = k(sample_line);
  // Five blocks of five pitches give 25 lines, with the pitch changing fastest. The attribute is
  // put first so that it governs both the label and the sample.
  for (const auto& block : test_blocks)
    for (int pitch : test_pitches) {
      TestStep st{block.lines_per_inch, pitch, block.bold, block.italic, block.underline};
      std::string line;
      append_attribute(line, test_attribute(st));
      std::string label = std::to_string(pitch) + " zn/palec, " + std::to_string(st.lines_per_inch) + " ř/palec";
      if (st.bold) label += ", tučně";
      if (st.italic) label += ", kurzíva";
      if (st.underline) label += ", podtrženo";
      line += k(label.c_str());
      line += ": ";
      line += sample;
      lines.push_back(std::move(line));
    }
  return lines;
}

// The page thread uses this object, and destroying a std::thread that is still joinable ends the
// program, so it is joined first.
PrinterMenu::~PrinterMenu() { wait(); }

// The snapshot is built in a local without the lock, because asking for queues and paper may take
// time; the mutex is held only for the final move, so readers wait briefly.
void PrinterMenu::publish(const ReportsState& st) {
  PrinterSnapshot s;
  s.driver = st.driver;
  s.driver_name = st.driver_name.empty() ? "PRN5W" : koi8::upper(st.driver_name);
  s.port = st.port;
  s.port_path = port_printer_path(st, st.port);
  // A driver that spools raw or is of a Windows type goes through a queue even when the user chose
  // none.
  s.queue_chosen = st.queue_chosen || (st.driver && (st.driver->spooled_raw || st.driver->windows_type()));
  s.queue = st.queue;
  s.czech_unchanged = st.czech_unchanged;
  s.reset_on_start = st.reset_on_start;
  if (s.queue_chosen) {
    s.queues = queue_names();
    // With no queue named, the first one in the list stands in for it; print_test uses the same
    // rule for the name it reports.
    std::string name = st.queue.empty() && !s.queues.empty() ? s.queues.front() : st.queue;
    // Only Windows types carry a resolution in `third`; for other kinds the field means something
    // else, so the default applies.
    int dpi = st.driver && st.driver->windows_type() && st.driver->third > 0 ? st.driver->third : resolution_default;
    s.information = queue_information(name, dpi, dpi, paper_thousandths(queue_paper(st.queue)), colour_planes_default);
  } else {
    s.information = port_information(st.driver ? &*st.driver : nullptr, st.port, s.driver_name);
  }
  std::lock_guard<std::mutex> lock(mutex_);
  snapshot_ = std::move(s);
}

// Returns a copy made under the lock, so the caller can use it freely while a new snapshot is
// published.
PrinterSnapshot PrinterMenu::snapshot() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return snapshot_;
}

std::optional<PrinterBox> PrinterMenu::choose(int command) {
  constexpr int print_setup = 1, print_parameters = 2, print_test = 3;  // the menu's item ids
  // Taken once, so the whole answer rests on one consistent state. An unknown command gives
  // nothing.
  PrinterSnapshot s = snapshot();
  switch (command) {
    case print_parameters: return s.information;
    case print_setup: {
      // The list is filled only when a queue is in use, so an empty one means "no printer" only
      // together with queue_chosen.
      if (s.queue_chosen && s.queues.empty()) return PrinterBox{k(no_queue_title), k(no_queue_text)};
      PrinterBox b{k(setup_title), {}};
      if (!s.queue_chosen) {
        b.text = k("Tiskárna na kanálu ") + "LPT" + std::to_string(s.port + 1) + " (" + s.port_path + ")";
        return b;
      }
      for (size_t i = 0; i < s.queues.size(); ++i) {
        if (i) b.text += '\n';
        b.text += s.queues[i];
        // Exactly the name in use is marked, or the first entry when none is named.
        if (s.queues[i] == s.queue || (s.queue.empty() && i == 0)) b.text += current_mark;
      }
      return b;
    }
    case print_test: {
      // Blocks until the previous page is done. It is also required by the assignment below, since
      // assigning to a joinable std::thread ends the program.
      wait();  // one test page at a time
      std::string where = s.queue_chosen ? (s.queue.empty() && !s.queues.empty() ? s.queues.front() : s.queue)
                                         : "LPT" + std::to_string(s.port + 1);
      // The snapshot is captured by value, so a later publish cannot change the driver under the
      // running page. The box is returned without waiting for the page.
      test_page_ = std::thread([this, s] { print_test_page(s); });
      return PrinterBox{k(test_page_title), k(test_page_sent) + where};
    }
    default: return std::nullopt;
  }
}

// Does nothing when no page was started or the last one has already been joined.
void PrinterMenu::wait() {
  if (test_page_.joinable()) test_page_.join();
}

void PrinterMenu::print_test_page(const PrinterSnapshot& s) {
  // Points into the snapshot held by the thread, so it stays valid for the whole page. It is null
  // without a loaded driver; the start bytes are then left out and the sink gets the null pointer.
  const PrinterDriver* d = s.driver && s.driver->loaded() ? &*s.driver : nullptr;
  TranslationState ts;
  ts.czech_unchanged = s.czech_unchanged;
  auto write = [&](ReportSink& sink) {
    if (d) sink.control(printer_start_bytes(*d, s.reset_on_start));
    bool first = true;
    for (const std::string& line : test_page_lines()) {
      // Line ends go between the lines, not after the last one, which is closed by the carriage
      // return and form feed below.
      if (!first) sink.control("\r\n");
      first = false;
      sink.line(line);
    }
    sink.control("\r\f");
  };
  if (s.queue_chosen) {
    QueueSink job(s.queue, test_page_title, d, ts);
    // A sink that could not be opened ends the page quietly, as there is no one on this thread to
    // tell.
    if (!job.ok()) return;
    write(job);
    job.finish();
  } else {
    // Nobody answers on this thread: a printer that takes nothing within
    // the deadline is given up.
    PortSink port(s.port_path, probe_timeout_seconds, [] { return false; }, d, ts);
    if (!port.ok()) return;
    write(port);
    port.close();
  }
}

// Created on first use and shared afterwards; the returned pointer keeps the menu alive for its
// holder.
std::shared_ptr<PrinterMenu> printer_menu(Runtime& rt) {
  ReportsState& st = reports_state(rt);
  if (!st.menu) st.menu = std::make_shared<PrinterMenu>();
  return st.menu;
}

// Publishing on every choice means that a changed port, queue or driver shows up at once.
std::optional<PrinterBox> choose_printer_item(Runtime& rt, int id) {
  std::shared_ptr<PrinterMenu> menu = printer_menu(rt);
  menu->publish(reports_state(rt));
  return menu->choose(id);
}

}  // namespace sestava::reports
