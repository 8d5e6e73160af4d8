// Fuzz target: any bytes as the error file. A damaged file loads as empty,
// never reads past its end; a file that loads gives back its texts, and the
// texts written again load as the same texts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/error_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  sestava::ErrorFile f = sestava::ErrorFile::parse(bytes);
  std::vector<std::string> texts;
  for (int n = 1; n <= f.count(); ++n) texts.push_back(f.text(n));
  for (int n : {-1, 0, f.count() + 1, 32767})
    if (f.text(n).empty()) std::abort();
  if (f.count() == 0) return 0;
  sestava::ErrorFile again = sestava::ErrorFile::parse(sestava::build_error_file(texts));
  if (again.count() != f.count()) std::abort();
  for (int n = 1; n <= f.count(); ++n)
    if (again.text(n) != texts[size_t(n - 1)]) std::abort();
  return 0;
}
