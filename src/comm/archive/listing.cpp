#include "comm/archive/listing.h"

#include <zip.h>

#include "base/koi8.h"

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

// Assembles the value byte by byte, low byte first, so neither host byte order nor alignment
// matters.
uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t get32(const uint8_t* p) { return uint32_t(get16(p)) | uint32_t(get16(p + 2)) << 16; }

// A time that cannot be converted yields a default ListedTime instead of failing the listing.
// Seconds are rounded down to even, 37 to 36, matching the two-second steps of dos_time.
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

// ZIP archives are read through libzip: ZIP64 archives (past 4 GB or
// 65,535 entries) and names marked as UTF-8 are read as they are meant.
// Names come into the internal code; a name without the UTF-8 mark is in
// the original PC code page, as the ZIP format says.
// Whether the last 64 KB (the room an archive comment may take) hold the
// signature of a ZIP end record.
bool has_end_record(const std::string& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st {};
  if (!fd.valid() || ::fstat(fd.get(), &st) != 0) return false;
  const uint64_t size = uint64_t(st.st_size);
  const uint64_t tail = std::min<uint64_t>(size, 65535 + 22);
  std::string bytes(tail, '\0');
  if (read_at(fd.get(), reinterpret_cast<uint8_t*>(bytes.data()), tail, size - tail) != ssize_t(tail)) return false;
  return bytes.find(std::string("PK\x05\x06", 4)) != std::string::npos;
}

ArchiveListing list_zip(const std::string& path) {
  int error = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &error);
  if (!z) {
    // libzip calls an end record whose directory does not fit "no ZIP
    // archive"; one that is there but wrong is a damaged archive.
    if (error == ZIP_ER_NOZIP) fail(has_end_record(path) ? errors::damaged_header : errors::no_zip_directory, path);
    if (error == ZIP_ER_OPEN || error == ZIP_ER_READ || error == ZIP_ER_MEMORY) fail(errors::file_cannot_open, path);
    fail(errors::damaged_header, path);
  }
  struct Closer {
    zip_t* z;
    ~Closer() { zip_discard(z); }
  } closer{z};
  ArchiveListing listing;
  int comment_length = 0;
  if (const char* c = zip_get_archive_comment(z, &comment_length, ZIP_FL_ENC_RAW); c && comment_length > 0)
    listing.comment.assign(c, size_t(comment_length));
  const zip_int64_t n = zip_get_num_entries(z, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(z, zip_uint64_t(i), ZIP_FL_ENC_STRICT, &st) != 0) fail(errors::damaged_header, path);
    ListedEntry e;
    e.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
    e.name = koi8::from_utf8(st.name ? st.name : "");
    if (st.valid & ZIP_STAT_MTIME) {
      // libzip turned the stored DOS fields into local time: back to them.
      struct tm tm {};
      time_t t = st.mtime;
      if (::localtime_r(&t, &tm))
        e.time = {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
    }
    listing.entries.push_back(e);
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
  return list_zip(path);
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
    // The name is appended outside buf, so its length is not bound by the 64 bytes.
    lines.push_back(buf + e.name);
    total += e.size;
  }
  char buf[48];
  // Sizes 1200 and 34 end the listing with 000001234 after the underscores.
  std::snprintf(buf, sizeof buf, "___________%09llu", static_cast<unsigned long long>(total));
  lines.push_back(buf);
  return lines;
}

}  // namespace sestava
