// sum: one summary record per run of records with equal aggregation keys;
// the summed fields are added into their target fields and a counter field
// counts the records of each group.
#include <algorithm>

#include "base/decimal.h"
#include "base/error.h"
#include "base/error_numbers.h"
#include "operations/field_list.h"
#include "operations/field_transfer.h"
#include "operations/operation_run.h"
#include "operations/operations.h"
#include "operations/parameter_table.h"
#include "operations/narrowing.h"
#include "operations/relation_answers.h"
#include "operations/report_lines.h"
#include "runtime/runtime.h"
#include "store/field_value.h"
#include "store/key_list.h"

namespace sestava::operations {

namespace sum_code {
// These values are 1-based positions in switch_tables::sum, where "cs" stands fifth and is
// therefore 5. Moving an entry in that table changes which switch a constant tests.
inline constexpr int cs = 5, df = 6, po = 8, vm = 11, ov = 13, ob = 14, oz = 15;
}
constexpr size_t sum_minimum_units = 256;

namespace {

// The running total lives in the record itself, read from the field and written back, so a running
// block can see and change it between two additions. A failed addition and a result the field
// cannot hold raise the same error, named after the target field.
void add_into(store::Bytes& record, const store::Field& target, const Decimal& value) {
  DecimalResult r = add(store::get_decimal(record, target), value);
  if (!r.ok() || !store::set_decimal(record, target, r.value)) fail(errors::register_or_overflow, target.name);
}

}  // namespace

// The questions are answered and the blocks compiled before the target is created; then the source
// is read once, with take handling a record and finish writing a group. Records are grouped in the
// order they arrive: keys A, A, B, A give three summary records with counts 2, 1 and 1, so equal
// keys must be adjacent to end in one record.
int run_sum(Runtime& rt, OperationContext& op) {
  OperationRun run(rt, op);
  std::optional<LeadingSwitches> lead = read_leading_switches(run, switch_tables::sum, switch_list_parameter);
  if (!lead) return stopped;
  const SwitchValues& sw = lead->values;
  // Server execution is a piece this program does not have, and the store
  // does not write dBASE tables.
  if (sw.on(sum_code::cs)) fail(errors::not_available_here, "cs: server");
  if (sw.on(sum_code::df)) fail(errors::not_available_here, "df: dBASE table");
  // When no switch list was given, the first answer was already the source relation, and question
  // 38 is not asked.
  std::optional<std::string> source_answer = lead->given ? run.answer(38) : lead->rest;
  if (!source_answer) return stopped;
  SourceRelation src = open_source(run, *source_answer);
  const bool test_only = src.spec.marks.test_only;
  const store::Structure& s = src.structure();
  std::optional<std::string> target_answer = run.answer(39);
  if (!target_answer) return stopped;
  TargetRelation target = plan_target(run, *target_answer);
  const store::Structure& t = target.resolved.structure;
  std::optional<std::string> key_text = run.answer(40);
  if (!key_text) return stopped;
  store::KeyList keys = store::parse_key_list(s, *key_text);
  FieldList summed = parse_field_list(s, run.answer_or_empty(41));
  std::string into_text = run.answer_or_empty(42);
  FieldList into;
  // "!" sends the summed fields to the target fields of the same name; a name the target lacks is
  // refused.
  if (into_text == "!") {
    for (int f : summed.fields) {
      int g = t.find_index(s.fields[size_t(f)].name);
      if (g < 0) fail(errors::field_not_in_relation, s.fields[size_t(f)].name);
      into.fields.push_back(g);
    }
  } else {
    into = parse_field_list(t, into_text);
  }
  // From here on summed.fields[i] and into.fields[i] are used as a pair without further bounds
  // checks, so the counts must agree.
  if (into.fields.size() != summed.fields.size()) fail(errors::field_counts_differ);
  FieldList counter = parse_field_list(t, run.answer_or_empty(43));
  if (!counter.none && counter.fields.size() != 1) fail(errors::bad_field_list_answer);

  // The selection and the blocks get the same registers and special values through these shared
  // pointers. The input block and the selection are compiled for source records, the other two
  // blocks for summary records.
  SelectionSettings ss = run.selection_settings();
  ss.registers = std::make_shared<Registers>();
  ss.special = std::make_shared<SpecialValues>();
  Selection selection = compile_selection(sw.on(sum_code::po) ? run.answer_or_empty(44) : std::string(), s, ss);
  std::optional<ArithmeticBlock> input_pab, running_pab, final_pab;
  if (sw.on(sum_code::ov)) input_pab = compile_arithmetic_block(run.answer_or_empty(45), s, ss);
  if (sw.on(sum_code::ob)) running_pab = compile_arithmetic_block(run.answer_or_empty(46), t, ss);
  if (sw.on(sum_code::oz)) final_pab = compile_arithmetic_block(run.answer_or_empty(47), t, ss);
  // The answers read by answer_or_empty carry no sign of a stop that is tested on the spot, so the
  // abort state is checked here, before the target is created.
  if (rt.regs.abort_state) return stopped;
  if (test_only) return completed;
  if (!run.area.has_units(sum_minimum_units)) fail(errors::internal_error, "sum");

  target.create(run);
  store::DataFile& out = *target.file;
  FieldTransfer transfer(s, out.structure());
  ss.registers->clear();
  const store::Bytes blank = target.blank();
  store::Bytes group, group_first;
  bool open_group = false;
  // The indexes in into and counter were found in the planned structure t but are applied to os,
  // so both must have the same fields in the same order.
  const store::Structure& os = out.structure();
  // Without a running block the sums are kept as numbers and written into
  // the summary record when its group ends; a value its field cannot hold
  // is error 94 then, as it would be at the record that made it.
  const bool accumulate = !running_pab;
  // Parallel to summed.fields and into.fields: sums[i] belongs to the i-th pair.
  std::vector<Decimal> sums(summed.fields.size());
  Decimal counted{};
  const Decimal one = make_decimal(1, false, 0);
  auto accumulate_into = [](Decimal& total, const Decimal& value, const store::Field& target) {
    DecimalResult r = add(total, value);
    if (!r.ok()) fail(errors::register_or_overflow, target.name);
    total = r.value;
  };
  // Overwrites the target fields in group with the totals; anything copied there from the first
  // record is lost.
  auto store_sums = [&] {
    for (size_t i = 0; i < sums.size(); ++i) {
      const store::Field& f = os.fields[size_t(into.fields[i])];
      if (!store::set_decimal(group, f, sums[i])) fail(errors::register_or_overflow, f.name);
    }
    if (!counter.none) {
      const store::Field& f = os.fields[size_t(counter.fields[0])];
      if (!store::set_decimal(group, f, counted)) fail(errors::register_or_overflow, f.name);
    }
  };
  // The sums must be stored before the final block runs, so that it works on finished totals. With
  // no open group this does nothing, so a source without accepted records yields no summary
  // record.
  auto finish = [&] {
    if (!open_group) return;
    if (accumulate) store_sums();
    if (final_pab) final_pab->run(group);
    out.append(group);
    open_group = false;
  };
  // A selection ended by ':' prints the image of every line it evaluates.
  ReportLines printed(rt, src.name(), lead->report_modes);
  const bool print_images = selection.print_lines();
  auto take = [&](store::Bytes& rec) {
    if (input_pab) input_pab->run(rec);
    // Printed after the input block and before the selection, so the images show changed values
    // and include records the selection then rejects.
    if (print_images) printed.emit(record_image(s, rec));
    if (!selection.matches(rec)) return;
    // Both sides have already been through the input block, so a key field changed by that block
    // decides the group with its new value.
    if (open_group && store::compare_records(s, rec, group_first, keys) != 0) finish();
    if (!open_group) {
      // A new group takes the namesakes of its first record; its sums and
      // its counter start from zero, so that the first record counts once.
      group = blank;
      transfer.copy(rec, group);
      // Needed where add_into builds on the field: with a target that is a namesake of the summed
      // field, values 5 and 7 would otherwise give 5 + 5 + 7 = 17 instead of 12.
      for (int g : into.fields) store::set_decimal(group, out.structure().fields[size_t(g)], Decimal{});
      if (!counter.none) store::set_decimal(group, out.structure().fields[size_t(counter.fields[0])], Decimal{});
      group_first = rec;
      open_group = true;
      std::fill(sums.begin(), sums.end(), Decimal{});
      counted = Decimal{};
    }
    if (accumulate) {
      for (size_t i = 0; i < summed.fields.size(); ++i)
        accumulate_into(sums[i], store::get_decimal(rec, s.fields[size_t(summed.fields[i])]),
                        os.fields[size_t(into.fields[i])]);
      if (!counter.none) accumulate_into(counted, one, os.fields[size_t(counter.fields[0])]);
      return;
    }
    for (size_t i = 0; i < summed.fields.size(); ++i)
      add_into(group, os.fields[size_t(into.fields[i])], store::get_decimal(rec, s.fields[size_t(summed.fields[i])]));
    if (!counter.none) add_into(group, os.fields[size_t(counter.fields[0])], one);
    // Runs once per accepted record, after the sums and the counter include it. The pointer is set
    // here, because without a running block the branch above has returned.
    running_pab->run(group);
  };
  read_every_record(src, selection, sw.on(sum_code::vm), [&](uint32_t, store::Bytes& rec) {
    take(rec);
    return true;
  });
  // A group is otherwise closed by the first record of the next one, so the last group has to be
  // written here, before the flush and the count.
  finish();
  printed.finish();
  out.flush();
  uint32_t count = out.refresh_count();
  std::string name = out.name();
  out.close();
  // The name and count are taken while the file is open; finish comes after the close and returns
  // the name used in the report.
  name = target.finish(run, name);
  closing_report(run, name, count);
  return completed;
}

}  // namespace sestava::operations
