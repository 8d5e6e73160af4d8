// The record loop of selections, with the binary-search start.
#include <algorithm>

#include "selection/selection.h"
#include "selection/selection_program.h"
#include "store/czech_order.h"
#include "store/key_list.h"
#include "store/key_search.h"

namespace sestava {

namespace {

namespace sc = selection_code;
using store::Bytes;
using store::Field;
using store::StorageClass;

// Where a binary search may start and where the sorted prefix may be left.
struct SearchPlan {
  store::KeyList key;   // the first sort key alone
  Bytes low;            // probe with the smallest value that can satisfy
  std::optional<Bytes> high;  // probe with the largest (equality, lists, intervals)
};

bool set_probe(const store::Structure& s, Bytes& probe, const Field& f, const Value& v) {
  if (v.kind == Value::Kind::text) {
    if (f.storage() != StorageClass::bytes) return false;
    store::set_text(s, probe, f, v.text);
    return true;
  }
  return store::set_decimal(probe, f, v.number);
}

// Binary search is sound only when the first condition must hold for every
// record taken: one alternative, a plain condition on a whole field that is
// the relation's first sort key, compared in the order the key sorts by.
std::optional<SearchPlan> plan_search(store::DataFile& d, const SelectionProgram& p) {
  if (p.never || p.alternatives.size() != 1 || p.alternatives[0].terms.empty()) return std::nullopt;
  const Term& t = p.alternatives[0].terms[0];
  if (t.group || t.negate) return std::nullopt;
  const Condition& c = t.condition;
  if (c.kind != OperandKind::field || c.negate || c.ranged || c.trimmed || !c.computed_values.empty())
    return std::nullopt;
  if (c.code != sc::equal && c.code != sc::greater_or_equal && c.code != sc::greater) return std::nullopt;
  const store::Structure& s = d.structure();
  const Field& f = s.fields[size_t(c.fields[0])];
  if (c.text) {
    if (f.storage() != StorageClass::bytes || f.subtype != 0) return std::nullopt;
    for (const Value& v : c.values)
      if (v.text.find('?') != std::string::npos) return std::nullopt;
  } else if (f.storage() == StorageClass::floating || f.storage() == StorageClass::period ||
             f.storage() == StorageClass::date_time || f.storage() == StorageClass::computed) {
    return std::nullopt;
  }
  if (!d.has_header() || d.header().key_count == 0) return std::nullopt;
  store::KeyList stored = store::unpack_sort_description(s, d.sort_area(), d.header().key_count);
  if (stored.keys.empty()) return std::nullopt;
  const store::Key& k = stored.keys[0];
  const int kind = k.base_kind();
  if (k.field != c.fields[0] || k.partial || k.descending()) return std::nullopt;
  if (kind != store::key_kind_alphabetical_quiet && kind != store::key_kind_alphabetical_plus &&
      kind != store::key_kind_default && kind != store::key_kind_no_tie_break)
    return std::nullopt;
  SearchPlan plan;
  plan.key.keys.push_back(k);
  auto by_order = [&](const Value& a, const Value& b) {
    return c.text ? store::compare_alphabetical(a.text, b.text, true) < 0 : compare(a.number, b.number) < 0;
  };
  const Value& lowest = c.interval ? c.values[0] : *std::min_element(c.values.begin(), c.values.end(), by_order);
  plan.low = d.blank_record();
  if (!set_probe(s, plan.low, f, lowest)) return std::nullopt;
  if (c.code == sc::equal) {
    const Value& highest = c.interval ? c.values[1] : *std::max_element(c.values.begin(), c.values.end(), by_order);
    Bytes high = d.blank_record();
    // A value that does not fit the field leaves no upper bound.
    if (set_probe(s, high, f, highest) && (!c.text || highest.text.size() <= size_t(f.length))) plan.high = high;
  }
  return plan;
}

}  // namespace

SelectionScan select_records(store::DataFile& d, Selection& selection, const RecordCallback& taken,
                             const std::function<void(std::string_view)>& message_line) {
  SelectionScan scan;
  const uint32_t count = d.refresh_count();
  uint32_t tail_from = 1;  // records from here on are read without a bound
  uint32_t first = 1;
  std::optional<SearchPlan> plan;
  if (selection.binary_search() && selection.structure().record_bytes == d.structure().record_bytes)
    plan = plan_search(d, selection.program());
  const store::Structure& s = d.structure();
  if (plan) {
    store::KeyList stored = store::unpack_sort_description(s, d.sort_area(), d.header().key_count);
    store::SearchSettings settings;
    settings.message_line = message_line;
    uint32_t sorted = std::min(store::sorted_prefix(d, stored, true, settings), count);
    if (sorted > 0) {
      scan.binary = true;
      scan.sorted = sorted;
      first = store::lower_bound(d, plan->key, sorted, s, plan->low, plan->key, settings);
      tail_from = sorted + 1;
    }
  }
  scan.start = first;
  Bytes record;
  SpecialValues& special = selection.special();
  auto visit = [&](uint32_t r, int status) {
    ++scan.read;
    if (status & store::status_deleted) return true;
    special.put_whole(SpecialOperand::xr, int32_t(r));
    special.put_whole(SpecialOperand::xs, status);
    if (!selection.matches(record)) return true;
    ++scan.taken;
    return taken(r, record);
  };
  uint32_t r = first;
  if (scan.binary) {
    // Inside the sorted prefix the records ascend: once one passes the
    // largest compared value no later one in the prefix can be taken, and
    // the loop goes on with the unsorted tail.
    for (; r < tail_from; ++r) {
      int status = d.read(r, record);
      if (status < 0) break;
      if (plan->high && store::compare_records(s, record, plan->key, s, *plan->high, plan->key) > 0) break;
      if (!visit(r, status)) return scan;
    }
    r = std::max(r, tail_from);
  }
  for (; r <= count; ++r) {
    int status = d.read(r, record);
    if (status < 0) break;
    if (!visit(r, status)) return scan;
  }
  return scan;
}

}  // namespace sestava
