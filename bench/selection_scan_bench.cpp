// Full scans with a selection over 10^5 records: in memory (the evaluator
// alone) and through a data file (reading included), and the binary-search
// start on the same sorted file.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

#include "selection/selection.h"
#include "store/data_file.h"
#include "store/field_value.h"
#include "store/key_list.h"
#include "store/key_search.h"
#include "store/structure_text.h"

namespace {

using namespace sestava;
// Times selections over the same generated records, first held in a vector and then read from a
// data file. The file cases share one scan routine and differ only in the selection text, where a
// leading tilde asks for the binary-search start. Building the records or the file and compiling
// the selection happen before the timed loop.
constexpr int records = 100000;

// Parsed on the first call and then shared, so the records, the file and the selections all refer
// to one structure object.
const store::Structure& bench_structure() {
  static store::Structure s = store::parse_structure_text(
      "12 6\n"
      "cislo 4 2 200 2 32 9 13\n"
      "jmeno 2 4 0 12 58 12 13\n"
      "$\n");
  return s;
}

std::vector<store::Bytes> memory_records() {
  const store::Structure& s = bench_structure();
  std::vector<store::Bytes> out;
  for (int i = 0; i < records; ++i) {
    store::Bytes r(size_t(s.record_bytes), '\0');
    store::set_integer(r, s.fields[0], i);
    // Multiples of 7 get the second name: 0, 7, 14 and so on up to 99995, which is 14286 of the
    // 100000 records.
    store::set_text(s, r, s.fields[1], i % 7 ? "Novák" : "Černý");
    out.push_back(r);
  }
  return out;
}

void BM_MatchesInMemory(benchmark::State& state) {
  auto rows = memory_records();
  Selection sel = compile_selection("cislo 100/500 || jmeno ~~ cerny;", bench_structure());
  for (auto _ : state) {
    int n = 0;
    for (const auto& r : rows) n += sel.matches(r);
    benchmark::DoNotOptimize(n);
  }
  state.SetItemsProcessed(state.iterations() * records);
}
BENCHMARK(BM_MatchesInMemory)->Unit(benchmark::kMillisecond);

struct FileFixture {
  std::string dir, name;
  store::FileTable files;
  // Declared after files, so it is destroyed before the table it was opened with.
  std::unique_ptr<store::DataFile> d;
  FileFixture() {
    std::string pattern = (std::filesystem::temp_directory_path() / "sestava-selbench-XXXXXX").string();
    dir = mkdtemp(pattern.data());
    name = dir + "/b.rda";
    const store::Structure& s = bench_structure();
    store::DataFile::create(files, name, s, {});
    d = store::DataFile::open(files, name, store::FileMode::read_write, &s, {});
    for (const auto& r : memory_records()) {
      store::Bytes rec = r;
      d->append(rec);
    }
    // The records were appended with cislo rising from 0, so the whole file can be marked as
    // sorted by it.
    store::mark_sorted(*d, store::parse_key_list(s, "cislo."), records);
    d->flush();
  }
  ~FileFixture() {
    d->close();
    std::error_code ec;
    // The error_code form reports failure without throwing a filesystem error, which would end the
    // program if it left a destructor.
    std::filesystem::remove_all(dir, ec);
  }
};

void scan(benchmark::State& state, const char* text) {
  FileFixture f;
  Selection sel = compile_selection(text, bench_structure());
  for (auto _ : state) {
    uint32_t n = 0;
    select_records(*f.d, sel, [&](uint32_t, store::Bytes&) { return ++n, true; });
    benchmark::DoNotOptimize(n);
  }
}
void BM_FullScanFromFile(benchmark::State& state) { scan(state, "cislo 5000/5100;"); }
void BM_BinarySearchFromFile(benchmark::State& state) { scan(state, "~cislo 5000/5100;"); }
BENCHMARK(BM_FullScanFromFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BinarySearchFromFile)->Unit(benchmark::kMillisecond);

}  // namespace
