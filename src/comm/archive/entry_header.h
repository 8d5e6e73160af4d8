// The header in front of every compressed file and archive entry, and the
// time stamp it carries.
//
//   0  4  kind: 0x9900 one medium, 0x9900 + k part k of a diskette chain,
//         0x99FF the last part (recognised by the second byte being 0x99)
//   4  4  entry length: header plus data (for a part: the bytes of that part)
//   8  4  original size
//  12  4  modification time (see stored_time_from_unix), 0 = none
//  16  1  n = name length + 2
//  17 n-1 the name and a zero byte
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace sestava {

constexpr uint32_t kind_single = 0x9900;     // the whole file on one medium
constexpr uint32_t kind_last_part = 0x99FF;  // the last part of a chain
constexpr size_t header_fixed_size = 16;     // fields before the name length
constexpr size_t header_min_size = 18;       // with an empty name
constexpr size_t header_read_block = 536;    // what a reader looks at
constexpr size_t max_stored_name = 253;      // the length byte holds name + 2
// A file of at most this many bytes is not worth a header.
constexpr uint64_t smallest_compressed_source = 101;

struct EntryHeader {
  uint32_t kind = kind_single;  // see above
  uint32_t entry_length = 0;    // header + data in this file
  uint32_t original_size = 0;   // bytes before compression
  uint32_t time = 0;            // stored time stamp, 0 = none
  std::string name;             // stored name, '\' between components

  size_t size() const { return header_fixed_size + 1 + name.size() + 1; }
  // Part number of a diskette chain: 0 whole, 1.. parts, 255 the last.
  int part() const { return int(kind & 0xff); }
};

// The header's bytes. A name longer than 253 bytes or holding a zero byte
// cannot be stored: error 396.
std::vector<uint8_t> encode_header(const EntryHeader& header);

enum class HeaderCheck {
  absent,   // not a header: shorter than 18 bytes or no 0x99 in byte 1
  damaged,  // recognised, but its name or lengths do not fit
  good,
};

struct ParsedHeader {
  HeaderCheck check = HeaderCheck::absent;
  EntryHeader header;
};

// Reads a header from the block read at its position (up to 536 bytes).
// Checks the name length against the block and the entry length against
// the header size (an entry length of 0 is allowed: stored data follow).
ParsedHeader parse_header(std::span<const uint8_t> block);

// Time stamps are seconds counted from 1601 less 11045160000, modulo 2^32.
uint32_t stored_time_from_unix(int64_t unix_seconds);
// Seconds since 1970 of a stored time; nothing for 0.
std::optional<int64_t> unix_from_stored_time(uint32_t stored);

// Stored names use '\' between components; names on Linux use '/'.
std::string stored_name_from_path(std::string_view relative_path);
std::string path_from_stored_name(std::string_view stored);

}  // namespace sestava
