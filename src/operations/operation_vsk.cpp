// vsk: records added by asking for their fields one by one. With nu (the
// preset) a new record starts with the values of the one before; while pr
// is switched off every record written carries this run's change mark and
// the run lists and clears them at the end.
#include "base/error.h"
#include "base/error_numbers.h"
#include "operations/dialogue_answers.h"
#include "operations/operation_run.h"
#include "operations/operations.h"
#include "operations/parameter_table.h"
#include "operations/record_text.h"
#include "operations/report_heading.h"
#include "operations/run_change_mark.h"
#include "reports/reports_state.h"
#include "runtime/messages.h"
#include "runtime/runtime.h"
#include "store/relation_spec.h"

namespace sestava::operations {

namespace vsk_code {
inline constexpr int od = 9, id = 10, nu = 12, oz = 13, pr = 14, nt = 15;
}
namespace vsk_message {
inline constexpr int printing = 78, heading = 258, heading_end = 259;
}

int run_vsk(Runtime& rt, OperationContext& op) {
  OperationRun run(rt, op);
  std::optional<std::string> structure_name = run.answer(49);
  if (!structure_name) return stopped;
  if (store::extension_of(*structure_name).empty()) *structure_name += store::default_structure_extension;
  std::optional<std::string> relation = run.answer(50);
  if (!relation) return stopped;
  SwitchValues sw = preset_switches(switch_tables::vsk);
  std::string list = run.answer_or_empty(switch_list_parameter);
  if (!list.empty()) {
    std::optional<SwitchValues> parsed = parse_switch_list(switch_tables::vsk, list);
    if (!parsed) fail(errors::bad_switch, list);
    sw = *parsed;
  }
  if (rt.regs.abort_state) return stopped;

  store::RelationSpec spec = store::parse_relation_spec(*structure_name + " " + *relation);
  store::ResolvedRelation rel = store::resolve_relation(run.files, spec);
  if (!rel.index_name.empty()) fail(errors::file_write_error, rel.index_name);
  if (!identity_of_name(rt, rel.data_name)) store::DataFile::create_new(run.files, rel.data_name, rel.structure, run.data);
  auto d = store::DataFile::open(run.files, rel.data_name, store::FileMode::read_write,
                                 rel.self_describing ? nullptr : &rel.structure, run.data);
  const store::Structure& s = d->structure();
  const bool listed = !sw.on(vsk_code::pr) && d->has_header();
  RunChangeMark mark(*d);
  d->settings().change_mark = listed ? mark.mark() : 0;
  run.out->emit(heading_within_width(rt, message(vsk_message::heading) + d->name() + message(vsk_message::heading_end),
                                     reports::reports_state(rt).settings.line_width));

  const std::vector<int> fields = shown_fields(s);
  store::Bytes previous = d->blank_record();
  bool ended = fields.empty();
  while (!ended) {
    store::Bytes rec = sw.on(vsk_code::nu) ? previous : d->blank_record();
    for (size_t i = 0; i < fields.size(); ++i) {
      std::optional<std::string> v = ask_field_value(run, s, rec, s.fields[size_t(fields[i])]);
      if (!v) {
        ended = true;
        break;
      }
      if (v->empty()) {
        ended = i == 0;
        break;
      }
    }
    if (ended) break;
    previous = rec;
    if (!sw.on(vsk_code::oz)) {
      for (const std::string& l : form_lines(s, rec, fields)) run.out->emit(l);
      std::optional<char> go = ask_choice(run, 51, "YAN", 'Y');
      if (!go) break;
      if (*go == 'N') continue;
    }
    store::Bytes written = rec;
    uint32_t r = d->append(written);
    if (!r) {
      d->flush();
      r = d->refresh_count();
    }
    mark.wrote(r, true);
  }

  if (listed) {
    run.out->message_line(message(vsk_message::printing));
    mark.list_and_clear(*d, [](RunChangeMark::Section) {}, [&](uint32_t, const store::Bytes& rec, bool) {
      for (const std::string& l : form_lines(s, rec, fields)) run.out->emit(l);
    });
  }
  d->close();
  return completed;
}

}  // namespace sestava::operations
