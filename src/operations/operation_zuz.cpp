// zuz: narrowing. The records of a (virtual) relation that satisfy a
// selection are copied by field name into another relation.
#include "operations/narrowing.h"
#include "operations/operations.h"
#include "operations/parameter_table.h"
#include "operations/relation_answers.h"

namespace sestava::operations {

int run_zuz(Runtime& rt, OperationContext& op) {
  OperationRun run(rt, op);
  std::optional<LeadingSwitches> lead = read_leading_switches(run, switch_tables::zuz, switch_list_parameter);
  if (!lead) return stopped;
  std::optional<std::string> source_answer = lead->given ? run.answer(123) : lead->rest;
  if (!source_answer) return stopped;
  NarrowingStart start{lead->values, lead->given, lead->report_modes, *source_answer};
  return narrow(run, start, nullptr);
}

}  // namespace sestava::operations
