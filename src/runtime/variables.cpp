#include "runtime/variables.h"

#include <algorithm>
#include <cstring>

#include "base/bytes_equal.h"
#include "base/error.h"
#include "base/error_numbers.h"

namespace sestava {
namespace {

struct SystemEntry {
  const char* name;
  VarType type;
  const char* initial;  // for strings: the value (its length is the field size)
  size_t size;          // string field size (the $uxx template carries a zero byte)
};

// ORDER SYSTEM VARIABLES: the same order as SysVar.
const SystemEntry system_image[system_variable_count] = {
    {"$strlen", VarType::number, nullptr, 0},
    {"$filerr", VarType::number, nullptr, 0},
    {"$eof", VarType::logical, "y", 0},
    {"$time", VarType::string, "07:00:00", 8},
    {"$date", VarType::string, "28.02.89", 8},
    {"$poc1", VarType::number, nullptr, 0},
    {"$poc2", VarType::number, nullptr, 0},
    {"$nul", VarType::logical, "y", 0},
    {"$stav", VarType::number, nullptr, 0},
    {"$exstat", VarType::number, nullptr, 0},
    {"$key", VarType::string, " ", 1},
    {"$symtyp", VarType::number, nullptr, 0},
    {"$alphan", VarType::logical, "n", 0},
    {"$number", VarType::logical, "n", 0},
    {"$cxx", VarType::string, "<00000>", 7},
    {"$wxx", VarType::number, nullptr, 0},
    {"$user", VarType::string, "", 21},
    {"$d2000", VarType::number, nullptr, 0},
    {"$veta", VarType::number, nullptr, 0},
    {"$form", VarType::number, nullptr, 0},
    {"$vstpol", VarType::string, "", 14},
    {"$vstmys", VarType::number, nullptr, 0},
    {"$uxx", VarType::string, "<000:000:000-000:000:000-00>", 29},
};

void put_string_length(std::string& out, size_t len) {
  if (len < short_string_limit) {
    out.push_back(char(len));
  } else {
    out.push_back(char(0x80 | (len >> 8)));
    out.push_back(char(len & 0xFF));
  }
}

// Reads a string length at `at`: returns (length, bytes used).
std::pair<size_t, size_t> get_string_length(std::string_view a, size_t at) {
  if (at >= a.size()) return {0, 1};
  uint8_t b = uint8_t(a[at]);
  if (!(b & 0x80)) return {b, 1};
  if (at + 1 >= a.size()) return {0, 2};
  return {size_t(b & 0x7F) << 8 | uint8_t(a[at + 1]), 2};
}

uint32_t get_u32(std::string_view a, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | uint8_t(a[at + size_t(i)]);
  return v;
}
void put_u32(std::string& a, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) a[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
}
uint16_t get_u16(std::string_view a, size_t at) {
  return uint16_t(uint8_t(a[at]) | uint8_t(a[at + 1]) << 8);
}
void put_u16(std::string& a, size_t at, uint16_t v) {
  a[at] = char(v & 0xFF);
  a[at + 1] = char(v >> 8);
}

// The name of a complete record (name length, name, type, value).
std::string record_name(std::string_view record) {
  if (record.empty()) return {};
  return std::string(record.substr(1, std::min<size_t>(uint8_t(record[0]), record.size() - 1)));
}

bool is_array(VarType t) {
  return t == VarType::array_logical || t == VarType::array_string || t == VarType::array_number;
}

// Places in an array record's value (after its name and type).
constexpr size_t array_block_at = 2;
constexpr size_t array_element_size_at = 4;
constexpr size_t array_last_offset_at = 88;

}  // namespace

NumberBytes number_from_int(int64_t v) {
  NumberBytes b{};
  if (v >= 0 && v < 10000) {  // the last group alone: counts, lengths, small indexes
    b[6] = uint8_t(v & 0xFF);
    b[7] = uint8_t(v >> 8);
    return b;
  }
  bool negative = v < 0;
  uint64_t m = negative ? uint64_t(-(v + 1)) + 1 : uint64_t(v);
  std::array<int16_t, 4> g;
  for (int i = 3; i >= 0; --i) {
    g[i] = int16_t(m % 10000);
    m /= 10000;
  }
  if (negative) negate_with_borrow(g);
  for (int i = 0; i < 4; ++i) {
    b[size_t(2 * i)] = uint8_t(uint16_t(g[i]) & 0xFF);
    b[size_t(2 * i + 1)] = uint8_t(uint16_t(g[i]) >> 8);
  }
  b[8] = 0;
  return b;
}

int64_t number_to_int(const NumberBytes& b) {
  std::array<int16_t, 4> g;
  for (int i = 0; i < 4; ++i) g[i] = int16_t(b[size_t(2 * i)] | b[size_t(2 * i + 1)] << 8);
  bool negative = g[0] < 0;
  if (negative) negate_with_borrow(g);
  int64_t m = int64_t(g[0]) * 1000000000000LL + int64_t(g[1]) * 100000000LL + int64_t(g[2]) * 10000 + g[3];
  int places = b[8] == 60 ? 0 : b[8];
  for (int i = 0; i < places && m; ++i) m /= 10;
  return negative ? -m : m;
}

VariableArea::VariableArea() { reset(); }

size_t VariableArea::size_from(std::string_view a, size_t off) {
  if (off >= a.size()) return 0;
  size_t n = uint8_t(a[off]);
  if (n == 0) return 0;
  size_t t = off + 1 + n;
  if (t >= a.size()) return 0;
  size_t v = t + 1;
  switch (VarType(a[t])) {
    case VarType::logical: return n + 3;
    case VarType::string: {
      auto [len, lb] = get_string_length(a, v);
      if (lb == 2) return n + 2 + 2 + len;
      if (v + 1 + len >= a.size()) return n + 3 + len;  // system strings: no capacity byte
      return n + 4 + uint8_t(a[v + 1 + len]);
    }
    case VarType::number: return n + 11;
    case VarType::file: return v + 8 <= a.size() ? n + 2 + get_u32(a, v + 4) : 0;
    case VarType::block: return v + 2 <= a.size() ? n + 2 + get_u16(a, v) : 0;
    case VarType::short_block: return n + 4 + uint8_t(a[v]);
    case VarType::memory_file: return n + 2 + memory_file_record_size;
    case VarType::array_logical: return n + 95;
    case VarType::array_string: return v + 6 <= a.size() ? n + 94 + get_u16(a, v + 4) : 0;
    case VarType::array_number: return n + 103;
  }
  return 0;
}

size_t VariableArea::record_size(size_t offset) const {
  // System strings carry no capacity byte: their size comes from the image.
  for (size_t i = 0; i < system_variable_count; ++i) {
    if (sys_offsets_[i] == offset && system_image[i].type == VarType::string) {
      size_t n = uint8_t(area_[offset]);
      return 1 + n + 1 + 1 + system_image[i].size;
    }
  }
  return size_from(area_, offset);
}

void VariableArea::reset(std::string_view user_text) {
  generation_ = ++generations_issued_;
  known_appends_.fill(KnownAppend{});
  area_.clear();
  blocks_.clear();
  free_blocks_.clear();
  block_bytes_ = 0;
  for (size_t i = 0; i < system_variable_count; ++i) {
    const SystemEntry& e = system_image[i];
    sys_offsets_[i] = area_.size();
    size_t n = std::strlen(e.name);
    area_.push_back(char(n));
    area_.append(e.name, n);
    area_.push_back(char(e.type));
    switch (e.type) {
      case VarType::logical: area_.push_back(e.initial[0]); break;
      case VarType::number: {
        NumberBytes z{};
        area_.append(reinterpret_cast<const char*>(z.data()), z.size());
        break;
      }
      default: {
        std::string value = e.initial;
        if (SysVar(i) == SysVar::user) value = std::string(user_text.substr(0, 21));
        if (SysVar(i) == SysVar::uxx) value.push_back('\0');
        value.resize(e.size, ' ');
        area_.push_back(char(e.size));
        area_ += value;
      }
    }
  }
  system_size_ = area_.size();
  scopes_.assign(1, Scope{system_size_, system_size_, system_size_, false});
  cache_count_ = 0;
}

VarType VariableArea::type_at(size_t off) const {
  size_t n = uint8_t(area_[off]);
  return VarType(area_[off + 1 + n]);
}

std::string_view VariableArea::name_at(size_t off) const {
  size_t n = uint8_t(area_[off]);
  return std::string_view(area_).substr(off + 1, n);
}

bool VariableArea::logical_at(size_t off) const {
  size_t n = uint8_t(area_[off]);
  return area_[off + 2 + n] == 'y';
}

std::string VariableArea::string_at(size_t off) const {
  size_t n = uint8_t(area_[off]);
  size_t v = off + 2 + n;
  auto [len, lb] = get_string_length(area_, v);
  return area_.substr(v + lb, len);
}

NumberBytes VariableArea::number_at(size_t off) const {
  NumberBytes b{};
  size_t n = uint8_t(area_[off]);
  std::memcpy(b.data(), area_.data() + off + 2 + n, b.size());
  return b;
}

std::string VariableArea::block_at(size_t off) const {
  size_t n = uint8_t(area_[off]);
  size_t v = off + 2 + n;
  if (type_at(off) == VarType::block) return area_.substr(v + 2, get_u16(area_, v) - 2);
  return area_.substr(v + 1, uint8_t(area_[v]));
}

std::optional<size_t> VariableArea::find_in_range(std::string_view name, size_t start, size_t end) {
  for (size_t i = 0; i < cache_count_; ++i) {
    size_t off = cache_[i];
    // The length byte and the first letter rule out most entries cheaply.
    if (off >= start && off < end && uint8_t(area_[off]) == name.size() && area_[off + 1] == name[0] &&
        name_at(off) == name) {
      cache_hit(off);
      return off;
    }
  }
  size_t off = start;
  while (off < end) {
    size_t size = off < system_size_ ? record_size(off) : size_from(area_, off);
    if (size == 0) break;
    if (uint8_t(area_[off]) == name.size() && area_[off + 1] == name[0] && name_at(off) == name) {
      cache_hit(off);
      return off;
    }
    off += size;
  }
  return std::nullopt;
}

void VariableArea::cache_hit(size_t off) {
  size_t* pos = std::find(cache_.begin(), cache_.begin() + long(cache_count_), off);
  if (pos == cache_.begin() + long(cache_count_)) {
    if (cache_count_ < variable_cache_size) ++cache_count_;
    pos = cache_.begin() + long(cache_count_) - 1;
  }
  std::rotate(cache_.begin(), pos, pos + 1);
  cache_[0] = off;
}

std::optional<VariableArea::Found> VariableArea::find(std::string_view name) {
  if (name.empty()) return std::nullopt;
  if (name[0] == '$') {
    if (auto off = find_in_range(name, 0, system_size_)) return Found{*off, type_at(*off)};
  }
  for (int s = int(scopes_.size()) - 1; s >= 0; --s) {
    const Scope& sc = scopes_[size_t(s)];
    if (sc.end > sc.start) {
      if (auto off = find_in_range(name, sc.start, sc.end)) return Found{*off, type_at(*off)};
    }
    // A procedure scope hides nothing: outer variables stay visible.
  }
  return std::nullopt;
}

void VariableArea::check_room(size_t growth, std::string_view name) const {
  if (growth > variable_area_max_size || area_.size() > variable_area_max_size - growth)
    fail(errors::variable_memory_full, std::string(name));
}

std::vector<uint16_t> VariableArea::blocks_in(size_t from, size_t to) const {
  std::vector<uint16_t> out;
  for (size_t off = from; off < to;) {
    size_t size = size_from(area_, off);
    if (size == 0) break;
    if (is_array(type_at(off))) {
      uint16_t number = get_u16(area_, value_offset(off) + array_block_at);
      if (number != 0) out.push_back(number);
    }
    off += size;
  }
  return out;
}

void VariableArea::release_blocks(const std::vector<uint16_t>& numbers) {
  for (uint16_t number : numbers) {
    if (number == 0 || number > blocks_.size() || blocks_[number - 1].empty()) continue;
    block_bytes_ -= blocks_[number - 1].size();
    std::string().swap(blocks_[number - 1]);  // gives the memory back, not just the length
    free_blocks_.push_back(number);
  }
}

void VariableArea::replace_record(size_t off, size_t old_size, std::string_view record) {
  long delta = long(record.size()) - long(old_size);
  if (delta > 0) check_room(size_t(delta), record_name(record));
  // The blocks of the records replaced are released once the area holds
  // the new record: a replacement that fails leaves them named and alive.
  std::vector<uint16_t> released = blocks_in(off, off + old_size);
  const size_t scope = scope_holding(off);
  area_.replace(off, old_size, record);
  release_blocks(released);
  layout_changed(scope);  // even at the same size: the type may have changed
  if (delta != 0) {
    // Scopes that end after this record move with the records behind it.
    for (auto& s : scopes_) {
      if (s.start > off) s.start = size_t(long(s.start) + delta);
      if (s.end > off) s.end = size_t(long(s.end) + delta);
      if (s.export_mark > off) s.export_mark = size_t(long(s.export_mark) + delta);
    }
    cache_count_ = 0;
  }
}

void VariableArea::insert_record(size_t target, std::string_view record) {
  size_t at = scopes_[target].end;
  check_room(record.size(), record_name(record));
  const bool appended = target + 1 == scopes_.size() && at == area_.size();
  const uint64_t before = generation_;
  area_.insert(at, record);
  layout_changed(target);
  if (appended) follow_known_append(before, target, record);
  size_t delta = record.size();
  scopes_[target].end += delta;
  for (size_t i = target + 1; i < scopes_.size(); ++i) {
    scopes_[i].start += delta;
    scopes_[i].end += delta;
    scopes_[i].export_mark += delta;
  }
  if (!appended) cache_count_ = 0;  // records behind it moved
}

std::string VariableArea::build_record(std::string_view name, VarType type, std::string_view value) const {
  std::string r;
  r.push_back(char(name.size()));
  r.append(name);
  r.push_back(char(type));
  r.append(value);
  return r;
}

void VariableArea::store_record(std::string_view record, bool global) {
  global = global || global_assignments;
  size_t n = uint8_t(record[0]);
  std::string_view name = record.substr(1, n);
  VarType type = VarType(record[1 + n]);
  std::optional<Found> found;
  if (local_assignments && !global) {
    const Scope& sc = scopes_.back();
    if (auto off = sc.end > sc.start ? find_in_range(name, sc.start, sc.end) : std::nullopt) found = Found{*off, type_at(*off)};
  } else if (!global) {
    found = find(name);
  } else if (auto off = find_in_range(name, scopes_[0].start, scopes_[0].end)) {
    found = Found{*off, type_at(*off)};
  }
  if (found && found->offset < system_size_) {
    // A system variable keeps its place and size in the system area: the
    // value is written there, never beside it in the current scope.
    size_t i = 0;
    while (i < system_variable_count && sys_offsets_[i] != found->offset) ++i;
    if (i == system_variable_count || system_image[i].type != type) fail(errors::value_of_other_type, std::string(name));
    std::string_view value = record.substr(2 + n);
    if (type == VarType::string) {
      auto [len, lb] = get_string_length(record, n + 2);
      set_system_string(SysVar(i), value.substr(lb, len));
    } else {
      std::memcpy(area_.data() + found->offset + 2 + n, value.data(), std::min(value.size(), record_size(found->offset) - 2 - n));
    }
    layout_changed(0);
    return;
  }
  if (found) {
    std::string rec(record);
    size_t old_size = size_from(area_, found->offset);
    // A short string keeps the larger of its old and new capacity.
    if (type == VarType::string && found->type == VarType::string) {
      auto [len, lb] = get_string_length(rec, n + 2);
      auto [old_len, old_lb] = get_string_length(area_, found->offset + n + 2);
      if (lb == 1 && old_lb == 1) {
        size_t cap_pos = n + 2 + 1 + len;
        size_t cap = uint8_t(rec[cap_pos]);
        size_t old_cap = uint8_t(area_[found->offset + n + 3 + old_len]);
        if (old_cap > cap && old_cap < short_string_limit) {
          rec[cap_pos] = char(old_cap);
          rec.append(old_cap - cap, ' ');
        }
      }
    }
    replace_record(found->offset, old_size, rec);
    return;
  }
  size_t target = global ? 0 : scopes_.size() - 1;
  // A scope that shares its caller's variables creates them there.
  while (target > 0 && scopes_[target].shares_caller) --target;
  insert_record(target, record);
}

void VariableArea::set_logical(std::string_view name, bool value) {
  // A variable that keeps its type keeps its place: written in place.
  if (auto f = global_assignments || local_assignments ? std::nullopt : find(name);
      f && f->type == VarType::logical && f->offset >= system_size_) {
    area_[f->offset + 2 + name.size()] = value ? 'y' : 'n';
    return;
  }
  store_record(build_record(name, VarType::logical, value ? "y" : "n"));
}

void VariableArea::set_string(std::string_view name, std::string_view value) {
  if (value.size() > string_max_length) fail(errors::variable_memory_full, std::string(name));
  std::string v;
  put_string_length(v, value.size());
  v.append(value);
  if (value.size() < short_string_limit) v.push_back(char(value.size()));  // capacity
  store_record(build_record(name, VarType::string, v));
}

size_t VariableArea::string_length_at(size_t off) const {
  return get_string_length(area_, off + 2 + uint8_t(area_[off])).first;
}

bool VariableArea::append_string(size_t off, std::string_view more) {
  if (off < system_size_ || off >= area_.size() || type_at(off) != VarType::string) return false;
  size_t v = off + 2 + uint8_t(area_[off]);
  auto [len, lb] = get_string_length(area_, v);
  if (lb != 2) return false;  // the short form keeps a capacity byte: rebuilt by set_string
  std::string_view name = name_at(off);
  if (len + more.size() > string_max_length) fail(errors::variable_memory_full, std::string(name));
  if (more.empty()) return true;
  check_room(more.size(), name);
  size_t end = v + 2 + len;
  bool last = end == area_.size();
  // At the end of the area the bytes are appended to it (amortised: the
  // area keeps spare room); elsewhere the records behind move up.
  if (last) area_.append(more);
  else area_.insert(end, more);
  size_t grown = len + more.size();
  area_[v] = char(0x80 | (grown >> 8));
  area_[v + 1] = char(grown & 0xFF);
  for (auto& sc : scopes_) {
    if (sc.start > off) sc.start += more.size();
    if (sc.end > off) sc.end += more.size();
    if (sc.export_mark > off) sc.export_mark += more.size();
  }
  if (!last) {
    // Records behind it moved: places found before are no longer theirs.
    layout_changed(scope_holding(off));
    cache_count_ = 0;
  }
  return true;
}

void VariableArea::write_number(size_t offset, const NumberBytes& value) {
  size_t n = uint8_t(area_[offset]);
  std::memcpy(area_.data() + offset + 2 + n, value.data(), value.size());
}

void VariableArea::set_number(std::string_view name, const NumberBytes& value) {
  auto f = global_assignments || local_assignments ? std::nullopt : find(name);
  if (f && f->type == VarType::number && f->offset >= system_size_) {
    std::memcpy(area_.data() + f->offset + 2 + name.size(), value.data(), value.size());
    return;
  }
  if (!global_assignments && !f) {
    add_number(name, value);
    return;
  }
  store_record(build_record(name, VarType::number,
                            std::string_view(reinterpret_cast<const char*>(value.data()), value.size())));
}

void VariableArea::add_number(std::string_view name, const NumberBytes& value) {
  // Looked for in every scope already: made where store_record would make it.
  size_t target = scopes_.size() - 1;
  while (target > 0 && scopes_[target].shares_caller) --target;
  if (target + 1 == scopes_.size() && scopes_[target].end == area_.size() && !name.empty() && name.size() < 256) {
    // At the end of the area (a procedure's parameters and locals): the
    // record is written there at once.
    const size_t size = name.size() + 11;
    check_room(size, name);
    const uint64_t before = generation_;
    area_.push_back(char(name.size()));
    area_.append(name);
    area_.push_back(char(VarType::number));
    area_.append(reinterpret_cast<const char*>(value.data()), value.size());
    scopes_[target].end += size;  // no record moved: the remembered ones stay
    layout_changed(target);
    follow_known_append(before, target, std::string_view(area_).substr(area_.size() - size));
    return;
  }
  std::string record = build_record(name, VarType::number,
                                    std::string_view(reinterpret_cast<const char*>(value.data()), value.size()));
  insert_record(target, record);
}

void VariableArea::set_block(std::string_view name, std::string_view data) {
  std::string v;
  if (data.size() < 256) {
    v.push_back(char(data.size()));
    v.append(data);
    v.push_back('\0');
    store_record(build_record(name, VarType::short_block, v));
  } else {
    if (data.size() > 0xFFFF - 2) fail(errors::variable_memory_full, std::string(name));
    v.resize(2);
    put_u16(v, 0, uint16_t(data.size() + 2));
    v.append(data);
    store_record(build_record(name, VarType::block, v));
  }
}

void VariableArea::set_memory_file(std::string_view name, std::string_view text) {
  if (auto f = global_assignments || local_assignments ? std::nullopt : find(name);
      f && f->type == VarType::memory_file && f->offset >= system_size_) {
    size_t v = value_offset(f->offset);
    uint32_t block = get_u32(area_, v);
    if (block >= 1 && block <= blocks_.size()) {
      blocks_[block - 1] = std::string(text);
      put_u32(area_, v + 4, uint32_t(text.size()));
      layout_changed(scope_holding(f->offset));
      return;
    }
  }
  blocks_.push_back(std::string(text));
  std::string v(memory_file_record_size, '\0');
  put_u32(v, 0, uint32_t(blocks_.size()));
  put_u32(v, 4, uint32_t(text.size()));
  store_record(build_record(name, VarType::memory_file, v));
}

std::string VariableArea::memory_file_at(size_t offset) const {
  if (type_at(offset) != VarType::memory_file) return {};
  uint32_t block = get_u32(area_, value_offset(offset));
  if (block == 0 || block > blocks_.size()) return {};
  return blocks_[block - 1];
}

void VariableArea::set_system_number(SysVar sv, const NumberBytes& value) {
  size_t off = system_offset(sv);
  size_t n = uint8_t(area_[off]);
  std::memcpy(area_.data() + off + 2 + n, value.data(), value.size());
}

void VariableArea::set_system_logical(SysVar sv, bool value) {
  size_t off = system_offset(sv);
  area_[off + 2 + uint8_t(area_[off])] = value ? 'y' : 'n';
}

void VariableArea::set_system_string(SysVar sv, std::string_view value) {
  size_t off = system_offset(sv);
  size_t n = uint8_t(area_[off]);
  size_t size = system_image[size_t(sv)].size;
  std::string v(value.substr(0, size));
  v.resize(size, ' ');
  std::memcpy(area_.data() + off + 3 + n, v.data(), size);
}

bool VariableArea::erase_name(std::string_view name) {
  auto f = find(name);
  if (!f || f->offset < system_size_) return false;
  size_t size = size_from(area_, f->offset);
  replace_record(f->offset, size, {});
  return true;
}

std::vector<size_t> VariableArea::scope_records() const { return scope_records(int(scopes_.size()) - 1); }

std::vector<size_t> VariableArea::scope_records(int index) const {
  std::vector<size_t> out;
  if (index < 0 || size_t(index) >= scopes_.size()) return out;
  const Scope& s = scopes_[size_t(index)];
  for (size_t off = s.start; off < s.end;) {
    size_t size = size_from(area_, off);
    if (!size) break;
    out.push_back(off);
    off += size;
  }
  return out;
}

size_t VariableArea::erase_prefix(std::string_view prefix) {
  size_t removed = 0;
  const Scope& s = scopes_.back();
  for (size_t off = s.start; off < scopes_.back().end;) {
    size_t size = size_from(area_, off);
    if (!size) break;
    if (name_at(off).substr(0, prefix.size()) == prefix) {
      replace_record(off, size, {});
      ++removed;
    } else {
      off += size;
    }
  }
  return removed;
}

void VariableArea::erase_scope_variables() { erase_to(scopes_.back().start); }

void VariableArea::erase_to(size_t offset) {
  Scope& s = scopes_.back();
  // A record is removed whole or kept whole: the cut falls on the start of
  // the record that holds the offset.
  size_t at = s.start;
  while (at < s.end) {
    size_t size = size_from(area_, at);
    if (size == 0 || at + size > offset) break;
    at += size;
  }
  if (at >= s.end) return;
  replace_record(at, s.end - at, {});
}

void VariableArea::push_scope(bool shares_caller) {
  // An empty scope hides nothing and moves nothing: every place found
  // before stays right, so the generation stays too.
  size_t end = area_.size();
  scopes_.push_back(Scope{end, end, end, shares_caller, generation_, true});
}

void VariableArea::pop_scope() {
  if (scopes_.size() <= 1) return;
  Scope s = scopes_.back();
  // The procedure's arrays go with its scope (none to look for while no
  // array holds a block).
  std::vector<uint16_t> released;
  if (array_block_count() != 0) released = blocks_in(s.start, s.end);
  if (s.end > s.start) area_.erase(s.start, s.end - s.start);
  release_blocks(released);
  // The area is as it was when the scope opened unless a record of an
  // outer scope was made, removed or moved meanwhile: then the generation
  // of that time holds again, and the places found before the call (the
  // caller's loop counter...) are not looked up afresh after every call.
  // Generations are never issued twice, so a place found inside the scope
  // is never taken for one of a later scope.
  generation_ = s.outer_kept ? s.generation_at_open : ++generations_issued_;
  scopes_.pop_back();
  // Remembered records of the outer scopes are still where they were.
  size_t kept = 0;
  for (size_t i = 0; i < cache_count_; ++i)
    if (cache_[i] < s.start) cache_[kept++] = cache_[i];
  cache_count_ = kept;
}

void VariableArea::follow_known_append(uint64_t before, size_t scope, std::string_view record) {
  // The same record (name, type, size) appended to the innermost scope of
  // the same area gives the same area again: the generation it gave then
  // is taken again, and the places found in it (a procedure's parameters,
  // called once more from the same caller) hold again. Any other step
  // still makes a generation never seen before.
  const size_t n = uint8_t(record[0]);
  const std::string_view name = record.substr(1, n);
  const uint8_t type = uint8_t(record[1 + n]);
  // Only the records whose places are all a reader remembers: an array's
  // bounds, a file's state or a memory file's block are taken from the
  // record while the generation stays, and differ between two records of
  // the same size.
  if (type != uint8_t(VarType::number) && type != uint8_t(VarType::logical) && type != uint8_t(VarType::string))
    return;
  // The name's first and last letters tell most names apart; the entry is
  // checked in full anyway.
  const uint64_t h = (before * 0x9E3779B97F4A7C15ull) ^ (uint64_t(uint8_t(name.front())) << 8) ^
                     uint8_t(name.back()) ^ (uint64_t(n) << 16) ^ (uint64_t(scope) << 24);
  KnownAppend& k = known_appends_[size_t((h * 0x9E3779B97F4A7C15ull) >> 58)];
  if (k.before == before && k.scope == scope && k.type == type && k.size == record.size() && k.name.size() == n &&
      bytes_equal(k.name.data(), name.data(), n)) {
    generation_ = k.after;
    return;
  }
  k = KnownAppend{before, generation_, scope, record.size(), type, std::string(name)};
}

size_t VariableArea::scope_holding(size_t offset) const {
  for (size_t i = 0; i < scopes_.size(); ++i)
    if (offset < scopes_[i].end) return i;
  return scopes_.size() - 1;
}

void VariableArea::layout_changed(size_t scope) {
  generation_ = ++generations_issued_;
  for (size_t i = scope + 1; i < scopes_.size(); ++i) scopes_[i].outer_kept = false;
}

void VariableArea::set_export_mark() { scopes_.back().export_mark = scopes_.back().end; }

size_t VariableArea::variable_count() const {
  size_t count = system_variable_count;
  for (size_t off = system_size_; off < area_.size();) {
    size_t size = size_from(area_, off);
    if (!size) break;
    ++count;
    off += size;
  }
  return count;
}

std::string VariableArea::save_scope() const {
  const Scope& s = scopes_.back();
  std::string out = area_.substr(s.start, s.end - s.start);
  std::string mark(4, '\0');
  put_u32(mark, 0, uint32_t(std::max(s.export_mark, s.start) - s.start));
  return out + mark;
}

VariableArea::LoadError VariableArea::load_scope(std::string_view bytes, bool append) {
  if (bytes.size() < 4) return LoadError::malformed;
  std::string_view records = bytes.substr(0, bytes.size() - 4);
  uint32_t mark = get_u32(bytes, bytes.size() - 4);
  // Check every record before anything changes.
  std::vector<std::string_view> names;
  for (size_t off = 0; off < records.size();) {
    size_t n = uint8_t(records[off]);
    if (n == 0 || off + 2 + n > records.size()) return LoadError::malformed;
    uint8_t type = uint8_t(records[off + 1 + n]);
    if (type > uint8_t(VarType::array_number)) return LoadError::malformed;
    VarType t = VarType(type);
    // File states and memory-block handles do not survive a restart.
    if (t == VarType::file || t == VarType::memory_file || t == VarType::array_logical ||
        t == VarType::array_string || t == VarType::array_number)
      return LoadError::unsafe_type;
    size_t size = size_from(records, off);
    if (size == 0 || off + size > records.size()) return LoadError::malformed;
    if (t == VarType::string) {
      auto [len, lb] = get_string_length(records, off + 2 + n);
      if (lb == 1 && (off + 2 + n + 1 + len >= records.size() ||
                      uint8_t(records[off + 2 + n + 1 + len]) < len))
        return LoadError::malformed;
    }
    std::string_view name = records.substr(off + 1, n);
    for (char c : name)
      if (uint8_t(c) < ' ') return LoadError::malformed;
    if (std::find(names.begin(), names.end(), name) != names.end()) return LoadError::duplicate_name;
    names.push_back(name);
    off += size;
  }
  if (!append && mark > records.size()) return LoadError::malformed;
  Scope& s = scopes_.back();
  if (!append) {
    if (records.size() > s.end - s.start) check_room(records.size() - (s.end - s.start), {});
    std::vector<uint16_t> released = blocks_in(s.start, s.end);
    area_.replace(s.start, s.end - s.start, records);
    release_blocks(released);
    s.end = s.start + records.size();
    s.export_mark = s.start + mark;
    cache_count_ = 0;
    layout_changed(scopes_.size() - 1);
  } else {
    for (size_t off = 0; off < records.size();) {
      size_t size = size_from(records, off);
      store_record(records.substr(off, size));
      off += size;
    }
  }
  return LoadError::none;
}

bool VariableArea::create_array(std::string_view name, VarType element_type,
                                const std::vector<uint32_t>& bounds, size_t element_size) {
  if (bounds.empty() || bounds.size() > array_max_dimensions) return false;
  uint64_t product = 1;
  for (uint32_t b : bounds) {
    if (b == 0) return false;
    product *= b;
    if (product > array_max_elements) return false;
  }
  if (product * element_size > (uint64_t(1) << 28)) return false;
  if (free_blocks_.empty() && blocks_.size() >= array_block_limit)
    fail(errors::variable_memory_full, std::string(name));
  // Everything that can run out of memory comes before the block number is
  // taken, so that a failure leaves the table as it was.
  std::string block(size_t(product * element_size), element_type == VarType::array_logical ? 'n' : '\0');
  std::string v(array_header_size, '\0');
  put_u16(v, 0, uint16_t(bounds.size()));
  put_u16(v, array_element_size_at, uint16_t(element_size));
  uint32_t stride = 1;
  for (size_t i = 0; i < bounds.size(); ++i) {
    put_u32(v, 8 + 4 * i, bounds[i]);
  }
  for (size_t i = bounds.size(); i-- > 0;) {
    put_u32(v, 48 + 4 * i, stride);
    stride *= bounds[i];
  }
  v.append(element_size, element_type == VarType::array_logical ? 'n' : '\0');
  std::string record = build_record(name, element_type, v);
  if (free_blocks_.empty()) blocks_.emplace_back();
  uint16_t number = free_blocks_.empty() ? uint16_t(blocks_.size()) : free_blocks_.back();
  if (!free_blocks_.empty()) free_blocks_.pop_back();
  block_bytes_ += block.size();
  blocks_[number - 1] = std::move(block);
  put_u16(record, 2 + name.size() + array_block_at, number);
  try {
    store_record(record);
  } catch (...) {
    release_blocks({number});
    throw;
  }
  return true;
}

std::optional<VariableArea::ArrayInfo> VariableArea::array_info(size_t off) const {
  VarType t = type_at(off);
  if (t != VarType::array_logical && t != VarType::array_string && t != VarType::array_number)
    return std::nullopt;
  size_t v = off + 2 + uint8_t(area_[off]);
  ArrayInfo info;
  size_t dims = get_u16(area_, v);
  for (size_t i = 0; i < dims; ++i) info.bounds.push_back(get_u32(area_, v + 8 + 4 * i));
  info.element_size = get_u16(area_, v + 4);
  info.element_type = t;
  return info;
}

std::string VariableArea::array_element(size_t off, size_t index) {
  size_t v = value_offset(off);
  size_t block = get_u16(area_, v + array_block_at);
  size_t es = get_u16(area_, v + array_element_size_at);
  if (block == 0 || block > blocks_.size()) return {};
  const std::string& b = blocks_[block - 1];
  if ((index + 1) * es > b.size()) return {};
  std::memcpy(area_.data() + v + array_header_size, b.data() + index * es, es);
  put_u32(area_, v + array_last_offset_at, uint32_t(index * es));
  return b.substr(index * es, es);
}

const uint8_t* VariableArea::number_element(size_t off, size_t index) {
  size_t v = value_offset(off);
  size_t block = get_u16(area_, v + array_block_at);
  size_t es = get_u16(area_, v + array_element_size_at);
  if (block == 0 || block > blocks_.size() || es != decimal_storage_size) return nullptr;
  const std::string& b = blocks_[block - 1];
  if ((index + 1) * es > b.size()) return nullptr;
  std::memcpy(area_.data() + v + array_header_size, b.data() + index * es, es);
  put_u32(area_, v + array_last_offset_at, uint32_t(index * es));
  return reinterpret_cast<const uint8_t*>(b.data() + index * es);
}

bool VariableArea::set_number_element(size_t off, size_t index, const NumberBytes& value) {
  size_t v = value_offset(off);
  size_t block = get_u16(area_, v + array_block_at);
  size_t es = get_u16(area_, v + array_element_size_at);
  if (block == 0 || block > blocks_.size() || es != value.size()) return false;
  std::string& b = blocks_[block - 1];
  if ((index + 1) * es > b.size()) return false;
  std::memcpy(b.data() + index * es, value.data(), es);
  std::memcpy(area_.data() + v + array_header_size, value.data(), es);
  put_u32(area_, v + array_last_offset_at, uint32_t(index * es));
  return true;
}

std::string VariableArea::array_current_element(size_t off) const {
  size_t v = value_offset(off);
  return area_.substr(v + array_header_size, get_u16(area_, v + array_element_size_at));
}

void VariableArea::set_array_element(size_t off, size_t index, std::string_view bytes) {
  size_t v = value_offset(off);
  size_t block = get_u16(area_, v + array_block_at);
  size_t es = get_u16(area_, v + array_element_size_at);
  if (block == 0 || block > blocks_.size()) return;
  std::string& b = blocks_[block - 1];
  if ((index + 1) * es > b.size()) return;
  std::string e(bytes.substr(0, es));
  e.resize(es, '\0');
  b.replace(index * es, es, e);
  std::memcpy(area_.data() + v + array_header_size, e.data(), es);
  put_u32(area_, v + array_last_offset_at, uint32_t(index * es));
}

}  // namespace sestava
