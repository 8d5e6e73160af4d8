// zuz: narrowing. The records of a (virtual) relation that satisfy a
// selection are copied by field name into another relation.
#include "base/error.h"
#include "base/error_numbers.h"
#include "operations/field_transfer.h"
#include "operations/operation_run.h"
#include "operations/operations.h"
#include "operations/parameter_table.h"
#include "operations/relation_answers.h"
#include "runtime/runtime.h"

namespace sestava::operations {

namespace zuz_code {
inline constexpr int ks = 4, nu = 6, bs = 7, bz = 10, bv = 11, tz = 12, tv = 13, oz = 14, ov = 15;
}
constexpr size_t zuz_minimum_units = 310;

int run_zuz(Runtime& rt, OperationContext& op) {
  OperationRun run(rt, op);
  std::optional<LeadingSwitches> lead = read_leading_switches(run, switch_tables::zuz, switch_list_parameter);
  if (!lead) return stopped;
  const SwitchValues& sw = lead->values;
  std::optional<std::string> source_answer = lead->given ? run.answer(123) : lead->rest;
  if (!source_answer) return stopped;
  if (sw.on(zuz_code::ks)) run.data.checksum_check = sw.of(zuz_code::ks) == 2 ? 2 : 0;

  // Every answer is read and compiled before anything is created.
  SourceRelation src = open_source(run, *source_answer);
  const bool source_block = src.spec.marks.append || sw.on(zuz_code::ov);
  std::optional<std::string> target_answer = run.answer(source_block ? 65 : lead->given ? 124 : 119);
  if (!target_answer) return stopped;
  TargetRelation target = plan_target(run, *target_answer);
  const bool target_block_mark = target.spec.marks.more || sw.on(zuz_code::oz);

  SelectionSettings ss = run.selection_settings();
  ss.registers = std::make_shared<Registers>();
  ss.special = std::make_shared<SpecialValues>();
  std::optional<ArithmeticBlock> source_pab;
  if (source_block) source_pab = compile_arithmetic_block(run.answer_or_empty(66), src.structure(), ss);
  Selection selection = compile_selection_answer(run, run.answer_or_empty(67), src.structure(), ss);
  if (sw.on(zuz_code::bs)) selection = continue_selection(std::move(selection), run.answer_or_empty(-0));
  std::optional<ArithmeticBlock> target_pab;
  if (target_block_mark || !source_block)
    target_pab = compile_arithmetic_block(run.answer_or_empty(68), target.resolved.structure, ss);
  if (rt.regs.abort_state) return stopped;
  if (!run.area.has_units(zuz_minimum_units)) fail(errors::internal_error, "zuz");

  target.create(run);
  store::DataFile& out = *target.file;
  FieldTransfer transfer(src.structure(), out.structure());
  const bool foreign_target = !out.has_header();
  store::Bytes blank = out.blank_record();
  if (foreign_target && sw.on(zuz_code::nu)) blank.assign(blank.size(), '\0');
  ss.registers->clear();
  uint64_t written = 0;
  store::Bytes rec;
  // With a block over the source the selection is evaluated after it.
  Selection every = compile_selection("", src.structure(), ss);
  read_source(src, source_pab ? every : selection, [&](uint32_t, store::Bytes& source) {
    if (source_pab) {
      source_pab->run(source);
      if (!selection.matches(source)) return true;
    }
    rec = blank;
    transfer.copy(source, rec);
    if (target_pab) target_pab->run(rec);
    out.append(rec);
    ++written;
    return true;
  });
  out.flush();
  if (src.plain() && !target.append() && fully_sorted(*src.file)) {
    std::vector<int> assigned = target_pab ? target_pab->assigned_fields() : std::vector<int>{};
    copy_sort_description(*src.file, out, assigned);
  }
  uint32_t count = out.refresh_count();
  std::string name = out.name();
  out.close();
  closing_report(run, name, count);
  return completed;
}

}  // namespace sestava::operations
