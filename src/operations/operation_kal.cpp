// kal: a calculator over one work record of the structure "kalk".
#include "base/error.h"
#include "base/error_numbers.h"
#include "operations/operation_run.h"
#include "operations/operations.h"
#include "operations/report_lines.h"
#include "runtime/messages.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"
#include "store/field_value.h"

namespace sestava::operations {

namespace {

// The room a compiled block takes in the work area: its statements are
// compiled to about two 16-bit units per character of their text.
size_t compiled_block_bytes(const std::string& text) { return text.size() * 4; }

}  // namespace

int run_kal(Runtime& rt, OperationContext& op) {
  OperationRun run(rt, op);
  store::RelationSpec spec = store::parse_relation_spec("kalk");
  store::ResolvedRelation rel = store::resolve_relation(run.files, spec);
  const store::Structure& s = rel.structure;
  store::Bytes record(size_t(s.record_bytes), '\0');
  // The work record stays for the whole run; each block takes the room
  // after it and gives it back when the next block replaces it, so a long
  // session of small blocks never fills the area.
  if (!run.area.take(record.size())) fail(errors::internal_error, "kal");
  SelectionSettings ss = run.selection_settings();
  ss.registers = std::make_shared<Registers>();
  ss.special = std::make_shared<SpecialValues>();
  for (;;) {
    {
      // The work record before each question is the calculator's printed
      // protocol, one report per showing.
      ReportLines protocol(rt, rel.data_name, false);
      for (const store::Field& f : s.fields)
        if (!f.system) protocol.emit(f.name + ": " + store::format_value(s, record, f));
      protocol.finish();
    }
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
    if (compiled_block_bytes(*text) > run.area.bytes() - run.area.used()) {
      // "Příliš složitá úloha"; only a typed answer is asked again: from a
      // file the next line is no second try at this block.
      run.out->message_line(message(108));
      if (!run.args.interactive()) fail(errors::internal_error, "kal");
      continue;
    }
    block.run(record);
  }
}

}  // namespace sestava::operations
