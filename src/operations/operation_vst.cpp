// vst and vss: the data entry form over one relation. The form structure
// (".Rvf? ", default extension rvf) may carry the relation on the same
// line; '!' after it asks for the switch list, '*' for the relation. A
// relation that does not exist yet is created empty, so records can be
// entered into it. vss starts with a new record, vst on the first one.
#include "base/error.h"
#include "base/error_numbers.h"
#include "console/console_host.h"
#include "console/form_key_settings.h"
#include "operations/entry_form.h"
#include "operations/form_key_lookup.h"
#include "operations/form_session.h"
#include "operations/operation_catalogue.h"
#include "operations/operation_run.h"
#include "operations/operations.h"
#include "operations/parameter_table.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"
#include "store/relation_spec.h"

namespace sestava::operations {

namespace vst_code {
inline constexpr int aa = 25;  // write a changed record without asking
}
constexpr int rvf_usage = 49;
constexpr std::string_view rvf_extension = ".rvf";

void configure_form_keys(Runtime& rt, FormSetup& setup) {
  const console::FormKeySettings& k = console::form_key_settings(rt);
  setup.keys = configured_form_keys(k.form_line ? &k.form_line->keys : nullptr,
                                    k.vst_section ? &*k.vst_section : nullptr);
  if (!k.form_line || k.form_line->labels.empty()) return;
  FormLabelLine line;
  line.keys = k.form_line->keys;
  for (size_t i = 0; i < k.form_line->labels.size(); ++i) {
    const bool no_room = i < k.form_line->no_room.size() && k.form_line->no_room[i];
    line.shown.push_back(no_room ? std::string() : k.form_line->labels[i]);
  }
  setup.labels = std::move(line);
}

namespace {

int run_form(Runtime& rt, OperationContext& op, bool start_new) {
  OperationRun run(rt, op);
  const std::string_view prompt = structure_prompt(question::rvf_structure).substr(1);
  std::optional<std::string> answer = run.args.ask_text(prompt, rvf_usage, topic::structure);
  if (!answer || answer->empty()) return stopped;
  store::RelationSpec spec = store::parse_relation_spec(*answer);
  std::string structure = spec.source;
  if (!spec.inline_structure && store::extension_of(structure).empty()) structure += rvf_extension;
  std::string data = spec.data_name;
  if (spec.marks.pattern) {
    std::optional<std::string> d = run.answer(relation_after_star_parameter);
    if (!d) return stopped;
    data = *d;
  }
  SwitchValues sw = preset_switches(switch_tables::vst);
  if (spec.marks.more) {
    std::string list = run.answer_or_empty(switch_list_parameter);
    if (!list.empty()) {
      std::optional<SwitchValues> parsed = parse_switch_list(switch_tables::vst, list);
      if (!parsed) fail(errors::bad_switch, list);
      sw = *parsed;
    }
  }
  if (rt.regs.abort_state) return stopped;
  console::ConsoleHost* console = console::console_of(rt.host);
  if (!console) fail(errors::window_cannot_open, std::string(prompt));

  const std::string relation_answer = structure + (data.empty() ? std::string() : " " + data);
  {
    store::RelationSpec plain = store::parse_relation_spec(relation_answer);
    store::ResolvedRelation rel = store::resolve_relation(run.files, plain);
    if (rel.index_name.empty() && !identity_of_name(rt, rel.data_name))
      store::DataFile::create_new(run.files, rel.data_name, rel.structure, run.data);
  }
  SourceRelation rel = open_source(run, relation_answer, true);
  if (rel.virtual_relation) fail(errors::file_write_error, rel.name());
  store::DataFile& d = *rel.file;
  if (rel.index) {
    // Opened through an index: the index is written as well, so that the
    // records the form adds or corrects keep their places in key order.
    const std::string index_name = rel.index->file().name();
    rel.index.reset();
    rel.index = store::IndexFile::open(run.files, index_name, d, store::FileMode::read_write, run.data);
  }

  FormSetup setup;
  setup.file = &d;
  setup.title = d.name();
  setup.order = rel.order;
  configure_form_keys(rt, setup);
  setup.entry.decimal_point = rt.decimal_point;
  setup.entry.century_pivot = rt.century_pivot;
  setup.ask_before_write = !sw.on(vst_code::aa);
  setup.start_with_new = start_new;
  setup.report_error = [&rt](int number, const std::string& detail) {
    raise_error(rt, number, detail);
    rt.regs.abort_state = 0;
  };
  const SelectionSettings selection = run.selection_settings();
  setup.compile_condition = [&](const std::string& text) -> std::optional<FormCondition> {
    try {
      auto compiled = std::make_shared<Selection>(compile_selection_answer(run, text, d.structure(), selection));
      FormCondition c;
      c.test = [compiled](uint32_t, const store::Bytes& r) { return compiled->matches(r); };
      if (rel.index) c.by_key = records_by_index(*rel.index, d.structure(), *compiled, d.blank_record());
      return c;
    } catch (const Unwind& u) {
      raise_error(rt, u.number, u.detail);
      rt.regs.abort_state = 0;
      return std::nullopt;
    }
  };
  EntryForm form(*console, std::move(setup));
  RunningOperation operation(rt);
  RunningForm running(rt, form);
  // The form ends normally with its own result; the framework counts that
  // as a completed operation.
  const int result = form.run();
  if (rel.index) rel.index->close();
  d.close();
  return result == form_ended ? completed : result;
}

}  // namespace

int run_vst(Runtime& rt, OperationContext& op) { return run_form(rt, op, false); }
int run_vss(Runtime& rt, OperationContext& op) { return run_form(rt, op, true); }

}  // namespace sestava::operations
