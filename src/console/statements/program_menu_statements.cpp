// Menus whose definition follows the statement in the command file:
// `.pdmenw` shows a pull-down menu of the lines after it, `.winmenu` builds
// the program menu bar that `.waitwinmenu` runs and `.dwinmenu`,
// `.ewinmenu` and `.gwinmenu` change; `.setmenw` chooses the fonts of menus
// in the graphic-text mode. A definition is read to its "$" line before
// anything else is looked at, so that after any error the command file goes
// on behind it and none of its lines runs as a statement.
#include <algorithm>
#include <cctype>

#include "base/decimal.h"
#include "base/error_numbers.h"
#include "console/console_host.h"
#include "console/program_menu.h"
#include "console/statements/console_state.h"
#include "console/statements/menu_state.h"
#include "console/statements/pull_down_run.h"
#include "console/statements/statement_args.h"
#include "console/statements/window_geometry.h"
#include "runtime/expressions.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"
#include "runtime/source.h"
#include "runtime/variables.h"

namespace sestava {

namespace {

using console::ConsoleHost;
using console::MenuLineKind;
using console::ProgramMenu;
using console::ProgramMenuError;
using console::PullDownMenu;

struct ProgramMenuSlot {
  std::optional<ProgramMenu> menu;
};

void set_number(Runtime& rt, SysVar v, int64_t n) { rt.vars.set_system_number(v, to_bytes(from_int64(n).value)); }

// The lines after the statement up to the one whose first character after
// its blanks is "$" (not returned). Every line is consumed; false when the
// source ended before the "$" line. `substitute`: the lines go through the
// quote substitution (captions do; commands are substituted when they run).
bool definition_block(Runtime& rt, std::vector<std::string>& lines, bool substitute) {
  Source& s = rt.source();
  if (!s.is_file()) return false;
  for (;;) {
    std::string line;
    size_t start = 0;
    if (read_source_line(s, line, start) != ReadResult::line) return false;
    const size_t first = line.find_first_not_of(" \t");
    if (first != std::string::npos && line[first] == '$') return true;
    if (substitute && rt.substitution_on && rt.substitute && line.find('\'') != std::string::npos) line = rt.substitute(rt, line);
    lines.push_back(std::move(line));
  }
}

[[noreturn]] void fail_definition(Runtime& rt, const ProgramMenuError& e) {
  fail_statement(rt, e.number, std::to_string(e.line));
}

console::ListColours menu_colours(Runtime& rt) {
  return console::menu_list_colours(rt);
}

// Runs a pull-down menu with its bar at (row, column) and a tooltip box
// beside the current item when it has one.
struct TooltipBox {
  ConsoleHost& c;
  const std::vector<std::string>& tips;  // by item
  uint16_t attr;
  int slot = -1;

  void hide() {
    if (slot >= 0) c.windows().close_slot_of(slot);
    slot = -1;
  }
  void show(int item, int row, int column, bool in_bar) {
    hide();
    if (item < 0 || size_t(item) >= tips.size() || tips[size_t(item)].empty()) return;
    const std::string& t = tips[size_t(item)];
    const console::Screen& s = c.screen();
    const int width = std::min(int(t.size()) + 2, s.text_columns() - 2);
    console::WindowSpec spec;
    spec.frame = console::FrameStyle::single;
    spec.attr = spec.frame_attr = attr;
    spec.rows = 1;
    spec.columns = width;
    if (in_bar) {
      // Below the bar item, clear of the bar.
      spec.row = row + 2;
      spec.column = column + 1;
    } else {
      // Right of the submenu the item is in.
      const int cur = c.windows().current();
      const int right = cur >= 0 ? c.windows().slot(cur).right + 1 : column + 1;
      spec.row = row;
      spec.column = right + 1;
    }
    const int before = c.windows().current();
    slot = c.windows().open(spec);
    const console::TextWindow& w = c.windows().slot(slot);
    std::string line = " " + t;
    line.resize(size_t(std::max(w.right - w.left, 0)), ' ');
    console::Screen& scr = c.screen();
    scr.write_text(w.top * scr.text_cell_height(), w.left * scr.text_cell_width(), line, attr);
    if (before >= 0) c.windows().restore_current(before);
  }
};

// `.pdmenw` [placement] row, column, variable[, first, second] [mh[:2]]
StatementResult pdmenw(Runtime& rt) {
  std::vector<std::string> lines;
  const bool complete = definition_block(rt, lines, true);
  if (!complete) {
    rt.line.stmt = rt.line.text.size();
    fail_statement(rt, errors::end_while_skipping, ".pdmenw");
  }
  ConsoleHost& c = console_of(rt);
  const console::Screen& scr = c.screen();
  (void)read_placement(rt.line);
  const NumberArg row_arg = read_number_arg(rt);
  expect_comma(rt);
  const NumberArg column_arg = read_number_arg(rt);
  expect_comma(rt);
  const std::string name = read_name(rt);
  int first = 1, second = 1;
  if (take_comma(rt)) {
    first = read_number_arg(rt).value;
    if (take_comma(rt)) second = read_number_arg(rt).value;
  }
  // The option "mh" (or "mh:2") after the numbers.
  std::string rest = rt.line.rest();
  rt.line.stmt = rt.line.text.size();
  std::transform(rest.begin(), rest.end(), rest.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
  const size_t mh = rest.find("mh");
  const int hold = mh == std::string::npos ? 0 : rest.compare(mh, 4, "mh:2") == 0 ? 2 : 1;

  ProgramMenuError err;
  std::optional<ProgramMenu> def = console::parse_program_menu(lines, MenuLineKind::caption_only, err);
  if (!def) fail_definition(rt, err);
  if (def->bar.empty()) fail_statement(rt, errors::bad_menu_field);
  PullDownMenu menu = console::as_pull_down(*def);

  // 0 takes the current window's edge; the numbers count from 1.
  int row = row_arg.pixels ? row_arg.value * 10 / scr.text_cell_height() : row_arg.value;
  int column = column_arg.pixels ? column_arg.value * 10 / scr.text_cell_width() : column_arg.value;
  const int cur = c.windows().current();
  if (row == 0) row = cur >= 0 ? c.windows().slot(cur).top + 1 : 1;
  if (column == 0) column = cur >= 0 ? c.windows().slot(cur).left + 1 : 1;
  row = std::clamp(row - 1, 0, std::max(scr.text_rows() - 3, 0));
  column = std::clamp(column - 1, 0, scr.text_columns() - 1);

  // The first number preselects the bar item, the second the item of its
  // submenu.
  for (auto& it : menu.items) it.preselected = false;
  const int bar_at = std::clamp(first, 1, int(menu.bar.size())) - 1;
  console::PullDownItem& bar_item = menu.items[size_t(menu.bar[size_t(bar_at)])];
  bar_item.preselected = true;
  if (!bar_item.children.empty())
    menu.items[size_t(bar_item.children[size_t(std::clamp(second, 1, int(bar_item.children.size())) - 1)])]
        .preselected = true;

  PullDownRun run(c, rt, menu, menu_colours(rt));
  run.keep_levels = hold;
  run.run(row, column, scr.text_columns() - column);
  run.put_back_kept();

  std::string answer;
  if (run.chosen >= 0)
    answer = console::returned_text(console::caption_text(def->items[size_t(run.chosen)].caption), false);
  Value v;
  v.kind = Value::Kind::text;
  v.text = answer;
  store_value(rt, name, v);
  set_number(rt, SysVar::exstat, run.chosen + 1);
  set_number(rt, SysVar::stav, run.chosen + 1);
  set_number(rt, SysVar::filerr, int64_t(run.end_key));
  set_number(rt, SysVar::poc1, run.chosen >= 0 ? run.last.column : 0);
  set_number(rt, SysVar::poc2, run.chosen >= 0 ? run.last.row : 0);
  return StatementResult::next_line;
}

// `.setmenw` f1[, f2]
StatementResult setmenw(Runtime& rt) {
  const int f1 = read_number_arg(rt).value;
  int f2 = f1;
  if (take_comma(rt)) f2 = read_number_arg(rt).value;
  if (f1 < 0 || f1 > 255 || f2 < 0 || f2 > 255) fail_statement(rt, errors::missing_separator);
  console::MenuSettings& settings = console::menu_settings(rt);
  settings.font_items = f1;
  settings.font_highlight = f2;
  return StatementResult::continue_line;
}

ProgramMenuSlot& program_slot(Runtime& rt) { return rt.slots.get<ProgramMenuSlot>(); }

void publish(Runtime& rt) {
  if (ConsoleHost* c = console::console_of(rt.host)) {
    const std::optional<ProgramMenu>& m = program_slot(rt).menu;
    c->program_menu().publish(m ? std::make_shared<const ProgramMenu>(*m) : nullptr);
  }
}

// `.winmenu` and its definition.
StatementResult winmenu(Runtime& rt) {
  std::vector<std::string> lines;
  const bool complete = definition_block(rt, lines, false);
  rt.line.stmt = rt.line.text.size();
  if (!complete) fail_statement(rt, errors::end_while_skipping, ".winmenu");
  ProgramMenuError err;
  std::optional<ProgramMenu> menu = console::parse_program_menu(lines, MenuLineKind::program, err);
  if (!menu) fail_definition(rt, err);
  program_slot(rt).menu = std::move(menu);
  publish(rt);
  return StatementResult::next_line;
}

ProgramMenu& current_program_menu(Runtime& rt) {
  std::optional<ProgramMenu>& m = program_slot(rt).menu;
  if (!m) fail_statement(rt, errors::no_menu_built);
  return *m;
}

// Runs what a chosen item asks for: its command as the next line, or its
// key as if typed.
void carry_out(Runtime& rt, ConsoleHost& c, const console::ProgramMenuItem& item) {
  if (!item.command.empty()) {
    if (rt.depth() >= input_levels_max) fail_statement(rt, errors::too_many_levels);
    Source s;
    s.kind = SourceKind::memory;
    s.name = "menu";
    s.data = item.command + "\n";
    s.entered_by = rt.depth();
    s.loop_depth_at_entry = int(rt.loops.size());
    s.frame_depth_at_entry = int(rt.frames.size());
    s.block_depth_at_entry = rt.block_depth;
    rt.input.push_back(std::move(s));
    rt.first_line_of_source = false;
  } else if (item.key) {
    c.keys().unget(item.key);
  }
}

// `.waitwinmenu` [variable]: the program menu bar on the top row of the
// screen, chosen by keys or the mouse; the chosen item's command runs or its
// key is delivered. $exstat the item's number (definition order, from 1;
// 0 none), the variable its caption.
StatementResult waitwinmenu(Runtime& rt) {
  ConsoleHost& c = console_of(rt);
  ProgramMenu& def = current_program_menu(rt);
  std::string name;
  if (!arguments_end(rt)) name = read_name(rt);
  rt.line.stmt = rt.line.text.size();
  PullDownMenu menu = console::as_pull_down(def);
  std::vector<std::string> tips;
  for (size_t i = 0; i < def.items.size(); ++i) {
    menu.items[i].greyed = def.items[i].greyed;
    tips.push_back(def.items[i].tooltip);
  }
  PullDownRun run(c, rt, menu, menu_colours(rt));
  TooltipBox tip{c, tips, uint16_t(run.colours.highlight)};
  run.on_current = [&tip](int item, int row, int column, bool in_bar) { tip.show(item, row, column, in_bar); };
  // A choice made in the window's menu bar is served without the text
  // menu, or opens its submenu there; one made while the text menu is up
  // ends it and is served the same way.
  console::ProgramMenuBar& bar = c.program_menu();
  struct Waiting {
    console::ProgramMenuBar& b;
    explicit Waiting(console::ProgramMenuBar& bar) : b(bar) { b.set_waiting(true); }
    ~Waiting() { b.set_waiting(false); }
  } waiting(bar);
  for (;;) {
    const std::optional<int> taken = bar.take_choice();
    run.open_first = false;
    if (taken && size_t(*taken) < def.items.size() && !def.items[size_t(*taken)].greyed) {
      if (def.items[size_t(*taken)].children.empty()) {
        run.chosen = *taken;
        break;
      }
      for (int b : menu.bar) menu.items[size_t(b)].preselected = b == *taken;
      run.open_first = true;
    }
    run.chosen = -1;
    run.run(0, 0, c.screen().text_columns());
    tip.hide();
    if (run.chosen >= 0 || !bar.has_choice()) break;
  }
  tip.hide();
  set_number(rt, SysVar::exstat, run.chosen + 1);
  set_number(rt, SysVar::filerr, int64_t(run.end_key));
  if (!name.empty()) {
    Value v;
    v.kind = Value::Kind::text;
    if (run.chosen >= 0) v.text = console::caption_text(def.items[size_t(run.chosen)].caption);
    store_value(rt, name, v);
  }
  if (run.chosen >= 0) carry_out(rt, c, def.items[size_t(run.chosen)]);
  return StatementResult::next_line;
}

StatementResult dwinmenu(Runtime& rt) {
  program_slot(rt).menu.reset();
  publish(rt);
  return StatementResult::continue_line;
}

// `.ewinmenu` [n] and `.gwinmenu` [n]: item n (definition order, from 1)
// or, without a number, every item enabled or greyed.
StatementResult enable_program_item(Runtime& rt) {
  const bool grey = rt.regs.is(kw::gwinmenu);
  ProgramMenu& def = current_program_menu(rt);
  if (arguments_end(rt)) {
    for (auto& it : def.items) it.greyed = grey;
  } else {
    const int n = read_number_arg(rt).value;
    if (n < 1 || size_t(n) > def.items.size()) fail_statement(rt, errors::missing_separator, std::to_string(n));
    def.items[size_t(n - 1)].greyed = grey;
  }
  publish(rt);
  return StatementResult::continue_line;
}

}  // namespace

void register_program_menu_statements(Runtime& rt) {
  StatementTable& t = rt.statements;
  t.add(kw::pdmenw, pdmenw);
  t.add(kw::setmenw, setmenw);
  t.add(kw::winmenu, winmenu);
  t.add(kw::waitwinmenu, waitwinmenu);
  t.add(kw::dwinmenu, dwinmenu);
  t.add(kw::ewinmenu, enable_program_item);
  t.add(kw::gwinmenu, enable_program_item);
}

}  // namespace sestava
