// cmt: narrowing into a foreign file. The selected records are assembled
// into the foreign record its definition (.rdf) describes, field by field
// in position order, and written as text records with line ends.
#include "base/code_pages.h"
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
inline constexpr int di = 8, ti = 11, as = 14;
}

// di:x:y: x is how the records end, y the code page of their texts.
namespace cmt_record_end {
inline constexpr int with_line_end = 1, fixed_length = 2;
}

int run_cmt(Runtime& rt, OperationContext& op) {
  OperationRun run(rt, op);
  std::optional<std::string> modes = run.answer(switch_list_parameter);
  if (!modes) return stopped;
  std::optional<SwitchValues> first = parse_switch_list(switch_tables::zuz_first, *modes);
  // di (x or x and y after colons, kept as x + 100 * y) cannot be left out.
  if (!first || !first->on(cmt_code::di)) fail(errors::switch_required, "di");
  ForeignTarget foreign;
  const int32_t di = first->of(cmt_code::di);
  const int record_end = di % 100, code_page = di / 100;
  if ((record_end != cmt_record_end::with_line_end && record_end != cmt_record_end::fixed_length) ||
      !is_code_page(code_page))
    fail(errors::bad_switch, "di:" + std::to_string(record_end) + ":" + std::to_string(code_page));
  foreign.line_end = record_end == cmt_record_end::with_line_end;
  foreign.code_page = first->on(cmt_code::as) ? int(code_page_ascii) : code_page;
  foreign.show = first->on(cmt_code::ti);
  std::optional<std::string> file_name = run.answer(62);
  if (!file_name) return stopped;
  std::optional<std::string> definition_answer = run.answer(64);
  if (!definition_answer) return stopped;
  foreign.file_name = *file_name;
  if (foreign.file_name.size() > 1 && foreign.file_name.back() == '+') {
    foreign.append = true;
    foreign.file_name.pop_back();
  }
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
