#include "runtime/shipped_error_file.h"

#include <map>
#include <vector>

#include "base/koi8.h"
#include "runtime/error_file.h"

namespace sestava {

std::string shipped_error_file() {
  static const std::map<int, const char*> texts = {
#define ERROR_TEXT(n, text) {n, text},
#include "runtime/error_texts.def"
#undef ERROR_TEXT
  };
  std::vector<std::string> list(size_t(texts.rbegin()->first));
  for (const auto& [n, t] : texts) list[size_t(n - 1)] = koi8::from_utf8(t);
  return build_error_file(list);
}

}  // namespace sestava
