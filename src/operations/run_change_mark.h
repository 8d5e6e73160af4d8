// The change mark of one run. Bits 1-14 of a record's status word are
// shared by every station that writes the relation, so a mark found in the
// file may be another run's, stale or still in use. A run therefore takes a
// mark no live record carries, remembers the records it wrote itself, and
// lists and clears only those (and only while they still carry its mark:
// a record another station rewrote since is no longer this run's).
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "store/data_file.h"

namespace sestava::operations {

constexpr uint16_t change_mark_values = 0x3FFF;  // marks 1..16383 (0 = unmarked)

class RunChangeMark {
 public:
  // Chooses a mark that no record of `d` carries, starting the search at a
  // place that differs between runs.
  explicit RunChangeMark(store::DataFile& d);
  uint16_t mark() const { return mark_; }
  // Notes a record this run wrote (appended when `inserted`).
  void wrote(uint32_t r, bool inserted);
  size_t written() const { return records_.size(); }

  enum class Section { corrected, inserted };
  // Calls `section` before the first record of each kind and `each` for
  // every record this run wrote that still carries its mark (corrected ones
  // first, each kind in record order), then clears its mark and rewrites it.
  void list_and_clear(store::DataFile& d, const std::function<void(Section)>& section,
                      const std::function<void(uint32_t, const store::Bytes&, bool deleted)>& each);

 private:
  uint16_t mark_ = 1;
  std::map<uint32_t, bool> records_;  // record number -> appended by this run
};

// The mark in a status word.
inline uint16_t change_mark_of(uint16_t status) { return uint16_t((status >> 1) & change_mark_values); }

}  // namespace sestava::operations
