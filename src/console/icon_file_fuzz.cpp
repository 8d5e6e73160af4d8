// Fuzz target for the icon reader: any bytes must be refused or give a
// picture within the size limit whose pixels fill exactly its rows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "console/icon_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (int wanted : {16, sestava::console::default_icon_size, 256}) {
    sestava::console::IconResult r = sestava::console::read_icon(bytes, wanted);
    if (!r.image) {
      if (r.fault == sestava::console::IconFault::none) std::abort();
      continue;
    }
    const auto& i = *r.image;
    if (i.width <= 0 || i.height <= 0 || i.width > sestava::console::icon_side_max ||
        i.height > sestava::console::icon_side_max)
      std::abort();
    if (i.rgba.size() != size_t(i.width) * size_t(i.height) * 4) std::abort();
  }
  return 0;
}
