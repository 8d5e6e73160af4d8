// The progress bar of `.init_bar` and `.show_bar`: a label, a bar of a
// given length filled with the light shade in proportion to the steps done,
// and an optional percentage field. It is drawn only when the percentage
// changes, never before its delay has passed, and never for a run of no
// steps (a total of 0 draws nothing instead of dividing by it).
#pragma once
#include <chrono>
#include <cstdint>
#include <string>

namespace sestava::console {

class Screen;

struct ProgressBarSpec {
  int row = -1, column = -1;   // text cells from 0; -1: the default place
  int length = 20;             // cells of the bar
  bool percent = false;        // " xxx% " after the bar
  int attr = -1;               // -1: the default colour
  int delay_ticks = 0;         // 55 ms ticks before it is first drawn
  std::string label;           // at most 11 characters
};
constexpr size_t progress_label_max = 11;
constexpr int progress_tick_ms = 55;

class ProgressBar {
 public:
  using Clock = std::chrono::steady_clock;
  void init(const ProgressBarSpec& spec) {
    spec_ = spec;
    if (spec_.label.size() > progress_label_max) spec_.label.resize(progress_label_max);
    total_ = 0;
    shown_percent_ = -1;
  }
  bool initialised() const { return spec_.length > 0; }
  // A negative value starts a run of -value steps; a later value k draws k
  // of them (clamped to the run). False when nothing was drawn.
  bool report(Screen& screen, int64_t value, bool enabled, uint16_t default_attr, Clock::time_point now);
  // The text the bar shows for k of total steps (the shade byte given).
  static std::string text(const ProgressBarSpec& spec, int64_t k, int64_t total, uint8_t shade);

 private:
  ProgressBarSpec spec_{-1, -1, 0, false, -1, 0, {}};
  int64_t total_ = 0;
  int shown_percent_ = -1;
  Clock::time_point started_{};
};

}  // namespace sestava::console
