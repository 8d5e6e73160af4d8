// Relation specifications: the answer line that names a relation's
// structure source and data file, with the marks that choose how it is
// opened; the structure sources behind it (structure files, self-describing
// data files, definition files, indexes, inline structures, structure
// libraries).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/data_file.h"
#include "store/structure.h"
#include "store/structure_text.h"

namespace sestava::store {

constexpr int alias_limit = 8;
constexpr std::string_view default_structure_extension = ".rvs";
constexpr std::string_view data_extension = ".rda";
constexpr std::string_view definition_extension = ".rdf";
constexpr std::string_view library_extension = ".xdf";
constexpr std::string_view virtual_extension = ".vir";

// Marks written directly after the structure source's name.
struct SpecMarks {
  bool append = false;        // '+'
  bool foreign_crlf = false;  // '"'
  bool foreign_fixed = false; // '<'
  bool more = false;          // '!'
  bool join_next = false;     // '>'
  bool rename = false;        // '#'
  bool test_only = false;     // '?'
  bool pattern = false;       // '*'
};

struct RelationSpec {
  std::string source;        // structure source: a name, or the inline text "(...)"
  bool inline_structure = false;
  int code_page = -1;        // "(d)" after the name, -1 = none
  SpecMarks marks;
  std::string alias;         // "[alias]", empty = none
  std::string data_name;     // as written, ".rda" added when it has no extension
};

// Parses one specification line. Errors 150 (alias), 181 (inline text).
RelationSpec parse_relation_spec(std::string_view line);

// The file name's extension including the dot ("" when none).
std::string extension_of(std::string_view name);

struct ResolvedRelation {
  Structure structure;
  std::string data_name;            // the data file to open
  std::string index_name;           // set when the records are read through an index
  std::string indexed_data_name;    // the indexed relation's data file
  bool self_describing = false;     // the structure came from the data file
};

struct SpecSettings {
  StructureSettings structure;
  std::vector<std::string> structure_path;  // directories searched for ".xdf" libraries
  // Structures already open in the operation, for "name=alias.field".
  std::vector<const Structure*> open_structures;
};

// Finds the structure of a specification and the data file it names.
ResolvedRelation resolve_relation(FileTable& files, const RelationSpec& spec, const SpecSettings& settings = {});

// Compiles an inline structure "( marks declarations )". Error 181.
Structure parse_inline_structure(FileTable& files, std::string_view text, const SpecSettings& settings = {});

// Looks a structure up by name in the ".xdf" libraries of the search path.
// Errors 111 (unreadable library), 23 (malformed name).
std::optional<Structure> find_in_libraries(FileTable& files, std::string_view name,
                                           const std::vector<std::string>& directories);

// Writes a structure library (tests and the library tools).
std::string build_structure_library(const std::vector<std::pair<std::string, Structure>>& entries);

// The short name: the alias, or the first 8 characters of the data file's
// name without directory and extension.
std::string relation_short_name(const RelationSpec& spec, std::string_view data_name);

// Applies a rename list "aa/bb,cc/dd." to a structure. Errors 81, 82, 102.
void rename_fields(Structure& s, std::string_view list);

}  // namespace sestava::store
