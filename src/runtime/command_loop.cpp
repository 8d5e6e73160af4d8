#include "runtime/command_loop.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include <cstring>
#include <new>
#include <optional>
#include <stdexcept>

#include "base/koi8.h"
#include "base/bytes_equal.h"
#include "base/error.h"
#include "base/error_numbers.h"
#include "platform/files.h"
#include "runtime/compiled_lines.h"
#include "runtime/control_flow.h"
#include "runtime/keywords.h"
#include "runtime/messages.h"
#include "runtime/operation_line.h"
#include "runtime/options.h"
#include "runtime/output.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"
#include "runtime/tracing.h"
#include "runtime/typed_input.h"

namespace sestava {
namespace {

constexpr uint8_t start_file_mark = 172;  // the start file's name stands between two of these
constexpr int open_files_wanted = 200;

// The step the command loop takes next. The steps after read_line work on the line already in the
// buffer, so one line can pass through classify and dispatch several times.
enum class Next { read_line, classify, rest_of_line, dispatch };

bool starts_with(const std::string& t, std::string_view p) { return std::string_view(t).substr(0, p.size()) == p; }

// "+++" or "---" and more: a marker line that is skipped.
bool marker_line(const std::string& t) {
  // A fourth character is needed: "+++-" is skipped as a marker, while "+++" alone goes on to be
  // classified.
  return t.size() > 3 && (t[0] == '+' || t[0] == '-') && t[1] == t[0] && t[2] == t[0];
}

// The break key and the time limit are polled once per statement.
[[gnu::noinline]] void poll_break_and_time_now(Runtime& rt) {
  if (rt.settings.time_limit_seconds > 0) {
    auto elapsed = std::chrono::steady_clock::now() - rt.started;
    if (elapsed > std::chrono::seconds(rt.settings.time_limit_seconds)) {
      rt.time_limit_reached = true;
      throw Unwind{UnwindKind::abandon, 3, true, "time limit"};
    }
  }
  if (!rt.keys.break_pending() || !rt.breaking_enabled || rt.in_break_dialogue) return;
  if (rt.keys.peek() != key_break) return;
  rt.keys.read();
  rt.in_break_dialogue = true;
  // The two-item choice of message 251: "Ctrl C" abandons, Enter or Esc goes on.
  std::string items = message(251);  // "xCtrl CxxEnter pokračovat": items separated by "x"
  std::string shown;
  for (size_t i = 1; i < items.size(); ++i) shown += items[i] == 'x' ? ' ' : items[i];
  put_line(rt, channel_message_line, shown);
  KeyCode k = read_answer_key(rt);
  rt.in_break_dialogue = false;
  rt.host.message_line("");
  if (k == key_break || k == 'c' || k == 'C') {
    rt.pending_handler.clear();
    rt.tracing = false;
    throw Unwind{UnwindKind::abandon, 3, true, {}};
  }
}

// Most statements run with no time limit and no break key waiting.
inline void poll_break_and_time(Runtime& rt) {
  if (rt.settings.time_limit_seconds > 0 || rt.keys.break_pending()) poll_break_and_time_now(rt);
}

void show_trace(Runtime& rt) {
  if (!rt.tracing) return;
  // Trace categories, the watch list and the masking of passwords: tracing.cpp.
  trace_statement(rt, rt.line.text.substr(rt.line.stmt));
}

}  // namespace

// The keyword lookup of a statement, remembered per place in its source:
// loop bodies are classified once, not on every pass. A remembered match is
// used only when the line still holds the same bytes there.
static KeywordMatch classify_keyword(Runtime& rt) {
  Line& L = rt.line;
  Source& s = rt.source();
  bool cacheable = rt.settings.remembered_forms && s.is_file() && L.source_offset >= 0 && L.stmt < line_max_chars + 1;
  uint64_t key = keyword_place(size_t(L.source_offset), L.stmt);
  if (cacheable) {
    if (const CachedKeyword* found = s.keyword_cache.find(key)) {
      const CachedKeyword& c = *found;
      if (L.stmt + c.text_size <= L.text.size() && bytes_equal(L.text.data() + L.stmt, c.text.data(), c.text_size) &&
          (!c.line_ended || L.stmt + c.text_size == L.text.size())) {
        KeywordMatch m;
        m.group = c.group;
        m.code = c.code;
        m.end = L.stmt + c.length;
        m.negated = c.negated;
        m.semicolon_ends_statement = c.boundary;
        return m;
      }
    }
  }
  KeywordMatch m = lookup_keyword(L.text, L.stmt, rt.lower);
  if (cacheable && s.keyword_cache.size() < 65536) {
    // The match depends on the keyword's bytes and the two after them.
    size_t span = std::min(L.text.size() - std::min(L.stmt, L.text.size()),
                           (m.group ? m.end - L.stmt : size_t(24)) + 2);
    CachedKeyword c;
    c.text_size = uint8_t(std::min(span, c.text.size()));
    std::memcpy(c.text.data(), L.text.data() + L.stmt, c.text_size);
    c.group = m.group;
    c.code = m.code;
    c.length = uint8_t(m.group ? m.end - L.stmt : 0);
    c.negated = m.negated;
    c.boundary = m.semicolon_ends_statement;
    c.line_ended = L.stmt + c.text_size >= L.text.size();
    s.keyword_cache[key] = c;
  }
  return m;
}

// Classifies the statement at the statement position: sets group and code.
// Returns false when the line is to be skipped (comments, markers).
static bool classify(Runtime& rt) {
  Line& L = rt.line;
  if (L.compiled) {
    // Tokens and control bytes of compiled lines lie below the blank: only
    // blanks and tabs are skipped in front of them.
    while (L.stmt < L.text.size() && (L.text[L.stmt] == ' ' || L.text[L.stmt] == '\t')) ++L.stmt;
  } else {
    L.skip_blanks();
  }
  if (L.at_end()) return false;
  if (L.text.size() == L.stmt + 2 && L.text[L.stmt] == '\\' && L.text[L.stmt + 1] == '\\') return false;
  show_trace(rt);
  uint8_t c = L.peek_statement();
  rt.regs.abort_state = 0;
  rt.error_shown = false;
  if (c == '"' || c == start_file_mark) {
    rt.regs.group = slot::text_entry.group;
    rt.regs.code = slot::text_entry.code;  // text entry of the general executor
    return true;
  }
  if (L.compiled && c >= 1 && c < 28) {
    rt.regs.group = c;
    rt.regs.code = L.at(L.stmt + 1);
    L.stmt += 2;
    // A ";" right after the token ends a stand-alone keyword's statement.
    rt.statement_boundary = L.at(L.stmt) == ';';
    if (rt.statement_boundary) ++L.stmt;
    return true;
  }
  if (L.compiled && c >= 28 && c <= 31) {
    rt.regs.group = kw_group::no_keyword;
    rt.regs.code = c;  // compiled control lines
    rt.statement_boundary = false;
    return true;
  }
  // "!" not followed by "." is a comment to the end of the line.
  if (c == '!' && L.at(L.stmt + 1) != '.') return false;
  if (c == '.') {
    switch (pass_over_label(rt)) {
      case LabelPass::none: break;
      case LabelPass::skip_line: return false;
      case LabelPass::rest_of_line: return classify(rt);
    }
  }
  KeywordMatch m = classify_keyword(rt);
  rt.regs.group = m.group;
  rt.regs.code = m.code;
  rt.statement_boundary = false;
  if (m.group != kw_group::no_keyword) {
    L.stmt = m.end;
    rt.statement_boundary = m.semicolon_ends_statement;
  }
  return true;
}

static StatementResult dispatch(Runtime& rt) {
  uint8_t g = rt.regs.group;
  uint8_t c = rt.regs.code;
  if (g == kw_group::dialogues) {
    for (const slot::DirectiveForm& f : slot::directive_forms) {
      if (rt.regs.is(f.word)) {
        g = f.directive.group;
        c = f.directive.code;
        break;
      }
    }
  }
  if (g == kw_group::percent_operations || g == kw_group::operations)
    return run_operation_line(rt, g == kw_group::percent_operations);
  if (g == kw_group::print_block && !rt.in_print_block) return StatementResult::reject_out_of_place;
  // Network words take the path of statements that are no keyword.
  if (g == kw_group::network) g = slot::no_keyword.group, c = slot::no_keyword.code;
  StatementHandler h = rt.statements.get(g, g == kw_group::no_keyword && c > 1 && c < 28 ? 0 : c);
  if (!h) fail_statement(rt, errors::not_available, rt.statement_name(rt.regs.group, rt.regs.code));
  return h(rt);
}

namespace {

Unwind memory_exhausted() { return Unwind{UnwindKind::failed, errors::variable_memory_full, false, {}}; }

// After a statement failed: report what is not reported yet, then hand the
// error to a pending `.onerr` handler (setting where the loop goes on) or
// end the run of the command file. Empty while the loop goes on.
std::optional<LoopVerdict> after_failure(Runtime& rt, const Unwind& u, Next& next) {
  if (u.kind == UnwindKind::abandon) {
    rt.regs.abort_state = u.number;
    rt.host.message_line("");
    return LoopVerdict::reset;
  }
  if (!u.reported && rt.regs.abort_state == 0) raise_error(rt, u.number ? u.number : errors::internal_error, u.detail);
  if (rt.pending_handler.empty() && rt.regs.abort_state == 0) rt.regs.abort_state = 1;
  if (!rt.pending_handler.empty()) {
    std::string h = std::move(rt.pending_handler);
    rt.pending_handler.clear();
    rt.regs.abort_state = 0;
    if (h == "#") {
      rt.vars.set_logical("error", true);
      next = Next::read_line;
    } else {
      rt.line.set(".goto " + h);
      next = Next::classify;
    }
    return std::nullopt;
  }
  ++rt.error_count;
  if (rt.settings.run_only && rt.depth() > 0) return LoopVerdict::resume;
  if (rt.depth() == 0) return LoopVerdict::input_exhausted;
  return LoopVerdict::command_file_failed;
}

}  // namespace

LoopVerdict command_loop(Runtime& rt, EntryMode mode) {
  Next next = mode == EntryMode::start ? Next::classify : Next::read_line;
  for (;;) {
    if (rt.exit_requested) return LoopVerdict::terminate;
    try {
      switch (next) {
        case Next::read_line: {
          // A line compiled on an earlier pass runs without being read,
          // classified and dispatched; one it cannot finish is read below.
          if (rt.settings.remembered_forms && !rt.tracing && !rt.first_line_of_source) {
            if (run_compiled_lines(rt, poll_break_and_time_now) == CompiledRun::left_procedure)
              return LoopVerdict::resume;
            if (rt.exit_requested) continue;
          }
          int r = next_line(rt);
          if (r == -2) throw Unwind{UnwindKind::failed, 0, false, {}};
          if (r == -1) {
            if (rt.depth() == 0) return LoopVerdict::input_exhausted;
            bool library = rt.source().flags & source_library;
            end_source(rt);
            if (library && rt.frames.empty()) return LoopVerdict::resume;
            if (rt.resume_after_source_end) {
              next = Next::rest_of_line;
              rt.resume_after_source_end = false;
            }
            continue;
          }
          bool first = rt.first_line_of_source;
          rt.first_line_of_source = false;
          const std::string& t = rt.line.text;
          if (first && starts_with(t, "#!")) continue;
          if (marker_line(t)) continue;
          // "<*" ... "*>" comment blocks while the option "comment" is on (options.cpp).
          // A line without "<" holds no comment block.
          if (std::memchr(t.data(), '<', t.size()) && !strip_comment_blocks(rt)) continue;
          if (rt.line_read && rt.line_read(rt)) continue;  // an include line: reading goes on in the included text
          next = Next::classify;
          continue;
        }
        case Next::classify:
          poll_break_and_time(rt);
          if (rt.hooks.before_statement.run) rt.hooks.before_statement.run(rt, rt.hooks.before_statement.context);
          // Substituted text is data: it never begins a statement.
          if (!rt.line.data_spans.empty()) {
            size_t at = rt.line.stmt;
            while (rt.line.at(at) == ' ' || rt.line.at(at) == '\t') ++at;
            if (rt.line.in_data(at)) fail_statement(rt, errors::separator_in_value, rt.line.text.substr(at));
          }
          if (!classify(rt)) {
            next = Next::read_line;
            continue;
          }
          if (rt.substitute_statement) rt.substitute_statement(rt);
          next = Next::dispatch;
          continue;
        case Next::rest_of_line: {
          Line& L = rt.line;
          if (rt.statement_boundary) {
            rt.statement_boundary = false;
            next = Next::classify;
            continue;
          }
          L.skip_blanks();
          uint8_t c = L.peek_statement();
          // A separator inside substituted text is part of the value: the
          // statement stopped inside data, and nothing of it runs.
          if ((c == ';' || c == ',' || c == '|') && L.in_data(L.stmt))
            fail_statement(rt, errors::separator_in_value, L.rest());
          if (c == ';') {
            ++L.stmt;
            next = Next::classify;
          } else if ((c == ',' || c == '|') && rt.regs.group != kw_group::no_keyword) {
            ++L.stmt;
            rt.regs.abort_state = 0;
            rt.error_shown = false;
            next = Next::dispatch;  // the same keyword with the next argument list
          } else if (c != 0 && rt.options_statement_without_separator) {
            next = Next::classify;
          } else {
            next = Next::read_line;
          }
          continue;
        }
        case Next::dispatch: {
          StatementResult r = dispatch(rt);
          switch (r) {
            case StatementResult::continue_line: next = Next::rest_of_line; break;
            case StatementResult::unwind:
              throw Unwind{UnwindKind::failed, 0, rt.error_shown, {}};
            case StatementResult::reject_out_of_place:
              fail_statement(rt, errors::out_of_place, rt.statement_name(rt.regs.group, rt.regs.code));
            case StatementResult::next_line:
              next = Next::read_line;
              break;
            case StatementResult::end_source:
              if (rt.depth() == 0) return LoopVerdict::input_exhausted;
              end_source(rt);
              next = rt.resume_after_source_end ? Next::rest_of_line : Next::read_line;
              rt.resume_after_source_end = false;
              break;
            case StatementResult::classify_again:
              next = Next::classify;
              break;
            case StatementResult::leave_loop: return LoopVerdict::resume;
            case StatementResult::run_macro:
              if (rt.macro_handler) {
                // The macro handler may chain into another result.
                rt.regs.abort_state = 0;
                StatementResult m = rt.macro_handler(rt, rt.regs.code);
                if (m == StatementResult::continue_line) next = Next::rest_of_line;
                else if (m == StatementResult::unwind) throw Unwind{UnwindKind::failed, 0, rt.error_shown, {}};
                else next = Next::read_line;
                break;
              }
              next = Next::read_line;
              break;
            case StatementResult::end_program: return LoopVerdict::terminate;
          }
          continue;
        }
      }
    } catch (const Unwind& u) {
      if (auto verdict = after_failure(rt, u, next)) return *verdict;
    } catch (const std::bad_alloc&) {
      // Memory that cannot be had fails the statement that asked for it;
      // what it was building has been dropped, so the report has room.
      if (auto verdict = after_failure(rt, memory_exhausted(), next)) return *verdict;
    } catch (const std::length_error&) {
      if (auto verdict = after_failure(rt, memory_exhausted(), next)) return *verdict;
    }
  }
}

void install_command_loop(Runtime& rt) { rt.enter_command_loop = command_loop; }

int run_interpreter(Runtime& rt, const std::vector<std::string>& args_in) {
  // A handful of files stay open per level; make room as the old consoles did.
  struct rlimit rl;
  if (::getrlimit(RLIMIT_NOFILE, &rl) == 0 && rl.rlim_cur < open_files_wanted) {
    rl.rlim_cur = std::min<rlim_t>(open_files_wanted, rl.rlim_max);
    ::setrlimit(RLIMIT_NOFILE, &rl);
  }
  rt.started = std::chrono::steady_clock::now();
  std::vector<std::string> args = args_in;

  EntryMode mode = EntryMode::normal;
  if (!args.empty() && extension_of(args[0]) == "tmp") {
    // A restart after an external program: the saved state is not kept, so
    // only the exit status is taken over.
    put_message(rt, channel_message_line, 200);
    warning_sound(rt, 0);
    if (args.size() > 1 && args[1].size() >= 7) {
      std::string digits = args[1].substr(4, 3);
      int v = 0;
      for (char ch : digits) v = std::isdigit(uint8_t(ch)) ? v * 10 + (ch - '0') : v;
      rt.vars.set_system_number(SysVar::exstat, number_from_int(v));
    }
    mode = EntryMode::after_program;
  }
  if (!args.empty() && args.back() == "!~!000") {
    args.pop_back();
    rt.window_attribute_flag = true;
  }

  std::string start = args.empty() ? std::string("login") : args[0];
  // The start file is named on the command line, where a relative name is
  // the shell's: from the directory the program was started in, even when
  // that lies outside every drive.
  bool drive_named = start.size() >= 2 && start[1] == ':' && std::isalpha(uint8_t(start[0]));
  if (rt.settings.drives.process_drive == 0 && !drive_named && !start.empty() && start[0] != '/' && start[0] != '\\') {
    std::error_code ec;
    start = koi8::from_utf8(std::filesystem::current_path(ec).string()) + "/" + start;
  }
  if (mode != EntryMode::after_program) {
    // A start file that is there but cannot be read (a directory, no right
    // to read it, a pipe, too large) is reported with its reason, as one
    // that is missing is.
    int why = ENOENT;
    std::string start_path = find_command_file(rt, start, &why);
    if (!start_path.empty()) {
      why = platform::check_regular_file(start_path, command_file_bytes_max).error;
      if (why) start_path.clear();
    }
    if (!start_path.empty()) {
      std::string line;
      line.push_back(char(start_file_mark));
      line += start;
      line.push_back(char(start_file_mark));
      for (size_t i = 1; i < args.size(); ++i) {
        std::string a = args[i];
        if (!a.empty() && a.back() == '\\') a.push_back('\\');
        line += ' ' + a;
      }
      rt.line.set(line);
      rt.start_state = 1;
      rt.start_file = start;
      mode = EntryMode::start;
    } else if (!args.empty()) {
      file_error(rt, start, errors::cannot_open, why);
      rt.regs.abort_state = 0;
      if (rt.settings.batch || rt.settings.run_only) return 4;
    } else if (rt.settings.run_only || rt.settings.batch) {
      return 0;
    }
  }
  rt.breaking_enabled = true;
  rt.set_login_directory();

  for (;;) {
    LoopVerdict v = command_loop(rt, mode);
    mode = EntryMode::normal;
    // The time limit ends the run however the loop was left, at the prompt
    // too: every statement after it would be abandoned again.
    if (rt.time_limit_reached) return exit_time_limit;
    switch (v) {
      case LoopVerdict::input_exhausted:
      case LoopVerdict::resume:
        if (rt.settings.run_only || rt.settings.batch || rt.regs.abort_state == 3 || rt.host.input_exhausted())
          return rt.exit_code ? rt.exit_code : (rt.error_count ? 1 : 0);
        rt.reset_command_level();
        continue;
      case LoopVerdict::reset:
        rt.reset_command_level();
        if (rt.settings.batch || rt.settings.run_only) return rt.error_count ? 1 : 0;
        continue;
      case LoopVerdict::terminate:
        return rt.exit_code ? rt.exit_code : (rt.error_count ? 1 : 0);
      case LoopVerdict::command_file_failed:
        // Without an editor to show the error in, an unattended run ends
        // here and an interactive one goes back to the prompt.
        rt.regs.abort_state = 0;
        rt.tracing = false;
        if (rt.settings.batch || rt.settings.run_only) return 1;
        rt.reset_command_level();
        continue;
      case LoopVerdict::restart_start_file:
        if (rt.settings.run_only || rt.start_file.empty()) return 0;
        rt.reset_command_level();
        rt.line.set(std::string(1, char(start_file_mark)) + rt.start_file + char(start_file_mark));
        mode = EntryMode::start;
        continue;
    }
  }
}

}  // namespace sestava
