// vsd: records added from a data file. Each record of the file is a block
// of lines, one value per line for the fields the entry form lets the user
// type, in the structure's order, each value written as it would be typed
// into the form (and checked the same way: "Den z rozsahu" and the rest
// come as error 63 naming the file and the line). An empty line or the end
// of the file ends a block; the fields a short block leaves out take the
// values of the record before it while nu (preset) is on, else they stay
// empty. Every block of every file is read and checked before the first
// record is written, so a bad value leaves the relation as it was.
//
// With '*' after the structure the answer to "Data? " is a file pattern
// and every file it matches is read, in name order. With zk switched off
// the run only checks the data; while pr is switched off the records it
// wrote are listed at the end, as vsk lists them.
#include <glob.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "base/error.h"
#include "base/error_numbers.h"
#include "base/text_conversion.h"
#include "base/text_lines.h"
#include "operations/field_checks.h"
#include "operations/form_session.h"
#include "operations/operation_catalogue.h"
#include "operations/operation_run.h"
#include "operations/operations.h"
#include "operations/parameter_table.h"
#include "operations/record_text.h"
#include "operations/run_change_mark.h"
#include "platform/paths.h"
#include "runtime/messages.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"
#include "store/relation_spec.h"

namespace sestava::operations {

namespace vsd_code {
inline constexpr int od = 9, id = 10, lp = 11, nu = 12, zk = 13, pr = 14, nt = 15;
}
constexpr int vsd_data_parameter = 48;
constexpr int vsd_printing_message = 78;

namespace {

// One record of a data file: where it starts and its values.
struct DataBlock {
  std::string file;
  size_t first_line = 0;  // 1-based
  std::vector<std::string> values;
};

std::vector<std::string> data_files(Runtime& rt, const std::string& answer, bool pattern) {
  std::vector<std::string> out;
  if (!pattern) {
    std::optional<std::string> path = resolve_existing(answer, rt.settings.drives);
    if (!path) fail_file(rt, answer, errors::file_cannot_open, ENOENT);
    out.push_back(*path);
    return out;
  }
  glob_t g{};
  if (::glob(answer.c_str(), 0, nullptr, &g) == 0)
    for (size_t i = 0; i < g.gl_pathc; ++i) out.emplace_back(g.gl_pathv[i]);
  ::globfree(&g);
  if (out.empty()) fail_file(rt, answer, errors::file_cannot_open, ENOENT);
  std::sort(out.begin(), out.end());
  return out;
}

void read_blocks(Runtime& rt, const std::string& path, size_t fields, std::vector<DataBlock>& blocks) {
  std::ifstream in(path, std::ios::binary);
  if (!in) fail_file(rt, path, errors::file_cannot_open, ENOENT);
  const std::string text = text::input_to_internal(std::string((std::istreambuf_iterator<char>(in)), {}));
  DataBlock b;
  size_t n = 0;
  auto end_block = [&] {
    if (!b.values.empty()) blocks.push_back(std::move(b));
    b = DataBlock{};
  };
  for (std::string_view line : split_lines(text)) {
    ++n;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) {
      end_block();
      continue;
    }
    if (b.values.empty()) b.file = path, b.first_line = n;
    if (b.values.size() == fields)
      fail(errors::too_many_key_values, path + ":" + std::to_string(n));
    b.values.emplace_back(line);
  }
  end_block();
}

}  // namespace

int run_vsd(Runtime& rt, OperationContext& op) {
  OperationRun run(rt, op);
  std::optional<std::string> data_answer = run.answer(vsd_data_parameter);
  if (!data_answer) return stopped;
  std::optional<std::string> structure_answer =
      run.args.ask_text(structure_prompt(question::rvs_structure), parameter(1).usage, topic::structure);
  if (!structure_answer || structure_answer->empty()) return stopped;
  SwitchValues sw = preset_switches(switch_tables::vsd);
  std::string list = run.answer_or_empty(switch_list_parameter);
  if (!list.empty()) {
    std::optional<SwitchValues> parsed = parse_switch_list(switch_tables::vsd, list);
    if (!parsed) fail(errors::bad_switch, list);
    sw = *parsed;
  }
  if (rt.regs.abort_state) return stopped;

  store::RelationSpec spec = store::parse_relation_spec(*structure_answer);
  std::string structure = spec.source;
  if (!spec.inline_structure && store::extension_of(structure).empty())
    structure += store::default_structure_extension;
  const std::string relation_answer = structure + (spec.data_name.empty() ? std::string() : " " + spec.data_name);
  const bool writes = sw.on(vsd_code::zk);
  {
    store::ResolvedRelation rel = store::resolve_relation(run.files, store::parse_relation_spec(relation_answer));
    if (!rel.index_name.empty()) fail(errors::file_write_error, rel.index_name);
    if (writes && !identity_of_name(rt, rel.data_name))
      store::DataFile::create_new(run.files, rel.data_name, rel.structure, run.data);
  }
  SourceRelation rel = open_source(run, relation_answer, writes);
  if (!rel.plain()) fail(errors::file_write_error, rel.name());
  store::DataFile& d = *rel.file;
  const store::Structure& s = d.structure();
  std::vector<int> fields;
  for (int f : shown_fields(s))
    if (editable_field(s.fields[size_t(f)])) fields.push_back(f);

  std::vector<DataBlock> blocks;
  for (const std::string& path : data_files(rt, *data_answer, spec.marks.pattern))
    read_blocks(rt, path, fields.size(), blocks);

  EntrySettings entry;
  entry.decimal_point = rt.decimal_point;
  entry.century_pivot = rt.century_pivot;
  // Checked whole first. A file field names a file whose contents go into
  // the memo data only when the record is written; here it must exist.
  std::vector<store::Bytes> records;
  store::Bytes previous = d.blank_record();
  for (const DataBlock& b : blocks) {
    store::Bytes rec = sw.on(vsd_code::nu) ? previous : d.blank_record();
    for (size_t i = 0; i < b.values.size(); ++i) {
      const store::Field& f = s.fields[size_t(fields[i])];
      const std::string where = b.file + ":" + std::to_string(b.first_line + i);
      if (f.storage() == store::StorageClass::reference) {
        if (!resolve_existing(b.values[i], rt.settings.drives)) fail_file(rt, where + ": " + b.values[i], errors::file_cannot_open, ENOENT);
        continue;
      }
      if (std::optional<std::string> refused = enter_value(d, rec, f, b.values[i], entry))
        fail(errors::invalid_number, where + ": " + *refused);
    }
    records.push_back(rec);
    previous = rec;
  }
  if (!writes) {
    set_result_variables(rt, d.count());
    return completed;
  }

  RunningOperation operation(rt);
  OperationProgress& progress = operation.progress();
  const bool listed = !sw.on(vsd_code::pr) && d.has_header();
  RunChangeMark mark(d);
  d.settings().change_mark = listed ? mark.mark() : 0;
  for (size_t k = 0; k < records.size(); ++k) {
    if (progress.stop_requested) break;
    store::Bytes written = records[k];
    const DataBlock& b = blocks[k];
    for (size_t i = 0; i < b.values.size(); ++i) {
      const store::Field& f = s.fields[size_t(fields[i])];
      if (f.storage() != store::StorageClass::reference) continue;
      if (std::optional<std::string> refused = enter_value(d, written, f, b.values[i], entry))
        fail(errors::invalid_number, b.file + ":" + std::to_string(b.first_line + i) + ": " + *refused);
    }
    uint32_t r = d.append(written);
    if (!r) {
      d.flush();
      r = d.refresh_count();
    }
    mark.wrote(r, true);
    progress.record = r;
    progress.count = d.count();
    ++progress.written;
  }
  if (listed) {
    run.out->message_line(message(vsd_printing_message));
    mark.list_and_clear(d, [](RunChangeMark::Section) {}, [&](uint32_t, const store::Bytes& rec, bool) {
      for (const std::string& l : form_lines(s, rec, fields)) run.out->emit(l);
    });
  }
  const uint32_t count = d.count();
  const std::string name = d.name();
  d.close();
  closing_report(run, name, count);
  return completed;
}

}  // namespace sestava::operations
