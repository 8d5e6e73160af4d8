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
#include "console/statements/console_state.h"
#include "console/statements/statement_args.h"
#include "platform/paths.h"
#include "runtime/keyword_ids.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"
#include "runtime/typed_input.h"
#include "runtime/variables.h"

namespace sestava {
namespace {

// ORDER EVENT CODES: the two-letter conditions of `.wait`.
constexpr std::string_view event_codes[] = {"lu", "ld", "ru", "rd", "mv", "zn", "kl"};
constexpr int event_key = 5;          // "zn": a key below 512 arrived
constexpr KeyCode event_key_limit = 512;

void set_number(Runtime& rt, SysVar v, int64_t n) { rt.vars.set_system_number(v, to_bytes(from_int64(n).value)); }

// The list of conditions: their codes' places in event_codes. Delays after
// "ld" and "rd" (":" first delay ":" repeat) are read and kept with them.
std::vector<int> read_events(Runtime& rt) {
  Line& L = rt.line;
  std::vector<int> events;
  for (;;) {
    L.skip_blanks();
    if (L.at_end() || L.peek_statement() == ';') break;
    std::string code;
    while (!L.at_end() && L.peek_statement() != ',' && L.peek_statement() != ';' && L.peek_statement() != ':' &&
           L.peek_statement() != ' ')
      code.push_back(char(rt.lower(L.take_statement())));
    int found = -1;
    for (int i = 0; i < int(std::size(event_codes)); ++i)
      if (event_codes[i] == code) found = i;
    if (found < 0) fail_statement(rt, errors::unknown_code, code);
    while (L.peek_statement() == ':') {
      ++L.stmt;
      read_number_arg(rt);
    }
    events.push_back(found);
    L.skip_blanks();
    if (L.peek_statement() == ',') ++L.stmt;
  }
  return events;
}

int place_of(const std::vector<int>& events, int code) {
  for (size_t i = 0; i < events.size(); ++i)
    if (events[i] == code) return int(i) + 1;
  return 0;
}

void report_key(Runtime& rt, int place, KeyCode k) {
  set_number(rt, SysVar::stav, place);
  set_number(rt, SysVar::strlen_, int64_t(k & 0xFFFF));
  uint16_t code = uint16_t(k & 0xFFFF);
  rt.vars.set_system_string(SysVar::key, code < 256 ? std::string(1, char(code)) : std::string(" "));
}

// The interpreter sees no mouse: of the conditions only a key can fire, and
// a wait that lists none ends at once, the buttons being up.
StatementResult wait_statement(Runtime& rt) {
  std::vector<int> events = read_events(rt);
  int place = place_of(events, event_key);
  set_number(rt, SysVar::stav, 0);
  set_number(rt, SysVar::strlen_, 0);
  if (place == 0) return StatementResult::continue_line;
  for (;;) {
    KeyCode k = read_answer_key(rt);
    if (k == 0) return StatementResult::continue_line;
    if (k == console::key::f10) continue;  // consumed without firing
    if ((k & 0xFFFF) >= event_key_limit) continue;
    report_key(rt, place, k);
    return StatementResult::continue_line;
  }
}

// The same conditions tested once: a waiting key is looked at, not taken.
StatementResult wtest_statement(Runtime& rt) {
  std::vector<int> events = read_events(rt);
  int place = place_of(events, event_key);
  set_number(rt, SysVar::stav, 0);
  set_number(rt, SysVar::strlen_, 0);
  KeyCode k = place ? rt.keys.peek() : 0;
  if (k != 0 && (k & 0xFFFF) < event_key_limit) report_key(rt, place, k);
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
