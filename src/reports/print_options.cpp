/*
 * Turns the answers of a check menu into print options and prints a list of lines with them.
 * ask_print_options puts the questions and hands the raw answers to print_options_for, which asks
 * nothing and only works out page size, heading, numbering and margin. print_text takes the
 * finished options, lends them to the runtime's shared report settings for one report session, and
 * puts the old settings back.
 */
#include "reports/print_options.h"

#include <algorithm>
#include <cstdlib>

#include "base/koi8.h"
#include "reports/report_session.h"
#include "reports/reports_state.h"
#include "runtime/messages.h"

namespace sestava::reports {

namespace {

constexpr int small_print_width = 110;
constexpr uint8_t small_print_attribute = 0x33;
constexpr int wide_viewer_width = 200;
// Each small count is the normal one times 8/6, rounded down: 65 gives 86 and 62 gives 82.
constexpr int fanfold_lines = 65, fanfold_lines_small = 86;
constexpr int single_lines = 62, single_lines_small = 82;
constexpr int message_default_heading = 247;  // "Výpis ze souboru: "
constexpr const char* heading_prompt = " Nadpis sestavy ";
constexpr const char* margin_prompt = "ok:";

}  // namespace

PrintOptions print_options_for(const PrintOptionChoices& c, const ReportSettings::PrinterDefaults& printer,
                               const std::string& file_name, bool wide_viewer, const std::string& heading,
                               int margin_answer) {
  PrintOptions o;
  const bool small = c[small_print];
  o.start.channel = 6;
  // Small print takes precedence over the wide viewer, and the printer's own width is used when
  // neither applies.
  o.start.line_width = small ? small_print_width : wide_viewer ? wide_viewer_width : printer.line_width;
  o.attribute = small ? small_print_attribute : printer.attribute;
  // With configured single sheets the fanfold choice has no effect.
  if (!printer.single_sheets) {
    if (c[fanfold]) o.start.lines_per_page = small ? fanfold_lines_small : fanfold_lines;
    else o.start.lines_per_page = small ? single_lines_small : single_lines;
  } else {
    // Configured single sheets: their lines at 6 lines per inch, at 8 in small print.
    o.start.lines_per_page = small ? printer.lines_per_page * 8 / 6 : printer.lines_per_page;
  }
  // An own heading counts only together with the header choice.
  if (c[header]) o.start.heading = c[own_heading] ? heading : message(message_default_heading) + file_name;
  o.start.first_page_number = c[numbering] ? 1 : -1;
  o.start.relation_name = file_name;
  o.eject_at_end = c[eject_at_end];
  // The clamp turns an answer of -5 into 0 and cuts a too large one to line_width_max.
  o.left_margin = c[PrintOption::margin] ? std::clamp(margin_answer, 0, line_width_max) : 0;
  return o;
}

std::optional<PrintOptions> ask_print_options(const PrintOptionQuestions& q,
                                              const ReportSettings::PrinterDefaults& printer,
                                              const std::string& file_name, bool wide_viewer) {
  std::array<std::string, option_count> items;
  for (size_t i = 0; i < option_count; ++i) items[i] = koi8::from_utf8(print_option_items[i]);
  std::optional<PrintOptionChoices> chosen = q.check_menu(items, print_options_preset);
  // Cancelling the menu or a later question gives nullopt, so a caller never gets half-answered
  // options.
  if (!chosen) return std::nullopt;
  std::string heading;
  if ((*chosen)[own_heading]) {
    std::optional<std::string> h = q.ask(koi8::from_utf8(heading_prompt), message(message_default_heading) + file_name);
    if (!h) return std::nullopt;
    heading = *h;
  }
  int margin_answer = 0;
  if ((*chosen)[PrintOption::margin]) {
    std::optional<std::string> m = q.ask(margin_prompt, "0");
    if (!m) return std::nullopt;
    margin_answer = std::atoi(m->c_str());  // a decimal number; anything else is no margin
  }
  return print_options_for(*chosen, printer, file_name, wide_viewer, heading, margin_answer);
}

bool print_text(Runtime& rt, const std::vector<std::string>& lines, const PrintOptions& options) {
  ReportSettings& s = reports_state(rt).settings;
  // The report's own settings: restored afterwards, whatever happens.
  struct Keep {
    ReportSettings& s;
    ReportSettings saved;
    // keep is declared before the session, so the session is destroyed first, while the borrowed
    // settings still stand.
    ~Keep() { s = saved; }
  } keep{s, s};
  s.file = FileOutput{};
  s.left_margin = options.left_margin;
  s.attribute = options.attribute;
  s.eject_at_end = options.eject_at_end;
  s.lines_per_page = options.start.lines_per_page;
  s.line_width = options.start.line_width;
  ReportStart start = options.start;
  start.clock = report_clock();
  ReportSession session(rt, start);
  for (const std::string& l : lines) {
    // An abort only stops the feeding: finish still runs, and its summary decides the result.
    if (session.stream().aborted()) break;
    session.stream().emit(l);
  }
  ReportSummary r = session.finish(true, false);
  return !r.aborted;
}

}  // namespace sestava::reports
