#include "store/statements/record_list.h"

#include <algorithm>
#include <cctype>

#include "base/decimal.h"
#include "base/error_numbers.h"
#include "console/console_host.h"
#include "console/list_engine.h"
#include "console/list_result_variables.h"
#include "console/menu_settings.h"
#include "console/text_windows.h"
#include "runtime/expressions.h"
#include "runtime/options.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"
#include "runtime/variables.h"
#include "store/statements/cursor_items.h"

namespace sestava {
namespace {

const std::string standard_label = "Esc - konec";

bool take_comma(Runtime& rt) {
  rt.line.skip_blanks();
  if (rt.line.peek_statement() != ',') return false;
  rt.line.take_statement();
  return true;
}

void expect_comma(Runtime& rt) {
  if (!take_comma(rt)) fail_statement(rt, errors::missing_comma);
}

int read_int(Runtime& rt) { return int(std::clamp<int64_t>(to_int64(eval_number(rt)), -99999, 99999)); }

// A list style: a bare switch list ("r1,pv" up to the next comma would
// split it, so a bare one is a single switch or uses "|"), a quoted one,
// or a number.
console::ListDescriptor read_style(Runtime& rt, bool graphic_text) {
  Line& line = rt.line;
  line.skip_blanks();
  std::string text;
  if (std::isalpha(line.peek_statement())) {
    while (!line.at_end() && line.peek_statement() != ',') text.push_back(char(line.take_statement()));
  } else {
    Value v = eval_value(rt);
    if (v.kind != Value::Kind::text) return console::list_style_from_number(int(to_int64(v.number)));
    text = v.text;
  }
  auto d = console::parse_list_style(text, graphic_text);
  if (!d) fail_statement(rt, errors::missing_separator, text);
  return *d;
}

}  // namespace

bool list_form_follows(Runtime& rt) {
  rt.line.skip_blanks();
  return rt.line.peek_statement() == ',';
}

StatementResult list_records(Runtime& rt, Cursor& c, std::string deleted_line) {
  console::ConsoleHost* host = console::console_of(rt.host);
  if (!host) fail_statement(rt, errors::not_available_here, "_list");
  console::Screen& scr = host->screen();
  expect_comma(rt);
  console::ListDescriptor d = read_style(rt, scr.graphic_text());
  int v[4];
  for (int& x : v) {
    expect_comma(rt);
    x = read_int(rt);
  }
  std::string title, label = standard_label;
  if (take_comma(rt)) title = eval_text(rt);
  if (take_comma(rt)) label = eval_text(rt);
  // The joined records of a virtual relation come one after another from
  // its stream; they have no positions a list could jump to.
  if (c.is_virtual()) fail_statement(rt, errors::not_available_here, "_list " + c.name);

  CursorItems items(c, std::move(deleted_line));
  items.set_texts(std::move(title), std::move(label));
  items.show_marks(d.markable());
  console::ListSettings s;
  s.descriptor = d;
  // The colours and the exit key of `.setmen(`, as every menu has them.
  s.colours = console::menu_list_colours(rt);
  s.delay_ms = rt.options.delay_tenths * 100;
  s.own_keys = rt.own_keys;
  s.norton = rt.options.values[option::norton] != 0;
  s.preselect = rt.options.preselected_entry;
  rt.options.preselected_entry = 0;  // `.defn` is for the next list only
  // Without one the list starts on the cursor's current record.
  if (s.preselect == 0 && c.current >= 1 && c.current <= items.count()) s.preselect = int(c.current);
  // Row and column of the outer corner from 1 (0: centred), height and
  // width of the whole window by the size rule (0: sized to the records).
  const int fr = d.has_frame() ? 1 : 0;
  s.row = v[0] > 0 ? v[0] - 1 + fr : -1;
  s.column = v[1] > 0 ? v[1] - 1 + fr : -1;
  if (v[2] != 0) s.rows = std::max(console::apply_size_rule(v[2], scr.text_rows() - 2) - 2 * fr, 1);
  if (v[3] != 0) s.columns = std::max(console::apply_size_rule(v[3], scr.text_columns()) - 2 * fr, 1);

  console::ListResult r = console::run_list(*host, s, items);
  if (r.error) fail_statement(rt, r.error, c.name);
  console::store_list_result(rt, r);
  // The chosen record is read into the cursor's buffer and made current;
  // left with Esc (or a leaving key), the cursor stays where it was.
  const bool chose = r.chosen > 0 && r.by_enter;
  if (chose) {
    c.current = r.chosen;
    read_cursor_position(c, r.chosen);
  }
  rt.vars.set_system_logical(SysVar::eof, !chose);
  return StatementResult::continue_line;
}

}  // namespace sestava
