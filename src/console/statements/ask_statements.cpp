// The questions and waits of keyword group 6 (`.ask`, `.askf`, `.askt`,
// `.askn`, `.asks`, `.pause`), `.messagebox`, the clock directives and the
// registration of all console statements.
#include <algorithm>
#include <chrono>
#include <ctime>

#include "base/error_numbers.h"
#include "console/console_host.h"
#include "console/statements/console_state.h"
#include "console/statements/console_statements.h"
#include "console/statements/hot_key_statements.h"
#include "console/statements/statement_args.h"
#include "console/statements/window_geometry.h"
#include "base/decimal.h"
#include "runtime/expressions.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"
#include "runtime/typed_input.h"
#include "runtime/variables.h"
#include "platform/close_request.h"
#include "runtime/control_flow.h"
#include "console/statements/event_statements.h"
#include "console/statements/init_statements.h"

namespace sestava {

void register_window_statements(Runtime& rt);
void register_font_statements(Runtime& rt);

namespace {

using console::ConsoleHost;

constexpr int clock_width = 8;  // "00:00:00"

void set_strlen(Runtime& rt, int64_t n) {
  rt.vars.set_system_number(SysVar::strlen_, to_bytes(from_int64(n).value));
}

Value text_value(std::string t) {
  Value v;
  v.kind = Value::Kind::text;
  v.text = std::move(t);
  return v;
}

// After the variable: an optional part in "[...]" (skipped) and an optional
// question text (an expression, usually in double quotes) that the prompt
// follows.
std::string read_question_text(Runtime& rt) {
  Line& L = rt.line;
  L.skip_blanks();
  if (L.peek_statement() == '[') {
    while (!L.at_end() && L.peek_statement() != ']') L.take_statement();
    if (L.peek_statement() == ']') L.take_statement();
    L.skip_blanks();
  }
  if (L.peek_statement() == '"' || L.peek_statement() == '\'') return read_text_arg(rt);
  return {};
}

// A question without a console (a host that has none): the typed line.
std::optional<std::string> ask_plain(Runtime& rt, const std::string& prompt) {
  auto line = read_typed_line(rt, prompt);
  return line;
}

StatementResult ask_yes_no(Runtime& rt) {
  const bool default_yes = rt.regs.is(kw::askt);
  std::string name = read_name(rt);
  std::string question = read_question_text(rt);
  std::optional<char> answer;
  if (ConsoleHost* c = console::console_of(rt.host)) {
    answer = c->ask_yes_no(question, default_yes);
  } else {
    for (;;) {
      auto line = ask_plain(rt, question + (default_yes ? "? [a/n]: " : "? [n/a]: "));
      if (!line) break;
      if (line->empty()) {
        answer = default_yes ? 'y' : 'n';
        break;
      }
      char ch = char(rt.lower ? rt.lower(uint8_t((*line)[0])) : (*line)[0]);
      if (ch == 'a' || ch == 'y') answer = 'y';
      else if (ch == 'n') answer = 'n';
      if (answer || rt.host.input_exhausted()) break;
    }
  }
  // Esc (or nobody left to answer) stores the empty text.
  store_value(rt, name, text_value(answer ? std::string(1, *answer) : std::string()));
  return StatementResult::continue_line;
}

StatementResult ask_number(Runtime& rt) {
  std::string name = read_name(rt);
  std::string question = read_question_text(rt);
  ConsoleHost* c = console::console_of(rt.host);
  Value v;
  v.kind = Value::Kind::number;
  v.number = from_int(0);
  for (;;) {
    auto line = c ? c->ask_number(question) : ask_plain(rt, question + "? [d]: ");
    if (!line) break;  // Esc: 0
    std::string t = *line;
    while (!t.empty() && t.back() == ' ') t.pop_back();
    while (!t.empty() && t.front() == ' ') t.erase(0, 1);
    if (t.empty()) break;
    if (auto d = parse_decimal(t, rt.decimal_point)) {
      v.number = *d;
      break;
    }
    // Not a number: the question is asked again.
    rt.host.beep();
    if (rt.host.input_exhausted()) break;
  }
  store_value(rt, name, v);
  return StatementResult::continue_line;
}

StatementResult ask_string(Runtime& rt) {
  std::string name = read_name(rt);
  std::string question = read_question_text(rt);
  ConsoleHost* c = console::console_of(rt.host);
  auto line = c ? c->ask_string(question) : ask_plain(rt, question + "? [s]: ");
  store_value(rt, name, text_value(line ? *line : std::string()));
  return StatementResult::continue_line;
}

// `.pause n`: n tenths of a second (negative: twentieths); a key ends the
// wait early and the keys typed meanwhile are discarded. A batch run has
// nobody to wait for and goes straight on, leaving the key file alone.
StatementResult pause(Runtime& rt) {
  int n = arguments_end(rt) ? 0 : read_number_arg(rt).value;
  if (rt.settings.batch || rt.no_wait) return StatementResult::continue_line;
  const auto length = std::chrono::milliseconds(n >= 0 ? int64_t(n) * 100 : -int64_t(n) * 50);
  const auto deadline = std::chrono::steady_clock::now() + length;
  for (;;) {
    if (rt.keys.peek() || rt.host.input_exhausted()) break;
    if (CloseState* close = console_state(rt).close_request; close && close->pending()) break;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    refresh_clock(rt);
    rt.host.idle_wait(int(std::min<int64_t>(left.count(), 100)));
  }
  rt.keys.clear();
  return StatementResult::continue_line;
}

// `.messagebox` caption, text, icon, buttons, default button: the pressed
// button's number goes to $strlen.
StatementResult messagebox(Runtime& rt) {
  std::string caption = read_text_arg(rt);
  expect_comma(rt);
  std::string text = read_text_arg(rt);
  int values[3] = {1, 1, 1};
  for (int& v : values)
    if (take_comma(rt)) v = read_number_arg(rt).value;
  int pressed = 1;
  if (ConsoleHost* c = console::console_of(rt.host)) {
    pressed = c->message_box_buttons(text.substr(0, 4096), caption.substr(0, 80), values[0], values[1], values[2]);
  } else {
    rt.host.message_box(text.substr(0, 4096), caption.substr(0, 80));
  }
  set_strlen(rt, pressed);
  return StatementResult::continue_line;
}

void start_clock(Runtime& rt, ConsoleHost& c, int row, int column, uint16_t attr) {
  ConsoleStatementState& st = console_state(rt);
  st.clock_on = true;
  st.clock_row = row;
  st.clock_column = column;
  st.clock_attr = attr;
  st.clock_second = -1;
  if (st.clock_hooked != &c) {
    // The console redraws the clock whenever it waits for a key.
    std::weak_ptr<ConsoleStatementState> weak = rt.slots.get<ConsoleStatementSlot>().state;
    ConsoleHost* host = &c;
    c.add_idle_hook([weak, host] {
      if (auto s = weak.lock()) draw_clock(*s, *host, false);
    });
    st.clock_hooked = &c;
  }
  draw_clock(st, c, true);
}

StatementResult clock(Runtime& rt) {
  ConsoleHost& c = console_of(rt);
  start_clock(rt, c, 0, std::max(c.screen().text_columns() - clock_width, 0),
              c.colour_entries()[console::colour_entry::status]);
  return StatementResult::continue_line;
}

// `.setclock` [placement] column, row [, attribute].
StatementResult setclock(Runtime& rt) {
  ConsoleHost& c = console_of(rt);
  ConsoleStatementState& st = console_state(rt);
  Placement p = read_placement(rt.line);
  NumberArg col = read_number_arg(rt);
  expect_comma(rt);
  NumberArg row = read_number_arg(rt);
  int attr = 0;
  if (take_comma(rt)) attr = read_number_arg(rt).value;
  const console::Screen& s = c.screen();
  RequestedRect q;
  q.row = row.pixels ? row.value * 10 / s.text_cell_height() : row.value;
  q.column = col.pixels ? col.value * 10 / s.text_cell_width() : col.value;
  q.row_pixels = row.pixels;
  q.column_pixels = col.pixels;
  q.height = 1;
  q.width = clock_width;
  PlacedArea area = placed_area(c);
  OuterRect out;
  if (!place_rect(p, q, area, out) || out.top >= s.text_rows() || out.left + clock_width > s.text_columns()) {
    st.clock_on = false;
    fail_statement(rt, errors::clock_outside_screen);
  }
  start_clock(rt, c, out.top, out.left,
              attr == 0 || attr == -1 ? c.colour_entries()[console::colour_entry::text] : uint16_t(attr));
  return StatementResult::continue_line;
}

StatementResult noclock(Runtime& rt) {
  if (ConsoleStatementState* st = existing_console_state(rt)) st->clock_on = false;
  return StatementResult::continue_line;
}

// Before each statement: a close request (or a terminal that has gone)
// ends the program in order, and the clock keeps time.
void console_before_statement(Runtime& rt, void* context) {
  auto* st = static_cast<ConsoleStatementState*>(context);
  if (CloseState* close = st->close_request) {
    // A terminal that has gone can never answer again: that is a close.
    if (!rt.settings.batch && rt.host.input_exhausted()) close->request();
    if (close->pending() && st->exit_call_depth >= 0) {
      // The exit procedure runs on; when it has returned the program ends.
      if (int(rt.frames.size()) <= st->exit_call_depth) rt.exit_requested = true;
    } else if (close->pending()) {
      // A registered exit procedure runs once, in place of the statement
      // that was next.
      std::string name = std::move(rt.exit_procedure);
      rt.exit_procedure.clear();
      std::optional<LabelHit> hit = name.empty() ? std::nullopt : find_label(rt, name, JumpKind::call);
      if (hit) {
        st->exit_call_depth = int(rt.frames.size());
        rt.line.set("");
        jump_to_label(rt, *hit, JumpKind::call);
      } else {
        rt.exit_requested = true;
      }
    }
  }
  if (st->clock_on)
    if (ConsoleHost* c = console::console_of(rt.host)) draw_clock(*st, *c, false);
  if (st->next_before_statement.run) st->next_before_statement.run(rt, st->next_before_statement.context);
}

}  // namespace

ConsoleStatementState& console_state(Runtime& rt) { return *rt.slots.get<ConsoleStatementSlot>().state; }

ConsoleStatementState* existing_console_state(Runtime& rt) {
  ConsoleStatementSlot* slot = rt.slots.find<ConsoleStatementSlot>();
  return slot ? slot->state.get() : nullptr;
}

void set_close_request(Runtime& rt, CloseState* request) { console_state(rt).close_request = request; }

ConsoleHost& console_of(Runtime& rt) {
  ConsoleHost* c = console::console_of(rt.host);
  if (!c) fail_statement(rt, errors::window_cannot_open);
  return *c;
}

void draw_clock(ConsoleStatementState& st, ConsoleHost& c, bool force) {
  if (!st.clock_on) return;
  std::time_t now = std::time(nullptr);
  if (!force && long(now) == st.clock_second) return;
  st.clock_second = long(now);
  std::tm tm{};
  localtime_r(&now, &tm);
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
  console::Screen& s = c.screen();
  if (st.clock_row >= s.text_rows() || st.clock_column + clock_width > s.text_columns()) return;
  s.write_text(st.clock_row * s.text_cell_height(), st.clock_column * s.text_cell_width(), text, st.clock_attr);
}

void refresh_clock(Runtime& rt) {
  ConsoleStatementState* st = existing_console_state(rt);
  if (!st || !st->clock_on) return;
  if (ConsoleHost* c = console::console_of(rt.host)) draw_clock(*st, *c, false);
}

void register_console_statements(Runtime& rt) {
  register_window_statements(rt);
  register_init_statements(rt);
  register_event_statements(rt);
  register_font_statements(rt);  // src/console/statements/font_statements.cpp
  register_frame_statement(rt);  // src/console/statements/frame_statement.cpp
  register_hot_keys(rt);         // src/console/statements/hot_key_statements.cpp
  StatementTable& t = rt.statements;
  t.add(kw::ask, ask_yes_no);
  t.add(kw::askt, ask_yes_no);
  t.add(kw::askn, ask_number);
  t.add(kw::asks, ask_string);
  t.add(kw::pause, pause);
  t.add(kw::messagebox, messagebox);
  t.add(kw::clock, clock);
  t.add(kw::noclock, noclock);
  t.add(kw::setclock, setclock);
  // Chained in front of a hook registered earlier, as the others chain.
  if (rt.hooks.before_statement.run != console_before_statement) {
    ConsoleStatementState& st = console_state(rt);
    st.next_before_statement = rt.hooks.before_statement;
    rt.hooks.before_statement = {console_before_statement, &st};
  }
}

}  // namespace sestava
