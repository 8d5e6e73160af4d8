// The record the data entry form shows: the record as it was read (what
// the user saw, against which every write is checked), the buffer the
// user edits, and what has happened to it.
#pragma once
#include <cstdint>

#include "store/byte_order.h"
#include "store/data_file.h"

namespace sestava::operations {

struct FormRecord {
  uint32_t number = 0;      // record number in the relation; 0 for a new one
  store::Bytes seen;        // as read
  store::Bytes edited;      // as the user corrected it
  bool is_new = false;
  bool changed = false;
  int field = 0;            // index into the form's fields of the field being edited

  bool deleted() const { return store::word_at(seen, 0) & store::status_deleted; }
  void note_edit() { changed = is_new || edited != seen; }
  void drop_edits() {
    edited = seen;
    changed = false;
  }
};

}  // namespace sestava::operations
