// Replays the fuzz corpus through the fuzz entry points, plus files the
// store writes itself, cut and flipped: nothing may crash or hang.
#include <gtest/gtest.h>

#include <filesystem>

#include "store/data_file.h"
#include "store/fuzz_entries.h"
#include "store/structure_text.h"
#include "temp_dir.h"

namespace sestava::store {
namespace {

// A replay over no inputs would pass without testing anything, so a missing
// or empty corpus directory fails the test.
std::vector<std::string> corpus(const std::string& name) {
  const std::filesystem::path dir = std::filesystem::path(SESTAVA_SOURCE_DIR) / "tests/store/corpus" / name;
  std::vector<std::string> out;
  if (!std::filesystem::is_directory(dir)) {
    ADD_FAILURE() << "no corpus directory " << dir;
    return out;
  }
  for (const auto& e : std::filesystem::directory_iterator(dir)) out.push_back(testing::read_file(e.path().string()));
  if (out.empty()) ADD_FAILURE() << "the corpus directory " << dir << " is empty";
  return out;
}

void feed(void (*entry)(const uint8_t*, size_t), const std::string& bytes) {
  entry(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

TEST(FuzzReplay, StructureCorpus) {
  for (const std::string& c : corpus("structure")) {
    feed(fuzz_structure, c);
    // The cuts fall at 0, 3, 6 and so on, so the empty input is tried too.
    for (size_t cut = 0; cut < c.size(); cut += 3) feed(fuzz_structure, c.substr(0, cut));
  }
}

TEST(FuzzReplay, DataFilesCutAndFlipped) {
  for (const std::string& c : corpus("data_file")) feed(fuzz_data_file, c);
  // A data file with fixed and variable records, memo values and audit fields.
  testing::TempDir dir;
  FileTable files;
  for (const char* text : {"30 6 ~\nk 4 2 0 2 32 8 13\nm 25 6 0 0 58 10 13\n$\n",
                           "40 6 /2//3\nc 4 2 0 2 32 8 13\nn 21 4 0 0 58 30 13\n$\n"}) {
    Structure s = parse_structure_text(text);
    DataFile::create(files, dir.file("f.rda"), s, {});
    {
      // The inner scope destroys d before the file is read back below, so the bytes are taken only
      // after the writer is finished with them.
      auto d = DataFile::open(files, dir.file("f.rda"), FileMode::read_write, &s, {});
      for (int i = 0; i < 5; ++i) {
        Bytes r = d->blank_record();
        set_integer(r, s.fields[0], i);
        // Sizes grow with i from nothing: memos of 0, 100 up to 400 bytes, or texts of 0, 5 up to
        // 20 characters.
        if (s.fields[1].storage() == StorageClass::reference) d->store_memo(r, s.fields[1], std::string(100 * i, 'm'));
        else set_text(s, r, s.fields[1], std::string(i * 5, 't'));
        d->append(r);
      }
    }
    std::string bytes = testing::read_file(dir.file("f.rda"));
    feed(fuzz_data_file, bytes);
    for (size_t cut = 0; cut < bytes.size(); cut += 7) feed(fuzz_data_file, bytes.substr(0, cut));
    for (size_t at = 0; at < bytes.size(); at += 5) {
      std::string flipped = bytes;
      // The XOR changes four bits, so the byte is sure to differ. Each input starts from a fresh
      // copy and has one damaged byte, which lets the reader get past the intact parts to reach
      // it.
      flipped[at] = static_cast<char>(flipped[at] ^ 0x5A);
      feed(fuzz_data_file, flipped);
    }
  }
}

}  // namespace
}  // namespace sestava::store
