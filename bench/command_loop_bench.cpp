// Statements per second of the command loop: a long run of text statements
// into a sink, comments and keyword lookups, read from a command file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "runtime/host.h"
#include "runtime/command_loop.h"
#include "runtime/keywords.h"
#include "runtime/runtime.h"
#include "shell/system.h"

namespace sestava {
namespace {

// Writes a command file of repeated three-line groups, then times the interpreter running it
// against a host that throws its output away and only adds up the text bytes. Host, key ring and
// runtime are built anew inside each timed pass, so their set-up is part of the measured time. A
// second benchmark leaves the runtime out and times keyword lookup alone on a few sample lines.
class SinkHost : public Host {
 public:
  void window_text(std::string_view t, int) override { bytes += t.size(); }
  void window_newline() override {}
  void message_line(std::string_view) override {}
  void status_line(std::string_view) override {}
  void message_box(std::string_view, std::string_view) override {}
  void beep() override {}
  void idle_wait(int) override {}
  bool input_exhausted() const override { return true; }
  size_t bytes = 0;
};

void BM_CommandLoop(benchmark::State& state) {
  const int statements = int(state.range(0));
  auto dir = std::filesystem::temp_directory_path() / "sestava-bench";
  std::filesystem::create_directories(dir);
  {
    std::ofstream f(dir / "run.cmd", std::ios::binary);
    // Each round writes three lines: an argument of 300000 gives 100000 rounds and 300000
    // statements. Keep the argument a multiple of three, or the item count set below exceeds the
    // lines written.
    for (int i = 0; i < statements / 3; ++i) f << ";text statement number " << i << "\n.; a comment\n.nosound\n";
  }
  std::filesystem::current_path(dir);
  for (auto _ : state) {
    SinkHost host;
    KeyRing ring;
    Settings s;
    s.batch = true;
    Runtime rt(host, ring, s);
    assemble_system(rt);
    run_interpreter(rt, {"run"});
    benchmark::DoNotOptimize(host.bytes);
  }
  state.SetItemsProcessed(state.iterations() * statements);
}
BENCHMARK(BM_CommandLoop)->Arg(300000)->Unit(benchmark::kMillisecond);

void BM_KeywordLookup(benchmark::State& state) {
  std::string lines[] = {".sets a=1", "zuz", ".if a = 1", ";text", "cls", ".end_do", "notakeyword=1"};
  for (auto _ : state)
    for (auto& l : lines) benchmark::DoNotOptimize(lookup_keyword(l, 0, keyword_lower_koi8));
  state.SetItemsProcessed(state.iterations() * 7);
}
BENCHMARK(BM_KeywordLookup);

}  // namespace
}  // namespace sestava
