/*
 * Parses the tracing statements and sends traced lines to a file, to a bounded list of window
 * lines or to standard error. The handlers set up rt.trace and rt.tracing, which stop_trace resets
 * together. Before each statement trace_statement compares the watched variables with their
 * remembered values, then writes the statement if its category is on. Lines written here go
 * through write_trace, which masks them but does not check categories: callers ask trace_wanted
 * first.
 */
#include "runtime/tracing.h"

#include <cerrno>
#include <cstdio>

#include "base/koi8.h"
#include "platform/paths.h"
#include "base/error_numbers.h"
#include "runtime/expressions.h"
#include "runtime/output.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"

namespace sestava {
namespace {

constexpr const char* watch_mark = "==> ";       // a watched variable changed
constexpr const char* undefined_mark = "\x01";      // a watched name that is no variable yet

struct TraceCategoryWord {
  const char* word;
  uint32_t bit;
};
// The words must be lower case, because read_word lowers what it reads before the comparison.
constexpr TraceCategoryWord trace_category_words[] = {
    {"com", trace_category::statements}, {"txt", trace_category::texts},
    {"lbl", trace_category::labels},     {"gsb", trace_category::calls},
    {"ins", trace_category::inserts},    {"opn", trace_category::opens},
};

uint8_t lower_ascii(uint8_t c) { return c >= 'A' && c <= 'Z' ? uint8_t(c + 32) : c; }

// A missing variable gives the mark, not an empty text, so creating a variable that holds an empty
// text still counts as a change.
std::string watched_value(Runtime& rt, const std::string& name) {
  auto v = find_value(rt, name);
  return v ? value_text(*v) : std::string(undefined_mark);
}

void report_watch_changes(Runtime& rt) {
  TraceState& t = rt.trace;
  for (size_t i = 0; i < t.watched.size(); ++i) {
    std::string now = watched_value(rt, t.watched[i]);
    if (now == t.watched_values[i]) continue;
    // Stored before the test for the mark: with x = 5, then erased, then 5 again, the erasure
    // passes silently but the second 5 is reported.
    t.watched_values[i] = now;
    if (now == undefined_mark) continue;
    std::string shown = t.watched[i] + " = " + now;
    rt.host.message_line(mask_secrets(shown));
    write_trace(rt, watch_mark + shown);
    // The statement that assigned it is the line before, unless statements
    // are not traced.
    if (!t.last_statement.empty() && !trace_wanted(rt, trace_category::statements))
      write_trace(rt, t.last_statement);
  }
}

// Reads a word of letters at the statement position (lower case).
std::string read_word(Line& L) {
  std::string w;
  while (std::isalpha(L.peek_statement())) w.push_back(char(lower_ascii(L.take_statement())));
  return w;
}

StatementResult et_statement(Runtime& rt) {
  Line& L = rt.line;
  L.skip_blanks();
  std::string name;
  bool append = false;
  if (L.peek_statement() == '"') {
    L.take_statement();
    while (!L.at_end() && L.peek_statement() != '"') name.push_back(char(L.take_statement()));
    // Without a closing quote the name runs to the end of the line. An empty name selects the
    // trace window.
    if (L.peek_statement() == '"') L.take_statement();
    if (L.peek_statement() == '+') {
      L.take_statement();
      append = true;
    }
  }
  // Categories and the watch list, read before anything changes.
  uint32_t categories = 0;
  std::vector<std::string> watched;
  for (;;) {
    L.skip_blanks();
    if (L.peek_statement() == ',') {
      L.take_statement();
      continue;
    }
    if (L.at_end() || L.peek_statement() == ';') break;
    std::string w = read_word(L);
    if (w == "var") {
      L.skip_blanks();
      if (L.peek_statement() != '(') fail_statement(rt, errors::missing_parenthesis);
      L.take_statement();
      for (;;) {
        L.skip_blanks();
        if (L.peek_statement() == ')') {
          L.take_statement();
          break;
        }
        if (L.at_end()) fail_statement(rt, errors::missing_parenthesis);
        watched.push_back(read_name(rt));
        L.skip_blanks();
        if (L.peek_statement() == ',') L.take_statement();
      }
      continue;
    }
    bool known = false;
    // The bits add up: "com,lbl" gives 1 | 4 = 5.
    for (const auto& c : trace_category_words)
      if (w == c.word) categories |= c.bit, known = true;
    if (!known) {
      // Not a category: the rest of the statement is not for `.et`.
      while (!L.at_end() && L.peek_statement() != ';') L.take_statement();
      break;
    }
  }
  // Must come before the open below: std::ofstream::open fails on a stream that is already open.
  // It also drops the former watch list.
  stop_trace(rt);
  TraceState& t = rt.trace;
  if (!name.empty()) {
    std::string path = to_linux_path(name, rt.settings.drives);
    t.file.open(path, append ? std::ios::app | std::ios::binary : std::ios::trunc | std::ios::binary);
    // Level and the tracing flag are still off here, so a failed open leaves no half-started
    // trace.
    if (!t.file) fail_file(rt, name, errors::cannot_open, errno ? errno : EACCES);
    t.file_name = name;
    t.level = trace_file;
  } else {
    t.level = trace_window;
  }
  rt.tracing = true;
  // With no category named, as in `.et var(x)`, statements are traced too.
  t.categories = categories ? categories : trace_category::all_but_calls;
  t.watched = watched;
  t.watched_values.clear();
  // Starting values are taken now, so only later changes are reported; both lists share one index.
  for (const auto& w : t.watched) t.watched_values.push_back(watched_value(rt, w));
  return StatementResult::continue_line;
}

StatementResult dt_statement(Runtime& rt) {
  stop_trace(rt);
  return StatementResult::continue_line;
}

}  // namespace

// stop_trace also resets window_only, so a caller that wants it must set it after this call.
void start_trace_window(Runtime& rt) {
  stop_trace(rt);
  rt.trace.level = trace_window;
  rt.trace.categories = trace_category::all_but_calls;
  rt.tracing = true;
}

void stop_trace(Runtime& rt) {
  TraceState& t = rt.trace;
  if (t.file.is_open()) t.file.close();
  t.file_name.clear();
  t.level = trace_off;
  t.watched.clear();
  t.watched_values.clear();
  t.last_statement.clear();
  t.window_only = false;
  rt.tracing = false;
}

// The flag is tested too because stop_trace leaves the category bits as they were.
bool trace_wanted(const Runtime& rt, uint32_t category) {
  return rt.tracing && (rt.trace.categories & category) != 0;
}

void write_trace(Runtime& rt, std::string_view text) {
  TraceState& t = rt.trace;
  // The command loop switches tracing off on its own after a break or a
  // failed command file; the trace file is closed with it.
  if (!rt.tracing) {
    if (t.level != trace_off) stop_trace(rt);
    return;
  }
  std::string line = koi8::to_utf8(mask_secrets(text));
  if (t.level == trace_file && t.file.is_open()) {
    t.file << line << '\n';
    // Flushed per line, so the file can be followed while the run goes on.
    t.file.flush();
    return;
  }
  if (t.level == trace_window) {
    // At 500 lines the oldest makes room. These lines stay in KOI8, while the file and standard
    // error get UTF-8.
    if (t.window_lines.size() >= trace_window_lines) t.window_lines.pop_front();
    t.window_lines.push_back(mask_secrets(text));
    if (t.window_only) return;
  }
  std::fprintf(stderr, "%s\n", line.c_str());
}

void trace_statement(Runtime& rt, std::string_view statement) {
  if (!rt.tracing) {
    if (rt.trace.level != trace_off) stop_trace(rt);
    return;
  }
  // Runs before last_statement is replaced, since a change found now was made by the statement
  // remembered there.
  if (!rt.trace.watched.empty()) report_watch_changes(rt);
  rt.trace.last_statement = std::string(statement);
  if (trace_wanted(rt, trace_category::statements)) write_trace(rt, statement);
}

void register_tracing(Runtime& rt) {
  rt.statements.add(kw::et, et_statement);
  rt.statements.add(kw::dt, dt_statement);
}

}  // namespace sestava
