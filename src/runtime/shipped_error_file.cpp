#include "runtime/shipped_error_file.h"

#include <map>
#include <vector>

#include "base/koi8.h"
#include "runtime/error_file.h"

namespace sestava {

std::string shipped_error_file() {
  // Numbers the program ships no text for stay out: they are empty entries
  // of the file, and the file ends with the last number that has a text.
  static const std::map<int, const char*> texts = [] {
    std::map<int, const char*> m;
#define ERROR(number, name, text) \
  if (*(text)) m.emplace(number, text);
#include "base/errors.def"
#undef ERROR
    return m;
  }();
  std::vector<std::string> list(size_t(texts.rbegin()->first));
  for (const auto& [n, t] : texts) list[size_t(n - 1)] = koi8::from_utf8(t);
  return build_error_file(list);
}

}  // namespace sestava
