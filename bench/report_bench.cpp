// Report lines per second: 10,000 records through a print block with three
// items per line into a print file (paged, with page header lines), and
// the same page logic for plain lines. bench/report_vs_enscript.sh sets the
// whole program against enscript for 65,000 lines.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "reports/line_stream.h"
#include "reports/print_block.h"
#include "reports/report_output.h"
#include "store/field_value.h"
#include "store/structure_text.h"

namespace {

using namespace sestava;

// Times two ways of filling a print file: records formatted by a compiled print block, and
// ready-made lines passed straight on. Both send their lines through a LineStream into a FileSink,
// so comparing the two shows what the formatting adds. Input rows and the compiled block are
// prepared before timing starts; settings, sink and stream are made anew in each pass, which
// starts the stream, emits, finishes and then commits to the same temporary path.
constexpr int records = 10000;
constexpr int plain_lines = 65000;

// mkstemp replaces the X characters in the array with a unique suffix and creates the file. Only
// the name is kept, so the caller has to remove the file.
std::string temporary_path() {
  char pattern[] = "/tmp/sestava-report-bench-XXXXXX";
  int fd = ::mkstemp(pattern);
  if (fd >= 0) ::close(fd);
  return pattern;
}

void PrintBlockIntoFile(benchmark::State& state) {
  store::Structure s = store::parse_structure_text(
      "20 3\n"
      "jmeno 2 2 0 12 58 12 13\n"
      "pocet 1 8 0 8 32 3 13\n"
      "kod 2 9 0 4 58 4 13\n"
      "$\n");
  // The names in the block have to be fields of the structure above.
  reports::PrintBlock block = reports::compile_print_block(".pr(jmeno:1:12 pocet:15:8 kod:25:4)", s);
  std::vector<store::Bytes> rows;
  for (int i = 0; i < records; ++i) {
    store::Bytes rec(size_t(s.record_bytes), '\0');
    // The names repeat after 97 records: record 100 gets Novak3.
    store::set_text(s, rec, s.fields[0], "Novak" + std::to_string(i % 97));
    store::set_integer(rec, s.fields[1], i);
    store::set_text(s, rec, s.fields[2], i % 2 ? "AB" : "CD");
    rows.push_back(std::move(rec));
  }
  std::string path = temporary_path();
  for (auto _ : state) {
    reports::ReportSettings settings;
    reports::FileSink file(path, reports::FileKind::plain, false, {}, [](int) {});
    // Declared after settings and file, so it is destroyed before both.
    reports::LineStream stream(settings, file);
    reports::ReportStart start;
    start.relation_name = "bench";
    stream.start(start);
    for (store::Bytes& rec : rows)
      reports::run_print_block(block, rec, s, [&](const std::string& l) { stream.emit(l); });
    stream.finish(true);
    file.commit(true);
  }
  std::remove(path.c_str());
  // Counts records, not the lines that reach the file, so page headers add time but no items.
  state.SetItemsProcessed(state.iterations() * records);
}
BENCHMARK(PrintBlockIntoFile)->Unit(benchmark::kMillisecond);

void PlainLinesIntoFile(benchmark::State& state) {
  std::vector<std::string> lines;
  for (int i = 0; i < plain_lines; ++i) lines.push_back(std::to_string(i) + " radek sestavy s nekolika slovy");
  std::string path = temporary_path();
  for (auto _ : state) {
    reports::ReportSettings settings;
    reports::FileSink file(path, reports::FileKind::plain, false, {}, [](int) {});
    reports::LineStream stream(settings, file);
    reports::ReportStart start;
    start.relation_name = "bench";
    stream.start(start);
    for (const std::string& l : lines) stream.emit(l);
    stream.finish(true);
    file.commit(true);
  }
  std::remove(path.c_str());
  state.SetItemsProcessed(state.iterations() * plain_lines);
}
BENCHMARK(PlainLinesIntoFile)->Unit(benchmark::kMillisecond);

}  // namespace
