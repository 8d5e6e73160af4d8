/*
 * Compiles small arithmetic texts against a five-field record, runs them and checks what the
 * record, the registers or the runtime's variables hold afterwards. The fixture owns the structure
 * and one record buffer; blocks change that buffer in place, and amount() and count() read two of
 * its fields back. Registers and variables outlive a single run, so several checks depend on the
 * order of runs before them. Failures are compared by error number, with compile and run wrapped
 * together where the error may come from either step and compile alone where the text itself must
 * be refused.
 */
#include "selection/arithmetic_block.h"

#include <gtest/gtest.h>

#include "error_of.h"
#include "base/koi8.h"
#include "runtime/expressions.h"
#include "runtime/runtime.h"
#include "base/error.h"
#include "store/field_value.h"
#include "store/structure_text.h"
#include "batch_system.h"

namespace sestava {
namespace {

using store::Bytes;
using sestava::testing::error_of;

class BlockTest : public ::testing::Test {
 protected:
  // The order of these lines is the order of s.fields, which the tests address by index: jmeno is
  // 0, castka 1, datum 2, pocet 3 and kod 4. A field inserted in the middle would shift the
  // indexes used below.
  store::Structure s = store::parse_structure_text(
      "20 6\n"
      "jmeno 2 2 0 12 58 12 13\n"
      "castka 4 8 200 2 32 9 13\n"
      "datum 10 10 0 16 32 10 13\n"
      "pocet 1 11 0 8 32 3 13\n"
      "kod 2 12 0 4 58 4 13\n"
      "$\n");
  // Sized from s.record_bytes, so s must stay declared before rec: members are initialised in
  // declaration order.
  Bytes rec = Bytes(size_t(s.record_bytes), '\0');

  // gtest calls this before each test, and the table test calls it again for each case. It
  // rewrites all five fields, so whatever an earlier block changed is put back.
  void SetUp() override {
    store::set_text(s, rec, s.fields[0], "Novak");
    store::set_decimal(rec, s.fields[1], *parse_decimal("10.50"));
    // Months count 31 days and years 372, with 1830 as year zero, so 1.1.2000 is 170 * 372 =
    // 63240.
    store::set_day_number(rec, s.fields[2], (2000 - 1830) * 372);  // 1.1.2000
    store::set_integer(rec, s.fields[3], 3);
    store::set_text(s, rec, s.fields[4], "AB");
  }
  std::string amount() { return to_string(store::get_decimal(rec, s.fields[1])); }
  int64_t count() { return store::get_integer(rec, s.fields[3]); }
};

TEST_F(BlockTest, AssignmentsChangeFieldsAndRegisters) {
  // A condition in front guards the assignments after it, and a comma keeps the next one under the
  // same condition: with pocet 3 the left alternative holds, so both castka = 1 and pocet = 7 are
  // done. In the q1 case, q1 becomes 21.00, which is above 20, so pocet turns 9; the newline
  // starts a new statement and castka becomes 22.00. The date case is 0 days plus 371 days (11 *
  // 31 + 30).
  const struct {
    const char* text;
    const char* amount;
    int count;
  } cases[] = {
      {"castka = castka * 2", "21.00", 3},
      {"castka = 1.5 * 1.5", "2.30", 3},  // one place, rounded half away from zero
      {"castka += 0.25; pocet++", "10.75", 4},
      {"castka -= 20", "-9.50", 3},
      {"pocet--; pocet--", "10.50", 1},
      {"castka = (castka + 1.5) / 4", "3.00", 3},
      {"castka = -castka + pocet", "-7.50", 3},
      {"pocet 3 castka = 0", "0.00", 3},
      {"pocet 4 castka = 0", "10.50", 3},
      {"pocet == 3 || kod XY castka = 1, pocet = 7", "1.00", 7},
      {"q1 = castka * 2; q1 > 20 pocet = 9\ncastka = q1 + 1", "22.00", 9},
      {"castka = 1.1.2000 - datum + 31.12.1999 - 1.1.1999", "371.00", 3},
  };
  for (const auto& c : cases) {
    // Without this reset the second case would start from the 21.00 left by the first.
    SetUp();
    ArithmeticBlock b = compile_arithmetic_block(c.text, s);
    b.run(rec);
    EXPECT_EQ(amount(), c.amount) << c.text;
    EXPECT_EQ(count(), c.count) << c.text;
  }
}

TEST_F(BlockTest, TextsAndDates) {
  // Both + and | join texts here. Adding 31 to the date moves it exactly one month on, because
  // each month has 31 day numbers.
  ArithmeticBlock b = compile_arithmetic_block("jmeno = \"Pan \" + jmeno; kod = kod | \"CD\"; datum = datum + 31", s);
  b.run(rec);
  EXPECT_EQ(store::get_text(s, rec, s.fields[0]), "Pan Novak");
  EXPECT_EQ(store::get_text(s, rec, s.fields[4]), "ABCD");
  EXPECT_EQ(store::get_day_number(rec, s.fields[2]), (2000 - 1830) * 372 + 31);  // 1.2.2000
  // A raw buffer is changed in place.
  Bytes raw = rec;
  // The pointer carries no length, so the buffer must hold a whole record. 200 also shows that the
  // one-byte field reads back unsigned; 256 is the first value too large for it.
  compile_arithmetic_block("pocet = 200", s).run(reinterpret_cast<uint8_t*>(raw.data()));
  EXPECT_EQ(store::get_integer(raw, s.fields[3]), 200);
}

TEST_F(BlockTest, RegistersAreSharedWithTheSelection) {
  SelectionSettings settings;
  // The register set must exist before both compilations, as the selection and the block get it
  // through the same settings. The sum goes from 0 to 10.50, still under 20, and then to 21.00, so
  // the same selection changes its answer without being compiled again.
  settings.registers = std::make_shared<Registers>();
  Selection sel = compile_selection("q3 >= 20;", s, settings);
  ArithmeticBlock sum = compile_arithmetic_block("q3 += castka", s, settings);
  sum.run(rec);
  EXPECT_FALSE(sel.matches(rec));
  sum.run(rec);
  EXPECT_TRUE(sel.matches(rec));
  EXPECT_EQ(to_string(settings.registers->q[3]), "21.00");
}

TEST_F(BlockTest, OverflowAndErrors) {
  std::vector<std::string> messages;
  SelectionSettings settings;
  // Messages arrive in KOI8 and are converted so that they compare with the UTF-8 literals below.
  settings.message_line = [&](std::string_view m) { messages.push_back(koi8::to_utf8(m)); };
  EXPECT_EQ(error_of([&] { compile_arithmetic_block("pocet = 256", s, settings).run(rec); }), 94);
  EXPECT_EQ(count(), 3) << "a value that does not fit leaves the field";
  EXPECT_EQ(error_of([&] { compile_arithmetic_block("castka = castka / 0", s, settings).run(rec); }), 94);
  // Two runs have failed by now but one message has arrived: the value too large for its field
  // gives the error number alone, while the failed division also names its operator.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Operace / přetečení");
  // 99999999 * 99999999 is 9999999800000001, already 16 digits, and the factor 10 adds a
  // seventeenth.
  EXPECT_EQ(error_of([&] {
              compile_arithmetic_block("q1 = 99999999 * 99999999 * 10", s, settings).run(rec);
            }),
            94);
  EXPECT_EQ(messages.back(), "Operace * přetečení");
  const struct {
    const char* text;
    int error;
  } bad[] = {
      {"nikdo = 1", 71}, {"q100 = 1", 94},        {"castka = nikdo", 71}, {"pocet 1", 80},
      {"pocet = (1", 199}, {"pocet = 1 $", 84},   {"pocet 1 | pocet 2 q1 = 1", 84},   {"castka = abs(1, 2)", 441},
  };
  // Nothing is run here, so each of these errors has to be raised while compiling, even the wrong
  // argument count of abs, for which no runtime is needed.
  for (const auto& b : bad) EXPECT_EQ(error_of([&] { compile_arithmetic_block(b.text, s); }), b.error) << b.text;
  // An escape character at the end gives up the block without raising an error.
  EXPECT_TRUE(compile_arithmetic_block("pocet = 1\x1b", s).abandoned());
}

TEST_F(BlockTest, FunctionsAndVariablesOfTheRuntime) {
  {
    testing::BatchSystem system;
    Runtime& rt = system.rt;
    Value limit;
    limit.number = from_int(4);
    store_value(rt, "limit", limit);
    SelectionSettings with = selection_settings_for(rt);
    // The first statement reads limit as 4, giving 5 + 4 = 9; the second then overwrites it with
    // 10.50 * 2 = 21.00. The selections below therefore compare with 21.00, not with 4.
    ArithmeticBlock b = compile_arithmetic_block("pocet = abs(-5) + [limit]; [limit] = castka * 2", s, with);
    b.run(rec);
    EXPECT_EQ(count(), 9);
    EXPECT_EQ(value_text(*find_value(rt, "limit")), "21.00");
    // limit is exactly 21.00, so a strict comparison with 21 fails.
    EXPECT_TRUE(compile_selection("[limit] > 21;", s, with).matches(rec) == false);
    EXPECT_TRUE(compile_selection("pocet > [limit];", s, with).matches(rec) == false);
    EXPECT_TRUE(compile_selection("pocet < +[limit];", s, with).matches(rec));
    // Without a runtime, functions are not available.
    EXPECT_EQ(error_of([&] { compile_arithmetic_block("pocet = abs(1)", s).run(rec); }), 442);
    // The variable was stored in rt, but this selection is compiled without its settings, so the
    // name is unknown.
    EXPECT_EQ(error_of([&] { compile_selection("[limit] 1;", s); }), 71);
  }
}

}  // namespace
}  // namespace sestava
