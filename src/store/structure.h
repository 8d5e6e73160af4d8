// The compiled structure of a relation: its fields with their types,
// positions and display attributes, the record layout they imply (checksum
// word, audit fields, rv text area) and the packed form kept in the
// structure block of a data file.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/field_types.h"

namespace sestava::store {

// Structure flags (16 bits).
constexpr uint16_t structure_audit_auto = 0x04;  // "~" or automatic audit fields
constexpr uint16_t structure_arrays = 0x40;      // "!": names may carry [n]
constexpr uint16_t structure_journal = 0x80;     // "+": audit fields and journal
constexpr uint16_t structure_index = 0x100;      // an index file's structure
constexpr uint16_t structure_headerless = 0x400; // "#": no header in the data file
constexpr int structure_code_page_shift = 12;    // bits 12-15

constexpr uint16_t layout_new_line = 13;
constexpr uint16_t layout_same_line = 32;
constexpr uint16_t layout_same_line_marked = 33;

constexpr int default_name_width = 12;  // characters of a name read from a line
constexpr int max_number_digits = 16;   // 4 x 5 words - 4

// A kn field's value list: codes with their texts (padded to `width`).
struct ValueList {
  int width = 0;
  std::vector<std::pair<uint16_t, std::string>> entries;
  std::optional<std::string> text_of(uint16_t code) const;
};

struct Field {
  std::string name;       // at most the structure's name width, no padding
  uint8_t type = 0;       // 1..35, never a declaration key
  uint8_t subtype = 0;    // 0..63
  uint8_t subpos = 0;     // bit, byte or nibble inside the first word
  uint16_t word = 0;      // 0-based word position
  uint16_t length = 0;    // storage length in the type's unit (11 bits)
  uint8_t decimals = 0;   // 0..31
  uint16_t layout = layout_new_line;  // 13, 32 or 33
  uint32_t aux = 0;       // ds mark, rv positions, list/expression offsets
  uint16_t separator = ':';
  int16_t width = 0;      // display width, negative for '*' fields
  uint16_t repeat = 0;    // array elements (0 and 1 = single value)
  int list = -1;          // kn: index into Structure::lists
  std::string expression; // rj: the expression text (KOI8-ČS)
  bool system = false;    // one of the audit fields
  std::string relation;   // alias of its relation in a virtual structure

  int elements() const { return repeat > 1 ? repeat : 1; }
  int display_width() const { return width < 0 ? -width : width; }
  StorageClass storage() const { return storage_of(type); }
  bool is_ds() const { return type == type_dd && aux == 1; }
};

struct Structure {
  uint16_t flags = 0;
  int record_words = 0;  // L
  int record_bytes = 0;  // 2L or 2L-1
  int name_words = 1;
  uint8_t storage_d = 4; // directory levels of variable-length files
  uint8_t storage_s = 2; // log2 of a directory entry's size
  std::string short_name;  // first 8 characters of the file name or alias
  std::vector<Field> fields;
  std::vector<ValueList> lists;

  int name_width() const { return name_words * 2; }
  int stride() const { return 8 + name_words + ((flags & structure_arrays) ? 1 : 0); }
  bool has_audit() const { return flags & (structure_audit_auto | structure_journal); }
  bool journaled() const { return flags & structure_journal; }
  bool headerless() const { return flags & structure_headerless; }
  bool is_index() const { return flags & structure_index; }
  int code_page() const { return flags >> structure_code_page_shift; }

  // rv and reference fields make records of varying length.
  bool variable_length() const;
  int rv_count() const;
  int rv_first_word() const;       // -1 when there is no rv field
  int rv_area_size() const;        // bytes, even
  int rv_area_offset() const { return record_bytes - rv_area_size(); }
  int rv_total_length() const;
  int reference_count() const;
  int reference_first_word() const;
  // Bytes before the rv text area: the part stored at a fixed length.
  int fixed_bytes() const { return record_bytes - rv_area_size(); }
  // The last word of the fixed part holds the record checksum; -1 when the
  // fixed part has an odd length or a stored field of the user's lies in
  // that word (such records carry no checksum).
  int checksum_word() const;
  // Word position of the first audit field (#cv), -1 without audit fields.
  int audit_word() const;
  // Byte offset of an rv field's text inside the rv text area of a record.
  int rv_text_offset(const Field& f, int element) const;

  // Lookup over the name width; "alias.name" selects by short name.
  const Field* find(std::string_view name) const;
  int find_index(std::string_view name) const;

  // Adds the four audit field descriptors (#cv #dv #dz #au) at the end of
  // the fixed part; call after the user's fields are in place.
  void add_audit_fields();
  // Fills the rv and kn cross references (aux words, rv counts).
  void finish();
};

// Range checks of every field against the record, used on structures read
// from outside (files, data file headers). Throws `error_number` naming the
// first bad field.
void validate_structure(const Structure& s, int error_number);

// One past the last byte a field occupies (0 for computed fields).
int field_end_byte(const Field& f);

// The default display width of a stored field built by declaration.
int digits_of(uint64_t value);

// The one-line description "name(tt:xxxxx:xxx[aaaa/bb])" of a field.
std::string describe_field(const Structure& s, const Field& f, bool show_repeat);

// --- Structure block of a data file -------------------------------------
constexpr int structure_block_header_bytes = 38;
constexpr int expression_header_units = 16;

std::string pack_structure(const Structure& s);
// Reads a structure block; every offset and count is checked (error 43).
Structure unpack_structure(std::string_view block);

}  // namespace sestava::store
