// Building compiled structures: from the text of a structure file (".rvs",
// ".rdf") and field by field from inline declarations "name(key:a:b)".
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "store/structure.h"

namespace sestava::store {

class FileTable;

struct StructureSettings {
  int name_width = default_name_width;  // characters read of a field name (12..128)
  bool automatic_audit = false;         // add audit fields to every structure
  int code_page = 0;                    // code page of new relations' texts
  // Resolves a number written as a variable reference ("<1", "<name>");
  // without it such numbers are error 13.
  std::function<std::optional<long>(std::string_view reference)> variable_number;
};

// Compiles the text of a structure file (KOI8-ČS). Errors: 12, 13, 76, 118.
Structure parse_structure_text(std::string_view text, const StructureSettings& settings = {});
// Reads and compiles a structure file through the file table; the file is
// closed in every case.
Structure read_structure_file(FileTable& files, std::string_view name, const StructureSettings& settings = {});

// Field-by-field construction of an inline structure.
class StructureBuilder {
 public:
  // `packed_positions`: fields take consecutive bytes from byte 1 on (the
  // "#" mark of an inline structure: a foreign record without status word).
  explicit StructureBuilder(uint16_t flags = 0, bool packed_positions = false);

  // Appends one descriptor for "name(key:a:b)". `mark` is ' ', '!' or '*'.
  // Errors: 76 unknown key, 118 number too long, 181 bad numbers.
  Field& declare(std::string_view name, std::string_view key, char mark, long a, long b);
  // The value list of the kn field just declared.
  void set_value_list(ValueList list);
  // The expression of the computed field just declared.
  void set_expression(std::string expression);
  // Appends a field copied from another structure (its storage re-placed).
  Field& copy_field(std::string_view name, const Structure& from, const Field& f);
  void set_storage(uint8_t d, uint8_t s);
  // Reserves words that belong to no field; returns the first word.
  int reserve_words(int words);

  // Closes the record: checksum word, audit fields; returns the structure.
  Structure finish(const StructureSettings& settings = {});
  const std::vector<Field>& fields_for_test() const { return s_.fields; }

 private:
  int place(int bytes, bool word_aligned);
  int place_bits(int bits);

  Structure s_;
  bool packed_;
  int next_byte_;     // first free byte
  int bit_word_ = -1; // word being filled with bit fields
  int bit_used_ = 0;
};

}  // namespace sestava::store
