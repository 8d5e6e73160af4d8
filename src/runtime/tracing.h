// Tracing: the statement trace into the trace window or a trace file, the
// trace categories of `.et` and the watch list of variables. Every traced
// line is masked first (runtime/secret_masking.h).
#pragma once
#include <cstdint>
#include <deque>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/secret_masking.h"

namespace sestava {

class Runtime;

constexpr int trace_off = 0;
constexpr int trace_window = -5;
constexpr int trace_file = -10;

// ORDER TRACE CATEGORIES: bits of TraceState::categories.
namespace trace_category {
constexpr uint32_t statements = 1u << 0;  // "com"
constexpr uint32_t texts = 1u << 1;       // "txt": argument texts of operations
constexpr uint32_t labels = 1u << 2;      // "lbl": labels reached
constexpr uint32_t calls = 1u << 3;       // "gsb": calls and returns
constexpr uint32_t inserts = 1u << 4;     // "ins": included text
constexpr uint32_t opens = 1u << 5;       // "opn": files opened and closed
constexpr uint32_t all_but_calls = statements | texts | labels | inserts | opens;
}  // namespace trace_category

// What `.enable trace` and `.et` set up. The Runtime's `tracing` flag is on
// exactly while level is not trace_off.
struct TraceState {
  int level = trace_off;               // 0 off, -5 trace window, -10 trace file
  std::ofstream file;                  // the trace file while level is -10
  std::string file_name;               // as the command file named it
  uint32_t categories = trace_category::all_but_calls;
  std::vector<std::string> watched;    // names on the watch list (lower case)
  std::vector<std::string> watched_values;  // their values when last looked at
  std::string last_statement;          // the statement traced last (for watch reports)
  // The last lines of the trace window (KOI8-ČS, masked), which the debug
  // window shows; kept after tracing ends so that the trace can be read.
  std::deque<std::string> window_lines;
  // The debug window started this trace: its lines go only there, not to
  // standard error under a full-screen console.
  bool window_only = false;
};
constexpr size_t trace_window_lines = 500;

// Starts tracing into the trace window (`.enable trace`).
void start_trace_window(Runtime& rt);
// Ends tracing and closes a trace file (`.dt`, `.disable trace`, the end).
void stop_trace(Runtime& rt);
// True when tracing is on and the category is traced.
bool trace_wanted(const Runtime& rt, uint32_t category);

// Writes one line (KOI8-ČS) to the trace output: the trace file while
// tracing into a file, else the trace window (standard error when headless).
// Every line passes the password masking first.
void write_trace(Runtime& rt, std::string_view text);

// The command loop's hook before each statement: shows the statement (with
// passwords masked) when statements are traced, and reports assignments to
// watched variables made by the statement before.
void trace_statement(Runtime& rt, std::string_view statement);

// Registers `.et` and `.dt`.
void register_tracing(Runtime& rt);

}  // namespace sestava
