// The scrolling list over a million items: opening it (the first page drawn
// and the list left with Esc) and paging through it, each reading only the
// rows on the screen from its provider. Items per second are lists opened or
// pages turned.
#include <benchmark/benchmark.h>

#include <string>

#include "console/console_host.h"
#include "console/list_engine.h"

using namespace sestava;
using namespace sestava::console;

namespace {

// A million numbered lines, made when asked for, as a relation or a file
// of lines gives them.
struct MillionLines : ItemProvider {
  int count() override { return 1'000'000; }
  std::string item(int n) override { return "radek " + std::to_string(n + 1) + " textu seznamu"; }
  int widest() override { return 28; }
  void set_mark(int, bool) override {}
};

ListSettings settings() {
  ListSettings s;
  s.descriptor[list_byte::frame] = 0x4F;
  s.descriptor[list_byte::remove_window] = 1;
  s.row = 1, s.column = 1, s.rows = 21, s.columns = 60;
  return s;
}

void BM_OpenMillionItemList(benchmark::State& state) {
  ConsoleHost host;
  MillionLines items;
  const ListSettings s = settings();
  for (auto _ : state) {
    host.key_ring()->push(key::escape);
    benchmark::DoNotOptimize(run_list(host, s, items));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OpenMillionItemList)->Unit(benchmark::kMillisecond);

void BM_PageThroughMillionItemList(benchmark::State& state) {
  ConsoleHost host;
  MillionLines items;
  const ListSettings s = settings();
  constexpr int pages = 30;  // the key ring holds 31 keys
  for (auto _ : state) {
    for (int i = 0; i < pages; ++i) host.key_ring()->push(key::page_down);
    host.key_ring()->push(key::escape);
    benchmark::DoNotOptimize(run_list(host, s, items));
  }
  state.SetItemsProcessed(state.iterations() * pages);
  state.SetLabel("items = pages");
}
BENCHMARK(BM_PageThroughMillionItemList)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// A menu of twenty items as `.menu(` shows it: framed, with letter
// selection and a label, drawn and left with Esc.
void BM_DrawTwentyItemMenu(benchmark::State& state) {
  ConsoleHost host;
  ListSettings s;
  s.descriptor[list_byte::frame] = 0x4F;
  s.descriptor[list_byte::letters] = 1;
  s.descriptor[list_byte::remove_window] = 1;
  s.row = 2, s.column = 2;
  std::vector<std::string> texts;
  for (int i = 1; i <= 20; ++i) texts.push_back("volba cislo " + std::to_string(i));
  for (auto _ : state) {
    TextItems items(texts, "Volby", "Esc - konec");
    host.key_ring()->push(key::escape);
    benchmark::DoNotOptimize(run_list(host, s, items));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DrawTwentyItemMenu)->Unit(benchmark::kMicrosecond);

}  // namespace
