// The open cursors of command files: each one a relation opened by
// `_openr`, `_openw` or `_openrw` under a variable name, with its record
// buffer, the copy of the record as read (for the update check) and the
// current record number. All relations go through the runtime's one file
// table, so two cursors on one data file share its descriptor and locks.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "store/data_file.h"
#include "store/file_table.h"
#include "store/index_file.h"

namespace sestava {

class Runtime;

enum class CursorMode { read, write, read_write };

struct Cursor {
  std::string name;  // the variable name, lower case
  CursorMode mode = CursorMode::read;
  std::unique_ptr<store::DataFile> file;
  // Records read through an index: the relation's record numbers in key
  // order; empty for a plain relation.
  std::unique_ptr<store::IndexFile> index;
  std::vector<uint32_t> order;
  store::Bytes record;   // the record buffer
  store::Bytes as_read;  // the record as read, compared before a rewrite
  bool has_read = false; // as_read holds record `read_number`
  uint32_t read_number = 0;
  // Position: 0 before the first record, count + 1 after the last.
  int64_t current = 0;
  bool locked = false;
  int64_t locked_record = 0;

  const store::Structure& structure() const { return file->structure(); }
  // Records visible through the cursor (index entries when read through one).
  uint32_t count() const;
  // The relation's record number at cursor position p (1-based).
  uint32_t record_at(int64_t p) const;
};

// Access modes switched by `_mode` and its digit forms.
struct DatabaseModes {
  bool mode2 = false, mode3 = false, mode4 = false, mode6 = false;
  std::vector<std::string> options;  // two-letter options of "_mode " + list
};

struct DatabaseState {
  std::shared_ptr<store::FileTable> files;  // the runtime's file table
  std::map<std::string, std::unique_ptr<Cursor>> cursors;
  DatabaseModes modes;
  // Data file encipherment: the user key set by `.password` (never shown).
  std::optional<uint16_t> user_key;

  ~DatabaseState();
};

// The runtime's file table and cursor state, made on first use.
store::FileTable& runtime_file_table(Runtime& rt);
DatabaseState& database_state(Runtime& rt);

// The cursor of that name, or null. Names are lower case.
Cursor* find_cursor(Runtime& rt, const std::string& name);
// The data file settings cursors open relations with.
store::DataFileSettings cursor_data_settings(Runtime& rt);
// Unlocks and closes a cursor's relation; the cursor stays in the table.
void close_cursor(Cursor& c);

}  // namespace sestava
