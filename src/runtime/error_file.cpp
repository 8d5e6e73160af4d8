#include "runtime/error_file.h"

#include <cstdint>

#include "platform/files.h"
#include "runtime/messages.h"

namespace sestava {
namespace {

constexpr size_t error_file_bytes_max = 0x7FFF;

// The caller has to make sure that at + 1 lies inside the bytes.
int16_t read_i16(std::string_view b, size_t at) {
  return int16_t(uint16_t(uint8_t(b[at])) | uint16_t(uint8_t(b[at + 1])) << 8);
}

}  // namespace

ErrorFile ErrorFile::parse(std::string_view bytes) {
  ErrorFile f;
  if (bytes.size() < 4) return f;
  int first = read_i16(bytes, 0);
  if (first < 4 || first % 2 != 0 || size_t(first) > bytes.size()) return f;
  int count = first / 2 - 1;
  if (count <= 0) return f;
  std::vector<std::string> texts;
  texts.reserve(size_t(count));
  int previous = first;
  for (int k = 1; k <= count; ++k) {
    int start = read_i16(bytes, size_t(k - 1) * 2);
    // With a first offset of 6 the count is 2: text 1 runs from offset 0 of the table to offset 1,
    // text 2 from offset 1 to offset 2.
    int end = read_i16(bytes, size_t(k) * 2);
    // Every offset must lie after the table, in order, and inside the file.
    if (start != previous || end < start || size_t(end) > bytes.size()) return ErrorFile{};
    texts.emplace_back(bytes.substr(size_t(start), size_t(end - start)));
    previous = end;
  }
  f.texts_ = std::move(texts);
  return f;
}

ErrorFile ErrorFile::load(const std::string& path) {
  // Offsets are signed 16 bits: a larger file cannot be a valid error file.
  // Only a regular file is read: a pipe of that name is never waited for.
  std::string bytes;
  if (platform::read_regular_file(path, error_file_bytes_max, bytes).error) return ErrorFile{};
  return parse(bytes);
}

std::string ErrorFile::text(int n) const {
  // An empty text counts as missing.
  if (n >= 1 && n <= count() && !texts_[size_t(n - 1)].empty()) return texts_[size_t(n - 1)];
  return fallback_error_text(n);
}

std::string build_error_file(const std::vector<std::string>& texts) {
  size_t table = (texts.size() + 1) * 2;
  std::string out(table, '\0');
  size_t pos = table;
  auto put = [&](size_t at, size_t v) {
    out[at] = char(v & 0xFF);
    out[at + 1] = char((v >> 8) & 0xFF);
  };
  put(0, pos);
  for (size_t k = 0; k < texts.size(); ++k) {
    out += texts[k];
    pos += texts[k].size();
    put((k + 1) * 2, pos);
  }
  return out;
}

}  // namespace sestava
