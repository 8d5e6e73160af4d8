/*
 * Carries out the statements that turn report and text files into RTF and move text between files
 * and the clipboard. Each handler reads its operands from the statement line, loads its input, has
 * the reports code convert it and hands the result to a file, the clipboard or both. Shared
 * helpers do the reading and writing, so file errors are reported alike. The handlers can be
 * reached once `register_exchange_statements` has entered them in the runtime's table.
 */
#include "reports/exchange/exchange_statements.h"

#include <cerrno>
#include <fstream>
#include <sstream>

#include "base/error_numbers.h"
#include "base/koi8.h"
#include "console/console_host.h"
#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "reports/reports_state.h"
#include "reports/rtf_conversion.h"
#include "runtime/keyword_ids.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"

namespace sestava {

namespace {

constexpr const char* rtf_template_name = "bexolrtf";
constexpr size_t rtf_template_min = 50;
constexpr int windows_pitch_scale_limit = 100;  // font records give pitch / 10 up to this value
constexpr int font_record_pitch = 2;

// The comma is optional: blanks alone also part two operands.
void skip_separator(Line& L) {
  L.skip_blanks();
  if (L.peek_statement() == ',') L.take_statement();
  L.skip_blanks();
}

bool at_statement_end(Line& L) {
  L.skip_blanks();
  uint8_t c = L.peek_statement();
  return c == 0 || c == ';';
}

// A file name up to a blank, ',' or ';'.
std::string read_name(Runtime& rt) {
  Line& L = rt.line;
  L.skip_blanks();
  std::string w;
  while (!L.at_end() && L.peek_statement() > ' ' && L.peek_statement() != ';' && L.peek_statement() != ',')
    w += char(L.take_statement());
  return w;
}

// A leading '!' before the file name.
bool read_bang(Runtime& rt) {
  rt.line.skip_blanks();
  if (rt.line.peek_statement() != '!') return false;
  rt.line.take_statement();
  return true;
}

// Reads the whole file as bytes, with no change of line ends. A name that is empty, cannot be
// resolved or cannot be opened gives the same error.
std::string read_input(Runtime& rt, const std::string& name) {
  std::optional<std::string> path = resolve_existing(name, rt.settings.drives);
  std::ifstream in(path ? *path : std::string(), std::ios::binary);
  if (!path || !in || name.empty()) fail_file(rt, name, errors::file_cannot_open, ENOENT);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The caller chooses the error number, which serves both for a missing name and for a failed
// write.
void write_output(Runtime& rt, const std::string& name, std::string_view bytes, int error) {
  if (name.empty()) fail_statement(rt, error);
  platform::SysResult r = platform::replace_file_contents(to_linux_path(name, rt.settings.drives), bytes);
  if (!r.ok()) fail_file(rt, name, error, r.error);
}

console::Clipboard& clipboard_of(Runtime& rt) {
  console::ConsoleHost* c = console::console_of(rt.host);
  // The clipboard is reached through the console, so a host without one fails the statement.
  if (!c) fail_statement(rt, errors::file_cannot_open);
  return c->clipboard();
}

// The pitch classes of the loaded Windows printer driver's fonts.
reports::RtfPitches pitches_of(Runtime& rt) {
  reports::RtfPitches p;
  const std::optional<reports::PrinterDriver>& d = reports::reports_state(rt).driver;
  // With no driver, or one of another kind, the default pitches stand.
  if (!d || (d->kind != reports::PrinterKind::windows && d->kind != reports::PrinterKind::windows_alt)) return p;
  for (size_t i = 0; i < d->fonts.size() && i < p.per_ten_inches.size(); ++i) {
    // A record too short to hold a pitch leaves that font's default in place.
    if (d->fonts[i].numbers.size() <= size_t(font_record_pitch)) continue;
    int v = d->fonts[i].numbers[size_t(font_record_pitch)];
    // A stored 12 becomes 120 and 100 becomes 1000, while 120 is above the limit and stays as it
    // is.
    p.per_ten_inches[i] = v <= windows_pitch_scale_limit ? 10 * v : v;
  }
  return p;
}

// .reportrtf report, rtf[, 1]
StatementResult reportrtf(Runtime& rt) {
  std::string report = read_name(rt);
  skip_separator(rt.line);
  std::string target = read_name(rt);
  skip_separator(rt.line);
  bool landscape = false;
  // Only the exact word "1" selects landscape; any other word leaves it off.
  if (!at_statement_end(rt.line)) landscape = read_name(rt) == "1";
  std::string text = read_input(rt, report);
  write_output(rt, target, reports::report_to_rtf(text, pitches_of(rt), landscape), errors::file_cannot_create);
  return StatementResult::continue_line;
}

// .putcliprtf text[, rtf]
StatementResult putcliprtf(Runtime& rt) {
  std::string source = read_name(rt);
  skip_separator(rt.line);
  std::string target = at_statement_end(rt.line) ? std::string() : read_name(rt);
  // A system file: beside the program, or in PREFIX/share/sestava when installed.
  const std::string template_path = rt.find_system_file(rtf_template_name).value_or(std::string());
  std::ifstream t(template_path, std::ios::binary);
  std::ostringstream ts;
  if (t) ts << t.rdbuf();
  // The size test also catches an empty template, which opens without error. It comes before the
  // source is read, so a missing template is what gets reported first.
  if (!t || ts.str().size() < rtf_template_min) fail_file(rt, rtf_template_name, errors::file_cannot_open, ENOENT);
  std::string text = read_input(rt, source);
  std::string rtf = reports::text_to_rtf(text, ts.str());
  if (!target.empty()) write_output(rt, target, rtf, errors::file_cannot_create);
  // The clipboard gets the text in two forms, rich and plain, whether or not a file was asked for.
  clipboard_of(rt).set_rich_text(rtf, reports::clipboard_text(text, false));
  return StatementResult::continue_line;
}

// .putclip [!]file
StatementResult putclip(Runtime& rt) {
  // The '!' has to be taken first, since `read_name` would make it part of the name.
  bool already_windows = read_bang(rt);
  std::string text = read_input(rt, read_name(rt));
  clipboard_of(rt).set_text_utf8(reports::clipboard_text(text, already_windows));
  return StatementResult::continue_line;
}

// .putclips text: the rest of the statement.
StatementResult putclips(Runtime& rt) {
  Line& L = rt.line;
  L.skip_blanks();
  // Unlike a file name, this text keeps its blanks, ',' and ';': just a zero or the end of the
  // line stops it.
  std::string text;
  while (!L.at_end() && L.peek_statement() != 0) text += char(L.take_statement());
  clipboard_of(rt).set_text_utf8(reports::clipboard_text(text, false));
  return StatementResult::continue_line;
}

// .getclip [!]file
StatementResult getclip(Runtime& rt) {
  bool internal = read_bang(rt);
  std::string name = read_name(rt);
  std::string bytes = reports::clipboard_file_bytes(clipboard_of(rt).text_utf8(), internal);
  // A missing name is noticed only here, after the clipboard has been read and converted.
  write_output(rt, name, bytes, errors::cannot_open);
  return StatementResult::continue_line;
}

}  // namespace

void register_exchange_statements(Runtime& rt) {
  StatementTable& t = rt.statements;
  t.add(slot::reportrtf_directive, reportrtf);
  t.add(slot::putcliprtf_directive, putcliprtf);
  t.add(slot::getclip_directive, getclip);
  t.add(kw::putclip, putclip);
  t.add(kw::putclips, putclips);
}

}  // namespace sestava
