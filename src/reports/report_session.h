// One report from its start to its end: the output (screen, print file or
// printer), the line stream and its page state, the progress text. A
// session finishes in `finish`; on every other way out (an abort key, a
// numbered error unwinding to the command loop's recovery point) its
// destructor cancels: the temporary print file is removed, the printer
// output is dropped, and the old file stays as it was.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "reports/line_stream.h"
#include "reports/print_block.h"
#include "reports/report_output.h"

namespace sestava {
class Runtime;
}

namespace sestava::reports {

class PortSink;
class QueueSink;
class PdfSink;

struct ReportSummary {
  int32_t printed_pages = 0;
  bool aborted = false;
  bool empty = false;
};

class ReportSession {
 public:
  // Opens the output the report settings name (a file output switch, or
  // the screen or printer channel of `start`) and starts the stream. A file
  // or printer that cannot be opened raises its numbered error.
  ReportSession(Runtime& rt, const ReportStart& start, PageBlocks blocks = {});
  ~ReportSession();
  ReportSession(const ReportSession&) = delete;
  ReportSession& operator=(const ReportSession&) = delete;

  LineStream& stream() { return *stream_; }
  // Ends the report. With `check_empty` a report that printed nothing shows
  // "Požadovaná sestava (protokol) je prázdná" and leaves no file it made.
  ReportSummary finish(bool eject = true, bool check_empty = true);
  // Ends it as aborted.
  void cancel();

 private:
  Runtime& rt_;
  std::unique_ptr<FileSink> file_;
  std::unique_ptr<PortSink> port_;
  std::unique_ptr<QueueSink> queue_;
  std::unique_ptr<PdfSink> pdf_;
  std::unique_ptr<ScreenSink> screen_;
  std::unique_ptr<LineStream> stream_;
  bool done_ = false;
};

// Sends the laser driver's font downloads through `send` (files found in
// the current folder or on the system path). After a failure message 202
// is shown and a key read: Esc or C gives up, any other key starts again.
bool send_laser_fonts(Runtime& rt, const PrinterDriver& d, const std::function<bool(std::string_view)>& send);

// What the items of a print block read from the running report: page and
// line numbers, the clock, the relation, the heading, the table mode, the
// colours of the `cl` list (3 field values, 4 texts) and the runtime's
// print-block flag.
void update_print_context(PrintContext& c, Runtime& rt, const LineStream& stream);

// For the operations that keep a report's results in system variables:
// $poc1 the printed pages (last printed page - first page + 1). Whether it
// was aborted is the operation's completion state ($stav 2).
void store_report_results(Runtime& rt, const ReportSummary& summary);

// Asks for the output file of a file output switch (the fixed output file
// when one is set): "Jméno výstupního souboru:", and "Soubor existuje!" /
// "Přepsat a/n? " before overwriting. False: the report is not made (no
// name, or Esc at the question).
// `ask` reads an answer (the operation's argument source); without it the
// name is typed.
using AskAnswer = std::function<std::optional<std::string>(const std::string& prompt)>;
bool choose_output_file(Runtime& rt, ReportSettings& s, const AskAnswer& ask = {});

// Asks for the page picture of `hp` ("Soubor s obrázkem: ") when the switch
// list had it; a file that does not exist fails the report before anything
// is written. False: no name was given and the report is not made.
bool choose_page_picture(Runtime& rt, ReportSettings& s, bool asked, const AskAnswer& ask = {});

}  // namespace sestava::reports
