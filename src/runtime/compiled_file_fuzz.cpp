// Fuzz target for the reader of compiled command files: any bytes must be
// refused or turned into an input source whose labels and jump lines are
// safe to follow, never read out of bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "runtime/compiled_file.h"

namespace {

// What the jump handlers rely on: every label offset lies inside the text,
// every jump line names an existing label or the "no label" index.
void check_source(const sestava::Source& s) {
  for (const auto& l : s.labels)
    if (l.offset > s.data.size()) std::abort();
  size_t pos = 0;
  while (pos < s.data.size()) {
    size_t end = s.data.find('\n', pos);
    if (end == std::string::npos) end = s.data.size();
    uint8_t kind = uint8_t(s.data[pos]);
    if (kind >= sestava::compiled_call && kind <= sestava::compiled_goto) {
      if (end - pos < 9) std::abort();
      uint32_t v = 0;
      for (size_t i = 1; i < 9; ++i) {
        char c = s.data[pos + i];
        v = v << 4 | uint32_t(c <= '9' ? c - '0' : c - 'a' + 10);
      }
      if (v != 0xFFFFFFFFu && v >= s.labels.size()) std::abort();
    }
    pos = end + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (bool run_only : {false, true}) {
    auto image = sestava::parse_compiled_file(bytes, run_only, sestava::ScrambleKeys{0x2B71});
    if (!image) continue;
    sestava::Source s;
    sestava::image_to_source(*image, s);
    check_source(s);
  }
  return 0;
}
