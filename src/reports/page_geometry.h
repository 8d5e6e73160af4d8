// The arithmetic of the drawn printing path that the `zo` switch, `.zoom`
// and `.setprninch` feed: graphic margins and driver margins in device
// pixels. Everything is computed in 64 bits and never divides by zero, so
// that a large zoom or resolution cannot overflow and a calibration of 0
// gives no margin rather than a crash.
#pragma once
#include <cstdint>

namespace sestava::reports {

// A graphic margin (the unit of `ok:x#` and `oo:x#`) in pixels:
// margin x resolution x zoom / 100 x 10 / calibration.
int64_t graphic_margin_pixels(int64_t margin, int64_t resolution, int64_t zoom_percent, int64_t calibration);

// A margin of driver command 27 in pixels: (vertical resolution x value x
// zoom + 127000) / 254000, at least 1.
int64_t command_margin_pixels(int64_t value, int64_t vertical_resolution, int64_t zoom_percent);

}  // namespace sestava::reports
