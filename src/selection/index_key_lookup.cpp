#include "selection/index_key_lookup.h"

#include <algorithm>

#include "selection/selection_program.h"
#include "store/czech_order.h"
#include "store/field_value.h"

namespace sestava {

namespace {

// Lists of values multiply the probes; beyond this the records are read.
constexpr size_t probe_limit = 64;

// The condition fixing field `field` to one or more values, or null.
const Condition* equality_on(const Alternative& a, int field) {
  for (const Term& t : a.terms) {
    if (t.negate || t.group) continue;
    const Condition& c = t.condition;
    if (c.kind != OperandKind::field || c.fields.size() != 1 || c.fields[0] != field) continue;
    if (c.negate || c.code != selection_code::equal || c.interval || c.ranged || c.trimmed) continue;
    if (c.values.empty() || !c.computed_values.empty()) continue;
    return &c;
  }
  return nullptr;
}

// Puts one comparison value into the probe record; false when the field
// cannot hold exactly what the condition compares (the index would then
// be asked for a key no record has, and miss the ones that match).
bool put_value(const store::Structure& s, store::Bytes& probe, const store::Field& f, const Value& v) {
  using store::StorageClass;
  switch (f.storage()) {
    case StorageClass::bytes:
    case StorageClass::packed: {
      if (v.kind != Value::Kind::text || v.text.find('?') != std::string::npos) return false;
      store::set_text(s, probe, f, v.text);
      return store::compare_alphabetical(store::get_text(s, probe, f), v.text, true) == 0;
    }
    case StorageClass::bits:
    case StorageClass::words:
    case StorageClass::nibbles: {
      if (v.kind != Value::Kind::number) return false;
      if (!store::set_decimal(probe, f, v.number)) return false;
      return compare(store::get_decimal(probe, f), v.number) == 0;
    }
    default: return false;
  }
}

}  // namespace

std::optional<std::vector<uint32_t>> records_by_index_keys(store::IndexFile& index, const store::Structure& s,
                                                           const Selection& selection, const store::Bytes& blank) {
  const SelectionProgram& p = selection.program();
  if (p.never || p.alternatives.size() != 1) return std::nullopt;
  const Alternative& a = p.alternatives[0];
  const store::KeyList& keys = index.relation_keys();
  if (keys.keys.empty()) return std::nullopt;
  std::vector<const Condition*> fixed;
  size_t probes = 1;
  for (const store::Key& k : keys.keys) {
    if (k.field < 0 || size_t(k.field) >= s.fields.size()) return std::nullopt;
    const Condition* c = equality_on(a, k.field);
    if (!c) return std::nullopt;
    probes *= c->values.size();
    if (probes > probe_limit) return std::nullopt;
    fixed.push_back(c);
  }
  std::vector<uint32_t> found;
  std::vector<size_t> at(fixed.size(), 0);  // the value of each key in this probe
  for (size_t n = 0; n < probes; ++n) {
    store::Bytes probe = blank;
    for (size_t i = 0; i < fixed.size(); ++i) {
      const store::Field& f = s.fields[size_t(keys.keys[i].field)];
      if (!put_value(s, probe, f, fixed[i]->values[at[i]])) return std::nullopt;
    }
    std::vector<uint32_t> r = index.find(probe);
    found.insert(found.end(), r.begin(), r.end());
    for (size_t i = 0; i < at.size(); ++i) {
      if (++at[i] < fixed[i]->values.size()) break;
      at[i] = 0;
    }
  }
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return found;
}

}  // namespace sestava
