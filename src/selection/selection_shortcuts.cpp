// The numeric shortcut of conditions: a condition comparing number fields
// of the record with fixed values is tested on the integers the fields
// store, without building a decimal number for every record. The result
// is the one the decimal comparison gives: both sides are brought to the
// finer scale exactly, in 128 bits.
#include <algorithm>

#include "selection/selection_program.h"
#include "store/field_value.h"

namespace sestava {

namespace {

using store::Field;
using store::StorageClass;

constexpr int64_t powers_of_ten[] = {1,
                                     10,
                                     100,
                                     1000,
                                     10000,
                                     100000,
                                     1000000,
                                     10000000,
                                     100000000,
                                     1000000000,
                                     10000000000,
                                     100000000000,
                                     1000000000000,
                                     10000000000000,
                                     100000000000000,
                                     1000000000000000,
                                     10000000000000000};

// The places of the decimal value a field gives; -1 when the field is not
// read as a stored integer, or its places are not an ordinary scale.
int integer_places(const Field& f) {
  switch (f.storage()) {
    case StorageClass::date_word:
    case StorageClass::period: return 0;
    case StorageClass::bits:
    case StorageClass::nibbles:
    case StorageClass::words: return f.decimals <= decimal_max_places ? f.decimals : -1;
    default: return -1;
  }
}

bool applies(const SelectionEnvironment& env, const Condition& c) {
  if (!env.shortcuts || c.text || !c.computed_values.empty() || c.values.empty()) return false;
  if (c.kind != OperandKind::field && c.kind != OperandKind::field_list) return false;
  if (c.interval && c.values.size() < 2) return false;
  if (c.fields.empty()) return false;
  int places = -1;
  for (int i : c.fields) {
    if (i < 0 || size_t(i) >= env.structure.fields.size()) return false;
    int p = integer_places(env.structure.fields[size_t(i)]);
    if (p < 0 || (places >= 0 && p != places)) return false;
    places = p;
  }
  for (const Value& v : c.values)
    if (v.kind != Value::Kind::number) return false;
  return true;
}

void prepare(const SelectionEnvironment& env, Condition& c) {
  c.shortcut = NumericShortcut{};
  if (!applies(env, c)) return;
  const int field_places = integer_places(env.structure.fields[size_t(c.fields[0])]);
  for (const Value& v : c.values) {
    const int value_places = effective_places(v.number);
    const int64_t m = int64_t(magnitude(v.number));
    const int finer = std::max(field_places, value_places);
    ScaledValue s;
    s.field_shift = finer - field_places;
    s.scaled = __int128(is_negative(v.number) ? -m : m) * powers_of_ten[finer - value_places];
    c.shortcut.values.push_back(s);
  }
  c.shortcut.usable = true;
}

}  // namespace

bool stored_integer(const Field& f, const store::Bytes& rec, int64_t& value) {
  switch (f.storage()) {
    case StorageClass::date_word: value = store::get_day_number(rec, f); return true;
    case StorageClass::bits:
    case StorageClass::nibbles:
    case StorageClass::words:
    case StorageClass::period: {
      if (store::dd_is_empty(rec, f)) {
        value = 0;
        return true;
      }
      // As the decimal value holds it: the magnitude clamped to sixteen digits.
      const int64_t v = store::get_integer(rec, f);
      uint64_t m = v < 0 ? uint64_t(-(v + 1)) + 1 : uint64_t(v);
      m = std::min(m, decimal_max_magnitude);
      value = v < 0 ? -int64_t(m) : int64_t(m);
      return true;
    }
    default: return false;
  }
}

int64_t power_of_ten(int n) { return powers_of_ten[n]; }

void prepare_shortcuts(const SelectionEnvironment& env, std::vector<Alternative>& alts) {
  for (Alternative& a : alts)
    for (Term& t : a.terms) {
      if (t.group) prepare_shortcuts(env, t.alternatives);
      else prepare(env, t.condition);
    }
}

}  // namespace sestava
