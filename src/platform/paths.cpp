#include "platform/paths.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <vector>

#include "base/koi8.h"

namespace sestava {
namespace {

bool exists(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0;
}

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
  if (a.size() == b.size() && strcasecmp(a.c_str(), b.c_str()) == 0) return true;
  return koi8::lower(koi8::from_utf8(a)) == koi8::lower(koi8::from_utf8(b));
}

}  // namespace

std::string to_linux_path(std::string_view name, const DriveMap& drives) {
  std::string text = koi8::to_utf8(name);
  std::string prefix;
  if (text.size() >= 2 && std::isalpha(uint8_t(text[0])) && text[1] == ':') {
    char letter = char(std::tolower(uint8_t(text[0])));
    auto it = drives.directories.find(letter);
    text.erase(0, 2);
    if (it != drives.directories.end()) {
      prefix = it->second;
      if (!prefix.empty() && prefix.back() != '/') prefix.push_back('/');
      while (!text.empty() && (text[0] == '\\' || text[0] == '/')) text.erase(0, 1);
    }
  }
  for (char& c : text)
    if (c == '\\') c = '/';
  return prefix + text;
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
    if (part == ".." || exists(candidate)) {
      built = candidate;
      continue;
    }
    DIR* d = ::opendir(dir.c_str());
    if (!d) return std::nullopt;
    std::string found;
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
  if (dot == std::string_view::npos || dot < start) return {};
  std::string ext(name.substr(dot + 1));
  for (char& c : ext) c = char(std::tolower(uint8_t(c)));
  return ext;
}

std::string executable_directory() {
  char buf[4096];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  std::string p(buf, size_t(n));
  size_t slash = p.rfind('/');
  return slash == std::string::npos ? "." : p.substr(0, slash);
}

}  // namespace sestava
