// Implode and explode throughput against zlib's deflate and inflate on text,
// binary and incompressible data; the counters "ratio" give the compressed
// size as a share of the original.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <vector>

#include "comm/archive/explode.h"
#include "comm/archive/implode.h"

namespace {

using namespace sestava;

// 4 << 20 is 4,194,304 bytes; each kind of sample is cut to exactly this length.
constexpr size_t sample_size = 4 << 20;

// Builds a kind of data on its first request and keeps it in a function static, so the four
// benchmarks work on identical bytes and generation stays outside their timed loops. The returned
// reference remains valid for the whole run. `kind` indexes the array unchecked and must be 0 to
// 2.
const std::vector<uint8_t>& sample(int kind) {
  static std::vector<uint8_t> data[3];
  std::vector<uint8_t>& d = data[kind];
  if (!d.empty()) return d;
  // The fixed seed makes the bytes the same in every run, which keeps ratios comparable between
  // runs.
  std::mt19937 rng(42 + kind);
  if (kind == 0) {  // text: words, numbers and line ends of a report
    static const char* words[] = {"Relace ", "obsahuje ", "vety ", "soucet: ", "polozka ",
                                  "datum ", "12.05.2024 ", "\r\n", "Sestava ", "tisk "};
    while (d.size() < sample_size) {
      const char* w = words[rng() % 10];
      d.insert(d.end(), w, w + std::strlen(w));
      if (rng() % 7 == 0) {
        std::string n = std::to_string(rng() % 100000) + " ";
        d.insert(d.end(), n.begin(), n.end());
      }
    }
  } else if (kind == 1) {  // binary: fixed records of little-endian words
    while (d.size() < sample_size) {
      uint32_t id = uint32_t(d.size() / 32);
      for (int k = 0; k < 4; ++k) d.push_back(uint8_t(id >> (8 * k)));
      for (int k = 0; k < 12; ++k) {
        // The first six words stay below 16, so their high byte is zero; the other six reach 3999
        // (0x0F9F), so their high byte is at most 15. This leaves redundancy for the coders to
        // find.
        uint16_t v = uint16_t(rng() % (k < 6 ? 16 : 4000));
        d.push_back(uint8_t(v));
        d.push_back(uint8_t(v >> 8));
      }
    }
  } else {  // incompressible
    while (d.size() < sample_size) d.push_back(uint8_t(rng()));
  }
  // The text and binary loops stop only after a whole word or record and may overshoot: 149,797
  // records of 28 bytes make 4,194,316 bytes, 12 too many.
  d.resize(sample_size);
  return d;
}

std::vector<uint8_t> deflate_all(const std::vector<uint8_t>& in, int level) {
  // `size` goes into compress2 as the buffer's capacity and comes back as the compressed length.
  // Starting from compressBound gives room even for data that grow.
  uLongf size = compressBound(uLong(in.size()));
  std::vector<uint8_t> out(size);
  compress2(out.data(), &size, in.data(), uLong(in.size()), level);
  out.resize(size);
  return out;
}

void BM_Implode(benchmark::State& state) {
  const auto& in = sample(int(state.range(0)));
  ImplodeOptions options;
  options.mode = state.range(1) ? implode_format::LiteralMode::ascii : implode_format::LiteralMode::binary;
  size_t out = 0;
  for (auto _ : state) {
    auto packed = implode(in, options);
    out = packed.size();
    benchmark::DoNotOptimize(packed.data());
  }
  // Throughput counts uncompressed bytes here and in the other three benchmarks, so packing and
  // unpacking rates can be compared directly.
  state.SetBytesProcessed(int64_t(state.iterations() * in.size()));
  state.counters["ratio"] = double(out) / double(in.size());
}

void BM_Explode(benchmark::State& state) {
  const auto& in = sample(int(state.range(0)));
  ImplodeOptions options;
  options.mode = state.range(1) ? implode_format::LiteralMode::ascii : implode_format::LiteralMode::binary;
  // Packed once before the loop, so only the decoding is timed.
  auto packed = implode(in, options);
  for (auto _ : state) {
    auto back = explode_or_fail(packed);
    benchmark::DoNotOptimize(back.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations() * in.size()));
}

void BM_Deflate(benchmark::State& state) {
  const auto& in = sample(int(state.range(0)));
  size_t out = 0;
  for (auto _ : state) {
    // The timed work includes allocating and zero-filling the output buffer inside deflate_all.
    auto packed = deflate_all(in, int(state.range(1)));
    out = packed.size();
    benchmark::DoNotOptimize(packed.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations() * in.size()));
  state.counters["ratio"] = double(out) / double(in.size());
}

void BM_Inflate(benchmark::State& state) {
  const auto& in = sample(int(state.range(0)));
  auto packed = deflate_all(in, int(state.range(1)));
  std::vector<uint8_t> back(in.size());
  for (auto _ : state) {
    // uncompress overwrites `size` with the number of bytes produced, so the capacity is set again
    // for each pass.
    uLongf size = uLongf(back.size());
    uncompress(back.data(), &size, packed.data(), uLong(packed.size()));
    benchmark::DoNotOptimize(back.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations() * in.size()));
}

// First argument: 0 text, 1 binary, 2 incompressible. Second: literal mode
// (0 binary, 1 ASCII) for implode, compression level for deflate.
BENCHMARK(BM_Implode)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Explode)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Deflate)->ArgsProduct({{0, 1, 2}, {6, 9}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Inflate)->ArgsProduct({{0, 1, 2}, {6}})->Unit(benchmark::kMillisecond);

}  // namespace
