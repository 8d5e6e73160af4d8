// Fuzz target: any bytes as a keyboard layout file. A bad line is a
// numbered error with the lines before it kept; what is kept stays inside
// the replacement room, and every replacement reads back inside it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/error.h"
#include "console/key_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16384) return 0;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  sestava::console::KeyLayout layout;
  try {
    layout.parse(text);
  } catch (const sestava::Unwind& u) {
    if (u.number == 0) std::abort();
  }
  size_t total = 0;
  for (sestava::KeyCode code = 0; code < sestava::console::layout_key_limit + 2; ++code) {
    std::vector<sestava::KeyCode> r = layout.replacement(code);
    if (!r.empty() && !layout.remapped(code)) std::abort();
    total += r.size();
  }
  if (total > size_t(sestava::console::layout_replacement_bytes)) std::abort();
  return 0;
}
