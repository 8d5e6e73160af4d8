/*
 * Tests the packer and the unpacker against each other, against fixed and damaged streams, and
 * against a separate decoder program if it is installed. The data generators use fixed seeds, so
 * each run packs the same bytes. explode reads a source, writes to a sink and returns a status
 * with the number of bytes written, while explode_or_fail returns the bytes themselves and raises
 * a numbered error for a damaged stream.
 */
#include "comm/archive/implode.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "comm/archive/explode.h"
#include "base/error.h"
#include "base/error_numbers.h"

namespace sestava {
namespace {

using implode_format::LiteralMode;
namespace fs = std::filesystem;

// Strings whole words together until the size is reached, and resize then cuts the last one,
// possibly in the middle of a letter of two bytes. The 10 in the remainder must match the number
// of words.
std::vector<uint8_t> text_data(size_t size) {
  static const char* words[] = {"relace ", "operace ", "soubor ", "věta ", "položka ",
                                "tisk ",   "klíč ",    "\r\n",     "sestava ", "data "};
  std::mt19937 rng(7);
  std::vector<uint8_t> out;
  while (out.size() < size) {
    const char* w = words[rng() % 10];
    out.insert(out.end(), w, w + std::strlen(w));
  }
  out.resize(size);
  return out;
}

std::vector<uint8_t> random_data(size_t size, unsigned seed = 1) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> out(size);
  // Keeps the low eight bits of each number, so all 256 byte values can occur.
  for (auto& b : out) b = uint8_t(rng());
  return out;
}

// A binary mixture: records with small numbers, runs and noise.
std::vector<uint8_t> binary_data(size_t size) {
  std::mt19937 rng(3);
  std::vector<uint8_t> out;
  while (out.size() < size) {
    uint32_t r = rng();
    // A quarter of the draws give a run. As r is then a multiple of 4, r % 40 is 0 to 36 and the
    // run has 1 to 37 bytes. Other draws give eight bytes: the low byte of r, then one value from
    // 0 to 4 seven times.
    if (r % 4 == 0) out.insert(out.end(), 1 + r % 40, uint8_t(r >> 8));
    else for (int k = 0; k < 8; ++k) out.push_back(uint8_t(k == 0 ? r : (r >> 16) % 5));
  }
  out.resize(size);
  return out;
}

// Every code is a complete prefix code: a decoder never meets a pattern
// without a symbol unless the stream is damaged.
TEST(ImplodeFormat, CodesAreCompletePrefixCodes) {
  // A code of n bits uses up 1/2^n of all bit patterns, and a length of 0 marks a symbol without a
  // code. Lengths 1, 2 and 2 give 0.5 + 0.25 + 0.25 = 1: nothing is left over and nothing is used
  // twice.
  auto kraft = [](const auto& code) {
    double sum = 0;
    for (auto len : code.length) sum += len ? 1.0 / double(1u << len) : 0.0;
    return sum;
  };
  EXPECT_DOUBLE_EQ(kraft(implode_format::literal_code), 1.0);
  EXPECT_DOUBLE_EQ(kraft(implode_format::length_code), 1.0);
  EXPECT_DOUBLE_EQ(kraft(implode_format::distance_code), 1.0);
  // ASCII mode may meet any byte, so no literal may lack a code.
  for (auto len : implode_format::literal_code.length) EXPECT_GT(len, 0);
}

struct Sample {
  const char* name;
  std::vector<uint8_t> data;
};

// The short samples test the ends of the range. The runs with periods 1 and 3 invite copies that
// overlap their own output, and the last sample, 3 MB long, is far larger than any dictionary.
std::vector<Sample> samples() {
  std::vector<Sample> s;
  s.push_back({"empty", {}});
  s.push_back({"one byte", {0x41}});
  s.push_back({"two bytes", {0, 0}});
  s.push_back({"small text", text_data(300)});
  s.push_back({"repetitive", std::vector<uint8_t>(10000, 'x')});
  s.push_back({"period 3", [] {
                 std::vector<uint8_t> v;
                 for (int i = 0; i < 5000; ++i) v.push_back("abc"[i % 3]);
                 return v;
               }()});
  s.push_back({"random", random_data(200000)});
  s.push_back({"binary", binary_data(300000)});
  s.push_back({"large text", text_data(3 << 20)});
  return s;
}

TEST(Implode, RoundTripsEveryModeAndDictionary) {
  for (const Sample& sample : samples())
    for (LiteralMode mode : {LiteralMode::binary, LiteralMode::ascii})
      for (int dictionary : implode_format::dictionary_sizes) {
        SCOPED_TRACE(std::string(sample.name) + " mode " + std::to_string(int(mode)) + " dict " +
                     std::to_string(dictionary));
        auto packed = implode(sample.data, {mode, dictionary});
        // Even empty input gives the two header bytes, mode and dictionary, which are read next.
        ASSERT_GE(packed.size(), 2u);
        EXPECT_EQ(packed[0], uint8_t(mode));
        EXPECT_EQ(packed[1], implode_format::dictionary_bits_for(dictionary));
        auto back = explode_or_fail(packed);
        ASSERT_EQ(back.size(), sample.data.size());
        EXPECT_TRUE(back == sample.data);
      }
}

TEST(Implode, CompressesRedundantDataAndBarelyGrowsRandom) {
  auto repetitive = implode(std::vector<uint8_t>(10000, 'x'));
  EXPECT_LT(repetitive.size(), 100u);
  auto text = text_data(1 << 20);
  EXPECT_LT(implode(text, {LiteralMode::ascii, 4096}).size(), text.size() / 3);
  // At 9 bits each, 100000 literals take 112500 bytes; the 16 added to the bound leave room for
  // the header and the end of the stream.
  auto noise = random_data(100000);
  // A literal costs 9 bits: random data grows by at most an eighth.
  EXPECT_LT(implode(noise).size(), noise.size() * 9 / 8 + 16);
}

TEST(Explode, DamagedStreamsGiveTheirStatus) {
  auto data = text_data(20000);
  auto packed = implode(data);
  struct Case {
    const char* name;
    std::vector<uint8_t> stream;
    ExplodeStatus expected;
  };
  // The bad header cases carry a third byte, so they are not merely too short. Two valid header
  // bytes with nothing after them count as truncated, because a stream must reach its end code.
  std::vector<Case> cases = {
      {"empty", {}, ExplodeStatus::truncated},
      {"header only", {0, 6}, ExplodeStatus::truncated},
      {"mode 2", {2, 6, 0}, ExplodeStatus::bad_header},
      {"dictionary 7", {0, 7, 0}, ExplodeStatus::bad_header},
      {"dictionary 3", {1, 3, 0}, ExplodeStatus::bad_header},
      // Flag 1, length code for 3 ("11" inverted... the shortest), distance 1
      // with nothing written yet.
      {"copy before start", {0, 4, 0xff, 0xff, 0xff}, ExplodeStatus::distance_too_far},
      {"truncated half", std::vector<uint8_t>(packed.begin(), packed.begin() + packed.size() / 2),
       ExplodeStatus::truncated},
      {"truncated last byte", std::vector<uint8_t>(packed.begin(), packed.end() - 1),
       ExplodeStatus::truncated},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemorySource in(c.stream);
    CountingSink out;
    EXPECT_EQ(explode(in, out).status, c.expected);
  }
}

// The worked example of the format's documentation.
TEST(Explode, DecodesTheKnownExample) {
  // After the two header bytes come the literals A (65) and I (73), then a copy of 11 bytes from
  // distance 2. The copy is longer than its distance, so it reads bytes it has just written: 2 +
  // 11 = 13 letters.
  const std::vector<uint8_t> stream = {0x00, 0x04, 0x82, 0x24, 0x25, 0x8f, 0x80, 0x7f};
  auto out = explode_or_fail(stream);
  EXPECT_EQ(std::string(out.begin(), out.end()), "AIAIAIAIAIAIA");
}

TEST(Explode, DamageIsErrorNumber394) {
  auto packed = implode(text_data(5000));
  // Cutting three bytes takes the end code away, so the decoder runs out of input.
  packed.resize(packed.size() - 3);
  try {
    explode_or_fail(packed);
    FAIL() << "no error";
  } catch (const Unwind& u) {
    EXPECT_EQ(u.number, errors::damaged_stream);
  }
}

// Flipping any single bit either still decodes (the format has no check
// sum) or stops with a status; it never crashes nor runs away.
TEST(Explode, EveryBitFlipEndsCleanly) {
  auto data = text_data(2000);
  auto packed = implode(data, {LiteralMode::ascii, 1024});
  int damaged = 0;
  for (size_t bit = 0; bit < packed.size() * 8; ++bit) {
    auto copy = packed;
    // Bit 13, for example, is in byte 1 under the mask 0x20.
    copy[bit / 8] ^= uint8_t(1u << (bit % 8));
    MemorySource in(copy);
    CountingSink out;
    // The limit, four times the true size, bounds the work when a flip makes the stream go on too
    // long.
    ExplodeResult r = explode(in, out, data.size() * 4);
    // A wrong length counts as damage even if the status is ok. A flip that changes bytes but not
    // their number is not counted.
    if (r.status != ExplodeStatus::ok || r.written != data.size()) ++damaged;
  }
  // There are eight flips for each packed byte, so more than one flip in eight must be noticed.
  EXPECT_GT(damaged, int(packed.size()));
}

TEST(Explode, OutputLimitStopsARunawayStream) {
  auto packed = implode(std::vector<uint8_t>(100000, 0));
  MemorySource in(packed);
  CountingSink out;
  ExplodeResult r = explode(in, out, 1000);
  EXPECT_EQ(r.status, ExplodeStatus::output_limit);
  // The count stops exactly at the limit, although the stream stands for 100000 bytes.
  EXPECT_EQ(r.written, 1000u);
}

// An independent decoder reads what we write, byte for byte, with every
// dictionary size. It knows only binary literals (it refuses the ASCII
// header byte even for an empty stream), which is the mode our files use.
TEST(Implode, ReadByReferenceDecoder) {
  const char* tool = "/usr/bin/dynamite";
  if (!fs::exists(tool)) GTEST_SKIP() << "dynamite is not installed";
  // The process number keeps test runs at the same time out of each other's files.
  fs::path dir = fs::temp_directory_path() / ("implode_ref_" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::vector<Sample> inputs;
  inputs.push_back({"text", text_data(1 << 20)});
  inputs.push_back({"binary", binary_data(500000)});
  inputs.push_back({"random", random_data(100000, 9)});
  inputs.push_back({"repetitive", std::vector<uint8_t>(70000, 'a')});
  inputs.push_back({"tiny", {'a', 'b', 'a', 'b', 'a'}});
  for (const Sample& sample : inputs)
    for (int dictionary : implode_format::dictionary_sizes) {
        SCOPED_TRACE(std::string(sample.name) + " dict " + std::to_string(dictionary));
        auto packed = implode(sample.data, {LiteralMode::binary, dictionary});
        fs::path in = dir / "in.imp", out = dir / "out.bin";
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before the tool reads it.
        std::ofstream(in, std::ios::binary)
            .write(reinterpret_cast<const char*>(packed.data()), std::streamsize(packed.size()));
        // Without this, output left from the previous dictionary size could pass for the result of
        // this one.
        fs::remove(out);
        std::string cmd = std::string(tool) + " " + in.string() + " " + out.string() + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        std::ifstream f(out, std::ios::binary);
        // The empty braces are the end-of-stream iterator, so the whole file is read.
        std::vector<uint8_t> back((std::istreambuf_iterator<char>(f)), {});
        ASSERT_EQ(back.size(), sample.data.size());
        EXPECT_TRUE(back == sample.data);
      }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace sestava
