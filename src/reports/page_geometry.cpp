/*
 * Turns margins into whole device pixels, limiting each factor first so that the products cannot
 * overflow.
 */
#include "reports/page_geometry.h"

#include <algorithm>

namespace sestava::reports {

namespace {

// Inputs are held where their products stay far inside 64 bits.
constexpr int64_t input_max = 1'000'000;

// Three factors at this limit multiply to 10^18, which still fits into 64 bits.
int64_t held(int64_t v) { return std::clamp<int64_t>(v, -input_max, input_max); }

}  // namespace

int64_t graphic_margin_pixels(int64_t margin, int64_t resolution, int64_t zoom_percent, int64_t calibration) {
  if (calibration <= 0 || margin <= 0) return 0;
  return held(margin) * held(resolution) * held(zoom_percent) / 100 * 10 / calibration;
}

int64_t command_margin_pixels(int64_t value, int64_t vertical_resolution, int64_t zoom_percent) {
  constexpr int64_t half = 127000, unit = 254000;
  // Adding half a unit rounds to the nearest pixel: 600 x 100 x 100 is 23.6 units and gives 24.
  return std::max<int64_t>(1, (held(vertical_resolution) * held(value) * held(zoom_percent) + half) / unit);
}

}  // namespace sestava::reports
