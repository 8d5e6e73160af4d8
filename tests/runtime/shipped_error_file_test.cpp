#include "runtime/shipped_error_file.h"

#include <gtest/gtest.h>

#include "base/koi8.h"
#include "runtime/error_file.h"
#include "runtime/messages.h"

namespace sestava {
namespace {

// Every error reads back by its number: its shipped text, or the fallback
// "Chyba číslo n" where the program ships none. The file ends with the last
// number that has a text, and its signed 16-bit offsets keep it below 32 KB.
TEST(ShippedErrorFile, EveryErrorReadsBackByItsNumber) {
  const std::string bytes = shipped_error_file();
  EXPECT_LT(bytes.size(), 32768u);
  ErrorFile f = ErrorFile::parse(bytes);
  int last_with_text = 0;
#define ERROR(number, name, shipped)                                                         \
  {                                                                                          \
    const std::string_view t = shipped;                                                      \
    if (!t.empty()) last_with_text = number;                                                 \
    EXPECT_EQ(f.text(number), t.empty() ? fallback_error_text(number) : koi8::from_utf8(t)) << #name; \
  }
#include "base/errors.def"
#undef ERROR
  EXPECT_EQ(f.count(), last_with_text);
}

}  // namespace
}  // namespace sestava
