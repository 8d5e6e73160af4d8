// Search keys of cursors: the key list set by `_putkey` (or, without one,
// the keys the relation is stored sorted by), the key value of a record as
// a text of values separated by "," (what `_getkey` gives and `_search`
// takes), and the search itself: binary search over the sorted part of the
// relation, a sequential scan over the rest.
#pragma once
#include <string>
#include <vector>

#include "store/key_list.h"

namespace sestava {

class Runtime;
struct Cursor;

// The keys a cursor is searched by; an empty list when it has none.
store::KeyList cursor_search_keys(Cursor& c);

// The values of a record's keys as "v1,v2,...": texts trimmed, a value
// with a "," or a '"' or blanks at its ends written in double quotes.
std::string key_value_text(Runtime& rt, Cursor& c, const store::KeyList& keys);
// Splits "v1,v2,..." (values in double quotes may hold ","); an empty text
// gives no values.
std::vector<std::string> split_key_values(const std::string& text);

// A record whose key fields hold the given values (the first n keys), the
// other fields blank. Values are read as assignments to the fields are:
// numbers for numeric fields, error 63 otherwise.
std::string probe_record(Runtime& rt, Cursor& c, const store::KeyList& keys, const std::vector<std::string>& values);

// Positions the cursor on the first record (in record order; on a virtual
// cursor the first virtual record) whose keys equal the probe's, reading it
// into the buffer; false when there is none (the cursor does not move).
bool search_cursor(Runtime& rt, Cursor& c, const store::KeyList& keys, const std::string& probe);

}  // namespace sestava
