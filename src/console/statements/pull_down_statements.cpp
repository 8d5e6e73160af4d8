// The pull-down menus of keyword group 6: `.pdmenc` compiles a menu
// definition (the lines after the statement, or a ".mnu" file) into a
// compiled ".xmn" file; `.pdmen` and `.pdmenxy` run the compiled menu and
// write it back with the position and the marks remembered; `.pdreset`.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "base/decimal.h"
#include "base/error_numbers.h"
#include "console/console_host.h"
#include "console/list_engine.h"
#include "console/pull_down_menu.h"
#include "console/statements/console_state.h"
#include "console/statements/menu_state.h"
#include "console/statements/pull_down_run.h"
#include "console/statements/statement_args.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/user_account.h"
#include "runtime/expressions.h"
#include "runtime/options.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"
#include "runtime/source.h"
#include "runtime/variables.h"

namespace sestava {

namespace {

using console::ConsoleHost;
using console::ListResult;
using console::ListSettings;
using console::PullDownItem;
using console::PullDownMenu;
using console::TextItems;
namespace list_byte = console::list_byte;

constexpr size_t menu_file_max = 1 << 20;

struct PullDownState {
  bool start_at_first = false;  // `.pdreset`
};

void set_number(Runtime& rt, SysVar v, int64_t n) { rt.vars.set_system_number(v, to_bytes(from_int64(n).value)); }

// A word of the statement: up to a blank, "," or the end.
std::string read_word(Runtime& rt) {
  Line& L = rt.line;
  L.skip_blanks();
  if (L.peek_statement() == ',') L.take_statement(), L.skip_blanks();
  std::string w;
  while (!L.at_end() && L.peek_statement() != ' ' && L.peek_statement() != ',' && L.peek_statement() != ';')
    w.push_back(char(L.take_statement()));
  return w;
}

std::string with_extension(std::string name, const char* ext) {
  const size_t slash = name.find_last_of("/\\:");
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) name += std::string(".") + ext;
  return name;
}

// The compiled file's Linux path: "*" or nothing is "menxxx.xmn" in the
// home directory, xxx the terminal number.
std::string compiled_path(Runtime& rt, const std::string& name) {
  if (name.empty() || name == "*") {
    char file[32];
    std::snprintf(file, sizeof file, "men%03d.xmn", rt.settings.terminal_number % 1000);
    return sestava::home_directory() + "/" + file;
  }
  const std::string n = with_extension(name, "xmn");
  if (auto p = resolve_existing(n, rt.settings.drives)) return *p;
  return to_linux_path(n, rt.settings.drives);
}

// A file the user protected against writing is left as it is.
bool write_protected(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// The lines of an inline definition: up to the line with "$" in the column
// where the first caption began. They are consumed even when the
// definition is wrong, so that none of them runs as a statement.
std::vector<std::string> inline_definition(Runtime& rt) {
  Source& s = rt.source();
  std::vector<std::string> lines;
  int first_column = -1;
  if (!s.is_file()) fail_statement(rt, errors::bad_menu_field);
  for (;;) {
    std::string line;
    size_t start = 0;
    if (read_source_line(s, line, start) != ReadResult::line) fail_statement(rt, errors::bad_menu_field, "$");
    if (first_column < 0) {
      const size_t q = line.find_first_of("\"\xAC");
      if (q != std::string::npos && line.find_first_not_of(" \t") == q && line.compare(q, 2, ".;") != 0)
        first_column = int(q);
    }
    const size_t dollar = line.find('$');
    if (dollar != std::string::npos && line.find_first_not_of(" \t") == dollar &&
        (first_column < 0 || int(dollar) == first_column))
      break;
    lines.push_back(std::move(line));
  }
  return lines;
}

StatementResult pdmenc(Runtime& rt) {
  std::string source = read_word(rt);
  std::string target = read_word(rt);
  rt.line.stmt = rt.line.text.size();
  std::vector<std::string> lines;
  const bool from_file = !source.empty() && source != "*";
  if (from_file) {
    const std::string name = with_extension(source, "mnu");
    auto path = resolve_existing(name, rt.settings.drives);
    std::string text;
    if (!path || !platform::read_regular_file(*path, menu_file_max, text).ok())
      fail_statement(rt, errors::file_cannot_open, name);
    lines = console::definition_lines(text);
  } else {
    lines = inline_definition(rt);
  }
  console::MenuDefinitionError err;
  auto subst = [&rt](std::string t) { return rt.substitute ? rt.substitute(rt, t) : t; };
  auto menu = console::compile_menu_definition(lines, subst, err);
  if (!menu) {
    if (from_file)
      fail_statement(rt, errors::menu_definition_line, std::to_string(err.line) + ": " + std::to_string(err.number));
    fail_statement(rt, err.number);
  }
  const std::string path = compiled_path(rt, target);
  if (write_protected(path) || !platform::replace_file_contents(path, console::write_compiled_menu(*menu)).ok())
    fail_statement(rt, errors::file_write_error, path);
  return StatementResult::next_line;
}

// `.pdmen [file] variable`, `.pdmenxy row, column, width [file] variable`.
StatementResult pdmen(Runtime& rt) {
  const bool placed = rt.regs.is(kw::pdmenxy);
  ConsoleHost& c = console_of(rt);
  const console::Screen& scr = c.screen();
  int row = 0, column = 0, width = scr.text_columns();
  if (placed) {
    NumberArg a = read_number_arg(rt);
    expect_comma(rt);
    NumberArg b = read_number_arg(rt);
    expect_comma(rt);
    NumberArg w = read_number_arg(rt);
    row = a.pixels ? a.value * 10 / scr.text_cell_height() : a.value;
    column = b.pixels ? b.value * 10 / scr.text_cell_width() : b.value;
    width = w.pixels ? w.value * 10 / scr.text_cell_width() : w.value;
    if (width == 0) fail_statement(rt, errors::zero_menu_width);
    row = std::clamp(row - 1, 0, scr.text_rows() - 3);
    column = std::clamp(column - 1, 0, scr.text_columns() - 1);
    width = std::clamp(width, 1, scr.text_columns() - column);
  }
  std::string first = read_word(rt), second = read_word(rt);
  std::string file = second.empty() ? std::string() : first;
  std::string variable = second.empty() ? first : second;
  if (variable.empty()) fail_statement(rt, errors::missing_separator);
  rt.line.stmt = rt.line.text.size();
  const std::string path = compiled_path(rt, file);
  std::string bytes;
  if (!platform::read_regular_file(path, 4 + console::pull_down_store_max, bytes).ok())
    fail_statement(rt, errors::file_cannot_open, path);
  auto menu = console::read_compiled_menu(bytes);
  if (!menu || menu->bar.empty()) fail_statement(rt, errors::file_cannot_open, path);
  PullDownState& st = rt.slots.get<PullDownState>();
  if (st.start_at_first) {
    for (PullDownItem& it : menu->items) it.preselected = false;
    st.start_at_first = false;
  }
  PullDownRun run(c, rt, *menu, console::menu_settings(rt).colours);
  if (run.colours.text == 0) run.colours.text = 0x07;
  if (run.colours.frame == 0) run.colours.frame = run.colours.text;
  run.colours = apply_menu_fonts(rt, run.colours);
  run.run(row, column, width);
  // The answer: the chosen item's code, then the codes of marked items.
  std::string answer;
  if (run.chosen >= 0) answer = menu->items[size_t(run.chosen)].code;
  for (const PullDownItem& it : menu->items)
    if (it.marked) answer += "," + it.code;
  while (!answer.empty() && answer.back() == ' ') answer.pop_back();
  Value v;
  v.kind = Value::Kind::text;
  v.text = answer;
  store_value(rt, variable, v);
  set_number(rt, SysVar::exstat, run.chosen >= 0 ? 1 : 0);
  set_number(rt, SysVar::filerr, int64_t(run.end_key));
  // The position and the marks are remembered in the file; a file that
  // cannot be written keeps the old ones, and the choice stands.
  if (!write_protected(path)) (void)platform::replace_file_contents(path, console::write_compiled_menu(*menu));
  return StatementResult::next_line;
}

StatementResult pdreset(Runtime& rt) {
  rt.slots.get<PullDownState>().start_at_first = true;
  return StatementResult::continue_line;
}

}  // namespace

void register_pull_down_statements(Runtime& rt) {
  StatementTable& t = rt.statements;
  t.add(kw::pdmenc, pdmenc);
  t.add(kw::pdmen, pdmen);
  t.add(kw::pdmenxy, pdmen);
  t.add(kw::pdreset, pdreset);
}

}  // namespace sestava
