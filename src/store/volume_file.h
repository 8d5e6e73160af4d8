// Volume files: a multi-volume data file is kept in files whose extension
// is "x" and two digits v. Such a file starts with a 12-byte volume header
// (marker 0x1FFFF or 0x2FFFF, a reserved word, the number of volumes) and a
// table of 32-bit offsets at 12; volume v's relation header begins at the
// offset in entry v, and every offset of that relation counts from there.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sestava::store {

class FileTable;

constexpr uint32_t volume_marker = 0x1FFFF;
constexpr uint32_t volume_marker_extended = 0x2FFFF;
constexpr int volume_header_bytes = 12;
constexpr uint64_t volume_too_short_bytes = 4;  // a file of this size or less has no volume header
constexpr uint32_t volume_count_limit = 99;     // two digits of the extension
constexpr uint64_t volume_unbounded = UINT64_MAX;

// The volume number of a data file name ending in ".x" and two digits.
std::optional<int> volume_number_of(std::string_view name);

// Where volume v lies in its file: its header base, and the end of its
// region (the next volume's start; volume_unbounded for the last one, which
// alone may grow).
struct VolumeRegion {
  uint64_t base = 0;
  uint64_t limit = volume_unbounded;
};

// Reads the volume header of an open file. Errors 345 (4 bytes or less),
// 253 (bad marker or table), 254 (v beyond the count, or no offset).
VolumeRegion locate_volume(FileTable& files, int slot, int volume, const std::string& name);

// When `name` is a volume name, reads its volume header and confines the
// slot to that volume; returns true then. Other names change nothing.
bool enter_volume(FileTable& files, int slot, const std::string& name);

// A volume file image: the header, the offset table (entries 0..count,
// entry 0 unused), then the relations (header and all, each laid out as if
// it began at offset 0) one after another. An empty image leaves its entry
// 0 (no such volume).
std::string build_volume_file(const std::vector<std::string>& volumes, uint32_t marker = volume_marker);

}  // namespace sestava::store
