// File names as command files write them, turned into Linux paths: both "\"
// and "/" separate, drive letters map to directories through a setting, and
// a name that does not exist as written is matched case-insensitively.
//
// A drive is a directory given at start-up (`--drive X=DIR`); the program
// never leaves it through that drive's names: "\" is its root and ".." stops
// there, as it does at the root of a real disk. Each drive keeps a current
// directory of its own, and one drive is current. C: without a mapping is
// the whole Linux file system, its current directory the one the program
// was started in; any other letter without a mapping is a drive that is not
// ready (a numbered error). A name that begins with "/" is a plain Linux
// path, taken as written.
#pragma once
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sestava {

struct DriveMap {
  // Drive letter (lower case) -> the directory that is the drive's root.
  std::map<char, std::string> directories;
  // The current drive and, per drive, the names of its current directory
  // below the root (none: the root itself).
  char current_drive = 'c';
  std::map<char, std::vector<std::string>> current_directories;
  // The directory the process itself stands in, in drive form: names
  // relative to it come out as relative Linux paths, as the user wrote them
  // on the command line. No drive (0) when it lies outside every drive.
  char process_drive = 0;
  std::vector<std::string> process_directory;

  // Takes the process's current directory (absolute, Linux form) as the
  // start: the drive whose root holds it becomes current, with the rest as
  // its current directory; otherwise C: is current.
  void start_in(const std::string& linux_directory);
};

// True when the letter names a drive: a mapped one, or C:.
bool drive_ready(const DriveMap& drives, char letter);
// True unless the name begins with a letter and ":" of a drive that is not ready.
bool drive_of_name_ready(std::string_view name, const DriveMap& drives);

// Converts a name in program form (KOI8-ČS, "\" or "/" separators, optional
// drive letter) to a Linux path in UTF-8. No case matching is done here. A
// drive that is not ready fails with errors::drive_not_ready.
std::string to_linux_path(std::string_view name, const DriveMap& drives);

// Makes the drive current (errors::drive_not_ready when it is not ready).
void change_drive(DriveMap& drives, char letter);
// Makes the directory named (program form, optional drive letter) the
// current directory of its drive; the current drive stays. False, changing
// nothing, when it is no existing directory or is a plain Linux path.
bool change_directory(DriveMap& drives, std::string_view name);
// The current directory of the current drive as command files see it: "\"
// and the names below the root separated by "\" (KOI8-ČS).
std::string current_directory_text(const DriveMap& drives);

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
