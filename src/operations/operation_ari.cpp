// ari: an arithmetic block applied to every record of a relation, each
// record written back in place unless the relation's answer carries '!'.
#include <algorithm>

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
// Records read, changed and written back together: about one read-ahead of
// the data file (64 KiB), within bounds that keep the register snapshots
// (one per record) small and the locked range short.
constexpr size_t ari_block_bytes = 64 * 1024;
constexpr uint32_t ari_block_records_min = 16;
constexpr uint32_t ari_block_records_max = 1024;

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
    OperationProbes* probes = rt.slots.find<OperationProbes>();
    auto probe = [&](uint32_t r, int attempt) {
      if (probes && probes->ari_before_write) probes->ari_before_write(r, attempt);
    };
    // One record at a time, read again and the block run again for as long
    // as another user changes it between the read and the write.
    auto one_record = [&](uint32_t r, int first_attempt) {
      store::Bytes rec, before;
      for (int attempt = first_attempt;; ++attempt) {
        Registers snapshot = *ss.registers;
        int status = d.read(r, rec);
        if (status < 0 || (d.has_header() && (status & store::status_deleted))) return;
        before = rec;
        block.special().put_whole(SpecialOperand::xr, int32_t(r));
        block.run(rec);
        if (!write_back || rec == before) return;
        probe(r, attempt);
        try {
          d.update(r, rec, &before);
          ++changed;
          return;
        } catch (const Unwind& u) {
          // The registers go back to what they were before the block ran.
          if (u.number != errors::record_changed || attempt >= ari_write_attempts) throw;
          *ss.registers = snapshot;
        }
      }
    };
    // Records are read, changed and written back a block at a time: one
    // lock, one read and one write per block instead of per record.
    const uint32_t n = d.refresh_count();
    const uint32_t ari_block_records = std::clamp<uint32_t>(
        uint32_t(ari_block_bytes / std::max<size_t>(1, size_t(d.record_bytes()))), ari_block_records_min,
        ari_block_records_max);
    std::vector<store::Bytes> now, before;
    std::vector<Registers> snapshots;
    for (uint32_t r = 1; r <= n;) {
      const uint32_t last = std::min<uint32_t>(n, r + ari_block_records - 1);
      // The vectors keep their records from block to block: their strings
      // are reused, not allocated again for every record.
      const size_t count = last - r + 1;
      now.resize(count);
      before.resize(count);
      snapshots.resize(count);
      {
        // No read run: the block cache would hold the whole relation for one
        // look at each record, while the plain reads take 64 KiB at a time.
        for (size_t i = 0; i < count; ++i) {
          const uint32_t q = r + uint32_t(i);
          snapshots[i] = *ss.registers;
          store::Bytes& rec = now[i];
          int status = d.read(q, rec);
          before[i] = rec;
          if (status >= 0 && !(d.has_header() && (status & store::status_deleted))) {
            block.special().put_whole(SpecialOperand::xr, int32_t(q));
            block.run(rec);
          }
        }
      }
      if (!write_back) {
        r = last + 1;
        continue;
      }
      std::vector<bool> differs(now.size());
      for (size_t i = 0; i < now.size(); ++i) {
        differs[i] = now[i] != before[i];
        if (differs[i]) probe(r + uint32_t(i), 1);
      }
      const size_t done = d.update_run(r, now, before);
      for (size_t i = 0; i < done; ++i) changed += differs[i] ? 1 : 0;
      if (done == now.size()) {
        r = last + 1;
        continue;
      }
      // Another user changed record r + done meanwhile: it runs again with
      // the registers as they were before it, and so do the ones after it.
      *ss.registers = snapshots[done];
      one_record(r + uint32_t(done), 2);
      r += uint32_t(done) + 1;
    }
  }
  set_result_variables(rt, changed);
  return completed;
}

}  // namespace sestava::operations
