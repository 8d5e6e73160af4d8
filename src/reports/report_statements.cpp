/*
 * Turns report and printer directives into state that later reports and printer output read.
 * Handlers take their arguments from the runtime's current line, check them, and keep the result
 * in the ReportsState shared through the runtime's slot. A driver load also refills the printer
 * defaults from which a switch list starts. The text listing works on the same settings: it resets
 * them, lets a switch list fill them, settles the file names, and only then opens a session and
 * feeds it line by line. Registration at the end binds the handlers to keyword ids and the listing
 * to its operation code.
 */
#include "reports/report_statements.h"

#include <fstream>
#include <sstream>

#include "base/error_numbers.h"
#include "base/decimal.h"
#include "platform/paths.h"
#include "reports/attributed_line.h"
#include "reports/operation_answers.h"
#include "reports/printer_driver.h"
#include "reports/printer_output.h"
#include "reports/port_printer.h"
#include "reports/printer_queue.h"
#include "reports/report_session.h"
#include "reports/printer_information.h"
#include "reports/reports_state.h"
#include "reports/switch_list.h"
#include "runtime/expressions.h"
#include "runtime/keyword_ids.h"
#include "runtime/messages.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"
#include "runtime/typed_input.h"

namespace sestava {

namespace {

using reports::ReportsState;
using reports::reports_state;

constexpr const char* driver_names[] = {"prn5w", "prn4w"};
constexpr int delay_seconds_max = 3600;
constexpr int message_source_file = 20;
constexpr int message_listing_of = 233;

// Tells an omitted optional argument from one that follows. The blanks are skipped for good, so a
// caller that gets false stands on the first character of the argument.
bool at_statement_end(Line& L) {
  L.skip_blanks();
  uint8_t c = L.peek_statement();
  return c == 0 || c == ';';
}

// A word up to the next blank or ';' (file names of the directives).
std::string read_word(Runtime& rt) {
  Line& L = rt.line;
  L.skip_blanks();
  // Stays empty when the statement ends here; callers give that their own meaning, such as the
  // built-in driver names in `load_driver`. A blank ends the word, so a file name cannot contain
  // one.
  std::string w;
  while (!L.at_end() && L.peek_statement() > ' ' && L.peek_statement() != ';') w += char(L.take_statement());
  return w;
}

// A single character (or "c" in double quotes).
std::optional<char> read_character(Runtime& rt) {
  Line& L = rt.line;
  L.skip_blanks();
  uint8_t c = L.peek_statement();
  // The closing quote must stand exactly two places on, which lets a blank or ';' be given as the
  // character. If it does not, the opening quote is itself the character: `"ab` gives '"' and
  // leaves the position on a.
  if (c == '"' && L.at(L.stmt + 1) && L.at(L.stmt + 2) == '"') {
    c = L.at(L.stmt + 1);
    L.stmt += 3;
    return char(c);
  }
  if (c > ' ' && c != ';') {
    L.take_statement();
    return char(c);
  }
  return std::nullopt;
}

int64_t read_int(Runtime& rt) { return to_int64(eval_number(rt)); }

StatementResult line_char(Runtime& rt) {
  // Without a character the directive goes back to '-', the value the settings start with.
  reports_state(rt).settings.underline_char = read_character(rt).value_or('-');
  return StatementResult::continue_line;
}

StatementResult fix_output(Runtime& rt) {
  // A directive without a name clears the fixed file, so that file output switches ask for a name
  // again.
  reports_state(rt).settings.fixed_output = read_word(rt);
  return StatementResult::continue_line;
}

// `.delay n` seconds, `.delay n#` tenths of a second.
StatementResult delay(Runtime& rt) {
  // A missing number means 0, which ends the waiting.
  int64_t n = at_statement_end(rt.line) ? 0 : read_int(rt);
  bool tenths = false;
  if (rt.line.peek_statement() == '#') {
    rt.line.take_statement();
    tenths = true;
  }
  // The limit is one hour in either unit: 3600 seconds or 3600 * 10 = 36000 tenths. Checking the
  // 64-bit value first keeps the narrowing to int below in range.
  if (n < 0 || n > delay_seconds_max * (tenths ? 10 : 1)) fail_statement(rt, errors::invalid_number, std::to_string(n));
  // Both forms are stored in tenths: `.delay 3` gives 30 and `.delay 25#` gives 25.
  reports_state(rt).settings.page_wait_tenths = int(tenths ? n : n * 10);
  rt.options.delay_tenths = int(tenths ? n : n * 10);  // lists and menus wait as long
  return StatementResult::continue_line;
}

// `.settxt file`: the replacement texts of report output, one a line.
StatementResult settxt(Runtime& rt) {
  std::string name = read_word(rt);
  std::optional<std::string> path = resolve_existing(name, rt.settings.drives);
  std::ifstream in(path ? *path : std::string(), std::ios::binary);
  // The error leaves before anything is stored, so the texts of an earlier `.settxt` stay in force
  // when the file cannot be opened.
  if (!path || !in) fail_statement(rt, errors::file_cannot_open, name);
  std::vector<std::string> texts;
  std::string line;
  while (std::getline(in, line)) {
    // The file is read in binary, so a CR LF line end leaves its CR here. Empty lines are kept,
    // because dropping one would shift the position of the texts after it.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    texts.push_back(line);
  }
  reports_state(rt).replacement_texts = std::move(texts);
  return StatementResult::next_line;
}

// The screen mode the status line names, from the rows the screen has.
constexpr struct {
  int rows;
  int mode;
} screen_modes_by_rows[] = {{25, 13}, {28, 15}, {30, 25}};

// A screen with 28 rows gives 15; a row count that is not in the table gives 0. The columns are
// fetched only because the host call returns both.
int video_mode(Runtime& rt) {
  int rows = 0, columns = 0;
  rt.host.screen_size(rows, columns);
  for (const auto& m : screen_modes_by_rows)
    if (m.rows == rows) return m.mode;
  return 0;
}

// The window's printing items see the printer the directives chose (only
// when a window offers them).
void publish_printer(const ReportsState& st) {
  if (st.menu) st.menu->publish(st);
}

// Starts from default values, so nothing of a previous driver survives when there is no driver or
// it brings no settings. The width is cut to line_buffer_size - 3 = 1021. Only the printer
// defaults change here; the working values of the settings are left alone.
void apply_driver_settings(ReportsState& st) {
  reports::ReportSettings::PrinterDefaults p;
  if (st.driver && st.driver->has_settings) {
    p.single_sheets = st.driver->single_sheets;
    p.attribute = st.driver->attribute;
    p.lines_per_page = st.driver->lines_per_page;
    p.line_width = std::min(st.driver->line_width, reports::line_width_max);
  }
  st.settings.printer = p;
}

// Loads a driver file; the load result is reported through the error file.
void load_driver(Runtime& rt, const std::string& name) {
  ReportsState& st = reports_state(rt);
  // The old driver goes before the new one is looked for, so a failed load ends with no driver and
  // not with the previous one. The printer must then be initialised again.
  st.driver.reset();
  st.printer_initialised = false;
  std::vector<std::string> names;
  // With no name given the built-in names are tried in order, and only these may also be found as
  // system files. A driver named in the directive must be found through the drives.
  if (name.empty()) names.assign(std::begin(driver_names), std::end(driver_names));
  else names.push_back(name);
  std::string text;
  bool found = false;
  for (const std::string& n : names) {
    std::optional<std::string> path = resolve_existing(n, rt.settings.drives);
    if (!path && name.empty()) path = rt.find_system_file(n);
    if (!path) continue;
    std::ifstream in(*path, std::ios::binary);
    // A file that exists but cannot be opened is passed over like a missing one, so the next name
    // still gets its turn.
    if (!in) continue;
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    found = true;
    st.driver_name = n;
    break;
  }
  // A missing file is put into the same result type as a parse error, so that one path below
  // handles both.
  reports::DriverLoad load = found ? reports::parse_printer_driver(text)
                                   : reports::DriverLoad{std::nullopt, errors::printer_driver_missing, name};
  st.driver_error = load.error;
  if (load.driver) {
    st.driver = std::move(load.driver);
    st.port = st.driver->port;
  }
  // Runs before the error is raised, so that after a failed load the defaults are already back at
  // 65 lines and 80 columns.
  apply_driver_settings(st);
  if (load.error) raise_error(rt, load.error, load.detail);
}

StatementResult setprn(Runtime& rt) {
  std::string name = read_word(rt);
  if (!at_statement_end(rt.line)) {
    int64_t port = read_int(rt);
    // Checked as a 64-bit number, before the cast to int could change its value. Port 0 is LPT1,
    // so 9 is LPT10.
    if (port < 0 || port > 9) fail_statement(rt, errors::invalid_number, std::to_string(port));
    reports_state(rt).port = int(port);
  }
  load_driver(rt, name);
  ReportsState& st = reports_state(rt);
  // A laser printer gets its fonts now, unless the directive was `.setprn#`.
  if (st.driver && st.driver->kind == reports::PrinterKind::laser && st.driver->laser_font_files > 0 &&
      !rt.regs.is(kw::setlpt_hash)) {
    reports::PortSink port(reports::port_printer_path(st, st.port), reports::probe_timeout_seconds, [] { return false; });
    bool sent = port.ok() && reports::send_laser_fonts(rt, *st.driver, [&port](std::string_view b) {
      // The answer to each block tells the font sender whether the port still takes data; once it
      // has been abandoned the sender is told false.
      port.control(b);
      return !port.abandoned();
    });
    // The printer counts as initialised only if the port opened, the fonts were sent and the last
    // flush succeeded. A failed step leaves `$prn` showing N.
    st.printer_initialised = sent && port.flush();
  }
  rt.host.status_line(reports::driver_status_line(st.driver.has_value(), st.printer_initialised, video_mode(rt)));
  publish_printer(st);
  // The load result is read back from the state, where `load_driver` left it; 0 means that the
  // driver was read.
  return reports_state(rt).driver_error ? StatementResult::unwind : StatementResult::next_line;
}

StatementResult setprnnum(Runtime& rt) {
  int64_t port = read_int(rt);
  if (port < 0 || port > 9) fail_statement(rt, errors::invalid_number, std::to_string(port));
  reports_state(rt).port = int(port);
  publish_printer(reports_state(rt));
  return StatementResult::continue_line;
}

StatementResult setlpdriver(Runtime& rt) {
  rt.line.stmt = rt.line.text.size();  // three arguments, taken and ignored
  return StatementResult::next_line;
}

StatementResult lpczech(Runtime& rt) {
  // One handler serves both keywords of the pair: the keyword in the registers decides, so
  // `lpczech` sets the flag and `nolpczech` clears it.
  reports_state(rt).czech_unchanged = rt.regs.is(kw::lpczech);
  return StatementResult::continue_line;
}

StatementResult lpreset(Runtime& rt) {
  // Set by `lpreset` and cleared by `nolpreset` in the same way. `lptfnt` passes the flag on when
  // it builds the start sequences.
  reports_state(rt).reset_on_start = rt.regs.is(kw::lpreset);
  return StatementResult::continue_line;
}

// `.lptfnt`: sends the start sequences to the port printer now; $stav tells
// whether it worked.
StatementResult lptfnt(Runtime& rt) {
  ReportsState& st = reports_state(rt);
  bool ok = false;
  // With no driver, one that is not loaded or one of the windows type, no port is opened and the
  // result stays 0.
  if (st.driver && st.driver->loaded() && !st.driver->windows_type()) {
    reports::PortSink port(reports::port_printer_path(st, st.port), reports::probe_timeout_seconds, [] { return false; });
    if (port.ok()) {
      port.control(reports::printer_start_bytes(*st.driver, st.reset_on_start));
      ok = port.flush();
    }
  }
  // Assigned on failure too, so an unsuccessful attempt also takes back the initialised state of
  // an earlier one.
  st.printer_initialised = ok;
  rt.vars.set_system_number(SysVar::stav, number_from_int(ok ? 1 : 0));
  return StatementResult::continue_line;
}

// `.page`: on a printer queue a job "Page" that holds one form feed; a
// port printer has no page to end.
StatementResult page(Runtime& rt) {
  ReportsState& st = reports_state(rt);
  if (!st.queue_chosen) return StatementResult::continue_line;
  reports::QueueSink job(st.queue, "Page");
  if (!job.ok()) fail_statement(rt, errors::printer_cannot_open, job.error());
  job.control("\f");
  // A job that opened can still fail when it is finished; both cases raise the same error number
  // with the job's own text.
  if (!job.finish()) fail_statement(rt, errors::printer_cannot_open, job.error());
  return StatementResult::continue_line;
}

// `.setprns name`: the named queue of the print server becomes the printer.
StatementResult setprns(Runtime& rt) {
  std::string name = read_word(rt);
  // The name is checked before the state is touched, so an unknown queue leaves the earlier choice
  // as it was.
  if (!reports::queue_exists(name)) fail_statement(rt, errors::printer_not_found, name);
  ReportsState& st = reports_state(rt);
  st.queue = name;
  // Kept apart from the name, because an empty name is itself a valid choice: the server's default
  // queue.
  st.queue_chosen = true;
  publish_printer(st);
  return StatementResult::next_line;
}

// `.setprnd`: the printer choice. The queues are listed and one is typed
// (Enter takes the default); $stav gets 1 chosen, 0 when there is no queue
// or the name is unknown, -1 when the choice was cancelled.
StatementResult setprnd(Runtime& rt) {
  std::vector<std::string> names = reports::queue_names();
  int result = 0;
  if (!names.empty()) {
    std::string list;
    for (const std::string& n : names) list += (list.empty() ? "" : ", ") + n;
    rt.host.message_line(list);
    std::optional<std::string> typed = read_typed_line(rt, "Tiskárna:");
    // No value at all is a cancelled input, while an empty text is a plain Enter. The two must
    // stay apart, since the first gives -1 and the second takes the first queue of the list.
    if (!typed) {
      result = -1;
    } else {
      std::string name = typed->empty() ? names.front() : *typed;
      if (reports::queue_exists(name)) {
        reports_state(rt).queue = name;
        reports_state(rt).queue_chosen = true;
        result = 1;
      }
    }
  }
  rt.vars.set_system_number(SysVar::stav, number_from_int(result));
  return StatementResult::next_line;
}

// `$prn`: the printer set-up in the template "NES+N+0+LI+BA021+RP060+CP072":
// the driver's type code (NES without a driver), A/N whether the printer
// was initialised, the port number, LI single sheets or SK fanfold, the
// print attribute in octal, lines per page and line width. $stav and
// $exstat get the port's status byte, $filerr 0 when it reports ready.
StatementResult prn_value(Runtime& rt) {
  ReportsState& st = reports_state(rt);
  // The fields come from the printer defaults and not from the working values, so a report's
  // switch list does not change what `$prn` shows.
  const reports::ReportSettings& s = st.settings;
  char text[64];
  std::string type = "NES";
  if (st.driver && st.driver->loaded()) {
    char t[8];
    std::snprintf(t, sizeof t, "%03d", st.driver->type_code % 1000);
    type = t;
  }
  // The remainders hold the fields to their width in the template. With no driver, port 0 and the
  // default settings the text is "NES+N+0+SK+BA021+RP065+CP080"; 021 is the attribute 0x11 in
  // octal.
  std::snprintf(text, sizeof text, "%s+%c+%d+%s+BA%03o+RP%03d+CP%03d", type.c_str(),
                st.printer_initialised ? 'A' : 'N', st.port % 10, s.printer.single_sheets ? "LI" : "SK",
                unsigned(s.printer.attribute), s.printer.lines_per_page % 1000, s.printer.line_width % 1000);
  rt.vars.set_string("$prn", text);
  // A chosen queue has no port to ask, so it is reported as ready without a query.
  uint8_t status = st.queue_chosen ? reports::port_status_ready
                                   : reports::port_printer_status(reports::port_printer_path(st, st.port));
  rt.vars.set_system_number(SysVar::stav, number_from_int(status));
  rt.vars.set_system_number(SysVar::exstat, number_from_int(status));
  rt.vars.set_system_number(SysVar::filerr, number_from_int(reports::port_status_failed(status) ? 1 : 0));
  return StatementResult::continue_line;
}

StatementResult setprninch(Runtime& rt) {
  int64_t n = read_int(rt);
  // Zero and negative values are refused; there is no upper limit, and the value is kept in 64
  // bits.
  if (n <= 0) fail_statement(rt, errors::invalid_number, std::to_string(n));
  reports_state(rt).length_calibration = n;
  return StatementResult::continue_line;
}

StatementResult zoom(Runtime& rt) {
  ReportsState& st = reports_state(rt);
  if (at_statement_end(rt.line)) {
    st.settings.zoom_x = st.settings.zoom_y = 100;
    return StatementResult::continue_line;
  }
  int64_t x = read_int(rt);
  rt.line.skip_blanks();
  if (rt.line.peek_statement() == ',') rt.line.take_statement();
  // One number serves both directions: `.zoom 50` gives 50 and 50, `.zoom 50,80` gives 50 and 80.
  // The comma may be left out.
  int64_t y = at_statement_end(rt.line) ? x : read_int(rt);
  // Both numbers are checked before either is stored, so a bad second one cannot leave half of a
  // new zoom behind.
  if (x < 1 || x > 10000 || y < 1 || y > 10000) fail_statement(rt, errors::invalid_number);
  st.settings.zoom_x = int(x);
  st.settings.zoom_y = int(y);
  return StatementResult::continue_line;
}

StatementResult euro(Runtime& rt) {
  int64_t n = read_int(rt);
  if (n < 0 || n > 255) fail_statement(rt, errors::invalid_number, std::to_string(n));
  reports_state(rt).euro_character = int(n);
  return StatementResult::continue_line;
}

// `lst`: lists a text file as a report: the source file, then the switch
// list (and the output file of a file output switch).
int list_text_file(Runtime& rt, OperationContext& op) {
  // Returns 1 for a finished listing, 2 for an aborted one and 3 when it is not made because an
  // answer was missing. All questions go through this one object, so the order of the calls below
  // fixes the order in which the answers are taken.
  reports::OperationAnswers answers(rt, op);
  std::optional<std::string> source = answers.next(message(message_source_file));
  if (!source || source->empty()) return 3;
  std::optional<std::string> path = resolve_existing(*source, rt.settings.drives);
  std::ifstream in(path ? *path : std::string(), std::ios::binary);
  // The source is opened before the shared settings are reset, so a wrong name does not disturb
  // them.
  if (!path || !in) fail_file(rt, *source, errors::file_cannot_open, ENOENT);
  ReportsState& st = reports_state(rt);
  reports::ReportSettings& s = st.settings;
  // The settings are shared by every report, so without this reset the switches of the previous
  // report would carry over into this one.
  reports::reset_for_switch_list(s, rt.decimal_point);
  reports::OwnCodes own{{"01", "02", "03", "04", "05", "06", "kb", "tb", "bi", "pr", "ka", "r2", "ce", "hs", "ig"}, 0};
  std::vector<int> values;
  // Unlike a missing source name, a missing switch list does not stop the listing.
  std::optional<std::string> modes = answers.next(message(2));
  reports::SwitchListResult r = reports::parse_switch_list(modes.value_or(""), own, values, s, [&rt](int n) {
    return std::optional<int64_t>(n >= 0 && n < 1000 ? std::optional<int64_t>() : std::nullopt);
  });
  if (!r.ok) fail_statement(rt, r.error, r.bad);
  if (!reports::choose_page_picture(rt, s, r.asks_picture, [&answers](const std::string& p) { return answers.next(p); }))
    return 3;
  if (!reports::choose_output_file(rt, s, [&answers](const std::string& p) { return answers.next(p); })) return 3;
  reports::ReportStart start;
  start.channel = 6;
  // Taken over only now, because the switch list may have changed the width and the page length.
  start.line_width = s.line_width;
  start.lines_per_page = s.lines_per_page;
  start.relation_name = *source;
  start.heading = message(message_listing_of) + *source;
  start.clock = reports::report_clock();
  // Opened after the last question, so that a refused answer returns before there is any output to
  // undo.
  reports::ReportSession session(rt, start);
  std::string line;
  while (std::getline(in, line) && !session.stream().aborted()) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Tested after the CR is removed, so a form feed followed by CR LF also turns the page. Only a
    // line with nothing else on it does so; in a longer line the form feed is passed on with the
    // text.
    if (line == "\f") {
      session.stream().new_page();
      continue;
    }
    // A new string for each line, because the text is appended to it.
    std::string attributed;
    reports::append_text(attributed, line);
    session.stream().emit(attributed);
  }
  // With the second argument true, a source file without lines ends as an empty report.
  reports::ReportSummary summary = session.finish(true, true);
  reports::store_report_results(rt, summary);
  return summary.aborted ? 2 : 1;
}

}  // namespace

// Where two keywords share a handler, the handler looks at the registers to see which one was
// used, so both entries of a pair are needed. The listing is an operation and not a statement, so
// it goes into the operations table under its code.
void register_report_statements(Runtime& rt) {
  StatementTable& t = rt.statements;
  t.add(kw::line_char, line_char);
  t.add(kw::fix_output, fix_output);
  t.add(kw::delay, delay);
  t.add(kw::settxt, settxt);
  t.add(kw::setlpt, setprn);
  t.add(kw::setlpt_hash, setprn);
  t.add(kw::setlptnum, setprnnum);
  t.add(kw::setlpdriver, setlpdriver);
  t.add(kw::lpczech, lpczech);
  t.add(kw::nolpczech, lpczech);
  t.add(kw::lpreset, lpreset);
  t.add(kw::nolpreset, lpreset);
  t.add(kw::lptfnt, lptfnt);
  t.add(kw::page, page);
  t.add(kw::setprninch, setprninch);
  t.add(kw::zoom, zoom);
  t.add(kw::euro, euro);
  t.add(slot::setprns_directive, setprns);
  t.add(kw::setprnd, setprnd);
  t.add(kw::sys_prn, prn_value);
  rt.operations[size_t(op::lst.code)] = list_text_file;
}

}  // namespace sestava
