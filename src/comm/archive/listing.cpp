#include "comm/archive/listing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <optional>

#include "comm/archive/archive_codes.h"
#include "comm/archive/entry_header.h"
#include "comm/archive/safe_file.h"
#include "base/error.h"
#include "base/error_numbers.h"

namespace sestava {

using namespace archive_codes;

namespace {

uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t get32(const uint8_t* p) { return uint32_t(get16(p)) | uint32_t(get16(p + 2)) << 16; }

ListedTime local_time_of(uint32_t stored) {
  ListedTime t;
  auto unix_seconds = unix_from_stored_time(stored);
  if (!unix_seconds) return t;
  time_t s = time_t(*unix_seconds);
  struct tm tm {};
  if (::localtime_r(&s, &tm) == nullptr) return t;
  t = {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec / 2 * 2};
  return t;
}

// A date and time in the two 16-bit fields of ZIP directory entries.
ListedTime dos_time(uint16_t time, uint16_t date) {
  return {1980 + (date >> 9), (date >> 5) & 15, date & 31,
          time >> 11,         (time >> 5) & 63, (time & 31) * 2};
}

ArchiveListing list_zpp(int fd, uint64_t size, const std::string& path) {
  ArchiveListing listing;
  uint64_t at = 0;
  while (at < size) {
    uint8_t block[header_read_block];
    ssize_t n = read_at(fd, block, sizeof block, at);
    if (n < 0) fail(errors::file_cannot_open, path);
    ParsedHeader p = parse_header({block, size_t(n)});
    if (p.check == HeaderCheck::good && p.header.kind != kind_single) {
      listing.complete = false;
      break;
    }
    if (p.check != HeaderCheck::good || p.header.entry_length == 0 ||
        p.header.entry_length > size - at)
      fail(errors::damaged_header, path);
    listing.entries.push_back(
        {p.header.original_size, local_time_of(p.header.time), p.header.name});
    at += p.header.entry_length;
  }
  return listing;
}

// The end record is looked for from the end of the file backwards, in
// windows of 1024 bytes that overlap by 3 so that a signature across two
// windows is still seen.
constexpr size_t end_record_size = 22;
constexpr size_t search_window = 1024;
constexpr size_t directory_entry_size = 46;

ArchiveListing list_zip(int fd, uint64_t size, const std::string& path) {
  std::optional<uint64_t> end_record;
  uint8_t window[search_window];
  uint64_t window_end = size;
  while (!end_record && window_end >= 4) {
    uint64_t start = window_end > search_window ? window_end - search_window : 0;
    size_t len = size_t(window_end - start);
    if (read_at(fd, window, len, start) != ssize_t(len)) fail(errors::file_cannot_open, path);
    for (size_t i = len - 4 + 1; i-- > 0;)
      if (window[i] == 'P' && window[i + 1] == 'K' && window[i + 2] == 5 && window[i + 3] == 6 &&
          start + i + end_record_size <= size) {
        end_record = start + i;
        break;
      }
    if (start == 0) break;
    window_end = start + 3;
  }
  if (!end_record) fail(errors::no_zip_directory, path);

  uint8_t record[end_record_size];
  if (read_at(fd, record, sizeof record, *end_record) != ssize_t(sizeof record))
    fail(errors::file_cannot_open, path);
  ArchiveListing listing;
  uint16_t entries = get16(record + 8);
  uint64_t directory = get32(record + 16);
  uint16_t comment_length = get16(record + 20);
  if (comment_length > 0) {
    uint64_t available = size - *end_record - end_record_size;
    std::string comment(std::min<uint64_t>(comment_length, available), '\0');
    read_at(fd, reinterpret_cast<uint8_t*>(comment.data()), comment.size(),
            *end_record + end_record_size);
    listing.comment = comment;
  }
  uint64_t at = directory;
  for (unsigned k = 0; k < entries; ++k) {
    uint8_t fixed[directory_entry_size];
    if (at > size || size - at < directory_entry_size ||
        read_at(fd, fixed, sizeof fixed, at) != ssize_t(sizeof fixed) ||
        get32(fixed) != 0x02014b50)
      fail(errors::damaged_header, path);
    uint16_t name_length = get16(fixed + 28);
    uint16_t extra_length = get16(fixed + 30);
    uint16_t entry_comment_length = get16(fixed + 32);
    uint64_t whole = directory_entry_size + uint64_t(name_length) + extra_length + entry_comment_length;
    if (size - at < whole) fail(errors::damaged_header, path);
    std::string name(name_length, '\0');
    read_at(fd, reinterpret_cast<uint8_t*>(name.data()), name_length, at + directory_entry_size);
    listing.entries.push_back({get32(fixed + 24), dos_time(get16(fixed + 12), get16(fixed + 14)), name});
    at += whole;
  }
  return listing;
}

}  // namespace

ArchiveListing list_archive(const std::string& path, ListKind kind) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st {};
  if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
    fail(errors::file_cannot_open, path);
  if (kind == ListKind::zpp) return list_zpp(fd.get(), uint64_t(st.st_size), path);
  return list_zip(fd.get(), uint64_t(st.st_size), path);
}

std::vector<std::string> listing_lines(const ArchiveListing& listing) {
  std::vector<std::string> lines;
  if (!listing.comment.empty()) lines.push_back(listing.comment);
  uint64_t total = 0;
  for (const ListedEntry& e : listing.entries) {
    char buf[64];
    const ListedTime& t = e.time;
    std::snprintf(buf, sizeof buf, "%09llu B %02d.%02d.%04d %02d:%02d:%02d ",
                  static_cast<unsigned long long>(e.size), t.day, t.month, t.year, t.hour,
                  t.minute, t.second);
    lines.push_back(buf + e.name);
    total += e.size;
  }
  char buf[48];
  std::snprintf(buf, sizeof buf, "___________%09llu", static_cast<unsigned long long>(total));
  lines.push_back(buf);
  return lines;
}

}  // namespace sestava
