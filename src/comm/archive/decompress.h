// Expanding compressed files and ".zpp" archives (all entries, one entry
// found by name, or the entries an extension list lets through), reading
// diskette chains part by part.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "comm/archive/archive_ui.h"

namespace sestava {

// Which archive entries are extracted, by the extension of the last
// component of their names (compared without regard to case).
struct ExtensionFilter {
  enum class Mode { all, include, exclude };
  Mode mode = Mode::all;
  std::vector<std::string> extensions;  // without the dot

  // From the file operation's counts and its list of length-prefixed
  // extensions (the include list when `include_count` is not 0). A list
  // shorter than its counts is taken as far as it goes.
  static ExtensionFilter from_counts(int include_count, int exclude_count,
                                     std::span<const uint8_t> list);
  bool admits(std::string_view stored_name) const;
};

// Expands `source`: a ".zpp" archive, or a single compressed file (a file
// whose header does not check out is copied unchanged). `target` empty:
// archives go to the archive's directory, single files are expanded in
// place. An archive `target` that is a directory (or ends in '/') receives
// all entries; any other target selects the one entry whose stored name
// equals it or, failing that, the longest stored name it ends with.
// Stored names are confined below the output directory: a name that would
// leave it is error 396 before anything is written for it.
// Numbered errors thrown: 44, 120, 392 (sizes shown first), 393, 394, 395, 396.
ArchiveOutcome decompress(const std::string& source, const std::string& target,
                          const ExtensionFilter& filter, const DriveSettings& drives,
                          ArchivePrompter& prompter);

}  // namespace sestava
