// `.wait` and `.wtest` (waiting for, or testing, the events a command file
// lists), `.movwin` (moving the current text window) and `.setkey` (a
// keyboard layout file of the command file's own).
#include "console/statements/event_statements.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "base/decimal.h"
#include "base/error_numbers.h"
#include "base/key_codes.h"
#include "console/console_host.h"
#include "console/key_layout.h"
#include "console/mouse_wait.h"
#include "console/statements/console_state.h"
#include "console/statements/mouse_state.h"
#include "console/statements/statement_args.h"
#include "platform/close_request.h"
#include "platform/paths.h"
#include "runtime/keyword_ids.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"
#include "runtime/text_files.h"
#include "runtime/typed_input.h"
#include "runtime/variables.h"

namespace sestava {
namespace {

constexpr KeyCode event_key_limit = 512;
using console::WaitCondition;
using console::WaitList;

void set_number(Runtime& rt, SysVar v, int64_t n) { rt.vars.set_system_number(v, to_bytes(from_int64(n).value)); }

// The list of conditions, ended by ";" or the end of the line. "ld" and
// "rd" may carry ":" first delay ":" repeat interval (ticks).
WaitList read_events(Runtime& rt) {
  Line& L = rt.line;
  WaitList events;
  for (;;) {
    L.skip_blanks();
    if (L.at_end() || L.peek_statement() == ';') break;
    std::string code;
    while (!L.at_end() && L.peek_statement() != ',' && L.peek_statement() != ';' && L.peek_statement() != ':' &&
           L.peek_statement() != ' ')
      code.push_back(char(rt.lower(L.take_statement())));
    std::optional<WaitCondition> found = console::wait_condition_of(code);
    if (!found) fail_statement(rt, errors::unknown_code, code);
    console::WaitItem item;
    item.condition = *found;
    for (int part = 0; L.peek_statement() == ':'; ++part) {
      ++L.stmt;
      const int ticks = read_number_arg(rt).value;
      if (part == 0) item.first_ticks = ticks;
      else if (part == 1) item.repeat_ticks = ticks;
    }
    events.push_back(item);
    L.skip_blanks();
    if (L.peek_statement() == ',') ++L.stmt;
  }
  return events;
}

void report_key(Runtime& rt, int place, KeyCode k) {
  set_number(rt, SysVar::stav, place);
  set_number(rt, SysVar::strlen_, int64_t(k & 0xFFFF));
  uint16_t code = uint16_t(k & 0xFFFF);
  rt.vars.set_system_string(SysVar::key, code < 256 ? std::string(1, char(code)) : std::string(" "));
}

void report_pointer(Runtime& rt, int place, int row, int column) {
  set_number(rt, SysVar::stav, place);
  set_number(rt, SysVar::poc1, column + 1);
  set_number(rt, SysVar::poc2, row + 1);
}

// "kl" fired: no key came, the new modifier word is the one tested next.
void report_modifiers(Runtime& rt, int place, uint32_t now) {
  report_key(rt, place, ' ');
  set_number(rt, SysVar::strlen_, 0);
  mouse_state(rt).modifiers_seen = now;
}

bool close_pending(Runtime& rt) {
  ConsoleStatementState* st = existing_console_state(rt);
  return st && st->close_request && st->close_request->pending();
}

// A key that a wait for "zn" takes: below 512, F10 passed over. Codes that
// carry the mouse bit are no keys at all (masked to 9 bits they would read
// as letters); the program's own wheel codes (750 and up) are no keys here.
bool is_wait_key(KeyCode k) {
  const KeyCode code = console::key_without_mouse_code(console::code_of(k));
  return code != 0 && code < event_key_limit && code != console::key::f10;
}

// The command line of a button that fired runs in place of the rest of
// the waiting statement's line; the program goes on after that line.
StatementResult run_button_command(Runtime& rt, std::string command) {
  rt.line.set(std::move(command));
  rt.line.compiled = false;
  return StatementResult::classify_again;
}

// What happened to an event or key offered to the buttons and the bars.
enum class Taken : uint8_t { no, yes, command };

Taken offer_mouse(Runtime& rt, console::ConsoleHost& c, const console::MouseEvent& e) {
  if (c.scroll_bars_take(e)) return Taken::yes;
  switch (offer_mouse_to_buttons(rt, e)) {
    case ButtonOffer::passed: return Taken::no;
    case ButtonOffer::taken: return Taken::yes;
    case ButtonOffer::fired: return mouse_state(rt).pending_command ? Taken::command : Taken::yes;
  }
  return Taken::no;
}

Taken offer_key(Runtime& rt, KeyCode k) {
  if (offer_key_to_buttons(rt, k) != ButtonOffer::fired) return Taken::no;
  return mouse_state(rt).pending_command ? Taken::command : Taken::yes;
}

// A wheel turn outside a scrolling page acts as the arrow keys.
std::optional<KeyCode> wheel_key(const console::MouseEvent& e) {
  if (e.action == console::MouseAction::wheel_up) return console::key::up;
  if (e.action == console::MouseAction::wheel_down) return console::key::down;
  return std::nullopt;
}

// The interpreter sees no mouse: of the conditions only a key can fire, and
// a wait that lists none ends at once, the buttons being up.
StatementResult wait_without_mouse(Runtime& rt, const WaitList& events) {
  const int place = console::place_of(events, WaitCondition::key);
  if (place == 0) return StatementResult::continue_line;
  for (;;) {
    KeyCode k = read_answer_key(rt);
    if (k == 0) return StatementResult::continue_line;
    if (!is_wait_key(k)) continue;  // F10 and the codes above 511: consumed without firing
    report_key(rt, place, k);
    return StatementResult::continue_line;
  }
}

// Reports moves without a button while the wait lists "mv".
class MoveReports {
 public:
  MoveReports(Runtime& rt, console::MouseQueue& q, bool wanted) : rt_(rt), q_(q), before_(q.listening_for_moves()) {
    if (wanted) q_.set_listening_for_moves(true);
  }
  ~MoveReports() {
    q_.set_listening_for_moves(before_);
    update_move_reports(rt_);
  }
  MoveReports(const MoveReports&) = delete;
  MoveReports& operator=(const MoveReports&) = delete;

 private:
  Runtime& rt_;
  console::MouseQueue& q_;
  bool before_;
};

StatementResult wait_statement(Runtime& rt) {
  WaitList events = read_events(rt);
  set_number(rt, SysVar::stav, 0);
  set_number(rt, SysVar::strlen_, 0);
  if (std::optional<std::string> command = take_button_command(rt)) return run_button_command(rt, std::move(*command));
  console::ConsoleHost* c = console::console_of(rt.host);
  if (!c || !c->mouse().available()) return wait_without_mouse(rt, events);
  console::MouseQueue& mouse = c->mouse();
  console::KeyInput& keys = c->keys();
  console::MouseReader reading(mouse);
  MoveReports moves(rt, mouse, console::place_of(events, WaitCondition::moved) != 0);
  console::ButtonRepeat& repeat = mouse_state(rt).repeat;
  const int key_place = console::place_of(events, WaitCondition::key);
  const int modifiers_place = console::place_of(events, WaitCondition::modifiers);
  const uint32_t modifiers_before = mouse.modifier_word();
  mouse_state(rt).modifiers_seen = modifiers_before;
  flush_text_output_quietly(rt);
  for (;;) {
    if (modifiers_place && mouse.modifier_word() != modifiers_before) {
      report_modifiers(rt, modifiers_place, mouse.modifier_word());
      return StatementResult::continue_line;
    }
    // A close request ends the wait whatever it waits for; the statement
    // loop then ends the program.
    if (close_pending(rt)) return StatementResult::continue_line;
    // A button held down fires its condition again after the delays.
    repeat.follow(mouse.buttons());
    const auto now = console::ButtonRepeat::Clock::now();
    for (size_t i = 0; i < events.size(); ++i)
      if (std::optional<console::ButtonRepeat::Clock::time_point> due = repeat.due(events[i]); due && *due <= now) {
        repeat.fired(events[i]);
        report_pointer(rt, int(i) + 1, mouse.row(), mouse.column());
        return StatementResult::continue_line;
      }
    KeyCode k = keys.playing() ? keys.wait_key() : keys.poll();
    if (k == 0) {
      if (c->input_exhausted() && mouse.empty()) return StatementResult::continue_line;
      c->idle_wait(int(console::wait_tick.count()));
      continue;
    }
    if (console::code_of(k) == console::key::mouse_pending) {
      std::optional<console::MouseEvent> e = mouse.pop();
      if (!e) continue;
      if (e->action == console::MouseAction::press) repeat.pressed(e->button, console::ButtonRepeat::Clock::now());
      if (e->action == console::MouseAction::release) repeat.released(e->button);
      const Taken taken = offer_mouse(rt, *c, *e);
      if (taken == Taken::command) return run_button_command(rt, *take_button_command(rt));
      if (taken == Taken::yes) continue;
      if (std::optional<KeyCode> wheel = wheel_key(*e)) {
        k = *wheel;
      } else {
        if (int place = console::place_fired_by(events, *e)) {
          report_pointer(rt, place, e->row, e->column);
          return StatementResult::continue_line;
        }
        continue;
      }
    }
    const Taken taken = offer_key(rt, k);
    if (taken == Taken::command) return run_button_command(rt, *take_button_command(rt));
    if (taken == Taken::yes) continue;
    if (key_place == 0 || !is_wait_key(k)) continue;  // consumed without firing
    report_key(rt, key_place, k);
    return StatementResult::continue_line;
  }
}

// The same conditions tested once: a waiting key is looked at, not taken;
// mouse events that came since are taken until one fires.
StatementResult wtest_statement(Runtime& rt) {
  WaitList events = read_events(rt);
  const int place = console::place_of(events, WaitCondition::key);
  set_number(rt, SysVar::stav, 0);
  set_number(rt, SysVar::strlen_, 0);
  if (std::optional<std::string> command = take_button_command(rt)) return run_button_command(rt, std::move(*command));
  console::ConsoleHost* c = console::console_of(rt.host);
  if (c && c->mouse().available()) {
    const int modifiers_place = console::place_of(events, WaitCondition::modifiers);
    if (modifiers_place && c->mouse().modifier_word() != mouse_state(rt).modifiers_seen) {
      report_modifiers(rt, modifiers_place, c->mouse().modifier_word());
      return StatementResult::continue_line;
    }
    // The events that came since are taken in their order until one fires
    // (their announcements in the keys find nothing left to take).
    while (std::optional<console::MouseEvent> e = c->mouse().pop()) {
      const Taken taken = offer_mouse(rt, *c, *e);
      if (taken == Taken::command) return run_button_command(rt, *take_button_command(rt));
      if (taken == Taken::yes) continue;
      if (int fired = console::place_fired_by(events, *e)) {
        report_pointer(rt, fired, e->row, e->column);
        return StatementResult::continue_line;
      }
    }
  }
  KeyCode k = place ? rt.keys.peek() : 0;
  if (k != 0 && is_wait_key(k)) report_key(rt, place, k);
  return StatementResult::continue_line;
}

// `.movwin column, row` (from 1): the current window's corner goes there
// when the window fits; otherwise it stays where it is.
StatementResult movwin_statement(Runtime& rt) {
  int column = read_number_arg(rt).value;
  expect_comma(rt);
  int row = read_number_arg(rt).value;
  console_of(rt).windows().move_current(row - 1, column - 1);
  return StatementResult::continue_line;
}

// `.setkey name`: a layout file (".kla" added to a name without an
// extension) read through which every typed key passes from now on.
StatementResult setkey_statement(Runtime& rt) {
  Line& L = rt.line;
  L.skip_blanks();
  std::string name;
  while (!L.at_end() && L.peek_statement() != ';' && L.peek_statement() != ' ') name.push_back(char(L.take_statement()));
  if (name.empty()) fail_statement(rt, errors::missing_name, ".setkey");
  if (extension_of(name).empty()) name += ".kla";
  std::optional<std::string> path = resolve_existing(name, rt.settings.drives);
  if (!path) path = rt.find_system_file(name);
  if (!path) fail_file(rt, name, errors::file_cannot_open, ENOENT);
  auto layout = std::make_unique<console::KeyLayout>();
  if (!layout->load(*path)) fail_file(rt, name, errors::file_cannot_open, ENOENT);
  ConsoleStatementState& st = console_state(rt);
  console::ConsoleHost& c = console_of(rt);
  st.own_layout = std::move(layout);
  c.set_key_layout(st.own_layout.get());
  return StatementResult::continue_line;
}

// `$win` and `$wino`: the current text window (`$wino` with its frame and
// shadow) in the 101 characters of the template "001,001,001,025,080,000,
// <000>,0000,...": the window's number, its top row and left column (from
// 1), its rows and columns, the output row and column inside it, then in
// pixels its top, left, height and width, the text cell's width and height
// and four zeros, the frame kind and the shadow, and the text and frame
// attributes. Without a window the whole screen is window 1.
StatementResult window_value(Runtime& rt) {
  bool outer = rt.regs.is(kw::sys_wino);
  console::ConsoleHost* c = console::console_of(rt.host);
  int number = 1, top = 0, left = 0, rows = 25, columns = 80, out_row = 0, out_col = 0, frame = 0, shadow = 0;
  int cell_w = 80, cell_h = 160;
  unsigned attr = 0x07, frame_attr = 0x07;
  if (c) {
    const console::Screen& s = c->screen();
    rows = s.text_rows();
    columns = s.text_columns();
    cell_w = s.text_cell_width() / 10;
    cell_h = s.text_cell_height() / 10;
    if (const console::TextWindow* w = c->windows().current_window()) {
      number = w->number;
      top = outer ? w->outer_top() : w->top;
      left = outer ? w->outer_left() : w->left;
      rows = (outer ? w->outer_bottom() : w->bottom) - top;
      columns = (outer ? w->outer_right() : w->right) - left;
      out_row = w->out_row;
      out_col = w->out_col;
      frame = int(w->frame);
      shadow = w->shadow ? 1 : 0;
      attr = w->attr;
      frame_attr = w->frame_attr;
    }
  }
  auto clip = [](long v, long max) { return std::clamp<long>(v, 0, max); };
  char text[160];
  std::snprintf(text, sizeof text,
                "%03ld,%03ld,%03ld,%03ld,%03ld,%03ld,<%03ld>,%04ld,%04ld,%04ld,%04ld,%04ld,%04ld,0000,0000,0000,0000,"
                "%02ld,%02ld,<%05ld>,<%05ld>",
                clip(number, 999), clip(top + 1, 999), clip(left + 1, 999), clip(rows, 999), clip(columns, 999),
                clip(out_row + 1, 999), clip(out_col + 1, 999), clip(long(top) * cell_h, 9999),
                clip(long(left) * cell_w, 9999), clip(long(rows) * cell_h, 9999), clip(long(columns) * cell_w, 9999),
                clip(cell_w, 9999), clip(cell_h, 9999), clip(frame, 99), clip(shadow, 99), clip(long(attr), 99999),
                clip(long(frame_attr), 99999));
  rt.vars.set_string(outer ? "$wino" : "$win", text);
  return StatementResult::continue_line;
}

}  // namespace

void register_event_statements(Runtime& rt) {
  rt.statements.add(kw::sys_win, window_value);
  rt.statements.add(kw::sys_wino, window_value);
  StatementTable& t = rt.statements;
  t.add(kw::wait, wait_statement);
  t.add(kw::wtest, wtest_statement);
  t.add(kw::movwin, movwin_statement);
  t.add(kw::setkey, setkey_statement);
}

}  // namespace sestava
