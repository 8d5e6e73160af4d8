// The sort engine: orders the records of a relation by a key list, in
// memory when they fit the sort budget, otherwise in sorted runs merged
// into one image. The sorted image is built in a file of its own beside
// the relation and copied back holding the relation's header lock, so a
// sort that fails or is stopped leaves the relation as it was; a sort
// killed during the copy leaves the complete image, which the next sort
// of the relation copies back first.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "store/data_file.h"
#include "store/key_list.h"

namespace sestava::operations {

struct SortSettings {
  size_t budget = size_t(256) << 20;  // bytes the records and their keys may take in memory
  bool keep_times = true;             // the data file's access and modification times are restored
  bool skip_sorted_test = false;
  std::string linux_path;             // the data file's path (the image is built beside it)
  // Reports on the message line (KOI8-ČS).
  std::function<void(std::string_view)> message_line;
  // The protocol of records with a bad checksum, one line per range
  // (on the message line when not set).
  std::function<void(std::string_view)> protocol;
  // Called between steps (tests stop a sort there).
  std::function<void(const char* step)> step;
};

enum class SortResult {
  sorted,          // the records were reordered
  already_sorted,  // stored description and order already right: nothing written
  in_order,        // records found in order: only the description was stored
};

struct SortOutcome {
  SortResult result = SortResult::sorted;
  uint32_t count = 0;
  bool merged = false;  // runs were written and merged
  int runs = 0;
};

// Sorts relation `d` (opened for reading and writing) by `keys`. Errors:
// 182 (an index file), 339 (bad record checksums, each reported with
// " řádek chybný KS"), 29 (the checksum total differs).
SortOutcome sort_relation(store::DataFile& d, const store::KeyList& keys, const SortSettings& settings);

// The file the sorted image of a data file is built in.
std::string sort_image_path(const std::string& linux_data_path);

// Copies back the complete image left by a sort that was killed, and
// removes an incomplete one. True when an image was copied back.
bool finish_interrupted_sort(store::DataFile& d, const std::string& linux_data_path);

}  // namespace sestava::operations
