/*
 * Converts entry headers to and from their little-endian bytes, and times and names between stored
 * and local form. Encoding raises an error for a name it cannot hold, while parsing reports
 * through a check value, so a caller can tell a plain file from a broken header. The functions
 * share no state.
 */
#include "comm/archive/entry_header.h"

#include <algorithm>

#include "comm/archive/archive_codes.h"
#include "base/error.h"
#include "base/error_numbers.h"

namespace sestava {
namespace {

void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int k = 0; k < 4; ++k) out.push_back(uint8_t(v >> (8 * k)));
}
uint32_t get32(std::span<const uint8_t> b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
         uint32_t(b[at + 3]) << 24;
}

// Seconds from 1601 to 1970, and the offset of the stored count from 1601.
constexpr int64_t seconds_1601_to_1970 = 11644473600;
constexpr int64_t stored_time_origin = 11045160000;

}  // namespace

std::vector<uint8_t> encode_header(const EntryHeader& h) {
  // The length byte holds the name length plus 2, so 253 gives 255 and 254 would wrap to 0.
  if (h.name.size() > max_stored_name || h.name.find('\0') != std::string::npos)
    fail(errors::unsafe_name, h.name);
  std::vector<uint8_t> out;
  out.reserve(h.size());
  put32(out, h.kind);
  put32(out, h.entry_length);
  put32(out, h.original_size);
  put32(out, h.time);
  out.push_back(uint8_t(h.name.size() + 2));
  out.insert(out.end(), h.name.begin(), h.name.end());
  out.push_back(0);
  return out;
}

ParsedHeader parse_header(std::span<const uint8_t> block) {
  ParsedHeader r;
  if (block.size() < header_min_size || block[1] != 0x99) return r;
  // From here on every early return reports damage; only passing all the tests turns the result
  // good.
  r.check = HeaderCheck::damaged;
  size_t n = block[16];
  // 16 + n is the whole header size, which also keeps the closing zero inside the block: a 3-byte
  // name has n = 5, 21 header bytes and its zero at index 20.
  if (n < 2 || header_fixed_size + n > block.size()) return r;
  size_t name_length = n - 2;
  if (block[17 + name_length] != 0) return r;
  const uint8_t* name = block.data() + 17;
  if (std::find(name, name + name_length, 0) != name + name_length) return r;
  r.header.kind = get32(block, 0);
  r.header.entry_length = get32(block, 4);
  r.header.original_size = get32(block, 8);
  r.header.time = get32(block, 12);
  r.header.name.assign(reinterpret_cast<const char*>(name), name_length);
  if (r.header.entry_length != 0 && r.header.entry_length < r.header.size()) return r;
  if ((r.header.kind >> 8) != 0x99) return r;  // the upper bytes of the kind are 0x99 and 0
  r.check = HeaderCheck::good;
  return r;
}

uint32_t stored_time_from_unix(int64_t unix_seconds) {
  int64_t since_1601 = unix_seconds + seconds_1601_to_1970;
  // Unix time 0 becomes 11644473600 - 11045160000 = 599313600.
  return uint32_t(uint64_t(since_1601 - stored_time_origin));
}

std::optional<int64_t> unix_from_stored_time(uint32_t stored) {
  // Unix second -599313600 also encodes to 0, so it reads back as no time.
  if (stored == 0) return std::nullopt;
  return int64_t(stored) + stored_time_origin - seconds_1601_to_1970;
}

std::string stored_name_from_path(std::string_view path) {
  std::string s(path);
  std::replace(s.begin(), s.end(), '/', '\\');
  return s;
}

std::string path_from_stored_name(std::string_view stored) {
  std::string s(stored);
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

}  // namespace sestava
