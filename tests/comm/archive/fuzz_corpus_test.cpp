// Replays the fuzz corpus, and damaged variants of it, through the decoder
// and the archive readers, so that every build checks what the fuzz targets
// check: an end with a status or a numbered error, nothing outside the
// scratch directory.
#include <gtest/gtest.h>

#include "archive_fixture.h"
#include "comm/archive/decompress.h"
#include "comm/archive/explode.h"
#include "comm/archive/listing.h"

namespace sestava {
namespace {

using namespace testing_archive;

class FuzzCorpus : public ArchiveTest {
 protected:
  // Runs one input through the decoder and then through the listing and extraction code. The
  // decoder's count of written bytes must agree with what the sink received.
  void replay(const std::vector<uint8_t>& bytes) {
    {
      MemorySource in(bytes);
      VectorSink out;
      ExplodeResult r = explode(in, out, 1 << 22);
      ASSERT_EQ(r.written, out.bytes.size());
    }
    // Cleared for each input, so a stray file found below belongs to this one.
    fs::remove_all(dir / "run");
    fs::create_directories(dir / "run" / "out");
    // The same bytes go under each name, whatever they really contain.
    for (const char* name : {"in.zpp", "in.zip", "in.cmp"}) write_file(dir / "run" / name, bytes);
    // An Unwind with a positive number is an accepted end; any other exception passes through and
    // fails the test.
    auto guarded = [](auto&& f) {
      try {
        f();
      } catch (const Unwind& u) {
        EXPECT_GT(u.number, 0);
      }
    };
    std::string run = (dir / "run").string();
    guarded([&] { listing_lines(list_archive(run + "/in.zpp", ListKind::zpp)); });
    guarded([&] { listing_lines(list_archive(run + "/in.zip", ListKind::zip)); });
    guarded([&] { decompress(run + "/in.zpp", run + "/out/", {}, drives, prompter); });
    guarded([&] { decompress(run + "/in.cmp", run + "/out.bin", {}, drives, prompter); });
    // Looks only at the top level: whatever lands beside out, apart from these names, has left its
    // target.
    for (auto& e : fs::directory_iterator(dir / "run")) {
      std::string n = e.path().filename().string();
      EXPECT_TRUE(n == "in.zpp" || n == "in.zip" || n == "in.cmp" || n == "out" || n == "out.bin") << n;
    }
  }
};

TEST_F(FuzzCorpus, EveryInputAndItsDamagedFormsEndCleanly) {
  fs::path corpus = fs::path(SESTAVA_SOURCE_DIR) / "tests/comm/archive/corpus";
  int files = 0;
  for (auto& f : fs::directory_iterator(corpus)) {
    SCOPED_TRACE(f.path().filename().string());
    auto bytes = read_file(f.path());
    ++files;
    replay(bytes);
    // Seeded with the size, so a failure repeats with the same damage.
    std::mt19937 rng(uint32_t(bytes.size()));
    // Empty inputs are skipped, since the remainders below would divide by zero. The 40 rounds
    // give 14 truncations, 13 bit flips and 13 overwritten bytes.
    for (int k = 0; k < 40 && !bytes.empty(); ++k) {
      auto damaged = bytes;
      switch (k % 3) {
        case 0: damaged.resize(rng() % bytes.size()); break;
        case 1: damaged[rng() % damaged.size()] ^= uint8_t(1u << (rng() % 8)); break;
        case 2: damaged[rng() % damaged.size()] = uint8_t(rng()); break;
      }
      replay(damaged);
    }
  }
  // An empty corpus would otherwise pass without testing anything.
  EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace sestava
