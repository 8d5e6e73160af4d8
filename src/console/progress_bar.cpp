/*
 * Draws the bar of a long run on the screen's text cells. A negative report opens the run, fixing
 * its length and start time; later reports pass a chain of early exits, and one that brings a new
 * whole percentage is laid out by text() and written. init() has to give a positive length first,
 * or reports do nothing.
 */
#include "console/progress_bar.h"

#include <algorithm>

#include "console/box_chars.h"
#include "console/screen.h"

namespace sestava::console {

namespace {

// The light shade of the internal code page's block characters.
uint8_t light_shade() {
  for (int c = 128; c < 256; ++c)
    if (block_shape(uint8_t(c)) == BlockShape::light_shade) return uint8_t(c);
  // Reached when the current page has no light shade among its upper 128 bytes.
  return '#';
}

}  // namespace

// Length 20 and k = 3 of 8 give 60 / 8 = 7 shaded cells, 13 blanks and " 37% " with its width
// padded to three digits.
std::string ProgressBar::text(const ProgressBarSpec& spec, int64_t k, int64_t total, uint8_t shade) {
  k = std::clamp<int64_t>(k, 0, total);
  const int filled = total > 0 ? int(k * spec.length / total) : 0;
  std::string t = spec.label;
  if (!t.empty()) t += ' ';
  t += std::string(size_t(filled), char(shade)) + std::string(size_t(spec.length - filled), ' ');
  if (spec.percent) {
    char pct[16];
    std::snprintf(pct, sizeof pct, " %3d%% ", total > 0 ? int(k * 100 / total) : 0);
    t += pct;
  }
  return t;
}

bool ProgressBar::report(Screen& screen, int64_t value, bool enabled, uint16_t default_attr, Clock::time_point now) {
  if (!initialised()) return false;
  if (value < 0) {
    total_ = -value;
    // No percentage equals -1, so even 0 % counts as a change.
    shown_percent_ = -1;
    started_ = now;
    return false;
  }
  if (total_ <= 0 || !enabled) return false;
  if (now - started_ < std::chrono::milliseconds(int64_t(spec_.delay_ticks) * progress_tick_ms)) return false;
  const int64_t k = std::clamp<int64_t>(value, 0, total_);
  const int percent = int(k * 100 / total_);
  if (percent == shown_percent_) return false;
  shown_percent_ = percent;
  const std::string t = text(spec_, k, total_, light_shade());
  // On 25 rows the default is row 23, the last but one.
  const int row = spec_.row >= 0 ? spec_.row : std::max(screen.text_rows() - 2, 0);
  const int column = spec_.column >= 0 ? spec_.column : 0;
  const uint16_t attr = spec_.attr >= 0 ? uint16_t(spec_.attr) : default_attr;
  if (row >= screen.text_rows() || column >= screen.text_columns()) return false;
  const size_t room = size_t(screen.text_columns() - column);
  screen.write_text(row * screen.text_cell_height(), column * screen.text_cell_width(), t.substr(0, room), attr);
  return true;
}

}  // namespace sestava::console
