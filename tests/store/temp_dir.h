// A fresh directory per test, removed afterwards.
#pragma once
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace sestava::store::testing {

// Owns its directory on disk. Declare it before the objects that use files in it: locals are
// destroyed in reverse order, so the directory then goes last.
class TempDir {
 public:
  TempDir() {
    // mkdtemp writes the chosen name over the six X's, so the pattern has to be a writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "sestava-store-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() {
    // With an error_code remove_all reports failure instead of throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
inline void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

}  // namespace sestava::store::testing
