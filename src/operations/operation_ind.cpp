// ind: builds an index file over a relation by a key list.
#include "base/error.h"
#include "base/error_numbers.h"
#include "operations/operation_run.h"
#include "operations/narrowing.h"
#include "operations/operations.h"
#include "operations/report_lines.h"
#include "runtime/messages.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"
#include "store/index_file.h"

namespace sestava::operations {

namespace {

// An index of a volume file has the extension "x" and two digits.
bool volume_index(const std::string& name) {
  std::string e = store::extension_of(name);
  return e.size() == 4 && (e[1] == 'x' || e[1] == 'X') && std::isdigit(uint8_t(e[2])) && std::isdigit(uint8_t(e[3]));
}

}  // namespace

int run_ind(Runtime& rt, OperationContext& op) {
  OperationRun run(rt, op);
  std::optional<std::string> rel = run.answer(73);
  if (!rel) return stopped;
  SourceRelation src = open_source(run, *rel);
  const bool test_only = src.spec.marks.test_only;
  if (!src.plain()) fail(errors::file_write_error, src.name());
  std::optional<std::string> index_answer = run.answer(74);
  if (!index_answer) return stopped;
  std::string index_name = *index_answer;
  if (index_name.back() == '+') {
    // The second relation specification is read so that no later answer
    // is taken for it; what it would add to the index is not defined here.
    run.answer_or_empty(73);
    fail(errors::not_available_here, "ind " + index_name + ": second relation");
  }
  if (store::extension_of(index_name).empty()) index_name += store::data_extension;
  // The default extension is the one of data files: "ind zak" answered
  // "zak" would name the relation itself.
  run.check_output(index_name);
  const bool volume = volume_index(index_name);
  if (volume != src.file->in_volume()) fail(errors::index_volume_mix, index_name);
  store::KeyList keys;
  for (;;) {
    std::optional<std::string> k = run.answer(75);
    if (!k) return stopped;
    if (!run.args.interactive()) {
      keys = store::parse_key_list(src.structure(), *k);
      break;
    }
    try {
      keys = store::parse_key_list(src.structure(), *k);
      break;
    } catch (const Unwind& u) {
      if (u.kind != UnwindKind::failed) throw;
      raise_error(rt, u.number, u.detail);
      rt.regs.abort_state = 0;
    }
  }
  // The records to index; a volume's index takes every record.
  std::optional<Selection> chosen;
  if (!volume) {
    SelectionSettings ss = run.selection_settings();
    Selection sel = compile_selection_answer(run, run.answer_or_empty(76), src.structure(), ss);
    if (!sel.always()) chosen = std::move(sel);
  }
  if (rt.regs.abort_state) return stopped;
  if (test_only) return completed;
  if (!src.file->has_header()) {
    run.out->message_line(message(176));
    return 4;
  }
  uint64_t indexed = 0;
  // A selection ended by ':' prints the image of every record it evaluates.
  ReportLines printed(rt, src.name(), false);
  const bool print_images = chosen && chosen->print_lines();
  store::IndexFile::RecordFilter include = [&](uint32_t r, const store::Bytes& rec) {
    if (print_images) printed.emit(record_image(src.structure(), rec));
    if (chosen) {
      chosen->special().put_whole(SpecialOperand::xr, int32_t(r));
      if (!chosen->matches(rec)) return false;
    }
    ++indexed;
    return true;
  };
  store::IndexFile::build(run.files, index_name, *src.file, keys, run.data, nullptr, include);
  printed.finish();
  set_result_variables(rt, indexed);
  return completed;
}

}  // namespace sestava::operations
