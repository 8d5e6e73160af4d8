/*
 * Works out once, for one structure, which byte ranges of a record hold text, then converts those
 * ranges in place between the file's page and the internal one. The constructor also decides
 * whether there is anything to convert: if not, table_ stays null and each conversion does
 * nothing. Both directions share convert with the pages swapped, while memo values bypass the
 * ranges and are converted whole.
 */
#include "store/record_code_page.h"

#include <array>
#include <mutex>

#include "base/code_pages.h"

namespace sestava::store {

namespace {

// One class table per internal page, built on first use and shared by
// every open file.
std::shared_ptr<const CharacterClassTable> table_for(int internal_page) {
  static std::mutex guard;
  static std::array<std::shared_ptr<const CharacterClassTable>, code_page_count> tables;
  // Held over both the test and the build, so that two threads cannot fill the same slot at once.
  std::lock_guard<std::mutex> lock(guard);
  auto& t = tables[static_cast<size_t>(internal_page)];
  if (!t) t = std::make_shared<const CharacterClassTable>(build_class_table(internal_page));
  return t;
}

// Page 6 is KOI8-ČS as far as stored text goes: reading and writing it the
// same way keeps a rewritten record byte for byte.
int stored_page(int page) { return page == code_page_koi8_kamenicky ? code_page_koi8 : page; }

}  // namespace

RecordCodePage::RecordCodePage(const Structure& s, int file_page, int internal_page)
    : file_(file_page), internal_(internal_page) {
  if (!is_code_page(file_page) || !is_code_page(internal_page)) return;
  // Compared after mapping, so pages that store text alike need no table.
  if (stored_page(file_page) == stored_page(internal_page)) return;
  const size_t record = static_cast<size_t>(s.record_bytes);
  for (const Field& f : s.fields) {
    for (int e = 0; e < f.elements(); ++e) {
      size_t at = 0, len = 0;
      if (f.storage() == StorageClass::bytes) {
        // Field positions count 2-byte words: word 5, subpos 1, length 4 puts element 2 at 10 + 1
        // + 8 = 19.
        at = 2 * size_t{f.word} + f.subpos + static_cast<size_t>(e) * f.length;
        len = f.length;
      } else if (f.storage() == StorageClass::variable) {
        int off = s.rv_text_offset(f, e);
        if (off < 0) continue;
        at = static_cast<size_t>(off);
        len = static_cast<size_t>(f.display_width());
      } else {
        continue;
      }
      if (at >= record || len == 0) continue;
      // A range is cut at the record's end: 10 bytes at 96 in a 100-byte record become 4.
      len = std::min(len, record - at);
      spans_.emplace_back(static_cast<uint32_t>(at), static_cast<uint32_t>(len));
    }
  }
  table_ = table_for(internal_page);
}

void RecordCodePage::convert(char* record, size_t length, int from, int to) const {
  if (!table_) return;
  std::string text;
  for (auto [at, len] : spans_) {
    if (at >= length) continue;
    size_t n = std::min<size_t>(len, length - at);
    text.assign(record + at, n);
    convert_text(*table_, text, from, to);
    // Writes back as many bytes as text now holds, so the conversion must keep the length.
    std::copy(text.begin(), text.end(), record + at);
  }
}

void RecordCodePage::to_internal(char* record, size_t length) const {
  convert(record, length, stored_page(file_), internal_);
}

void RecordCodePage::to_file(char* record, size_t length) const {
  convert(record, length, internal_, stored_page(file_));
}

bool RecordCodePage::memo_is_text(const Field& f) { return f.type == type_tx || f.type == type_me; }

void RecordCodePage::memo_to_internal(const Field& f, std::string& value) const {
  if (table_ && memo_is_text(f)) convert_text(*table_, value, stored_page(file_), internal_);
}

void RecordCodePage::memo_to_file(const Field& f, std::string& value) const {
  if (table_ && memo_is_text(f)) convert_text(*table_, value, internal_, stored_page(file_));
}

}  // namespace sestava::store
