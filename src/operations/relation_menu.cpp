// `%mnu` reads its answers from the lines after it, up to a line "%", as a
// "%" operation does:
//
//   a switch list (codes 11, 22, 33, 44, wm, na, as, tg, fv, sv, mz, po, vm,
//     rw, st; an empty line for none)
//   the relation (a relation specification, an index for its order)
//   with "po": the selection expression that chooses the records
//   "{" and the arguments of `.bigmen(`: [placement] n, style, row, column,
//     height, width, title, label (a closing "}" may follow)
//   the print block that makes each record's menu line
//
// The records are shown as menu n of the menu table (0: the first free
// number, stored in $strlen), kept and pushed on the open-menu stack as a
// `.bigmen(` menu is. The outcome is in the list's system variables; $veta
// receives the chosen record's number in the data file (0 when none was
// chosen) and $eof says "n" when a record was chosen, "y" otherwise.
// Without a selection every record is an item, so that the list reads only
// the rows it shows: a deleted record is the line "****Zrušen****", which
// cannot be chosen.
#include "operations/relation_menu.h"

#include <memory>
#include <string>

#include "base/decimal.h"
#include "base/error.h"
#include "base/error_numbers.h"
#include "console/console_host.h"
#include "console/table_menu_hook.h"
#include "operations/operation_run.h"
#include "operations/operation_switches.h"
#include "operations/parameter_table.h"
#include "operations/printed_report.h"
#include "operations/relation_menu_items.h"
#include "runtime/command_loop.h"
#include "runtime/messages.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"
#include "runtime/variables.h"
#include "store/statements/database_state.h"

namespace sestava {
namespace {

using operations::RelationMenuItems;

// ORDER MENU SWITCHES: the codes of `%mnu` by their index from 1; the
// codes made of digits are placeholders that only the numeric form of a
// switch list selects.
constexpr operations::SwitchTable relation_menu_switches{
    "mnu", {"11", "22", "33", "44", "wm", "na", "as", "tg", "fv", "sv", "mz", "po", "vm", "rw", "st"}, 0};
namespace mnu_code {
constexpr int po = 12;  // a selection expression follows the relation
}

// The questions, by the parameters whose prompts they show when typed.
constexpr int relation_parameter = 12, selection_parameter = 15, menu_parameter = 99, print_parameter = 61;
constexpr int deleted_record_message = 255;  // "****Zrušen****"

// The lines after the statement up to a line "%": they are consumed even
// when the menu cannot be shown.
std::string read_answer_lines(Runtime& rt) {
  std::string lines;
  while (next_line(rt) == 1) {
    const std::string& t = rt.line.text;
    const size_t first = t.find_first_not_of(" \t");
    if (first != std::string::npos && t.compare(first, std::string::npos, "%") == 0) break;
    lines += t;
    lines += '\n';
  }
  return lines;
}

// The arguments of the "{" line without their braces; nothing when the
// line does not begin with "{".
std::optional<std::string> menu_arguments(const std::string& line) {
  const size_t open = line.find_first_not_of(" \t");
  if (open == std::string::npos || line[open] != '{') return std::nullopt;
  std::string inside = line.substr(open + 1);
  while (!inside.empty() && (inside.back() == ' ' || inside.back() == '\t')) inside.pop_back();
  if (!inside.empty() && inside.back() == '}') inside.pop_back();
  return inside;
}

void set_number(Runtime& rt, SysVar v, int64_t n) { rt.vars.set_system_number(v, number_from_int(n)); }

StatementResult relation_menu(Runtime& rt) {
  OperationContext op;
  op.name = "mnu";
  op.percent_form = true;
  op.args = read_answer_lines(rt);
  op.work_area_bytes = rt.settings.work_area_cap;
  console::ConsoleHost* host = console::console_of(rt.host);
  const console::ShowTableMenu show = console::table_menu_hook(rt).show;
  if (!host || !show) fail_statement(rt, errors::not_available_here, "%mnu");

  // The answers are read as an operation's are, and errors in them point
  // at the answer.
  struct Answering {
    Runtime& rt;
    OperationContext* before;
    ~Answering() { rt.operation = before; }
  } answering{rt, rt.operation};
  rt.operation = &op;
  operations::OperationRun run(rt, op);
  rt.vars.set_system_logical(SysVar::eof, true);
  set_number(rt, SysVar::veta, 0);

  operations::SwitchValues sw = operations::preset_switches(relation_menu_switches);
  const std::string list = run.answer_or_empty(operations::switch_list_parameter);
  if (!list.empty()) {
    std::optional<operations::SwitchValues> parsed = operations::parse_switch_list(relation_menu_switches, list);
    if (!parsed) fail_statement(rt, errors::bad_switch, list);
    sw = *parsed;
  }
  // An empty answer to a question that must be answered ends the menu
  // without showing it.
  std::optional<std::string> relation = run.answer(relation_parameter);
  if (!relation) return StatementResult::next_line;
  operations::SourceRelation source = operations::open_source(run, *relation);
  // The joined records of a virtual relation come one after another from
  // its stream; they have no positions a list could jump to.
  if (source.virtual_relation) fail_statement(rt, errors::not_available_here, "%mnu " + *relation);
  const store::Structure& s = source.structure();
  SelectionSettings ss = run.selection_settings();
  ss.registers = std::make_shared<Registers>();
  ss.special = std::make_shared<SpecialValues>();
  std::optional<Selection> selection;
  if (sw.on(mnu_code::po))
    selection = operations::compile_selection_answer(run, run.answer_or_empty(selection_parameter), s, ss);
  const std::string menu_line = run.answer_or_empty(menu_parameter);
  std::optional<std::string> arguments = menu_arguments(menu_line);
  if (!arguments) fail_statement(rt, errors::missing_separator, menu_line);
  reports::PrintBlock block = operations::compile_print_answer(run, print_parameter, s, ss);
  if (rt.regs.abort_state) return StatementResult::next_line;

  auto items = std::make_shared<RelationMenuItems>(std::move(source), std::move(block), message(deleted_record_message),
                                                   &rt.in_print_block, rt.decimal_point, database_state(rt).files);
  if (selection) items->select(*selection);
  const std::string name = items->relation_name();
  console::ListResult r = show(rt, *arguments, items);
  if (r.error) fail_statement(rt, r.error, name);
  items->store_result(rt, r.chosen, r.by_enter);
  return StatementResult::next_line;
}

}  // namespace

void register_relation_menu(Runtime& rt) { rt.statements.add(kw::pct_mnu, relation_menu); }

}  // namespace sestava
