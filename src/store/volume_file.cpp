/*
 * Confines a file slot to the one volume that its file name asks for. enter_volume takes the
 * volume number from the name, locate_volume reads and checks the header and the offset table, and
 * the region it returns is set on the slot. A name without a volume number leaves the slot as it
 * was. build_volume_file writes the same layout that locate_volume reads.
 */
#include "store/volume_file.h"

#include <algorithm>

#include "base/error.h"
#include "base/error_numbers.h"
#include "store/byte_order.h"
#include "store/file_table.h"

namespace sestava::store {

std::optional<int> volume_number_of(std::string_view name) {
  size_t slash = name.find_last_of("/\\");
  std::string_view base = slash == std::string_view::npos ? name : name.substr(slash + 1);
  size_t dot = base.find_last_of('.');
  // The four characters include the dot, so ext has exactly three and can be indexed below:
  // "a.x07" gives 7.
  if (dot == std::string_view::npos || base.size() - dot != 4) return std::nullopt;
  std::string_view ext = base.substr(dot + 1);
  if ((ext[0] != 'x' && ext[0] != 'X') || ext[1] < '0' || ext[1] > '9' || ext[2] < '0' || ext[2] > '9')
    return std::nullopt;
  return (ext[1] - '0') * 10 + (ext[2] - '0');
}

VolumeRegion locate_volume(FileTable& files, int slot, int volume, const std::string& name) {
  uint64_t size = files.size(slot);
  if (size <= volume_too_short_bytes) fail(errors::volume_too_short, name);
  uint8_t head[volume_header_bytes] = {};
  if (size < volume_header_bytes || files.read(slot, 0, head, sizeof head) != sizeof head)
    fail(errors::bad_volume_header, name + ": short volume header");
  uint32_t marker = get32(head);
  if (marker != volume_marker && marker != volume_marker_extended) fail(errors::bad_volume_header, name);
  uint32_t count = get32(head + 8);
  if (volume < 0 || static_cast<uint32_t>(volume) > count) fail(errors::no_such_volume, name);
  // Computed in 64 bits so that a huge stored count cannot wrap; a count of 2 gives 12 + 4 * 3 =
  // 24. The checks that follow must come before the table is allocated.
  uint64_t table_end = volume_header_bytes + 4 * (uint64_t{count} + 1);
  if (count > volume_count_limit || table_end > size) fail(errors::bad_volume_header, name + ": volume table");
  std::vector<uint8_t> table(static_cast<size_t>(table_end - volume_header_bytes));
  if (files.read(slot, volume_header_bytes, table.data(), table.size()) != table.size())
    fail(errors::bad_volume_header, name + ": volume table");
  uint32_t base = get32(table.data() + 4 * volume);
  if (base == 0) fail(errors::no_such_volume, name);
  if (base < table_end || base > size) fail(errors::bad_volume_header, name + ": volume offset");
  VolumeRegion r;
  r.base = base;
  // Volumes need not lie in table order, so the end is the nearest larger offset, not the next
  // entry. With offsets 24, 100 and 60, the volume at 24 ends at 60 and the one at 100 stays
  // unbounded.
  for (uint32_t v = 0; v <= count; ++v) {
    uint32_t other = get32(table.data() + 4 * v);
    if (other > base) r.limit = std::min<uint64_t>(r.limit, other);
  }
  return r;
}

bool enter_volume(FileTable& files, int slot, const std::string& name) {
  std::optional<int> v = volume_number_of(name);
  if (!v) return false;
  VolumeRegion r = locate_volume(files, slot, *v, name);
  files.set_region(slot, r.base, r.limit);
  return true;
}

std::string build_volume_file(const std::vector<std::string>& volumes, uint32_t marker) {
  uint32_t count = static_cast<uint32_t>(volumes.size());
  std::string out(volume_header_bytes + 4 * (size_t{count} + 1), '\0');
  put32(out.data(), marker);
  put32(out.data() + 8, count);
  for (uint32_t v = 1; v <= count; ++v) {
    const std::string& image = volumes[v - 1];
    if (image.empty()) continue;
    // The size before appending is where this image begins.
    put32(out.data() + volume_header_bytes + 4 * v, static_cast<uint32_t>(out.size()));
    out += image;
  }
  return out;
}

}  // namespace sestava::store
