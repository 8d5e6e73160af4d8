/*
 * Maps DOS-style drive names to directories, letting names without a configured drive through
 * unchanged.
 */
#include "comm/archive/archive_ui.h"

#include <algorithm>

namespace sestava {

ResolvedPath resolve_drive(std::string_view name, const DriveSettings& drives) {
  ResolvedPath r;
  if (name.size() >= 2 && name[1] == ':') {
    char letter = name[0];
    const std::filesystem::path* dir = nullptr;
    if ((letter == 'a' || letter == 'A') && !drives.drive_a.empty()) dir = &drives.drive_a;
    if ((letter == 'b' || letter == 'B') && !drives.drive_b.empty()) dir = &drives.drive_b;
    if (dir != nullptr) {
      std::string rest(name.substr(2));
      // "A:\dir\name" becomes "/dir/name", then "dir/name": the leading slashes must go, because
      // joining an absolute path would discard the drive directory.
      std::replace(rest.begin(), rest.end(), '\\', '/');
      while (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
      r.drive = dir->string();
      r.path = rest.empty() ? r.drive : (*dir / rest).string();
      r.removable = true;
      return r;
    }
  }
  r.path = std::string(name);
  return r;
}

}  // namespace sestava
