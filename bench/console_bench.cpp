// Rendering speed of the screen: a full repaint of the 80 x 25 text screen
// and of the largest graphic-text screen, in cells per second, and the cost
// of one changed cell through deferred painting's dirty rectangle.
#include <benchmark/benchmark.h>

#include <string>

#include "console/font.h"
#include "console/screen.h"

using namespace sestava::console;

namespace {

struct CountingSink : DisplaySink {
  int rects = 0;
  void invalidate(const PixelRect&) override { ++rects; }
};

void fill(Screen& s, int round) {
  std::string row(size_t(s.columns()), 'a');
  for (int r = 0; r < s.rows(); ++r) {
    for (int c = 0; c < s.columns(); ++c) row[size_t(c)] = char('A' + (r + c + round) % 26);
    s.write_text(r * s.cell_height(), 0, row, uint16_t(0x10 + (r + round) % 15 + 1));
  }
}

void BM_FullRepaint80x25(benchmark::State& state) {
  Screen s;
  s.set_font_dir(SESTAVA_FONT_DIR);
  s.set_mode(13);
  int round = 0;
  for (auto _ : state) fill(s, round++);
  state.SetItemsProcessed(state.iterations() * s.rows() * s.columns());
  state.SetLabel("items = cells");
}
BENCHMARK(BM_FullRepaint80x25);

void BM_FullRepaintLargestGraphicText(benchmark::State& state) {
  // The largest screen the buffers are made for, in 4 x 6 positioning
  // cells, written with the 8 x 8 font (two cells per character).
  ScreenLimits limits;
  Screen s(limits);
  FontSet fonts;
  fonts.load_list(std::string(SESTAVA_FONT_DIR) + "/font5w", SESTAVA_FONT_DIR);
  s.set_graphic_text(fonts, limits.display_width, limits.display_height);
  std::string row(size_t(s.columns() / 2), 'a');
  int round = 0;
  for (auto _ : state) {
    for (int r = 0; r < s.rows(); ++r)
      s.write_text(r * s.cell_height(), 0, row, uint16_t(0x0100 | (0x17 + round % 8)));
    ++round;
  }
  state.SetItemsProcessed(state.iterations() * s.rows() * s.columns());
  state.SetLabel(std::to_string(s.columns()) + "x" + std::to_string(s.rows()) + " cells");
}
BENCHMARK(BM_FullRepaintLargestGraphicText);

void BM_OneCellThroughDirtyRectangle(benchmark::State& state) {
  Screen s;
  s.set_font_dir(SESTAVA_FONT_DIR);
  s.set_mode(13);
  CountingSink sink;
  s.set_sink(&sink);
  fill(s, 0);
  int round = 0;
  for (auto _ : state) {
    s.begin_deferred();
    uint16_t c = uint16_t('a' + round++ % 26);
    s.write_cells(12 * s.cell_height(), 40 * s.cell_width(), &c, 1, 0x1E);
    s.end_deferred();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OneCellThroughDirtyRectangle);

}  // namespace
