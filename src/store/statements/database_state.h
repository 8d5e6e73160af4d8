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
#include <random>
#include <string>
#include <vector>

#include "store/data_file.h"
#include "store/file_table.h"
#include "store/index_file.h"
#include "store/key_list.h"
#include "store/key_search.h"
#include "store/virtual_relation.h"
#include "selection/selection.h"
#include "runtime/hooks.h"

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
  // The cursor's last append while its data file holds it back (the
  // file's append count, 0 = none): `current` is then the number the
  // record was promised, made the number it got once it is written.
  uint64_t held_append = 0;

  // A cursor on a virtual relation: `file` is then its main relation (what
  // writes go to), `record` the whole virtual record and `current` the main
  // record it was joined from; `combination` tells which of the virtual
  // records of that main record it is (0 = its first match).
  std::unique_ptr<store::VirtualRelation> virtual_relation;
  uint32_t combination = 0;
  // The joined stream is read forward; while it stands right after the
  // cursor's record and nothing was written through any cursor since (the
  // runtime's write count is unchanged), the next record is simply the
  // stream's next one. Otherwise the stream is positioned again first.
  bool stream_in_step = false;
  uint64_t stream_writes = 0;
  uint64_t* writes = nullptr;  // the runtime's count of cursor writes

  // The search key list of `_putkey` (text as given, and compiled against
  // the cursor's structure); empty = the relation's stored sort keys.
  std::string key_text;
  store::KeyList keys;
  // What searches by key keep between statements: the sorted part of the
  // relation while the file stays unchanged, and the buffers and midpoints
  // of the binary search.
  store::SortedPrefixMemo sorted_prefix;
  store::EqualSearch equal_search;

  // The selection `_find` and `_cstat` compiled last, kept for the next one
  // of the same text compiled under the same settings (`selection_key`),
  // and the buffer `_find` reads the records it tests into.
  std::string selection_key;
  std::unique_ptr<Selection> selection;
  store::Bytes candidate;

  // The position remembered by `_savetag`; tagged = false until then.
  bool tagged = false;
  int64_t tag_current = 0;
  uint32_t tag_combination = 0;

  // A record variable (`.setr`): a record buffer with the fields of a
  // relation, opened for reading only so that its memo values stay
  // readable. It has fields and takes part in `_move` and `_null`; the
  // statements that read, write or search a relation refuse it.
  bool record_variable = false;

  bool is_virtual() const { return virtual_relation != nullptr; }
  const store::Structure& structure() const {
    return virtual_relation ? virtual_relation->structure() : file->structure();
  }
  // An empty record buffer: the relation's blank record, or on a virtual
  // cursor each part's blank record at its place.
  store::Bytes blank_record() const;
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

// The store statements' slot in the runtime. The file table is declared
// first so that the cursors close while it still stands.
struct DatabaseState {
  std::shared_ptr<store::FileTable> files;  // the runtime's file table
  std::map<std::string, std::unique_ptr<Cursor>> cursors;
  DatabaseModes modes;
  // Writes through cursors (records, memo values, sort states, creations):
  // a virtual cursor's stream is positioned again after any of them.
  uint64_t writes = 0;
  // `_random`: seeded from the system at first, or by `_random` n.
  std::mt19937_64 random{std::random_device{}()};
  // Data file encipherment: the user key set by `.password` (never shown).
  std::optional<uint16_t> user_key;
  // Lives as long as this state: the console's idle hook, which writes the
  // held appends whenever the program waits for input, checks it.
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
  bool idle_hook_added = false;

  ~DatabaseState();
};

// Before every statement: appends held back longer than their limit are
// written, so that the header lock they keep never makes other stations
// wait on a long computation. Chained in front of the hook registered
// before it.
struct HeldAppendsWatch {
  StatementHook next;
  DatabaseState* db = nullptr;  // set once the cursor state is made
};
void watch_held_appends(Runtime& rt, void* context);

// The runtime's file table and cursor state, made on first use.
store::FileTable& runtime_file_table(Runtime& rt);
DatabaseState& database_state(Runtime& rt);
// The cursor state when it was made already, else null.
DatabaseState* existing_database_state(Runtime& rt);

// The cursor of that name, or null. Names are lower case.
Cursor* find_cursor(Runtime& rt, const std::string& name);
// The data file settings cursors open relations with.
store::DataFileSettings cursor_data_settings(Runtime& rt);
// Reads the record at cursor position p of a plain cursor; false when there
// is none there or it is deleted (deleted records are invisible to cursors).
bool read_cursor_position(Cursor& c, int64_t p);
// Counts a write through a cursor (see DatabaseState::writes).
inline void note_cursor_write(Cursor& c) {
  if (c.writes) ++*c.writes;
}
// Unlocks and closes a cursor's relation; the cursor stays in the table.
void close_cursor(Cursor& c);
// Writes the appends the cursor's data file holds back and puts the cursor
// on the number its last append got.
void settle_held_append(Cursor& c);
// The same for every cursor.
void write_held_appends(DatabaseState& db);

}  // namespace sestava
