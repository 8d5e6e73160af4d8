// spo: extension. Every record of T1 takes the fields of its partner in T2
// (the first T2 record in stored order with equal join keys) and goes to
// T3. T2 is looked up by key, so a T2 that is not sorted by the join keys
// loses no partner; T1 out of join-key order is reported once (error 386)
// and processing goes on.
#include <algorithm>

#include "base/error.h"
#include "base/error_numbers.h"
#include "operations/field_list.h"
#include "operations/field_transfer.h"
#include "operations/operation_run.h"
#include "operations/operations.h"
#include "operations/parameter_table.h"
#include "operations/partner_index.h"
#include "operations/record_text.h"
#include "operations/relation_answers.h"
#include "operations/report_heading.h"
#include "reports/reports_state.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"
#include "store/field_value.h"
#include "store/key_list.h"

namespace sestava::operations {

namespace spo_code {
inline constexpr int tv = 1, ov = 2, vv = 4, po = 8, na = 9, eq = 10, lp = 11, sj = 12, vm = 15;
}
constexpr size_t spo_minimum_units = 310;
constexpr size_t spo_block_bytes = 256 * 1024;

namespace {

// The live records of a source, in stored order.
void each_record(SourceRelation& src, bool with_deleted, const std::function<void(uint32_t, store::Bytes&)>& f) {
  Selection every = compile_selection("", src.structure(), {});
  read_every_record(src, every, with_deleted, [&](uint32_t r, store::Bytes& rec) {
    f(r, rec);
    return true;
  });
}

// A field list answer that may end with '!' after names.
struct OpenFieldList {
  FieldList list;
  bool all = false;        // "=": every field
  bool continued = false;  // names ended by '!': a second list follows
};
OpenFieldList read_open_list(const store::Structure& s, std::string text) {
  OpenFieldList o;
  if (text == "=") {
    o.all = true;
    return o;
  }
  if (text.empty() || text == "!") {
    o.list.none = true;
    return o;
  }
  if (text.back() == '!') {
    o.continued = true;
    text.back() = '.';
  }
  o.list = parse_field_list(s, text);
  return o;
}

bool text_key(const store::Key& k) {
  store::StorageClass c = store::storage_of(k.type);
  return c == store::StorageClass::bytes || c == store::StorageClass::packed || c == store::StorageClass::variable;
}

// One field into another of any comparable type (the explicit list).
void copy_field(const store::Structure& sa, const store::Bytes& a, const store::Field& fa, const store::Structure& sb,
                store::Bytes& b, const store::Field& fb) {
  using store::StorageClass;
  auto text = [](StorageClass c) {
    return c == StorageClass::bytes || c == StorageClass::packed || c == StorageClass::variable;
  };
  if (text(fa.storage()) || text(fb.storage())) {
    store::set_text(sb, b, fb, store::get_text(sa, a, fa));
  } else if (fa.storage() == StorageClass::date_word && fb.storage() == StorageClass::date_word) {
    store::set_day_number(b, fb, store::get_day_number(a, fa));
  } else if (!store::set_decimal(b, fb, store::get_decimal(a, fa))) {
    fail(errors::register_or_overflow, fb.name);
  }
}

// The protocol of records without a partner: on the screen while lp is on,
// else on the report output.
void print_protocol(OperationRun& run, const std::string& heading, const std::vector<std::string>& lines) {
  if (lines.empty()) return;
  if (!heading.empty())
    run.out->emit(heading_within_width(run.rt, heading, reports::reports_state(run.rt).settings.line_width));
  for (const std::string& l : lines) run.out->emit(l);
}

}  // namespace

int run_spo(Runtime& rt, OperationContext& op) {
  OperationRun run(rt, op);
  std::optional<LeadingSwitches> lead = read_leading_switches(run, switch_tables::spo, switch_list_parameter);
  if (!lead) return stopped;
  const SwitchValues& sw = lead->values;
  std::optional<std::string> t1_answer = lead->given ? run.answer(28) : lead->rest;
  if (!t1_answer) return stopped;
  SourceRelation t1 = open_source(run, *t1_answer);
  std::optional<std::string> t2_answer = run.answer(29);
  if (!t2_answer) return stopped;
  SourceRelation t2 = open_source(run, *t2_answer);
  std::optional<std::string> t3_answer = run.answer(30);
  if (!t3_answer) return stopped;
  TargetRelation target = plan_target(run, *t3_answer);
  const store::Structure& s1 = t1.structure();
  const store::Structure& s2 = t2.structure();
  const store::Structure& s3 = target.resolved.structure;

  // The join keys: a list in T2, then a list in T1 or T1's namesakes.
  std::optional<std::string> key_text = run.answer(17);
  if (!key_text) return stopped;
  store::KeyList keys2 = store::parse_key_list(s2, *key_text);
  store::KeyList keys1;
  if (keys2.final) {
    keys1 = store::parse_key_list(s1, run.answer_or_empty(18));
  } else {
    for (const store::Key& k : keys2.keys) {
      int f = k.field >= 0 ? s1.find_index(s2.fields[size_t(k.field)].name) : -1;
      if (f < 0) fail(errors::field_not_in_relation, k.field >= 0 ? s2.fields[size_t(k.field)].name : std::string());
      store::Key m = store::key_for_field(s1, f, k.kind);
      m.length = k.length;
      m.start = k.start;
      m.partial = k.partial;
      keys1.keys.push_back(m);
    }
  }
  if (keys1.keys.size() != keys2.keys.size() || keys1.keys.empty()) fail(errors::join_key_counts_differ);
  for (size_t i = 0; i < keys1.keys.size(); ++i)
    if (text_key(keys1.keys[i]) != text_key(keys2.keys[i])) fail(errors::join_key_counts_differ, s1.fields[size_t(keys1.keys[i].field)].name);

  // The fields taken from T2, and where they go.
  OpenFieldList take = read_open_list(s2, run.answer_or_empty(31));
  std::vector<std::pair<int, int>> explicit_pairs;
  if (take.continued) {
    FieldList into = parse_field_list(s3, run.answer_or_empty(0));
    if (into.fields.size() != take.list.fields.size()) fail(errors::field_counts_differ);
    for (size_t i = 0; i < into.fields.size(); ++i) explicit_pairs.emplace_back(take.list.fields[i], into.fields[i]);
  } else if (!take.all && !take.list.none) {
    for (int f : take.list.fields) {
      int g = s3.find_index(s2.fields[size_t(f)].name);
      if (g < 0) fail(errors::field_not_in_relation, s2.fields[size_t(f)].name);
      explicit_pairs.emplace_back(f, g);
    }
  }
  const bool t2_namesakes = take.all || take.list.none;

  // The error protocol.
  const bool protocol_of_t1 = sw.on(spo_code::tv);
  FieldList protocol = parse_field_list(protocol_of_t1 ? s1 : s3, run.answer_or_empty(32));
  std::string heading;
  if (!protocol.none) heading = run.answer_or_empty(33);

  SelectionSettings ss = run.selection_settings();
  ss.registers = std::make_shared<Registers>();
  ss.special = std::make_shared<SpecialValues>();
  std::optional<ArithmeticBlock> t1_pab, t2_pab;
  std::optional<Selection> t1_sel, t2_sel, t3_sel;
  const int ov = sw.of(spo_code::ov);
  if (ov & 1) t1_pab = compile_arithmetic_block(run.answer_or_empty(0), s1, ss);
  if (sw.on(spo_code::vv)) t1_sel = compile_selection_answer(run, run.answer_or_empty(34), s1, ss);
  if (ov & 2) t2_pab = compile_arithmetic_block(run.answer_or_empty(0), s2, ss);
  if (sw.on(spo_code::vv)) t2_sel = compile_selection_answer(run, run.answer_or_empty(35), s2, ss);
  ArithmeticBlock result_pab = compile_arithmetic_block(run.answer_or_empty(36), s3, ss);
  if (sw.on(spo_code::po)) t3_sel = compile_selection_answer(run, run.answer_or_empty(37), s3, ss);
  if (rt.regs.abort_state) return stopped;
  if (!run.area.has_units(spo_minimum_units)) fail(errors::internal_error, "spo");

  std::vector<std::string> protocol_lines;
  if (sw.on(spo_code::eq)) {
    // Comparison: records in the same position, the status word left out.
    std::vector<store::Bytes> second;
    each_record(t2, true, [&](uint32_t, store::Bytes& r) { second.push_back(r); });
    size_t at = 0;
    const size_t skip = t1.plain() && t1.file->has_header() ? 2 : 0;
    each_record(t1, true, [&](uint32_t n, store::Bytes& r) {
      bool same = at < second.size() && second[at].size() == r.size() &&
                  std::equal(r.begin() + long(skip), r.end(), second[at].begin() + long(skip));
      if (!same) protocol_lines.push_back(std::to_string(n));
      ++at;
    });
    print_protocol(run, heading, protocol_lines);
    set_result_variables(rt, protocol_lines.size());
    return completed;
  }

  PartnerIndex partners(s1, keys1, s2, keys2);
  each_record(t2, sw.on(spo_code::vm), [&](uint32_t, store::Bytes& r) {
    if (t2_pab) t2_pab->run(r);
    if (t2_sel && !t2_sel->matches(r)) return;
    partners.add(r);
  });

  target.create(run);
  store::DataFile& out = *target.file;
  // The joined records go out in blocks, each written under one lock of
  // the header, instead of one locked write per record.
  out.settings().batch = true;
  // About 256 KiB a block: a lock, a header read and a header write less
  // for every 256 records of the usual size.
  out.settings().write_buffer_records =
      std::max(out.settings().write_buffer_records, int(spo_block_bytes / std::max<size_t>(1, s3.record_bytes)));
  FieldTransfer from_t1(s1, out.structure());
  FieldTransfer from_t2(s2, out.structure());
  const store::Bytes blank = target.blank();
  const store::Bytes blank_t2(s2.record_bytes, 0);
  ss.registers->clear();
  store::Bytes rec;
  bool order_reported = false;
  auto fill_from_t2 = [&](const store::Bytes& r2) {
    if (t2_namesakes) from_t2.copy(r2, rec);
    for (auto [f, g] : explicit_pairs) {
      const store::Field& a = s2.fields[size_t(f)];
      const store::Field& b = out.structure().fields[size_t(g)];
      copy_field(s2, r2, a, out.structure(), rec, b);
    }
  };
  auto write = [&] {
    result_pab.run(rec);
    if (t3_sel && !t3_sel->matches(rec)) return;
    out.append(rec);
  };
  each_record(t1, sw.on(spo_code::vm), [&](uint32_t, store::Bytes& r1) {
    if (t1_pab) t1_pab->run(r1);
    if (t1_sel && !t1_sel->matches(r1)) return;
    if (!order_reported && partners.before_previous(r1)) {
      raise_error(rt, errors::join_out_of_order, t1.name());
      order_reported = true;
    }
    Partner* p = partners.find(r1);
    rec = blank;
    from_t1.copy(r1, rec);
    if (p) {
      p->used = true;
      fill_from_t2(p->record);
      write();
      return;
    }
    if (!protocol.none)
      protocol_lines.push_back(protocol_of_t1 ? record_line(s1, r1, protocol.fields)
                                              : record_line(out.structure(), rec, protocol.fields));
    if (!sw.on(spo_code::na)) write();
  });
  if (sw.on(spo_code::sj)) {
    // The T2 records no T1 record took, in stored order of their values.
    for (Partner* p : partners.unused_in_key_order()) {
      rec = blank;
      fill_from_t2(p->record);
      if (!t2_namesakes) from_t2.copy(p->record, rec);
      write();
    }
  }
  out.flush();
  print_protocol(run, heading, protocol_lines);
  uint32_t count = out.refresh_count();
  std::string name = out.name();
  out.close();
  name = target.finish(run, name);
  closing_report(run, name, count);
  return completed;
}

}  // namespace sestava::operations
