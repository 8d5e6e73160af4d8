// Cursors on virtual relations: the record buffer holds the virtual record
// (the main record followed by its matching sub-records), the position is a
// main record and which of its virtual records it is. The joined stream is
// read forward only: reading on goes on in the stream while it stands right
// after the cursor's record; any other move, and any read after a write
// through a cursor of this runtime, positions it at a main record first, so
// what this program wrote is seen by the very next read (what other
// stations write, by the stream's next read run).
#pragma once
#include <cstdint>
#include <string>

#include "store/structure.h"
#include "store/virtual_relation.h"

namespace sestava {

class Runtime;
struct Cursor;

// The virtual relation defined by a cursor's specification: a ".vir" file,
// or a specification with '>' marks whose further answers ("Podrelace? ",
// "Spojit dle? ", "Druhá sada? ") are the following lines of the command
// file, or are typed at the terminal.
store::VirtualDefinition read_virtual_definition(Runtime& rt, const std::string& text);
// True when a relation specification line names a virtual relation.
bool names_virtual_relation(const std::string& text);

// Reads virtual record `combination` (0-based) of main record `main` into
// the buffer; false when the main record is missing, deleted or has fewer
// virtual records. The position is set only on success.
bool virtual_read_at(Cursor& c, int64_t main, uint32_t combination);
// The virtual record after (direction 1) or before (-1) the position. At the
// end the cursor stands after the last main record, at the beginning
// before the first; false then.
bool virtual_step(Cursor& c, int direction);

// The part of the virtual record a field lies in, and the field as its own
// relation sees it.
struct VirtualPartField {
  size_t part = 0;
  store::Field field;
};
VirtualPartField virtual_part_of(const Cursor& c, const store::Field& f);
// The main relation's record as it lies in the virtual record.
store::Bytes virtual_main_record(const Cursor& c);
void set_virtual_main_record(Cursor& c, const store::Bytes& main);

}  // namespace sestava
