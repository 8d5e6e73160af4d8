// cmt: narrowing into a foreign file. The selected records are assembled
// into the foreign record its definition (.rdf) describes, field by field
// in position order, and written as text records with line ends.
#include "base/error.h"
#include "base/error_numbers.h"
#include "operations/narrowing.h"
#include "operations/operations.h"
#include "operations/parameter_table.h"
#include "operations/relation_answers.h"
#include "store/relation_spec.h"
#include "store/structure_text.h"

namespace sestava::operations {

namespace cmt_code {
inline constexpr int di = 8;
}

int run_cmt(Runtime& rt, OperationContext& op) {
  OperationRun run(rt, op);
  std::optional<std::string> modes = run.answer(switch_list_parameter);
  if (!modes) return stopped;
  std::optional<SwitchValues> first = parse_switch_list(switch_tables::zuz_first, *modes);
  // di (x or x and y after colons, kept as x + 100 * y) cannot be left out.
  if (!first || !first->on(cmt_code::di)) fail(errors::switch_required, "di");
  std::optional<std::string> file_name = run.answer(62);
  if (!file_name) return stopped;
  std::optional<std::string> definition_answer = run.answer(64);
  if (!definition_answer) return stopped;
  ForeignTarget foreign;
  foreign.file_name = *file_name;
  std::string definition = *definition_answer;
  if (definition.back() == '+') {
    foreign.input_block = true;
    definition.pop_back();
  }
  if (store::extension_of(definition).empty()) definition += store::definition_extension;
  foreign.definition = store::read_structure_file(run.files, definition);

  std::optional<LeadingSwitches> lead = read_leading_switches(run, switch_tables::zuz, switch_list_parameter);
  if (!lead) return stopped;
  std::optional<std::string> source_answer = lead->given ? run.answer(123) : lead->rest;
  if (!source_answer) return stopped;
  NarrowingStart start{lead->values, lead->given, lead->report_modes, *source_answer};
  return narrow(run, start, &foreign);
}

}  // namespace sestava::operations
