// kal: a calculator over one work record of the structure "kalk".
#include "base/error.h"
#include "base/error_numbers.h"
#include "operations/operation_run.h"
#include "operations/operations.h"
#include "runtime/messages.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"
#include "store/field_value.h"

namespace sestava::operations {

int run_kal(Runtime& rt, OperationContext& op) {
  OperationRun run(rt, op);
  store::RelationSpec spec = store::parse_relation_spec("kalk");
  store::ResolvedRelation rel = store::resolve_relation(run.files, spec);
  const store::Structure& s = rel.structure;
  store::Bytes record(size_t(s.record_bytes), '\0');
  SelectionSettings ss = run.selection_settings();
  ss.registers = std::make_shared<Registers>();
  ss.special = std::make_shared<SpecialValues>();
  for (;;) {
    for (const store::Field& f : s.fields)
      if (!f.system) run.out->emit(f.name + ": " + store::format_value(s, record, f));
    std::optional<std::string> text = run.answer(78);
    if (!text) return completed;
    ArithmeticBlock block;
    try {
      block = compile_arithmetic_block(*text, s, ss);
    } catch (const Unwind& u) {
      if (u.kind != UnwindKind::failed || !run.args.interactive()) throw;
      raise_error(rt, u.number, u.detail);
      rt.regs.abort_state = 0;
      continue;
    }
    if (!run.area.take(text->size() * 4)) {
      run.out->message_line(message(108));
      continue;
    }
    block.run(record);
  }
}

}  // namespace sestava::operations
