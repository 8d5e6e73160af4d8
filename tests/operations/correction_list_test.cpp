// The correction list read into a record: what each item does, and that a
// bad item leaves the record as it was.
#include <gtest/gtest.h>

#include "error_of.h"
#include "operations/correction_list.h"
#include "store/field_value.h"
#include "store/structure_text.h"

namespace sestava::operations {
namespace {

const store::Structure s = store::parse_structure_text(
    "16 6\ncislo 4 2 0 2 32 8 13\njmeno 2 4 0 20 58 20 13\ncastka 4 14 200 2 32 9 13\n$\n");

struct Row {
  const char* text;
  int error;           // 0: applied
  CorrectionEnd end;
  const char* jmeno;   // afterwards
  const char* castka;
};

TEST(CorrectionList, ItemsSkipEndAndErrors) {
  const Row rows[] = {
      {"castka = 2.5 jmeno = \"Nový Čáp\"", 0, CorrectionEnd::done, "Nový Čáp", "2.50"},
      {"castka=7", 0, CorrectionEnd::done, "Starý", "7.00"},
      {"castka = 3 ; jmeno = Pryč", 0, CorrectionEnd::done, "Starý", "3.00"},
      {":", 0, CorrectionEnd::skip, "Starý", "1.00"},
      {"", 0, CorrectionEnd::done, "Starý", "1.00"},
      // The first item is not kept when a later one is wrong.
      {"castka = 9 vek = 3", unknown_correction_field, CorrectionEnd::done, "Starý", "1.00"},
      {"castka 9", errors::bad_field_list_answer, CorrectionEnd::done, "Starý", "1.00"},
      {"jmeno = X castka = abc", errors::invalid_number, CorrectionEnd::done, "Starý", "1.00"},
  };
  for (const Row& r : rows) {
    store::Bytes rec(size_t(s.record_bytes), '\0');
    store::set_text(s, rec, s.fields[1], "Starý");
    store::set_decimal(rec, s.fields[2], *parse_decimal("1", '.'));
    CorrectionEnd end = CorrectionEnd::done;
    EXPECT_EQ(testing::error_of([&] { end = apply_corrections(s, rec, r.text, '.'); }), r.error) << r.text;
    EXPECT_EQ(end, r.end) << r.text;
    auto trim = [](std::string t) { return t.substr(t.find_first_not_of(' '), t.find_last_not_of(' ') - t.find_first_not_of(' ') + 1); };
    EXPECT_EQ(trim(store::format_value(s, rec, s.fields[1])), r.jmeno) << r.text;
    EXPECT_EQ(trim(store::format_value(s, rec, s.fields[2])), r.castka) << r.text;
  }
}

}  // namespace
}  // namespace sestava::operations
