// tri: sorts relations in place by a key list, one relation after another
// until the answer to "Relace? " is empty.
#include "operations/operations.h"

#include "base/error.h"
#include "base/error_numbers.h"
#include "operations/operation_run.h"
#include "operations/report_lines.h"
#include "operations/sort_engine.h"
#include "platform/paths.h"
#include "runtime/messages.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"

namespace sestava::operations {

namespace {

// The key list; typed answers with an error are asked again.
std::optional<store::KeyList> read_sort_keys(OperationRun& run, const store::Structure& s, std::string& text) {
  for (;;) {
    std::optional<std::string> a = run.answer(92);
    if (!a) return std::nullopt;
    text = *a;
    if (!run.args.interactive()) return store::parse_key_list(s, text);
    try {
      return store::parse_key_list(s, text);
    } catch (const Unwind& u) {
      if (u.kind != UnwindKind::failed) throw;
      raise_error(run.rt, u.number, u.detail);
      run.rt.regs.abort_state = 0;
    }
  }
}

}  // namespace

int run_tri(Runtime& rt, OperationContext& op) {
  OperationRun run(rt, op);
  int sorted_relations = 0;
  for (;;) {
    std::optional<std::string> answer = run.answer(91);
    if (!answer) return sorted_relations ? completed : stopped;
    store::RelationSpec spec = store::parse_relation_spec(*answer);
    store::ResolvedRelation rel = store::resolve_relation(run.files, spec);
    if (!rel.index_name.empty()) fail(errors::index_not_sortable, rel.index_name);
    std::string key_text;
    std::optional<store::KeyList> keys = read_sort_keys(run, rel.structure, key_text);
    if (!keys) return sorted_relations ? completed : stopped;
    if (spec.marks.test_only) continue;
    auto d = store::DataFile::open(run.files, rel.data_name, store::FileMode::read_write,
                                   rel.self_describing ? nullptr : &rel.structure, run.data);
    if (d->structure().is_index()) fail(errors::index_not_sortable, d->name());
    if (!rel.self_describing) *keys = store::parse_key_list(d->structure(), key_text);
    if (!run.args.interactive()) run.out->message_line(d->name() + message(140) + key_text);
    SortSettings ss;
    ss.budget = op.sort_budget;
    ss.linux_path = sestava::resolve_existing(d->name(), rt.settings.drives).value_or(std::string());
    ss.message_line = [&run](std::string_view t) { run.out->message_line(t); };
    // Records with a bad checksum are the sort's printed protocol.
    ReportLines protocol(rt, d->name(), false);
    ss.protocol = [&protocol](std::string_view t) { protocol.emit(t); };
    SortOutcome o = sort_relation(*d, *keys, ss);
    protocol.finish();
    if (o.result == SortResult::already_sorted || o.result == SortResult::in_order)
      run.out->message_line(d->name() + message(139));
    d->close();
    set_result_variables(rt, o.count);
    ++sorted_relations;
  }
}

}  // namespace sestava::operations
