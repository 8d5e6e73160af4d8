// Hand-built native data files for the store tests: the small two-field
// structure "jmeno" (re, 6 bytes) and "pocet" (cc), its structure block,
// records with their checksum and whole files around them.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "error_of.h"
#include "base/error.h"
#include "store/data_file.h"
#include "store/file_table.h"
#include "store/structure.h"
#include "store/structure_text.h"

namespace sestava::store::testing {

inline std::string le16(uint16_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
inline std::string le32(uint32_t v) { return le16(static_cast<uint16_t>(v)) + le16(static_cast<uint16_t>(v >> 16)); }
inline std::string padded(std::string s, size_t n) {
  s.resize(n, ' ');
  return s;
}

using sestava::testing::error_of;

// Locks that give up quickly, so a test of a held lock does not wait long.
inline FileTableSettings quick_locks() {
  FileTableSettings s;
  s.locks.attempts = 5;
  s.locks.pause_ms = 10;
  return s;
}

constexpr uint32_t fixture_time = 1700000000;

// A clock that always reads the same moment, so written files compare byte for byte.
inline DataFileSettings fixed_clock_settings() {
  DataFileSettings s;
  s.clock = [] { return ClockReading{fixture_time, {2023, 11, 14, 22, 13, 20, 5}}; };
  return s;
}

constexpr const char* small_structure_text = "6 6\njmeno 2 2 0 6 58 6 13\npocet 1 5 0 8 32 3 13\n$\n";
constexpr uint32_t small_data_start = 104 + 38 + 2 * 28 + 40;
constexpr uint32_t small_record_bytes = 12;

inline Structure small_structure() {
  Structure s = parse_structure_text(small_structure_text);
  s.short_name = "TEST";
  return s;
}

inline std::string small_structure_block() {
  std::string h;
  h += '\x13';
  h += '\0';
  h += le16(14);
  h += std::string(6, '\0');
  h += le16(2);
  h += le16(6);
  h += le16(12);
  h += le16((38 + 2 * 28) / 2);
  h += "TEST    ";
  h += std::string(12, '\0');
  std::string d1 = le16(2) + le16(1) + le16(6) + le32(0) + le16(58) + le16(6) + le16(13) + padded("jmeno", 12);
  std::string d2 = le16(1) + le16(4) + le16(8) + le32(0) + le16(32) + le16(3) + le16(13) + padded("pocet", 12);
  return h + d1 + d2;
}

// A record whose name bytes are taken as given (any code page).
inline std::string small_record(uint16_t status, const std::string& name, uint8_t count) {
  std::string r = le16(status) + padded(name, 6) + le16(static_cast<uint16_t>(count << 8));
  uint16_t sum = 12345;
  for (int i = 0; i < 5; ++i) sum = static_cast<uint16_t>(sum + (uint8_t(r[2 * i]) | (uint8_t(r[2 * i + 1]) << 8)));
  return r + le16(sum);
}

// The whole file; `flags`, `salt` and the update time go to the header as
// given, the records (already in their stored form) follow the data start.
inline std::string small_file(const std::vector<std::string>& records, uint16_t flags = 0x16, uint16_t salt = 0,
                              uint32_t update_time = 0) {
  std::string block = small_structure_block();
  uint16_t total = 0;
  for (auto& r : records) total = static_cast<uint16_t>(total + (uint8_t(r[10]) | (uint8_t(r[11]) << 8)));
  std::string h = le32(0xFFFFFFFF) + le32(small_data_start) + le16(12) + le32(104) + le16(block.size()) +
                  le32(records.size()) + le32(records.size()) + le32(small_data_start) + le32(0) + le32(0) +
                  le16(0) + le16(5) + le16(total) + le32(104 + block.size()) + le16(0) + le16(flags) + le32(0) +
                  le32(fixture_time) + le32(update_time) + le16(0) + le16(0) + le16(salt) + le32(0);
  h += std::string(104 - h.size(), '\0');
  std::string out = h + block + std::string(40, '\0');
  for (auto& r : records) out += r;
  return out;
}

}  // namespace sestava::store::testing
