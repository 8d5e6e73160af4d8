/*
 * Turns names typed by a user or a command file into Linux paths, and keeps the per-drive state
 * that gives relative names their meaning. A name is first reduced to a drive and a list of names
 * below its root; that list is then written out as a path, relative where the process stands on
 * the same spot and absolute otherwise. Matching against the disk is a separate later step, so a
 * path can also be built for a file that does not exist yet. DriveMap holds the shared state:
 * start_in sets it up from the process's directory, and change_drive and change_directory alter it
 * afterwards.
 */
#include "platform/paths.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <vector>

#include "base/error.h"
#include "base/error_numbers.h"
#include "base/koi8.h"
#include "platform/files.h"

namespace sestava {
namespace {

// Follows symbolic links, so a link whose target is gone counts as absent, as does a path that
// stat may not reach.
bool exists(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0;
}

// Keeps empty parts: "/Data/x" gives "", "Data" and "x", which is why find_existing starts at the
// second part of an absolute path.
std::vector<std::string> split(const std::string& path) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : path) {
    if (c == '/') {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  parts.push_back(cur);
  return parts;
}

// Case-insensitive comparison of UTF-8 names: ASCII letters fold directly,
// Czech letters fold through KOI8-ČS.
bool same_name_ignoring_case(const std::string& a, const std::string& b) {
  // The cheap test settles plain ASCII names without any conversion; the KOI8 folding below is for
  // names that differ in the case of accented letters.
  if (a.size() == b.size() && strcasecmp(a.c_str(), b.c_str()) == 0) return true;
  return koi8::lower(koi8::from_utf8(a)) == koi8::lower(koi8::from_utf8(b));
}

}  // namespace

namespace {

constexpr char unmapped_system_drive = 'c';

bool is_separator(char c) { return c == '\\' || c == '/'; }

// Returns 0 when there is no drive prefix. The letter is lowered to match the keys of DriveMap,
// and the uint8_t casts keep bytes above 127 from reaching isalpha as negative values.
char drive_letter_of(std::string_view name) {
  if (name.size() >= 2 && std::isalpha(uint8_t(name[0])) && name[1] == ':') return char(std::tolower(uint8_t(name[0])));
  return 0;
}

// The root of a ready drive in Linux form, without a trailing "/" (except
// for "/" itself); nullopt for a drive that is not ready.
std::optional<std::string> root_of(const DriveMap& drives, char letter) {
  // The map is asked first, so a mapped C: hides the fallback to the whole file system.
  auto it = drives.directories.find(letter);
  if (it == drives.directories.end()) {
    if (letter == unmapped_system_drive) return std::string("/");
    return std::nullopt;
  }
  // Stripping "/srv/d/" to "/srv/d" lets linux_path_of add exactly one "/" before the names.
  std::string root = it->second;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root;
}

std::vector<std::string> split_linux(const std::string& path) {
  std::vector<std::string> names;
  std::string cur;
  // The added "/" flushes the last name, which otherwise has no separator behind it.
  for (char c : path + "/") {
    if (c == '/') {
      if (!cur.empty() && cur != ".") names.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  return names;
}

std::string joined(const std::vector<std::string>& names, size_t from, char separator) {
  std::string out;
  for (size_t i = from; i < names.size(); ++i) {
    if (!out.empty()) out.push_back(separator);
    out += names[i];
  }
  return out;
}

// A drive without an entry stands at its root. The empty list is static because a reference to it
// is returned.
const std::vector<std::string>& current_of(const DriveMap& drives, char letter) {
  static const std::vector<std::string> root;
  auto it = drives.current_directories.find(letter);
  return it == drives.current_directories.end() ? root : it->second;
}

// A name on a drive, as the names below its root: ".." never climbs above
// the root, as on a real disk.
struct DrivePlace {
  char drive = 0;
  std::vector<std::string> names;
  bool rooted = false;           // written from the root ("\...")
  bool trailing_separator = false;
};

DrivePlace place_of(std::string_view text, const DriveMap& drives) {
  DrivePlace p;
  p.drive = drive_letter_of(text);
  if (p.drive) text.remove_prefix(2);
  else p.drive = drives.current_drive;
  // Tested after the drive prefix is cut off: with D: standing in "a", "d:x" gives the names a, x,
  // while "d:\x" gives just x.
  p.rooted = !text.empty() && is_separator(text[0]);
  p.trailing_separator = !text.empty() && is_separator(text.back());
  if (!p.rooted) p.names = current_of(drives, p.drive);
  std::string cur;
  auto take = [&] {
    if (cur == "..") {
      // At the root there is nothing to remove and the ".." is dropped, so "\..\x" means the same
      // as "\x".
      if (!p.names.empty()) p.names.pop_back();
    } else if (!cur.empty() && cur != ".") {
      p.names.push_back(cur);
    }
    cur.clear();
  };
  for (char c : text) {
    if (is_separator(c)) take();
    else cur.push_back(c);
  }
  // Takes the last name, which no separator ended; after a trailing separator cur is empty and
  // nothing is added.
  take();
  return p;
}

std::string linux_path_of(const DrivePlace& p, const std::string& root, const DriveMap& drives) {
  std::string out;
  // Once the drive's current directory differs from where the process stands, a relative Linux
  // path would start from the wrong place, so the full path is written instead.
  if (!p.rooted && p.drive == drives.process_drive && current_of(drives, p.drive) == drives.process_directory) {
    // Relative to where the process stands: said relative, so that names
    // come out as the user wrote them. The place lies inside the drive, so
    // the climb never passes its root.
    const auto& base = drives.process_directory;
    size_t common = 0;
    while (common < base.size() && common < p.names.size() && base[common] == p.names[common]) ++common;
    // One "../" for each level of the base that the target does not share: from a, b to a, c the
    // common part is 1 and the result is "../c".
    for (size_t i = common; i < base.size(); ++i) out += "../";
    out += joined(p.names, common, '/');
    if (out.empty()) out = ".";
    else if (out.back() == '/') out.pop_back();
  } else {
    out = root == "/" ? "/" + joined(p.names, 0, '/') : root + (p.names.empty() ? "" : "/" + joined(p.names, 0, '/'));
  }
  // The names lost the final separator when they were split, so it is put back here.
  if (p.trailing_separator && out.back() != '/') out.push_back('/');
  return out;
}

}  // namespace

void DriveMap::start_in(const std::string& linux_directory) {
  std::vector<std::string> here = split_linux(linux_directory);
  char best = 0;
  size_t best_depth = 0;
  std::vector<std::string> below;
  // The deepest root that holds the directory wins: with D: on /srv and E: on /srv/app, a start in
  // /srv/app/in makes E: current, standing in "in". Of two letters with the same root, the later
  // one wins.
  for (const auto& [letter, dir] : directories) {
    std::string canonical = platform::canonical_name(dir);
    // A mapping whose directory cannot be resolved is no candidate for the start, though its
    // letter stays mapped.
    if (canonical.empty()) continue;
    std::vector<std::string> root = split_linux(canonical);
    if (root.size() > here.size() || !std::equal(root.begin(), root.end(), here.begin())) continue;
    if (best && root.size() < best_depth) continue;
    best = letter;
    best_depth = root.size();
    below.assign(here.begin() + long(root.size()), here.end());
  }
  // Unmapped, C: is the Linux file system, standing where the process stands.
  if (!directories.count(unmapped_system_drive)) current_directories[unmapped_system_drive] = here;
  if (best) {
    current_drive = best;
    current_directories[best] = below;
    process_drive = best;
    process_directory = below;
    return;
  }
  current_drive = unmapped_system_drive;
  if (directories.count(unmapped_system_drive)) {
    // C: is mapped and the program stands outside every drive: C: starts at its root.
    current_directories[unmapped_system_drive].clear();
    // No name has drive 0, so linux_path_of writes every path in full from here on.
    process_drive = 0;
    process_directory.clear();
    return;
  }
  process_drive = unmapped_system_drive;
  process_directory = here;
}

// Looks at the mapping alone; the disk is not touched, so a mapped directory may still be missing.
bool drive_ready(const DriveMap& drives, char letter) {
  return root_of(drives, char(std::tolower(uint8_t(letter)))).has_value();
}

bool drive_of_name_ready(std::string_view name, const DriveMap& drives) {
  char letter = drive_letter_of(name);
  return !letter || drive_ready(drives, letter);
}

std::string to_linux_path(std::string_view name, const DriveMap& drives) {
  std::string text = koi8::to_utf8(name);
  // An empty name stays empty instead of becoming the current directory, and find_existing then
  // reports nothing found.
  if (text.empty()) return text;
  if (text[0] == '/') {
    // A plain Linux path, allowed where the user writes one.
    for (char& c : text)
      if (c == '\\') c = '/';
    return text;
  }
  DrivePlace p = place_of(text, drives);
  auto root = root_of(drives, p.drive);
  // Relies on fail not returning, since the root is dereferenced next. The message carries the
  // name as it was given, before conversion.
  if (!root) fail(errors::drive_not_ready, std::string(name));
  return linux_path_of(p, *root, drives);
}

void change_drive(DriveMap& drives, char letter) {
  letter = char(std::tolower(uint8_t(letter)));
  // Checked before the assignment, so a failure leaves the current drive as it was.
  if (!drive_ready(drives, letter)) fail(errors::drive_not_ready, std::string(1, letter) + ":");
  drives.current_drive = letter;
}

bool change_directory(DriveMap& drives, std::string_view name) {
  std::string text = koi8::to_utf8(name);
  if (text.empty() || text[0] == '/') return false;
  DrivePlace p = place_of(text, drives);
  auto root = root_of(drives, p.drive);
  if (!root) fail(errors::drive_not_ready, std::string(name));
  auto found = find_existing(linux_path_of(p, *root, drives));
  struct stat st;
  if (!found || ::stat(found->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  // The names as the directory spells them, not as they were typed.
  std::vector<std::string> spelled = split_linux(*found);
  size_t tail = std::min(spelled.size(), p.names.size());
  std::copy(spelled.end() - long(tail), spelled.end(), p.names.end() - long(tail));
  // Stored after all checks have passed, so a false result leaves the map unchanged.
  drives.current_directories[p.drive] = p.names;
  return true;
}

std::string current_directory_text(const DriveMap& drives) {
  return "\\" + koi8::from_utf8(joined(current_of(drives, drives.current_drive), 0, '\\'));
}

std::optional<std::string> find_existing(const std::string& linux_path) {
  if (linux_path.empty()) return std::nullopt;
  if (exists(linux_path)) return linux_path;
  std::vector<std::string> parts = split(linux_path);
  std::string built;
  size_t first = 0;
  if (linux_path[0] == '/') {
    built = "/";
    first = 1;
  }
  for (size_t i = first; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    if (part.empty() || part == ".") continue;
    std::string dir = built.empty() ? "." : built;
    std::string candidate = (built.empty() || built.back() == '/') ? built + part : built + "/" + part;
    // ".." is passed on for the file system to interpret, and an exact spelling is preferred to
    // another entry that differs in case.
    if (part == ".." || exists(candidate)) {
      built = candidate;
      continue;
    }
    DIR* d = ::opendir(dir.c_str());
    if (!d) return std::nullopt;
    std::string found;
    // The first entry that matches in directory order is taken. Its name is copied before
    // closedir, which invalidates the entry.
    while (dirent* e = ::readdir(d)) {
      if (same_name_ignoring_case(e->d_name, part)) {
        found = e->d_name;
        break;
      }
    }
    ::closedir(d);
    if (found.empty()) return std::nullopt;
    built = (built.empty() || built.back() == '/') ? built + found : built + "/" + found;
  }
  if (built.empty()) return std::nullopt;
  return built;
}

std::optional<std::string> resolve_existing(std::string_view name, const DriveMap& drives) {
  return find_existing(to_linux_path(name, drives));
}

std::string extension_of(std::string_view name) {
  size_t slash = name.find_last_of("/\\:");
  size_t start = slash == std::string_view::npos ? 0 : slash + 1;
  size_t dot = name.rfind('.');
  // A dot before the last separator belongs to a directory: "a.b/c" has no extension, while
  // "x.TXT" gives "txt".
  if (dot == std::string_view::npos || dot < start) return {};
  std::string ext(name.substr(dot + 1));
  for (char& c : ext) c = char(std::tolower(uint8_t(c)));
  return ext;
}

std::string executable_directory() {
  char buf[4096];
  // readlink writes no terminating zero, so the string is built from the returned count.
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  std::string p(buf, size_t(n));
  size_t slash = p.rfind('/');
  return slash == std::string::npos ? "." : p.substr(0, slash);
}

}  // namespace sestava
