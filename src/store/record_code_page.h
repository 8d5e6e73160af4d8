// Code pages of stored text: the texts of a data file are kept in the
// file's code page (header flags bits 11-14) and handed to the rest of the
// system in the internal one. This converts the text bytes of a record's
// re and rv fields, and tx and me memo values, between the two; a byte 1
// starts a 3-byte attribute sequence that is copied unconverted.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "store/structure.h"

namespace sestava {
struct CharacterClassTable;
}

namespace sestava::store {

class RecordCodePage {
 public:
  RecordCodePage() = default;  // converts nothing
  // A file page or internal page outside 0..7 converts nothing; page 6
  // (KOI8-ČS with Kamenický) keeps its texts as KOI8-ČS.
  RecordCodePage(const Structure& s, int file_page, int internal_page);

  bool converts() const { return table_ != nullptr; }
  int file_page() const { return file_; }

  // In place over a whole record (record_bytes long, or shorter: only the
  // bytes present are touched).
  void to_internal(char* record, size_t length) const;
  void to_file(char* record, size_t length) const;
  void to_internal(std::string& record) const { to_internal(record.data(), record.size()); }
  void to_file(std::string& record) const { to_file(record.data(), record.size()); }
  // Memo values: only tx and me fields hold text (ob and so are kept).
  static bool memo_is_text(const Field& f);
  void memo_to_internal(const Field& f, std::string& value) const;
  void memo_to_file(const Field& f, std::string& value) const;

 private:
  void convert(char* record, size_t length, int from, int to) const;
  std::vector<std::pair<uint32_t, uint32_t>> spans_;  // text byte ranges: start, length
  std::shared_ptr<const CharacterClassTable> table_;
  int file_ = 0;
  int internal_ = 0;
};

}  // namespace sestava::store
