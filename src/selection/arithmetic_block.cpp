/*
 * Runs compiled assignments on one record: a statement whose guard holds writes registers, runtime
 * variables or fields of the record, in order. A block is tied to the environment it was compiled
 * with and runs either its parsed statements or, when one is set, a driver function in their
 * place. The update of a data file applies a block to the selected records, gathers the changed
 * copies and only then writes them back, marking the file when its sort order may be lost.
 */
#include "selection/arithmetic_block.h"

#include <algorithm>

#include "base/koi8.h"
#include "base/error.h"
#include "base/error_numbers.h"
#include "selection/selection_program.h"
#include "store/key_list.h"

namespace sestava {

namespace {

using store::Field;
using store::StorageClass;

constexpr std::string_view text_divide_overflow = "Operace / přetečení";

bool text_storage(const Field& f) {
  return f.storage() == StorageClass::bytes || f.storage() == StorageClass::packed ||
         f.storage() == StorageClass::variable;
}

// Text is accepted where it parses as a decimal; other text ends the assignment with an error that
// shows it.
Decimal number_of(const Value& v) {
  if (v.kind == Value::Kind::number) return v.number;
  if (auto d = parse_decimal(v.text)) return *d;
  fail(errors::value_of_other_type, v.text);
}

// The kind of the old value decides the operation, not that of the new one: old text "AB" plus
// text "5" gives "AB5", while old number 2 plus text "5" gives 7. Text cannot be subtracted from.
// A plain set returns `v` unconverted, so the caller must bring it to the kind its target needs.
Value combined(const SelectionEnvironment& env, const Assignment& a, const Value& old, const Value& v) {
  if (a.form == Assignment::Form::set) return v;
  if (old.kind == Value::Kind::text) {
    if (a.form == Assignment::Form::subtract) fail(errors::value_of_other_type);
    Value t = old;
    t.text += v.kind == Value::Kind::text ? v.text : to_string(v.number);
    return t;
  }
  DecimalResult r = a.form == Assignment::Form::add ? add(number_of(old), number_of(v))
                                                    : subtract(number_of(old), number_of(v));
  if (!r.ok()) {
    (void)env;
    fail(errors::register_or_overflow);
  }
  Value out;
  out.number = r.value;
  return out;
}

void assign(const SelectionEnvironment& env, const Assignment& a, const RecordView& view) {
  store::Bytes& record = *view.writable;
  // One view serves the whole run, so the flag is cleared before each evaluation; otherwise an
  // earlier division by zero would be blamed for a later overflow.
  view.divided_by_zero = false;
  Value v = evaluate_expression(env, a.value, view);
  switch (a.target) {
    case Assignment::Target::reg: {
      Value old;
      old.number = env.registers->q[size_t(a.index)];
      env.registers->q[size_t(a.index)] = number_of(combined(env, a, old, v));
      return;
    }
    case Assignment::Target::variable: {
      std::optional<Value> old = find_value(*env.runtime, a.variable);
      // Only a plain set may name a variable that has no value yet; adding and subtracting need an
      // old one.
      if (a.form != Assignment::Form::set && !old) fail(errors::unknown_name, a.variable);
      store_value(*env.runtime, a.variable, old ? combined(env, a, *old, v) : v);
      return;
    }
    case Assignment::Target::field: {
      const Field& f = env.structure.fields[size_t(a.index)];
      if (text_storage(f)) {
        Value old;
        old.kind = Value::Kind::text;
        old.text = store::get_text(env.structure, record, f);
        Value t = combined(env, a, old, v);
        store::set_text(env.structure, record, f, t.kind == Value::Kind::text ? t.text : to_string(t.number));
        return;
      }
      Value old;
      old.number = store::get_decimal(record, f);
      Decimal result = number_of(combined(env, a, old, v));
      if (!store::set_decimal(record, f, result)) {
        // The message line is optional and is written first, because fail leaves the function.
        if (view.divided_by_zero && env.message_line) env.message_line(koi8::from_utf8(text_divide_overflow));
        fail(errors::register_or_overflow, f.name);
      }
      return;
    }
  }
}

}  // namespace

// The special members are defined here because destroying program_ needs BlockProgram as a
// complete type. A moved-from block has no program, so it may only be destroyed or assigned to.
ArithmeticBlock::ArithmeticBlock() : program_(std::make_unique<BlockProgram>()) {}
ArithmeticBlock::~ArithmeticBlock() = default;
ArithmeticBlock::ArithmeticBlock(ArithmeticBlock&&) noexcept = default;
ArithmeticBlock& ArithmeticBlock::operator=(ArithmeticBlock&&) noexcept = default;

bool ArithmeticBlock::empty() const { return !driver_ && program_->statements.empty(); }
const std::vector<int>& ArithmeticBlock::assigned_fields() const { return program_->assigned_fields; }
Registers& ArithmeticBlock::registers() { return *env_->registers; }
SpecialValues& ArithmeticBlock::special() { return *env_->special; }

void ArithmeticBlock::run(store::Bytes& record, const store::Bytes* second) {
  if (abandoned_) return;
  // A short record is filled up with zero bytes to the structure's size, so that its last fields
  // can be read and written; a longer one keeps its length.
  if (record.size() < size_t(env_->structure.record_bytes)) record.resize(size_t(env_->structure.record_bytes), '\0');
  if (driver_) {
    driver_(record, second);
    return;
  }
  RecordView view;
  // Reading and writing go to the same bytes, so a later guard or assignment sees what earlier
  // ones stored in the record.
  view.record = &record;
  view.writable = &record;
  view.second = second;
  for (const BlockStatement& st : program_->statements) {
    if (!st.guard.empty() && !evaluate_alternatives(*env_, st.guard, view)) continue;
    for (const Assignment& a : st.assignments) assign(*env_, a, view);
  }
}

// Works on a copy of the raw bytes; `record` must have room for record_bytes of the structure.
// `second` is ignored when the environment has no second structure, since its length would be
// unknown.
void ArithmeticBlock::run(uint8_t* record, const uint8_t* second) {
  const size_t n = size_t(env_->structure.record_bytes);
  scratch_.assign(reinterpret_cast<const char*>(record), n);
  const store::Bytes* other = nullptr;
  if (second && env_->second) {
    scratch2_.assign(reinterpret_cast<const char*>(second), size_t(env_->second->record_bytes));
    other = &scratch2_;
  }
  try {
    run(scratch_, other);
  } catch (...) {
    // Assignments made before the failure are copied back too, so the caller's record ends up as
    // it would with the other overload, which writes in place.
    std::copy(scratch_.begin(), scratch_.begin() + long(n), record);
    throw;
  }
  std::copy(scratch_.begin(), scratch_.begin() + long(n), record);
}

ArithmeticBlock compile_arithmetic_block(std::string_view text, const store::Structure& s,
                                         const SelectionSettings& settings) {
  ArithmeticBlock block;
  block.env_ = selection_environment(s, settings);
  SelectionParser parser(*block.env_, text, true);
  *block.program_ = parser.parse_block(block.abandoned_);
  return block;
}

uint32_t update_records(store::DataFile& d, Selection& selection, ArithmeticBlock& block) {
  const store::Structure& s = d.structure();
  // The fields the relation is sorted by: a change to one of them ends the
  // sorted order the header promises.
  std::vector<int> sort_fields;
  if (d.has_header() && d.header().key_count > 0)
    for (const store::Key& k : store::unpack_sort_description(s, d.sort_area(), d.header().key_count).keys)
      sort_fields.push_back(k.field);
  // Changes wait here until the selection has ended, so that no record is rewritten while the file
  // is still being searched. This holds a copy of every changed record in memory.
  std::vector<std::pair<uint32_t, store::Bytes>> changed;
  select_records(d, selection, [&](uint32_t r, store::Bytes& record) {
    store::Bytes before = record;
    block.run(record);
    if (record != before) changed.emplace_back(r, record);
    return true;
  });
  bool order_broken = false;
  store::Bytes current;
  for (auto& [r, record] : changed) {
    d.read(r, current);
    for (int f : sort_fields)
      if (f >= 0 && store::get_text(s, current, s.fields[size_t(f)]) != store::get_text(s, record, s.fields[size_t(f)]))
        order_broken = true;
    // Fields not stored as text are compared by value as well, so a difference that their text
    // form does not show still counts.
    for (int f : sort_fields)
      if (f >= 0 && !text_storage(s.fields[size_t(f)]) &&
          !(store::get_decimal(current, s.fields[size_t(f)]) == store::get_decimal(record, s.fields[size_t(f)])))
        order_broken = true;
    d.update(r, record, &current);
  }
  // Done once after all the writes, keeping the sort description and key count. The flag can be
  // true only when sort fields were found, so the file has a header here.
  if (order_broken)
    d.set_sort_state(d.sort_area(), d.header().key_count, 0, 0, store::file_flag_sorted | store::file_flag_out_of_order,
                     true);
  // Counts the records whose bytes changed, not those selected: three selected with one altered
  // gives 1.
  return uint32_t(changed.size());
}

}  // namespace sestava
