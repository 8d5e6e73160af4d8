// edk: corrections of the records a condition selects, one dialogue per
// record. The search goes on from the record corrected last (through the
// relation's index when it has one) and starts from the first record again
// after "Nenalezen!". A record is written back only when it is still what
// was read (error 42 otherwise, and the dialogue goes on).
#include "base/error.h"
#include "base/error_numbers.h"
#include "operations/correction_list.h"
#include "operations/dialogue_answers.h"
#include "operations/operation_run.h"
#include "operations/operations.h"
#include "operations/record_text.h"
#include "runtime/messages.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"

namespace sestava::operations {

namespace edk_message {
inline constexpr int not_found = 69, before = 70, after = 71, no_longer_matches = 72;
}

int run_edk(Runtime& rt, OperationContext& op) {
  OperationRun run(rt, op);
  std::optional<std::string> relation = run.answer(8);
  if (!relation) return stopped;
  SourceRelation rel = open_source(run, *relation, true);
  if (rel.virtual_relation) fail(errors::file_write_error, rel.name());
  store::DataFile& d = *rel.file;
  const store::Structure& s = d.structure();
  const std::vector<int> fields = shown_fields(s);
  auto show = [&](const store::Bytes& rec) {
    for (const std::string& l : form_lines(s, rec, fields)) run.out->emit(l);
  };
  // The records in the order searched: by the index, or as stored.
  auto positions = [&]() {
    std::vector<uint32_t> order = rel.order;
    if (!rel.index) {
      order.clear();
      for (uint32_t r = 1, n = d.refresh_count(); r <= n; ++r) order.push_back(r);
    }
    return order;
  };
  store::Bytes rec, previous;
  {
    std::vector<uint32_t> order = positions();
    if (!order.empty() && d.read(order[0], rec) >= 0) show(rec);
  }

  SelectionSettings ss = run.selection_settings();
  size_t next = 0;  // place in the order where the next search starts
  uint64_t written = 0;
  bool ended = false;
  while (!ended) {
    std::optional<std::string> condition = run.answer(9);
    if (!condition) break;
    Selection selection = compile_selection_answer(run, *condition, s, ss);
    if (rt.regs.abort_state) break;
    std::vector<uint32_t> order = positions();
    bool searching = true;
    while (searching && !ended) {
      size_t at = next;
      uint32_t r = 0;
      for (; at < order.size(); ++at) {
        int status = d.read(order[at], rec);
        if (status < 0 || (status & store::status_deleted)) continue;
        if (selection.matches(rec)) {
          r = order[at];
          break;
        }
      }
      if (!r) {
        run.out->emit(message(edk_message::not_found));
        next = 0;
        break;
      }
      next = at + 1;
      // One record: corrected, shown, written, as often as it still matches.
      bool same_record = true;
      while (same_record) {
        previous = rec;
        run.out->emit(message(edk_message::before));
        show(rec);
        std::optional<std::string> how = run.args.ask(10);
        if (!how) {
          ended = true;
          break;
        }
        if (apply_corrections(s, rec, *how, rt.decimal_point) == CorrectionEnd::skip) break;
        run.out->emit(message(edk_message::after));
        show(rec);
        std::optional<char> go = ask_choice(run, 11, "YANX", 0);
        if (!go) {
          ended = true;
          break;
        }
        if (*go == 'N') break;
        if (*go == 'X') {
          searching = false;
          break;
        }
        try {
          d.update(r, rec, &previous);
          ++written;
        } catch (const Unwind& u) {
          // Another user changed the record: it stays as that user left it.
          if (u.kind != UnwindKind::failed || u.number != errors::record_changed) throw;
          raise_error(rt, u.number, u.detail);
          rt.regs.abort_state = 0;
          searching = false;
          break;
        }
        if (!selection.matches(rec)) {
          run.out->emit(message(edk_message::no_longer_matches));
          searching = false;
          same_record = false;
        }
      }
      // After N or ':' the same condition finds the next record.
    }
  }
  d.close();
  set_result_variables(rt, written);
  return completed;
}

}  // namespace sestava::operations
