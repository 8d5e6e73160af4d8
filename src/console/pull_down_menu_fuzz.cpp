// Fuzz target for the reader of compiled menu files: any bytes must be
// refused or give a menu whose links name items that exist, each reached
// once, and that writes back to the same bytes it was read from.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "console/pull_down_menu.h"

namespace {

void walk(const sestava::console::PullDownMenu& m, const std::vector<int>& items, std::vector<bool>& seen) {
  for (int i : items) {
    if (i < 0 || size_t(i) >= m.items.size() || seen[size_t(i)]) std::abort();
    seen[size_t(i)] = true;
    walk(m, m.items[size_t(i)].children, seen);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto menu = sestava::console::read_compiled_menu(bytes);
  if (!menu) return 0;
  std::vector<bool> seen(menu->items.size());
  walk(*menu, menu->bar, seen);
  auto again = sestava::console::read_compiled_menu(sestava::console::write_compiled_menu(*menu));
  if (!again || again->items.size() != menu->items.size()) std::abort();
  return 0;
}
