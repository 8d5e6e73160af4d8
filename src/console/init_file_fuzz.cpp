// Fuzz target: any bytes as an init file and as a key settings file. Every
// section is read as at start-up and as `.init` and `.initx` read it; the
// values taken must stay inside the ranges the console relies on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/error.h"
#include "console/init_file.h"

namespace {

void check(const sestava::console::InitSettings& s, int max_colours) {
  if (s.colour_count < 0 || s.colour_count > max_colours) std::abort();
  if (s.user_colour_count < 0 || s.user_colour_count > 16) std::abort();
  if (s.user_pairs.size() > size_t(sestava::console::user_colour_pair_limit)) std::abort();
  for (size_t i = 0; i < s.key_labels.size(); ++i) {
    const auto& t = s.key_labels[i];
    if (t.labels.size() != t.no_room.size() || t.keys.size() > size_t(sestava::console::key_label_keys[i]))
      std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16384) return 0;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  for (int max_colours : {sestava::console::init_colour_entries, sestava::console::initx_colour_entries}) {
    for (int section = 0; section <= 7; ++section) {
      try {
        check(sestava::console::read_init_file(text, section, max_colours, "/init/"), max_colours);
      } catch (const sestava::Unwind&) {
      }
    }
  }
  try {
    sestava::console::read_key_settings(text);
  } catch (const sestava::Unwind&) {
  }
  return 0;
}
