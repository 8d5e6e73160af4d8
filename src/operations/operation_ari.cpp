// ari: an arithmetic block applied to every record of a relation, each
// record written back in place unless the specification carries '!'.
#include "base/error.h"
#include "base/error_numbers.h"
#include "operations/operation_probes.h"
#include "operations/operation_run.h"
#include "operations/parameter_table.h"
#include "operations/operations.h"
#include "operations/relation_answers.h"
#include "runtime/runtime.h"

namespace sestava::operations {

// A record another user keeps changing is given up after this many tries.
constexpr int ari_write_attempts = 16;

int run_ari(Runtime& rt, OperationContext& op) {
  OperationRun run(rt, op);
  std::optional<std::string> rel = run.answer(69);
  if (!rel) return stopped;
  store::RelationSpec spec = store::parse_relation_spec(*rel);
  const bool write_back = !spec.marks.more;
  SourceRelation src = open_source(run, *rel, write_back && !spec.marks.test_only);
  std::optional<std::string> block_text;
  std::optional<std::string> second = run.answer(switch_list_parameter);
  if (second && !parse_switch_list(switch_tables::ari, *second)) block_text = second;
  else block_text = run.answer_or_empty(70);
  SelectionSettings ss = run.selection_settings();
  ss.registers = std::make_shared<Registers>();
  ss.special = std::make_shared<SpecialValues>();
  ArithmeticBlock block = compile_arithmetic_block(block_text.value_or(""), src.structure(), ss);
  if (rt.regs.abort_state || block.abandoned()) return stopped;
  if (spec.marks.test_only) return completed;
  ss.registers->clear();

  uint64_t changed = 0;
  if (src.virtual_relation) {
    // The main relation's part of each virtual record is written back.
    store::Bytes rec;
    const size_t main_bytes = size_t(src.file ? src.file->record_bytes() : 0);
    while (src.virtual_relation->next(rec)) {
      store::Bytes before = rec;
      block.run(rec);
      if (write_back && src.file) {
        store::Bytes prev = before.substr(0, main_bytes), now = rec.substr(0, main_bytes);
        if (now != prev) src.file->update(src.virtual_relation->main_record(), now, &prev), ++changed;
      }
    }
  } else {
    store::DataFile& d = *src.file;
    const uint32_t n = d.refresh_count();
    store::Bytes rec, before;
    for (uint32_t r = 1; r <= n; ++r) {
      for (int attempt = 1;; ++attempt) {
        Registers snapshot = *ss.registers;
        int status = d.read(r, rec);
        if (status < 0 || (d.has_header() && (status & store::status_deleted))) break;
        before = rec;
        block.special().put(SpecialOperand::xr, from_int(int32_t(r)));
        block.run(rec);
        if (!write_back || rec == before) break;
        if (OperationProbes* probes = rt.slots.find<OperationProbes>(); probes && probes->ari_before_write)
          probes->ari_before_write(r, attempt);
        try {
          d.update(r, rec, &before);
          ++changed;
          break;
        } catch (const Unwind& u) {
          // Another user changed the record between the read and the
          // write: the block runs again over the new contents, with the
          // registers as they were before it ran.
          if (u.number != errors::record_changed || attempt >= ari_write_attempts) throw;
          *ss.registers = snapshot;
        }
      }
    }
  }
  set_result_variables(rt, changed);
  return completed;
}

}  // namespace sestava::operations
