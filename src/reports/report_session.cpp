/*
 * Runs one report from choosing its destination to recording its result. The constructor opens
 * exactly one sink, sends the driver's start bytes where a printer stream needs them, and starts a
 * LineStream that writes into that sink. finish() ends the stream first and then commits, sends or
 * discards the sink's output; cancel() abandons both, and done_ keeps the destructor from doing it
 * again. The remaining functions ask for file names, download laser fonts and copy the stream's
 * position for print expressions.
 */
#include "reports/report_session.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "base/error_numbers.h"
#include "base/key_codes.h"
#include "platform/paths.h"
#include "base/koi8.h"
#include "reports/laser_fonts.h"
#include "reports/pdf_session.h"
#include "reports/port_printer.h"
#include "reports/printer_queue.h"
#include "reports/reports_state.h"
#include "runtime/host.h"
#include "runtime/messages.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"
#include "runtime/typed_input.h"

namespace sestava::reports {

namespace {

constexpr int message_printing = 78;
constexpr int message_empty_report = 104;
constexpr int message_output_file = 19;
constexpr int message_page_picture = 172;  // "Soubor s obrázkem: "
constexpr int message_overwrite = 250;
constexpr int screen_channel = 5;
constexpr int key_esc = 27;
constexpr const char* file_exists = "Soubor existuje!";

// The environment variable wins when it holds a positive number; text or 0 falls through to the
// driver's value, or to 5000 without a driver.
int printer_timeout(const ReportsState& st) {
  if (const char* t = std::getenv("SESTAVA_PRINTER_TIMEOUT")) {
    int n = std::atoi(t);
    if (n > 0) return n;
  }
  return st.driver ? st.driver->timeout_seconds : 5000;
}

int wait_key(Runtime& rt, std::string_view text) {
  if (!text.empty()) rt.host.message_line(text);
  // With no more input the answer is Esc, so an unattended run gives up instead of hanging on a
  // question.
  if (rt.host.input_exhausted()) return key_esc;
  KeyCode k = read_answer_key(rt);
  return int(k);
}

// A page wait with the time-out of `.delay`: 0 when no key came in time
// (at once under `.stoptime`, and when nobody can answer: the time-out
// would pass all the same).
int wait_key_timed(Runtime& rt, std::string_view text, int tenths) {
  // Zero or less means no time limit, and then exhausted input counts as Esc, not as 0.
  if (tenths <= 0) return wait_key(rt, text);
  if (!text.empty()) rt.host.message_line(text);
  if (rt.no_wait || reports_state(rt).stop_waits) return 0;
  // For 30 tenths the keyboard is polled up to 30 times with an idle wait after each miss, so a
  // key ends the wait early.
  for (int waited = 0; waited < tenths; ++waited) {
    if (KeyCode k = rt.keys.read()) return int(k & 0xFFFF);
    if (rt.host.input_exhausted()) return 0;
    rt.host.idle_wait(100);
  }
  return 0;
}

}  // namespace

// The order of the tests decides the destination: PDF, other file, screen channel, print queue,
// and the port when nothing else applies. A chosen file therefore wins even when the report starts
// on the screen channel.
ReportSession::ReportSession(Runtime& rt, const ReportStart& start, PageBlocks blocks) : rt_(rt) {
  ReportsState& st = reports_state(rt);
  ReportSettings& s = st.settings;
  // The pointer leads into the reports state and the sinks keep it, so the state's driver must not
  // be replaced while a session runs. An unloaded driver counts as none.
  const PrinterDriver* driver = st.driver && st.driver->loaded() ? &*st.driver : nullptr;
  ReportSink* sink = nullptr;
  if (s.file.kind == FileKind::pdf) {
    pdf_ = open_pdf_output(rt, start);
    sink = pdf_.get();
  } else if (s.file.kind != FileKind::none) {
    std::string path = to_linux_path(s.file.name, rt.settings.drives);
    ByteConversion conversion{s.code_page_from, s.code_page_to};
    FileKind kind = s.file.kind == FileKind::printer ? FileKind::printer : s.file.kind;
    // The callback holds its own copy of the file name, so later changes of the settings do not
    // alter the error text.
    file_ = std::make_unique<FileSink>(path, kind, s.file.append, conversion,
                                       [&rt, name = s.file.name](int e) {
                                         fail_file(rt, name, errors::file_write_error, e);
                                       },
                                       kind == FileKind::printer ? driver : nullptr);
    if (!file_->ok()) fail_file(rt, s.file.name, errors::file_cannot_create, file_->open_error());
    // Plain files get the program's text encoding unless a code-page conversion is active: that
    // one already decides the bytes, and encoding them again would garble them.
    if (kind == FileKind::plain && !conversion.active()) file_->set_text_encoding(rt.settings.text_files);
    if (kind == FileKind::printer && driver && driver->kind == PrinterKind::laser && s.file.option == 2)
      send_laser_fonts(rt, *driver, [this](std::string_view b) {
        file_->control(b);
        return true;
      });
    // The start bytes follow the fonts and precede the first line, because the stream is not
    // started until the end of the constructor.
    if (kind == FileKind::printer && driver)
      file_->control(printer_start_bytes(*driver, st.reset_on_start, s.needle_page_length));
    sink = file_.get();
  } else if (start.channel == screen_channel) {
    screen_ = std::make_unique<ScreenSink>([&rt](std::string_view t) { rt.host.window_text(t, 1); },
                                           [&rt] { rt.host.window_newline(); }, false);
    sink = screen_.get();
  } else if (st.queue_chosen || (driver && (driver->spooled_raw || driver->windows_type()))) {
    // A queue of the print server takes the byte stream as a raw job.
    TranslationState ts;
    ts.czech_unchanged = st.czech_unchanged;
    // A heading "Sklad\nLeden" gives the job title "Sklad"; when the first line is empty the
    // relation name is used.
    std::string title = start.heading.substr(0, start.heading.find('\n'));
    if (title.empty()) title = start.relation_name;
    queue_ = std::make_unique<QueueSink>(st.queue, koi8::to_utf8(title), driver, ts, queue_job_options(s.orientation));
    // A named queue is reported by its name; for the default queue, which has no name here, the
    // CUPS message is shown.
    if (!queue_->ok()) fail_statement(rt, errors::printer_cannot_open, st.queue.empty() ? queue_->error() : st.queue);
    if (driver) queue_->control(printer_start_bytes(*driver, st.reset_on_start, s.needle_page_length));
    sink = queue_.get();
  } else {
    std::string path = port_printer_path(st, st.port);
    TranslationState ts;
    ts.czech_unchanged = st.czech_unchanged;
    port_ = std::make_unique<PortSink>(
        path, printer_timeout(st),
        [&rt] {
          // Asked when the port is not ready: Esc or C gives up, any other key tries again.
          std::string text = error_text(rt, errors::printer_not_ready);
          int key = wait_key(rt, text);
          return !(key == key_esc || key == 'c' || key == 'C');
        },
        driver, ts);
    if (!port_->ok()) fail_statement(rt, errors::printer_cannot_open, path);
    if (driver) port_->control(printer_start_bytes(*driver, st.reset_on_start, s.needle_page_length));
    sink = port_.get();
  }
  // The notice is left out on the screen, where it would mix with the report itself.
  if (sink != screen_.get()) rt.host.message_line(message(message_printing));
  ReportPrompts prompts;
  prompts.wait_key = [&rt](std::string_view text, int timeout_tenths) {
    return wait_key_timed(rt, text, timeout_tenths);
  };
  // The stream writes through a reference to the sink, so the sink must exist before it and stay
  // open until the stream is finished or aborted.
  stream_ = std::make_unique<LineStream>(s, *sink, prompts);
  stream_->start(start, std::move(blocks));
}

ReportSession::~ReportSession() {
  if (!done_) cancel();
}

void ReportSession::cancel() {
  // Set first, so that a later finish() returns an aborted summary and the destructor does nothing
  // more.
  done_ = true;
  if (stream_) stream_->abort();
  if (file_) file_->cancel();
  if (pdf_) pdf_->cancel();
  if (port_) port_->close();
  if (queue_) queue_->cancel();
}

// Order matters: the stream may still write its last lines, so it ends before any sink is closed.
// Calling this on a session already done touches nothing and returns a summary marked aborted.
ReportSummary ReportSession::finish(bool eject, bool check_empty) {
  ReportSummary summary;
  if (done_) {
    summary.aborted = true;
    return summary;
  }
  // If the user has given up on the port, the stream is aborted before it is finished, so the
  // report counts as aborted.
  if (port_ && port_->abandoned()) stream_->abort();
  stream_->finish(eject);
  if (port_) {
    // The port is asked again after closing, since the output can also be abandoned while the rest
    // is being sent.
    port_->close();
    if (port_->abandoned()) stream_->abort();
  }
  // An aborted stream skips the queue's finish() and is cancelled below. On failure done_ is set
  // before the error is raised, so the destructor does not cancel a second time.
  if (queue_ && !stream_->aborted() && !queue_->finish()) {
    done_ = true;
    fail_statement(rt_, errors::printer_cannot_open, queue_->error());
  }
  if (queue_ && stream_->aborted()) queue_->cancel();
  summary.aborted = stream_->aborted();
  summary.printed_pages = stream_->printed_pages();
  summary.empty = stream_->nothing_printed();
  done_ = true;
  if (summary.aborted) {
    if (file_) file_->cancel();
    if (pdf_) pdf_->cancel();
    return summary;
  }
  // An empty report is dropped just when the caller asked for the check; otherwise its file is
  // committed even with nothing printed.
  bool drop = summary.empty && check_empty;
  if (drop) {
    rt_.host.message_line(message(message_empty_report));
    warning_sound(rt_, 0);
  }
  if (file_) {
    // An empty report leaves no file of its own; a file it was to append
    // to stays as it was.
    if (drop && file_->created()) file_->commit(false);
    else if (drop) file_->cancel();
    else file_->commit(true);
  }
  if (pdf_) finish_pdf_output(rt_, *pdf_, !drop);
  return summary;
}

// Returns true once all steps of a download succeed, false when the user gives up. The callbacks
// do the reading, sending and reporting, so the same download serves a file or any other target.
bool send_laser_fonts(Runtime& rt, const PrinterDriver& d, const std::function<bool(std::string_view)>& send) {
  FontDownloadSteps steps;
  steps.read = [&rt](const std::string& name) -> std::optional<std::string> {
    // The name is looked up on the configured drives first, then among the system files. A missing
    // or unreadable file yields no value, which leaves the reaction to the download routine.
    std::optional<std::string> path = resolve_existing(name, rt.settings.drives);
    if (!path) path = rt.find_system_file(name);
    if (!path) return std::nullopt;
    std::ifstream in(*path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
  };
  steps.send = send;
  steps.tell = [&rt](int error, const std::string& name) {
    rt.host.message_line(error_text(rt, error) + " " + name);
  };
  // Any key but Esc or C repeats the whole download, not just the font that failed. Unattended
  // runs get Esc from wait_key() and leave the loop.
  for (;;) {
    if (download_laser_fonts(d, steps)) return true;
    int key = wait_key(rt, error_text(rt, errors::laser_font_failed));
    if (key == key_esc || key == 'c' || key == 'C') return false;
  }
}

void store_report_results(Runtime& rt, const ReportSummary& summary) {
  rt.vars.set_system_number(SysVar::poc1, number_from_int(summary.printed_pages));
}

// Returns false when the report should not run. Reports without a file and previews need no name
// and pass at once.
bool choose_output_file(Runtime& rt, ReportSettings& s, const AskAnswer& ask) {
  if (s.file.kind == FileKind::none || s.preview()) return true;
  for (;;) {
    std::string name = s.fixed_output;
    if (name.empty()) {
      std::optional<std::string> typed =
          ask ? ask(message(message_output_file)) : read_typed_line(rt, message(message_output_file));
      if (!typed || typed->empty()) return false;
      name = *typed;
    }
    s.file.name = name;
    // Appending keeps the old content, so the overwrite question does not apply.
    if (s.file.append) return true;
    struct stat st;
    // When stat() fails, the name is taken as free; a path that cannot be created shows up when
    // FileSink opens it.
    if (::stat(to_linux_path(name, rt.settings.drives).c_str(), &st) != 0) return true;
    rt.host.beep();
    rt.host.message_line(file_exists);
    int key = wait_key(rt, message(message_overwrite));
    if (key == 'a' || key == 'A' || key == 'y' || key == 'Y') return true;
    // "No" asks for another name; Esc (and every unattended run) ends the report.
    if (key == key_esc || !s.fixed_output.empty()) return false;
  }
}

// The setting changes after the file has been found, so an empty answer or a wrong name leaves the
// previous picture in place.
bool choose_page_picture(Runtime& rt, ReportSettings& s, bool asked, const AskAnswer& ask) {
  if (!asked) return true;
  std::optional<std::string> typed =
      ask ? ask(message(message_page_picture)) : read_typed_line(rt, message(message_page_picture));
  if (!typed || typed->empty()) return false;
  struct stat st;
  if (::stat(to_linux_path(*typed, rt.settings.drives).c_str(), &st) != 0)
    fail_file(rt, *typed, errors::file_cannot_open, ENOENT);
  s.page_picture = *typed;
  return true;
}

// Copies a snapshot of the stream and settings, so it has to be called again whenever the position
// moves.
void update_print_context(PrintContext& c, Runtime& rt, const LineStream& stream) {
  const ReportSettings& s = reports_state(rt).settings;
  const ReportStart& start = stream.started_with();
  c.page = stream.page().page;
  c.line_on_page = stream.page().lines_written;
  // The total is 64-bit and the context field is narrower: 3,000,000,000 lines are shown as
  // 2,147,483,647 instead of wrapping to a negative number.
  c.lines_printed = int32_t(std::min<int64_t>(stream.lines_total(), 0x7FFFFFFF));
  c.clock = start.clock;
  c.relation = start.relation_name;
  c.heading = start.heading;
  c.decimal_point = s.decimal_point;
  c.left_margin = stream.page().margin;
  c.underline_char = s.underline_char;
  c.table_mode = s.table_mode();
  c.attribute = s.attribute;
  // Colours are optional from the end: a list of three sets the field colour and leaves the text
  // colour 0.
  c.field_colour = s.colours.size() >= 3 ? s.colours[2] : 0;
  c.text_colour = s.colours.size() >= 4 ? s.colours[3] : 0;
  // This one is a pointer, not a copy: the context sees the runtime's flag change and must not be
  // used after the runtime is gone.
  c.running = &rt.in_print_block;
}

}  // namespace sestava::reports
