// The variable area: every variable of the language, the system variables
// first at fixed places, packed back to back as variable records.
#pragma once
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/decimal.h"

namespace sestava {

enum class VarType : uint8_t {
  logical = 0,
  string = 1,
  number = 2,
  file = 3,
  block = 4,
  short_block = 5,
  memory_file = 6,
  array_logical = 7,
  array_string = 8,
  array_number = 9,
};

// A decimal number in its 9-byte storage form: four little-endian signed
// 16-bit groups, most significant first, then the places byte.
using NumberBytes = std::array<uint8_t, 9>;

// System variables in the order of the system area. ORDER SYSTEM VARIABLES:
// the initial image in variables.cpp lists them in this order.
enum class SysVar : uint8_t {
  strlen_, filerr, eof, time, date, poc1, poc2, nul, stav, exstat, key, symtyp,
  alphan, number, cxx, wxx, user, d2000, veta, form, vstpol, vstmys, uxx,
};
constexpr size_t system_variable_count = 23;

constexpr size_t variable_cache_size = 10;
constexpr size_t short_string_limit = 128;   // from here on the 2-byte length form
// A long string's length has 15 bits: a longer text is refused, never cut.
constexpr size_t string_max_length = 0x7FFF;
constexpr size_t array_max_dimensions = 10;
constexpr uint64_t array_max_elements = 1u << 24;  // a bound on one element block
constexpr size_t array_header_size = 92;
// The array header names its element block in 16 bits, 0 meaning none: at
// most this many arrays hold a block at a time.
constexpr size_t array_block_limit = 0xFFFF;
// The records of all scopes together: a store that would pass it is refused
// as a full variable area, so that a runaway program stops with an error
// instead of taking the machine's memory.
constexpr size_t variable_area_max_size = size_t(1) << 28;
constexpr size_t memory_file_record_size = 72;  // the file record of a memory file

class VariableArea {
 public:
  VariableArea();

  // Rebuilds the area: the system area from its initial image, no other
  // variables, scope 0 starting after the system area.
  void reset(std::string_view user_text = {});

  struct Found {
    size_t offset;  // start of the record in the area
    VarType type;
  };
  // Searches the current scope, then the outer ones (unless the current scope
  // shares nothing); a name with "{1,2}" is looked up as name001002 by the caller.
  std::optional<Found> find(std::string_view name);
  // The record of a system variable.
  size_t system_offset(SysVar v) const { return sys_offsets_[size_t(v)]; }
  // Records below this offset are the system variables.
  size_t system_size() const { return system_size_; }

  // Where the value of the record at `offset` begins (after its name and
  // type), and the bytes there: for places remembered while the generation
  // stays the same.
  size_t value_offset(size_t offset) const { return offset + 2 + uint8_t(area_[offset]); }
  Decimal number_value_at(size_t value_offset) const {
    // The groups lie little-endian as in memory: read at once, as written.
    static_assert(std::endian::native == std::endian::little && sizeof(Decimal::groups) == 8);
    Decimal d;
    std::memcpy(d.groups.data(), area_.data() + value_offset, 8);
    d.places = uint8_t(area_[value_offset + 8]);
    return d;
  }
  void write_number_value_at(size_t value_offset, const NumberBytes& value) {
    std::memcpy(area_.data() + value_offset, value.data(), value.size());
  }
  // The storage bytes of the number value at `value_offset`, for readers
  // that decode them themselves (the compiled form of lines).
  const uint8_t* number_bytes_at(size_t value_offset) const {
    return reinterpret_cast<const uint8_t*>(area_.data()) + value_offset;
  }

  // Values of the record at `offset`.
  VarType type_at(size_t offset) const;
  std::string_view name_at(size_t offset) const;
  bool logical_at(size_t offset) const;
  std::string string_at(size_t offset) const;
  NumberBytes number_at(size_t offset) const;
  std::string block_at(size_t offset) const;  // types 4, 5

  // While set (`.global`, `.bglobal`), assignments go to the global scope.
  bool global_assignments = false;
  // While set, an assignment creates or changes the variable of the current
  // scope only: procedure parameters are new locals, whatever the caller has.
  bool local_assignments = false;

  // Assignments by name: the variable is replaced (its type may change) or
  // created in the current scope (or the global one while `.global` is on).
  // A store that does not fit (a string past string_max_length, an area past
  // variable_area_max_size) throws the unwind of errors::variable_memory_full
  // and leaves the area as it was.
  void set_logical(std::string_view name, bool value);
  void set_string(std::string_view name, std::string_view value);
  // Appends to the long-form string record at `offset` where it lies, so
  // that a text grown a character at a time is not copied each time: false
  // (nothing changed) when the record is no string of at least
  // short_string_limit characters before and after; the caller stores the
  // joined text then. Past string_max_length it throws as set_string does.
  bool append_string(size_t offset, std::string_view more);
  size_t string_length_at(size_t offset) const;
  void set_number(std::string_view name, const NumberBytes& value);
  // Makes a number of a name that `find` has just not found (no record made
  // or removed since), outside `.global`: where set_number would make it.
  void add_number(std::string_view name, const NumberBytes& value);
  // Rewrites the value of the number record at `offset` in place.
  void write_number(size_t offset, const NumberBytes& value);
  void set_block(std::string_view name, std::string_view data);
  // A memory file: its record holds the number of a block beside the area
  // (and the text's size); assigning to an existing one rewrites its block.
  void set_memory_file(std::string_view name, std::string_view text);
  std::string memory_file_at(size_t offset) const;

  // System variables keep their place and size.
  void set_system_number(SysVar v, const NumberBytes& value);
  void set_system_logical(SysVar v, bool value);
  void set_system_string(SysVar v, std::string_view value);  // cut or blank-padded to its size
  NumberBytes system_number(SysVar v) const { return number_at(system_offset(v)); }
  std::string system_string(SysVar v) const { return string_at(system_offset(v)); }
  bool system_logical(SysVar v) const { return logical_at(system_offset(v)); }

  // Stores a complete record (name length, name, type, value): replaces the
  // variable of that name in the scope that holds it, or appends.
  void store_record(std::string_view record, bool global = false);

  // Removing variables.
  bool erase_name(std::string_view name);
  size_t erase_prefix(std::string_view prefix);
  void erase_scope_variables();        // all records of the current scope
  void erase_to(size_t offset);        // cut the current scope back to an offset

  // Scopes: a `.call` opens one of its own; `shares_caller` scopes see the
  // caller's variables without a scope of their own records.
  void push_scope(bool shares_caller);
  void pop_scope();
  int scope_depth() const { return int(scopes_.size()) - 1; }
  void set_export_mark();
  size_t scope_start() const { return scopes_.back().start; }
  size_t scope_end() const { return scopes_.back().end; }

  // `.varsave` and `.varload`: the records of the current scope and a 32-bit
  // export mark. Loading checks every record and refuses what cannot be
  // restored (files, memory blocks, arrays) before changing anything.
  std::string save_scope() const;
  enum class LoadError { none, malformed, unsafe_type, duplicate_name };
  LoadError load_scope(std::string_view bytes, bool append);

  // All records of the current scope, for listings.
  std::vector<size_t> scope_records() const;
  // The records of scope `index` (0 the global scope .. scope_depth()), for
  // the `.show` listings of every scope.
  std::vector<size_t> scope_records(int index) const;
  size_t record_size(size_t offset) const;
  size_t used_bytes() const { return area_.size(); }
  // Changes whenever a record is created, removed, replaced or moved: an
  // offset found by `find` stays valid, the record keeps its type and `find`
  // gives the same answer, for as long as the generation stays the same.
  // Values rewritten in place (write_number, set_logical of a logical...)
  // leave it alone, and so does opening a scope. Closing one brings back
  // the generation it was opened at when no record outside it changed
  // meanwhile, and a new one otherwise; appending the same record to the
  // innermost scope of the same area gives the same generation again. No
  // generation is ever given to two different areas.
  uint64_t generation() const { return generation_; }
  size_t variable_count() const;

  // Array element blocks live beside the area. A block is released with the
  // last record that names it: when the record is erased or replaced, its
  // scope ends (`.end_call`) or the area is reset.
  struct ArrayInfo {
    std::vector<uint32_t> bounds;
    size_t element_size = 0;
    VarType element_type = VarType::number;
  };
  // False for bounds the block cannot have; with every block number in use
  // it throws the unwind of errors::variable_memory_full.
  bool create_array(std::string_view name, VarType element_type, const std::vector<uint32_t>& bounds,
                    size_t element_size);
  std::optional<ArrayInfo> array_info(size_t offset) const;
  // The bytes of element `index` (0-based linear index) of the array record.
  // Reading and writing an element make it the record's current element.
  std::string array_element(size_t offset, size_t index);
  void set_array_element(size_t offset, size_t index, std::string_view bytes);
  // The same for an element of 9-byte numbers, without copies: the bytes of
  // the element (null when the array has no such element), and a store
  // that is false, changing nothing, when it has none.
  const uint8_t* number_element(size_t offset, size_t index);
  bool set_number_element(size_t offset, size_t index, const NumberBytes& value);
  // The copy of the element last read or written (the first one before any).
  std::string array_current_element(size_t offset) const;
  // Element blocks in use and the bytes they hold.
  size_t array_block_count() const { return blocks_.size() - free_blocks_.size(); }
  size_t array_block_bytes() const { return block_bytes_; }

 private:
  struct Scope {
    size_t start = 0;
    size_t end = 0;
    size_t export_mark = 0;
    bool shares_caller = false;
    uint64_t generation_at_open = 0;  // the generation when the scope opened
    bool outer_kept = true;           // no record of an outer scope changed since
  };
  // The scope whose records hold `offset` (0 for the system area).
  size_t scope_holding(size_t offset) const;
  // A record of `scope` was made, removed, replaced or moved: a new
  // generation, and the scopes inside it no longer close on the old one.
  void layout_changed(size_t scope);
  std::optional<size_t> find_in_range(std::string_view name, size_t start, size_t end);
  void replace_record(size_t offset, size_t old_size, std::string_view record);
  void insert_record(size_t scope_index, std::string_view record);
  void cache_hit(size_t offset);
  std::string build_record(std::string_view name, VarType type, std::string_view value) const;
  static size_t size_from(std::string_view area, size_t offset);
  // Throws the full-area unwind when `growth` more bytes would not fit.
  void check_room(size_t growth, std::string_view name) const;
  // The element blocks named by the array records of [from, to).
  std::vector<uint16_t> blocks_in(size_t from, size_t to) const;
  void release_blocks(const std::vector<uint16_t>& numbers);

  std::string area_;  // the records; the end of the last scope is area_.size()
  std::vector<Scope> scopes_;
  std::array<size_t, variable_cache_size> cache_{};
  size_t cache_count_ = 0;
  std::array<size_t, system_variable_count> sys_offsets_{};
  size_t system_size_ = 0;
  std::vector<std::string> blocks_;  // element blocks of arrays, by block number - 1; empty when free
  std::vector<uint16_t> free_blocks_;  // numbers of released blocks, taken again first
  size_t block_bytes_ = 0;             // bytes of the blocks in use
  uint64_t generation_ = 0;
  uint64_t generations_issued_ = 0;
  // Appends to the innermost scope seen lately: from which generation, and
  // the generation they gave.
  struct KnownAppend {
    uint64_t before = ~uint64_t(0);
    uint64_t after = 0;
    size_t scope = 0;
    size_t size = 0;
    uint8_t type = 0;
    std::string name;
  };
  std::array<KnownAppend, 64> known_appends_{};
  void follow_known_append(uint64_t before, size_t scope, std::string_view record);
};

// The 9-byte storage form of an integer (places 0), and back (the fraction
// is dropped; the sign comes from the magnitude, not from the raw groups).
NumberBytes number_from_int(int64_t v);
int64_t number_to_int(const NumberBytes& n);

}  // namespace sestava
