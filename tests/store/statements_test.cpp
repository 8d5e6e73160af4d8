#include <gtest/gtest.h>

#include <cstdio>

#include "frontends/headless_host.h"
#include "base/koi8.h"
#include "base/error.h"
#include "runtime/runtime.h"
#include "store/statements/database_state.h"
#include "store/statements/field_variables.h"
#include "store/statements/record_selection.h"
#include "store/structure_text.h"
#include "statements/cursor_fixture.h"
#include "temp_dir.h"

namespace sestava {
namespace {

using store::testing::TempDir;

// cislo dd(8), jmeno re(6), castka dd(5.2), den da.
constexpr const char* structure_text =
    "12 6\ncislo 4 2 0 2 32 8 13\njmeno 2 4 0 6 58 6 13\ncastka 4 7 200 2 32 9 13\nden 10 9 0 1 32 8 13\n$\n";

class CursorFixture : public testing::CursorTest {
 protected:
  void SetUp() override { open_cursor(structure_text); }
  Value number(const char* text) {
    Value v;
    v.number = *parse_decimal(text);
    return v;
  }
  Value text(const char* t) {
    Value v;
    v.kind = Value::Kind::text;
    v.text = koi8::from_utf8(t);
    return v;
  }
  // Returns 0 when the value is taken, otherwise the number carried by the thrown Unwind. Clearing
  // abort_state lets later calls in the same test use the runtime again after a refusal.
  int error_of(const std::string& name, const Value& v) {
    try {
      store_field_variable(*rt_, name, v);
    } catch (const Unwind& u) {
      rt_->regs.abort_state = 0;
      return u.number;
    }
    return 0;
  }
  // Dereferences the result unchecked, so the name must exist; the text is in KOI-8.
  std::string shown(const std::string& name) { return value_text(*field_variable_value(*rt_, name)); }

};

TEST_F(CursorFixture, SelectionIsTheSelectionLanguageOfTheStructure) {
  ASSERT_EQ(error_of("o.cislo", number("12")), 0);
  ASSERT_EQ(error_of("o.jmeno", text("Prvni")), 0);
  ASSERT_EQ(error_of("o.castka", number("2.5")), 0);
  struct {
    const char* expression;
    int outcome;  // 1 holds, 0 fails, else the error number
  } cases[] = {
      {"jmeno Prvni", 1},              // a blank is equality
      {"jmeno Druhy", 0},
      {"cislo 10/20", 1},              // an interval
      {"cislo - 1,2,3", 1},            // a negated list
      {"cislo 1,2,12 castka > 2", 1},  // conditions joined by "and"
      {"cislo == 1 || castka >> 2", 1},
      {"jmeno >> Hz", 1},              // Czech order: "P" after "H"
      {"jmeno ~~ PRVNI", 1},
      {"nic == 1", 71},                // no such field
      {"cislo = 12", 80},              // "=" is no operator of this language
      {"(cislo == 12", 199},
  };
  for (const auto& c : cases) {
    int outcome = 0;
    try {
      outcome = RecordSelection(*rt_, *cursor_, c.expression).matches() ? 1 : 0;
    } catch (const Unwind& u) {
      outcome = u.number;
    }
    EXPECT_EQ(outcome, c.outcome) << c.expression;
  }
}

TEST_F(CursorFixture, FieldsTakeValuesInTheirOwnFormat) {
  EXPECT_EQ(error_of("o.castka", number("12.345")), 0);
  EXPECT_EQ(shown("o.castka"), "12.35");  // rounded to the field's decimals
  EXPECT_EQ(error_of("o.cislo", text(" 42 ")), 0);
  EXPECT_EQ(shown("o.cislo"), "42");
  // The limit counts KOI-8 bytes, one for a letter: "Příliš" is exactly six there but nine in
  // UTF-8.
  EXPECT_EQ(error_of("o.jmeno", text("Příliš dlouhé")), 0);
  EXPECT_EQ(koi8::to_utf8(shown("o.jmeno")), "Příliš");  // cut to six bytes
  EXPECT_EQ(error_of("o.jmeno", number("7")), 0);
  EXPECT_EQ(shown("o.jmeno"), "7");
  EXPECT_EQ(error_of("o.den", number("60000")), 0);
  EXPECT_EQ(shown("o.den"), "60000");  // a date reads back as its day number
}

TEST_F(CursorFixture, ValuesThatDoNotFitAreRefusedAndChangeNothing) {
  // Gives the field a known value, so that a refused assignment which still wrote something would
  // show at the end.
  ASSERT_EQ(error_of("o.cislo", number("5")), 0);
  struct {
    const char* field;
    Value value;
    int error;
  } cases[] = {
      {"o.cislo", number("123456789"), 275},  // nine digits in an eight-digit field
      {"o.cislo", text("pět"), 63},
      {"o.neni", number("1"), 100},
  };
  for (auto& c : cases) EXPECT_EQ(error_of(c.field, c.value), c.error) << c.field;
  EXPECT_EQ(shown("o.cislo"), "5");
  EXPECT_FALSE(field_variable_value(*rt_, "x.cislo")) << "no cursor of that name";
}

TEST_F(CursorFixture, TheRuntimeClosesItsCursorsBeforeItsFileTable) {
  store_field_variable(*rt_, "o.cislo", number("9"));
  cursor_->file->append(cursor_->record);
  // The name is copied while the runtime lives: resetting it destroys the cursor and leaves
  // cursor_ dangling. No structure is passed to the open below, so the file has to be readable
  // from its own header.
  std::string name = cursor_->file->name();
  rt_.reset();  // cursors close before the file table goes
  store::FileTable files;
  auto d = store::DataFile::open(files, name, store::FileMode::read, nullptr, {});
  EXPECT_EQ(d->count(), 1u);
}

}  // namespace
}  // namespace sestava
