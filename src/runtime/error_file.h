// The error file "chb.": the texts of the numbered runtime errors, kept
// outside the program so that an installation can word them its own way.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace sestava {

// Layout: a table of signed 16-bit little-endian offsets, the first of which
// is also where the texts begin (so it gives the count: first / 2 - 1), then
// the texts back to back. Entry k-1 is the start of error k, entry k its end.
class ErrorFile {
 public:
  // Parses the bytes of an error file. A damaged file (count <= 0, offsets
  // out of order or past the end) loads as empty: every error then falls
  // back to message 234.
  static ErrorFile parse(std::string_view bytes);
  static ErrorFile load(const std::string& path);

  int count() const { return int(texts_.size()); }
  // Error text n in KOI8-ČS, or message 234 with the number when the file
  // is missing, damaged or has no text n.
  std::string text(int n) const;

 private:
  std::vector<std::string> texts_;
};

// Builds the bytes of an error file from its texts (text k-1 is error k).
std::string build_error_file(const std::vector<std::string>& texts);

}  // namespace sestava
