// `.wait` and `.wtest` (waiting for, or testing, the events a command file
// lists), `.movwin` (moving the current text window) and `.setkey` (a
// keyboard layout file of the command file's own).
#include "console/statements/event_statements.h"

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

}  // namespace

void register_event_statements(Runtime& rt) {
  StatementTable& t = rt.statements;
  t.add(kw::wait, wait_statement);
  t.add(kw::wtest, wtest_statement);
  t.add(kw::movwin, movwin_statement);
  t.add(kw::setkey, setkey_statement);
}

}  // namespace sestava
