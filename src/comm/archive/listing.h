// Listings of ".zpp" archives and of ZIP archives (their central directory
// is read here; ZIP archives are never written or extracted).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace sestava {

struct ListedTime {
  int year = 0, month = 0, day = 0;  // 0 when the entry has no time
  int hour = 0, minute = 0, second = 0;
};

struct ListedEntry {
  uint64_t size = 0;  // original (uncompressed) size
  ListedTime time;    // local time for ".zpp", the stored fields for ZIP
  std::string name;   // as stored
};

struct ArchiveListing {
  std::string comment;               // ZIP archive comment, empty when none
  std::vector<ListedEntry> entries;  // in archive order
  bool complete = true;              // false: a ".zpp" header of another kind stopped it
};

enum class ListKind { zip = 1, zpp = 2 };

// Lists an archive. Errors: 44 file cannot be opened, 391 no ZIP end record,
// 395 a header or directory entry whose lengths run past the file.
ArchiveListing list_archive(const std::string& path, ListKind kind);

// The lines of a listing: the comment (when there is one), then per entry
// "000000000 B 00.00.0000 00:00:00 " filled in and the name, then 11
// underscores and the total of the sizes in nine places.
std::vector<std::string> listing_lines(const ArchiveListing& listing);

}  // namespace sestava
