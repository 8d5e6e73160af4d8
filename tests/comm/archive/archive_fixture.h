// A scratch directory, file helpers and a prompter that records what the
// archive code shows and answers its key waits from a script.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "comm/archive/archive_ui.h"
#include "error_of.h"
#include "base/error.h"

namespace sestava::testing_archive {

namespace fs = std::filesystem;

// A file that can't be opened reads as empty, so a test that must tell the two apart has to check
// that the file exists.
inline std::vector<uint8_t> read_file(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

inline void write_file(const fs::path& p, const std::vector<uint8_t>& data) {
  // Lets a test write to "src/a.txt" without making "src" first; the stream would not create the
  // directory.
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary)
      .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

inline void write_file(const fs::path& p, const std::string& text) {
  write_file(p, std::vector<uint8_t>(text.begin(), text.end()));
}

// Builds compressible data from a few repeated words. The fixed seed gives the same bytes on each
// run, and the final resize cuts to the exact size, possibly in the middle of a word.
inline std::vector<uint8_t> text_bytes(size_t size, unsigned seed = 5) {
  static const char* words[] = {"relace ", "soubor ", "tisk ", "klíč ", "\r\n", "data "};
  std::mt19937 rng(seed);
  std::vector<uint8_t> out;
  while (out.size() < size) {
    const char* w = words[rng() % 6];
    out.insert(out.end(), w, w + std::char_traits<char>::length(w));
  }
  out.resize(size);
  return out;
}

// Keeps the low byte of each random number, which leaves no repetition for a compressor to use.
// The same seed gives the same bytes.
inline std::vector<uint8_t> noise(size_t size, unsigned seed = 11) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> out(size);
  for (auto& b : out) b = uint8_t(rng());
  return out;
}

class RecordingPrompter : public ArchivePrompter {
 public:
  void notice(const Notice& n) override { notices.push_back(n); }
  bool wait_key() override {
    ++waits;
    // The callback gets the number of the wait, starting at 1, and runs before the queue is looked
    // at, so it can still add the answer to this very wait.
    if (on_wait) on_wait(waits);
    if (keys.empty()) return false;  // nobody answers: Escape
    bool k = keys.front();
    keys.pop_front();
    return k;
  }
  void file_error(int number, std::string_view name) override {
    // The name is copied because the view need not outlive the call.
    file_errors.push_back({number, std::string(name)});
  }
  std::vector<int> messages() const {
    std::vector<int> m;
    for (const Notice& n : notices) m.push_back(n.message);
    return m;
  }
  bool showed(int message) const {
    for (const Notice& n : notices)
      if (n.message == message) return true;
    return false;
  }

  std::vector<Notice> notices;
  std::deque<bool> keys;                       // answers to key waits; true = a key, false = Escape
  std::function<void(int)> on_wait;            // runs before each answer (swaps diskettes)
  int waits = 0;
  std::vector<std::pair<int, std::string>> file_errors;
};

// Gives each test an empty directory named after the process and the test, so test processes
// running side by side stay apart. The suite name isn't part of it.
class ArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("archive_" + std::to_string(getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an earlier run with the same process number may have left.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string path(const std::string& name) const { return (dir / name).string(); }
  std::vector<std::string> names_in(const fs::path& d) const {
    std::vector<std::string> n;
    // Names are relative to the given directory, and subdirectories are listed as well as files.
    // Sorting is needed because the iteration order is unspecified.
    for (auto& e : fs::recursive_directory_iterator(d)) n.push_back(fs::relative(e.path(), d).string());
    std::sort(n.begin(), n.end());
    return n;
  }

  fs::path dir;
  RecordingPrompter prompter;
  DriveSettings drives;
};

using sestava::testing::error_of;

}  // namespace sestava::testing_archive
