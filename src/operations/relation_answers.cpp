#include "operations/relation_answers.h"

#include <algorithm>

#include "operations/parameter_table.h"
#include "reports/report_session.h"
#include "reports/reports_state.h"
#include "reports/switch_list.h"
#include "runtime/runtime.h"
#include "store/index_file.h"
#include "store/key_list.h"

namespace sestava::operations {

namespace {

// A list of the operation's own codes mixed with the shared mode switches
// of reports (output file, printer, page shape). Only a text ended by '.'
// or '!' is tried, so that a relation answer is never taken for a list;
// the report settings change only when the whole list is understood.
std::optional<SwitchValues> parse_with_report_modes(OperationRun& run, const SwitchTable& table,
                                                    const std::string& text, bool& asks_picture) {
  if (text.empty() || (text.back() != '.' && text.back() != '!') || text.find(' ') != std::string::npos)
    return std::nullopt;
  reports::OwnCodes own;
  for (std::string_view c : table.codes) {
    if (c.empty()) break;
    own.codes.emplace_back(c);
  }
  own.default_mask = table.preset_mask;
  reports::ReportSettings& live = reports::reports_state(run.rt).settings;
  reports::ReportSettings trial = live;
  reports::reset_for_switch_list(trial, run.rt.decimal_point);
  std::vector<int> values;
  reports::SwitchListResult r = reports::parse_switch_list(text, own, values, trial);
  if (!r.ok || (r.terminator != '.' && r.terminator != '!')) return std::nullopt;
  live = trial;
  asks_picture = r.asks_picture;
  SwitchValues v;
  for (size_t i = 1; i < values.size() && i <= size_t(max_switch_codes); ++i) v.value[i] = values[i];
  return v;
}

}  // namespace

std::optional<LeadingSwitches> read_leading_switches(OperationRun& run, const SwitchTable& table, int parameter) {
  LeadingSwitches l;
  l.values = preset_switches(table);
  std::optional<std::string> a = run.answer(parameter);
  if (!a) return std::nullopt;
  if (std::optional<SwitchValues> v = parse_switch_list(table, *a)) {
    l.values = *v;
    l.given = true;
  } else if (bool asks_picture = false;
             std::optional<SwitchValues> m = parse_with_report_modes(run, table, *a, asks_picture)) {
    l.values = *m;
    l.given = true;
    l.report_modes = true;
    // A file output switch names its file next, from the same answers.
    reports::ReportSettings& s = reports::reports_state(run.rt).settings;
    if (!reports::choose_page_picture(run.rt, s, asks_picture, [&run](const std::string&) { return run.answer(-19); }))
      return std::nullopt;
    if (!reports::choose_output_file(run.rt, s, [&run](const std::string&) { return run.answer(-19); }))
      return std::nullopt;
  } else {
    l.rest = *a;
  }
  return l;
}

void read_source(SourceRelation& src, Selection& selection, const SourceVisitor& each) {
  if (src.virtual_relation) {
    store::Bytes rec;
    SpecialValues& special = selection.special();
    while (src.virtual_relation->next(rec)) {
      special.put_whole(SpecialOperand::xr, int32_t(src.virtual_relation->main_record()));
      if (!selection.matches(rec)) continue;
      if (!each(src.virtual_relation->main_record(), rec)) return;
    }
    return;
  }
  if (src.index) {
    store::Bytes rec;
    SpecialValues& special = selection.special();
    for (uint32_t r : src.order) {
      int status = src.file->read(r, rec);
      if (status < 0) continue;
      if (src.file->has_header() && (status & store::status_deleted)) continue;
      special.put_whole(SpecialOperand::xr, int32_t(r));
      if (!selection.matches(rec)) continue;
      if (!each(r, rec)) return;
    }
    return;
  }
  // No read run around the scan: a run keeps every block it reads for
  // later lookups, while a scan reads each record once, and the plain read
  // ahead serves it in large reads without filling the block cache. The
  // binary search of select_records opens its own run.
  select_records(*src.file, selection, each);
}

void read_every_record(SourceRelation& src, Selection& selection, bool with_deleted, const SourceVisitor& each) {
  if (!src.plain()) {
    Selection every = compile_selection("", src.structure(), {});
    read_source(src, every, [&](uint32_t r, store::Bytes& rec) {
      selection.special().put_whole(SpecialOperand::xr, int32_t(r));
      return each(r, rec);
    });
    return;
  }
  store::DataFile& d = *src.file;
  // As in read_source: each record is read once, through the plain read
  // ahead, not kept in the block cache.
  const uint32_t n = d.refresh_count();
  store::Bytes rec;
  for (uint32_t r = 1; r <= n; ++r) {
    const int status = d.read(r, rec);
    if (status < 0) break;
    if (d.has_header() && (status & store::status_deleted) && !with_deleted) continue;
    selection.special().put_whole(SpecialOperand::xr, int32_t(r));
    if (!each(r, rec)) break;
  }
}

bool fully_sorted(store::DataFile& d) {
  return d.header().key_count > 0 && d.sorted_count() == d.count();
}

void copy_sort_description(store::DataFile& from, store::DataFile& to, const std::vector<int>& assigned) {
  const store::Structure& s = from.structure();
  const store::Structure& t = to.structure();
  store::KeyList keys = store::unpack_sort_description(s, from.sort_area(), from.header().key_count);
  if (keys.keys.empty() || int(keys.keys.size()) != from.header().key_count) return;
  store::KeyList target;
  for (const store::Key& k : keys.keys) {
    if (k.field < 0) return;
    const store::Field& f = s.fields[size_t(k.field)];
    int ti = t.find_index(f.name);
    if (ti < 0 || std::find(assigned.begin(), assigned.end(), ti) != assigned.end()) return;
    const store::Field& g = t.fields[size_t(ti)];
    if (g.type != f.type || g.length != f.length || g.subtype != f.subtype || g.decimals != f.decimals) return;
    store::Key m = k;
    m.field = ti;
    m.word = g.word;
    target.keys.push_back(m);
  }
  to.set_sort_state(store::pack_sort_description(target, store::sort_area_bytes), uint16_t(target.keys.size()),
                    to.refresh_count(), store::file_flag_sorted, 0, true);
}

}  // namespace sestava::operations
