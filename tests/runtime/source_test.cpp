#include "runtime/source.h"

#include <gtest/gtest.h>

#include <string>

namespace sestava {
namespace {

// A job file: the mark 40, 0 and at offset 8 where its program starts.
std::string job_file(uint32_t start, const std::string& after_header) {
  std::string h(40, '\0');
  h[0] = 40;
  for (int i = 0; i < 4; ++i) h[size_t(8 + i)] = char((start >> (8 * i)) & 0xFF);
  return h + after_header;
}

TEST(LoadSourceText, JobFileStart) {
  struct Case {
    const char* what;
    std::string bytes;
    bool loads;
    std::string program;  // the text from its start
  };
  const Case cases[] = {
      {"program after the header", job_file(40, ".a:\n;x\n"), true, ".a:\n;x\n"},
      {"end mark dropped", job_file(42, "ab;x\x1a"), true, ";x"},
      {"start inside the header", job_file(39, ";x\n"), false, ""},
      {"start past the file", job_file(44, ";x\n"), false, ""},
      // Found by fuzzing: the start at the end mark lay past the text once
      // the mark was dropped.
      {"start at the end mark", job_file(43, ";x\x1a"), true, ""},
  };
  for (const Case& c : cases) {
    auto t = load_source_text(c.bytes);
    ASSERT_EQ(t.has_value(), c.loads) << c.what;
    if (!t) continue;
    EXPECT_TRUE(t->job) << c.what;
    ASSERT_LE(t->text_start, t->text.size()) << c.what;
    EXPECT_EQ(t->text.substr(t->text_start), c.program) << c.what;
  }
}

}  // namespace
}  // namespace sestava
