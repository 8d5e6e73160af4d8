// roz: distribution. Every record of a (virtual) relation goes to each
// target whose selection accepts it: to several, or to none. Two targets
// on one file would overwrite each other, so they are refused before any
// is created, as an output onto an input is.
#include <filesystem>

#include "base/error.h"
#include "base/error_numbers.h"
#include "operations/field_transfer.h"
#include "operations/operation_run.h"
#include "operations/operations.h"
#include "operations/parameter_table.h"
#include "operations/relation_answers.h"
#include "platform/paths.h"
#include "runtime/runtime.h"

namespace sestava::operations {

constexpr size_t roz_minimum_units = 310;

namespace {

// Filled in two stages. The selection, the planned target, its path and the block come from the
// answers; transfer and blank need the structure of the opened target file, so they are set only
// after create().
struct Distribution {
  Selection selection;
  TargetRelation target;
  std::optional<ArithmeticBlock> block;
  std::unique_ptr<FieldTransfer> transfer;
  store::Bytes blank;
  std::string path;  // where the target lands on Linux
};

// weakly_canonical also resolves paths whose last parts do not exist yet, so two spellings of one
// new file compare equal. If it fails, the plain converted path is compared instead.
std::string landing_path(Runtime& rt, const std::string& name) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::weakly_canonical(sestava::to_linux_path(name, rt.settings.drives), ec);
  return ec ? sestava::to_linux_path(name, rt.settings.drives) : p.string();
}

}  // namespace

int run_roz(Runtime& rt, OperationContext& op) {
  OperationRun run(rt, op);
  std::optional<LeadingSwitches> lead = read_leading_switches(run, switch_tables::roz, switch_list_parameter);
  if (!lead) return stopped;
  // Without leading switches, the text already read is itself the source answer; with them the
  // source is asked for separately.
  std::optional<std::string> source_answer = lead->given ? run.answer(123) : lead->rest;
  if (!source_answer) return stopped;
  SourceRelation src = open_source(run, *source_answer);
  const store::Structure& s = src.structure();

  SelectionSettings ss = run.selection_settings();
  ss.registers = std::make_shared<Registers>();
  ss.special = std::make_shared<SpecialValues>();
  std::optional<ArithmeticBlock> source_pab;
  if (src.spec.marks.append) source_pab = compile_arithmetic_block(run.answer_or_empty(66), s, ss);

  std::vector<Distribution> targets;
  for (;;) {
    std::optional<std::string> condition = run.answer(67);
    // An empty condition ends the list of targets normally, while an empty target name after a
    // condition stops the whole operation.
    if (!condition) break;
    Distribution d{compile_selection_answer(run, *condition, s, ss), {}, {}, {}, {}, {}};
    std::optional<std::string> target_answer = run.answer(119);
    if (!target_answer) return stopped;
    d.target = plan_target(run, *target_answer);
    d.path = landing_path(rt, d.target.resolved.data_name);
    for (const Distribution& other : targets)
      if (other.path == d.path) fail(errors::output_is_input, d.target.resolved.data_name);
    d.block = compile_arithmetic_block(run.answer_or_empty(68), d.target.resolved.structure, ss);
    if (rt.regs.abort_state) return stopped;
    targets.push_back(std::move(d));
  }
  if (rt.regs.abort_state || targets.empty()) return stopped;
  if (!run.area.has_units(roz_minimum_units)) fail(errors::internal_error, "roz");

  // Creation waits until all answers are taken and compiled, so stopping at the third target
  // leaves the first two uncreated.
  for (Distribution& d : targets) {
    d.target.create(run);
    d.target.file->settings().batch = true;  // written in blocks, one header lock each
    d.transfer = std::make_unique<FieldTransfer>(s, d.target.file->structure());
    d.blank = d.target.blank();
  }
  // The source block, the selections and the target blocks share these registers. They are cleared
  // once here and not between records, so values can carry over from one record to the next.
  ss.registers->clear();
  Selection every = compile_selection("", s, ss);
  store::Bytes rec;
  read_source(src, every, [&](uint32_t, store::Bytes& source) {
    if (source_pab) source_pab->run(source);
    for (Distribution& d : targets) {
      if (!d.selection.matches(source)) continue;
      // Starting from the blank record keeps values of the previous target or record out of fields
      // the transfer does not fill. The target block then changes only this copy, so later targets
      // still test and copy the same source.
      rec = d.blank;
      d.transfer->copy(source, rec);
      if (d.block) d.block->run(rec);
      d.target.file->append(rec);
    }
    return true;
  });
  uint32_t last = 0;
  for (Distribution& d : targets) {
    store::DataFile& out = *d.target.file;
    // The flush comes before the count so that buffered records are included, and the file is
    // closed before finish() copies a temporary output back.
    out.flush();
    last = out.refresh_count();
    std::string name = out.name();
    out.close();
    name = d.target.finish(run, name);
    // Each report sets the result variables again, so after the loop they describe the last
    // target.
    closing_report(run, name, last);
  }
  return completed;
}

}  // namespace sestava::operations
