// File names as command files write them, turned into Linux paths: both "\"
// and "/" separate, drive letters map to directories through a setting, and
// a name that does not exist as written is matched case-insensitively.
#pragma once
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace sestava {

// Drive letter (lower case) -> directory. A letter without an entry is an
// error for callers; "c:" without a mapping is taken as the current directory.
struct DriveMap {
  std::map<char, std::string> directories;
};

// Converts a name in program form (KOI8-ČS, "\" or "/" separators, optional
// drive letter) to a Linux path in UTF-8. No case matching is done here.
std::string to_linux_path(std::string_view name, const DriveMap& drives);

// Resolves the path of an existing file or directory: as written, else each
// component matched case-insensitively against the directory's entries.
// Returns nullopt when nothing matches.
std::optional<std::string> find_existing(const std::string& linux_path);

// Convenience: to_linux_path followed by find_existing.
std::optional<std::string> resolve_existing(std::string_view name, const DriveMap& drives);

// The extension of a name (after the last "." of the last component,
// without the dot), lower-cased; empty when there is none.
std::string extension_of(std::string_view name);

// The directory of the running executable.
std::string executable_directory();

}  // namespace sestava
