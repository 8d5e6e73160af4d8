#include "store/statements/cursor_keys.h"

#include <algorithm>

#include "runtime/expressions.h"
#include "runtime/runtime.h"
#include "store/key_search.h"
#include "store/statements/database_state.h"
#include "store/statements/field_variables.h"
#include "store/statements/virtual_cursor.h"

namespace sestava {
namespace {

using store::Bytes;
using store::StorageClass;

// The storage classes for which a partial key cuts characters out of the value.
bool text_field(const store::Field& f) {
  StorageClass k = f.storage();
  return k == StorageClass::bytes || k == StorageClass::packed || k == StorageClass::variable;
}

// Strips spaces only, not tabs; a text of nothing but spaces becomes empty.
std::string trimmed(const std::string& t) {
  size_t a = t.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  return t.substr(a, t.find_last_not_of(' ') - a + 1);
}

store::SearchSettings search_settings(Runtime& rt) {
  store::SearchSettings ss;
  // The callback keeps this pointer, so the settings must not outlive the runtime.
  Runtime* r = &rt;
  ss.message_line = [r](std::string_view t) { r->host.message_line(t); };
  return ss;
}

// What a failed search puts back: the cursor stays where it was.
struct SavedPosition {
  // The cursor is held by reference but its buffers are copied, since the reads of a search
  // replace them.
  Cursor& c;
  int64_t current;
  uint32_t combination;
  Bytes record, as_read;
  bool has_read;
  uint32_t read_number;
  explicit SavedPosition(Cursor& cur)
      : c(cur), current(cur.current), combination(cur.combination), record(cur.record), as_read(cur.as_read),
        has_read(cur.has_read), read_number(cur.read_number) {}
  void restore() {
    c.current = current;
    c.combination = combination;
    c.record = record;
    c.as_read = as_read;
    c.has_read = has_read;
    c.read_number = read_number;
  }
};

// Binary search over the sorted part of the cursor's file, a scan over the
// rest; the hits in record order. The sorted part is found once and kept
// while the file stays unchanged.
std::vector<uint32_t> equal_records(Runtime& rt, Cursor& c, const store::Structure& s, const store::KeyList& keys,
                                    const Bytes& probe) {
  store::DataFile& file = *c.file;
  store::SearchSettings ss = search_settings(rt);
  // The check reads the count anew whenever the file changed. One read run
  // for the whole search: the file is looked at once.
  store::DataFile::ReadRun run(file);
  uint32_t sorted = store::sorted_prefix(file, keys, true, ss, c.sorted_prefix);
  store::find_equal(file, keys, sorted, s, probe, keys, c.equal_search, ss);
  std::vector<uint32_t> hits = c.equal_search.matches;
  std::sort(hits.begin(), hits.end());
  return hits;
}

// Records read through an index stand in the index's key order: a search
// by the index's leading keys is a binary search over that order, and the
// first live record with equal keys is the one. False when the keys are
// not the index's (the caller scans).
bool search_index_order(Cursor& c, const store::KeyList& keys, const Bytes& probe, bool& found) {
  const store::KeyList& ik = c.index->relation_keys();
  if (keys.keys.empty() || keys.keys.size() > ik.keys.size()) return false;
  for (size_t i = 0; i < keys.keys.size(); ++i) {
    const store::Key& k = keys.keys[i];
    // Kind 3 on a number matches everything above the value: no order to halve.
    if (!(k == ik.keys[i]) || k.type == store::type_rj || k.base_kind() == 3) return false;
  }
  const store::Structure& s = c.structure();
  store::KeyValues values = store::key_values(s, probe, keys);
  store::Bytes record;
  int status = -1;
  auto key_at = [&](uint32_t p) {  // -1 below the probe, 0 equal, 1 above; 2 unreadable
    status = c.file->read(c.order[p - 1], record);
    if (status < 0) return 2;
    int d = store::compare_to_values(s, record, keys, values);
    return d < 0 ? -1 : d > 0 ? 1 : 0;
  };
  uint32_t lo = 1, hi = uint32_t(c.order.size()) + 1;  // the first not below the probe is in lo..hi
  while (lo < hi) {
    uint32_t mid = lo + (hi - lo) / 2;
    int d = key_at(mid);
    if (d == 2) return false;  // a damaged record: the scan reports it as it reads
    if (d < 0) lo = mid + 1; else hi = mid;
  }
  found = false;
  for (uint32_t p = lo; p <= c.order.size(); ++p) {
    int d = key_at(p);
    if (d != 0 && d != 2) break;
    if (d != 0) continue;
    // The record just compared is the cursor's record: it is not read again.
    c.has_read = false;
    if (!(status & store::status_deleted)) {
      c.record = std::move(record);
      c.as_read = c.record;
      c.has_read = true;
      c.read_number = c.order[p - 1];
      c.current = p;
      found = true;
      break;
    }
  }
  return true;
}

// The keys over the main relation's own structure when every key is a
// field of the main relation; empty otherwise.
store::KeyList main_keys(const Cursor& c, const store::KeyList& keys) {
  const store::Structure& vs = c.structure();
  const store::Structure& ms = c.virtual_relation->part_structure(0);
  store::KeyList out;
  out.final = keys.final;
  for (store::Key k : keys.keys) {
    const store::Field& f = vs.fields[size_t(k.field)];
    // One key outside the main relation gives up the whole list, and search_cursor then falls back
    // to scan.
    if (virtual_part_of(c, f).part != 0) return {};
    int found = -1;
    for (size_t i = 0; i < ms.fields.size(); ++i)
      if (ms.fields[i].word == f.word && ms.fields[i].name == f.name) found = int(i);
    if (found < 0) return {};
    // k is a copy, so the caller's list keeps its field index into the virtual structure.
    k.field = found;
    out.keys.push_back(k);
  }
  return out;
}

// Whether `search` is a leading part of the index's keys, so that the
// index order is the order of the search keys.
bool leading_index_keys(const store::KeyList& index, const store::KeyList& search) {
  if (search.keys.empty() || search.keys.size() > index.keys.size()) return false;
  for (size_t i = 0; i < search.keys.size(); ++i)
    if (!(search.keys[i] == index.keys[i])) return false;
  return true;
}

bool scan(Cursor& c, const store::KeyList& keys, const Bytes& probe) {
  const store::Structure& s = c.structure();
  store::KeyValues values = store::key_values(s, probe, keys);
  if (c.is_virtual()) {
    c.current = 0;
    c.combination = 0;
    while (virtual_step(c, 1))
      if (store::compare_to_values(s, c.record, keys, values) == 0) return true;
    return false;
  }
  uint32_t count = c.count();
  if (c.index && leading_index_keys(c.index->relation_keys(), keys)) {
    // Through an index that starts with the search keys the records come
    // in their order: a binary search finds the first equal one. A record
    // that cannot be read (removed meanwhile) leaves it to the scan.
    uint32_t lo = 1, hi = count + 1;
    bool readable = true;
    while (lo < hi && readable) {
      uint32_t mid = lo + (hi - lo) / 2;
      readable = read_cursor_position(c, mid);
      if (readable && store::compare_to_values(s, c.record, keys, values) < 0) lo = mid + 1;
      else hi = mid;
    }
    if (readable) {
      if (lo <= count && read_cursor_position(c, lo) && store::compare_to_values(s, c.record, keys, values) == 0) {
        c.current = lo;
        return true;
      }
      return false;
    }
  }
  for (uint32_t p = 1; p <= count; ++p) {
    if (read_cursor_position(c, p) && store::compare_to_values(s, c.record, keys, values) == 0) {
      c.current = p;
      return true;
    }
  }
  return false;
}

}  // namespace

store::KeyList cursor_search_keys(Cursor& c) {
  // Keys set on the cursor win over the sort order stored with the file.
  if (!c.keys.keys.empty()) return c.keys;
  const store::FileHeader& h = c.file->header();
  if (!c.file->has_header() || h.key_count == 0) return {};
  return store::unpack_sort_description(c.structure(), c.file->sort_area(), h.key_count);
}

std::string key_value_text(Runtime& rt, Cursor& c, const store::KeyList& keys) {
  std::string out;
  for (size_t i = 0; i < keys.keys.size(); ++i) {
    const store::Key& k = keys.keys[i];
    const store::Field& f = c.structure().fields[size_t(k.field)];
    std::string v = value_text(get_field(rt, c, f));
    // start counts from 0: start 2 and length 3 cut "CDE" from "ABCDEF". The size test is needed
    // because substr throws when start lies beyond the end.
    if (k.partial && text_field(f)) v = k.start < v.size() ? v.substr(k.start, k.length) : std::string();
    v = trimmed(v);
    if (v.find_first_of(",\"") != std::string::npos) {
      std::string q = "\"";
      // Inner quotes are doubled, which split_key_values undoes: a"b is written as "a""b".
      for (char ch : v) q += ch == '"' ? std::string("\"\"") : std::string(1, ch);
      v = q + "\"";
    }
    if (i) out += ',';
    out += v;
  }
  return out;
}

std::vector<std::string> split_key_values(const std::string& text) {
  std::vector<std::string> out;
  // Without this test a blank text would give one empty value instead of none.
  if (trimmed(text).empty()) return out;
  std::string cur;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char ch = text[i];
    if (quoted) {
      // Tested before the closing quote, because a doubled quote inside quotes stands for one
      // quote character.
      if (ch == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        cur += '"';
        ++i;
      } else if (ch == '"') {
        quoted = false;
      } else {
        cur += ch;
      }
    } else if (ch == '"') {
      quoted = true;
    } else if (ch == ',') {
      // A comma ends a value even when it is empty, so A,,B gives three values.
      out.push_back(trimmed(cur));
      cur.clear();
    } else {
      cur += ch;
    }
  }
  out.push_back(quoted ? cur : trimmed(cur));
  return out;
}

std::string probe_record(Runtime& rt, Cursor& c, const store::KeyList& keys, const std::vector<std::string>& values) {
  // set_field works on the cursor's own buffer, so the buffer is borrowed for building the probe.
  // The destructor gives it back even when set_field throws on a value.
  struct Restore {
    Cursor& c;
    Bytes saved;
    ~Restore() { c.record = std::move(saved); }
  } restore{c, c.record};
  c.record = c.blank_record();
  // Surplus values are ignored, and keys without a value stay blank.
  for (size_t i = 0; i < values.size() && i < keys.keys.size(); ++i) {
    const store::Key& k = keys.keys[i];
    const store::Field& f = c.structure().fields[size_t(k.field)];
    Value v;
    v.kind = Value::Kind::text;
    v.text = values[i];
    // Moves the value to where the key reads it: with start 2, "CD" becomes two spaces and "CD".
    if (k.partial && text_field(f)) v.text = std::string(k.start, ' ') + v.text;
    set_field(rt, c, f, v);
  }
  return c.record;
}

bool search_cursor(Runtime& rt, Cursor& c, const store::KeyList& keys, const std::string& probe) {
  SavedPosition saved(c);
  if (c.is_virtual()) {
    store::KeyList mk = main_keys(c, keys);
    if (!mk.keys.empty()) {
      Bytes main_probe = probe.substr(0, size_t(c.virtual_relation->part_structure(0).record_bytes));
      for (uint32_t h : equal_records(rt, c, c.virtual_relation->part_structure(0), mk, main_probe))
        if (virtual_read_at(c, h, 0)) return true;
      saved.restore();
      return false;
    }
  } else if (!c.index) {
    // The hit is read in the same run as the search: from the block it was found in.
    store::DataFile::ReadRun run(*c.file);
    for (uint32_t h : equal_records(rt, c, c.structure(), keys, probe)) {
      if (read_cursor_position(c, h)) {
        c.current = h;
        return true;
      }
    }
    saved.restore();
    return false;
  }
  if (c.index) {
    bool found = false;
    if (search_index_order(c, keys, probe, found)) {
      if (found) return true;
      saved.restore();
      return false;
    }
  }
  // Keys over sub-relations, or records read through an index by other keys: in order.
  if (scan(c, keys, probe)) return true;
  saved.restore();
  return false;
}

}  // namespace sestava
