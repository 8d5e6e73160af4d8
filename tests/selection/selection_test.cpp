/*
 * Compiles selection texts against a six-field structure and checks which of five fixed rows they
 * take, how they end, which error numbers they raise and what they trace. Texts pass from UTF-8
 * literals through KOI8 into compile_selection, and the resulting Selection is matched against
 * record buffers built by record_of. A compiled selection carries state, namely registers and
 * special operands, so some tests change it between matches and expect a different answer for the
 * same row. The tables count rows from 1, while the direct checks index them from 0.
 */
#include "selection/selection.h"

#include <gtest/gtest.h>

#include "base/koi8.h"
#include "base/error.h"
#include "store/field_value.h"
#include "store/structure_text.h"
#include "error_of.h"

namespace sestava {
namespace {

using store::Bytes;

// Field contents and selection texts must share one encoding, or a literal such as Černý would not
// equal the stored name; both go through here. Tests with plain ASCII texts can skip it.
std::string k(std::string_view utf8) { return koi8::from_utf8(utf8); }

using sestava::testing::error_of;

// record_of fills the fields by position, so this order and the one in Row have to change
// together.
store::Structure test_structure() {
  return store::parse_structure_text(
      "20 6\n"
      "jmeno 2 2 0 12 58 12 13\n"
      "castka 4 8 200 2 32 9 13\n"
      "datum 10 10 0 16 32 10 13\n"
      "pocet 1 11 0 8 32 3 13\n"
      "kod 2 12 0 4 58 4 13\n"
      "mesto 2 14 0 8 58 8 13\n"
      "$\n");
}

// Rows are written as positional initialisers: the date is day, month, year, and the count stands
// between the date and the code.
struct Row {
  const char* name;
  const char* amount;
  int day, month, year;
  int count;
  const char* code;
  const char* town;
};

Bytes record_of(const store::Structure& s, const Row& r) {
  Bytes rec(size_t(s.record_bytes), '\0');
  store::set_text(s, rec, s.fields[0], k(r.name));
  // The parsed amount is dereferenced at once, so each row has to give a valid number.
  store::set_decimal(rec, s.fields[1], *parse_decimal(r.amount));
  // Day and month are turned to count from zero, with 31 days to a month and 372 to a year.
  // 31.12.1999 gives 341 + 30 + 169 * 372 = 63239 and 1.1.2000 gives 63240, so the two are
  // neighbours and date comparisons work on plain integers.
  store::set_day_number(rec, s.fields[2], (r.month - 1) * 31 + (r.day - 1) + (r.year - 1830) * 372);
  store::set_integer(rec, s.fields[3], r.count);
  store::set_text(s, rec, s.fields[4], k(r.code));
  store::set_text(s, rec, s.fields[5], k(r.town));
  return rec;
}

class SelectionTest : public ::testing::Test {
 protected:
  store::Structure s = test_structure();
  // Built from s, which must be declared first. The expected results lean on details of these
  // rows: two share a date, two share a code, one town is empty, and the names differ in case,
  // diacritics and the letter CH.
  std::vector<Bytes> rows = {
      record_of(s, {"Černý", "10.50", 1, 1, 2000, 1, "AB12", "Praha"}),
      record_of(s, {"CERNY", "20", 15, 6, 2001, 2, "AB34", "Brno"}),
      record_of(s, {"Novák", "5.25", 31, 12, 1999, 3, "XY12", "Cheb"}),
      record_of(s, {"Chata", "-3", 2, 2, 2002, 4, "ZZ99", "Hradec"}),
      record_of(s, {"Cibule", "0", 1, 1, 2000, 5, "AB12", ""}),
  };

  // The 1-based rows a selection takes, as "1,3".
  std::string taken(std::string_view text, bool strict = true) {
    SelectionSettings settings;
    settings.strict = strict;
    // Compiled once and matched against all rows, so a selection that kept something from one row
    // to the next would show up here too.
    Selection sel = compile_selection(k(text), s, settings);
    // Stays empty when no row matches, which is how the tables write "none".
    std::string out;
    for (size_t i = 0; i < rows.size(); ++i)
      if (sel.matches(rows[i])) out += (out.empty() ? "" : ",") + std::to_string(i + 1);
    return out;
  }
};

// Conditions side by side mean "and": pocet == 1 pocet == 3 takes nothing, while || between them
// takes rows 1 and 3. A minus standing apart negates the list or interval after it, but one
// attached to a number is its sign, so castka -3/0 is the interval from -3 to 0. In !(pocet 1 ||
// pocet 2) castka > 0 the negated group leaves rows 3, 4 and 5, and their amounts 5.25, -3 and 0
// leave row 3.
TEST_F(SelectionTest, Table) {
  // Text cases: ~~ ignores case and diacritics, ~= case alone. Č is a letter of its own after C,
  // so below Cibule there is CERNY but not Černý; CH follows H, which keeps Chata out of C/D. In
  // codes, ? stands for one character, kod:2 compares the first two characters, kod:2:2 the two
  // after them, and kod[*:2] the last two. A leading + starts a computed value: castka == +pocet *
  // 10 holds for row 2, as 2 * 10 = 20.
  const struct {
    const char* text;
    // Changes the meaning of the operators: pocet < 3 takes rows 1 and 2 when strict, but also row
    // 3 when not, where << is the operator that leaves the limit out.
    bool strict;
    const char* rows;
  } cases[] = {
      // Heads.
      {".if()", true, "1,2,3,4,5"},
      {".ifnot()", true, ""},
      {".if(pocet 1,2)", true, "1,2"},
      {".ifnot(pocet 1,2)", true, "3,4,5"},
      {".se(pocet 3)", true, "3"},
      {";", true, "1,2,3,4,5"},
      // Lists, intervals and their negation.
      {"pocet 1,2,3;", true, "1,2,3"},
      {"pocet - 1,2,3;", true, "4,5"},
      {"pocet 2/4;", true, "2,3,4"},
      {"pocet - 2/4;", true, "1,5"},
      // Numbers with places; strict and old operators.
      {"castka == 10.5;", true, "1"},
      {"castka 10.50,20;", true, "1,2"},
      {"castka > 5.25;", true, "1,2"},
      {"castka >= 5.25;", true, "1,2,3"},
      {"castka < 0;", true, "4"},
      {"castka -3/0;", true, "4,5"},
      {"pocet < 3", true, "1,2"},
      {"pocet < 3", false, "1,2,3"},
      {"pocet << 3", false, "1,2"},
      {"pocet > 3", false, "3,4,5"},
      {"pocet >> 3", false, "4,5"},
      {"pocet != 2;", true, "1,3,4,5"},
      // Dates.
      {"datum 1.1.2000;", true, "1,5"},
      {"datum > 31.12.1999;", true, "1,2,4,5"},
      {"datum 1.1.2000/15.6.2001;", true, "1,2,5"},
      // Texts in Czech order, case and diacritics.
      {"jmeno ~~ cerny;", true, "1,2"},
      {"jmeno ~= černý;", true, "1"},
      {"jmeno Černý;", true, "1"},
      {"jmeno \"Černý\";", true, "1"},
      {"jmeno < Cibule;", true, "2"},
      {"jmeno > Hrad;", true, "3,4"},  // CH sorts after H
      {"jmeno >= Chata;", true, "3,4"},
      {"jmeno < Chata;", true, "1,2,5"},
      {"jmeno Hrad/Ihned;", true, "4"},
      {"jmeno C/D;", true, "1,2,5"},
      {"kod AB??;", true, "1,2,5"},
      {"kod:2 AB;", true, "1,2,5"},
      {"kod:2:2 12;", true, "1,3,5"},
      {"kod[2:2] 12;", true, "1,3,5"},
      {"kod[*:2] 99;", true, "4"},
      {"mesto# Brno;", true, "2"},
      {"mesto \"\";", true, "5"},
      {"? AB12;", true, "1,5"},
      {"kod,mesto Cheb;", true, "3"},
      // Connectors, groups and negation.
      {"pocet == 1 || pocet == 3;", true, "1,3"},
      {"pocet == 1 pocet == 3;", true, ""},
      {"kod AB12 & pocet 5;", true, "5"},
      {"kod AB12 && pocet 5;", true, "5"},
      {"!(pocet 1 || pocet 2) castka > 0;", true, "3"},
      {"(pocet 1 || pocet 2) && (kod AB34 || mesto Praha);", true, "1,2"},
      {"!pocet 1;", true, "2,3,4,5"},
      {"((pocet 1));", true, "1"},
      {"+pocet - 3;", true, "1,2,4,5"},
      {"castka == +pocet * 10;", true, "2"},
  };
  for (const auto& c : cases) EXPECT_EQ(taken(c.text, c.strict), c.rows) << c.text;
}

TEST_F(SelectionTest, Endings) {
  EXPECT_EQ(compile_selection("pocet 1;", s).ending(), SelectionEnding::normal);
  // A colon at the end asks for printed lines, and signed_length reports this ending by a negative
  // number.
  Selection print = compile_selection("pocet 1:", s);
  EXPECT_TRUE(print.print_lines());
  EXPECT_LT(print.signed_length(), 0);
  // A full stop at the end asks for a binary search. After a date, as in 1.1.2000., the last stop
  // has to be told apart from those inside the date.
  Selection dot = compile_selection("pocet 1.", s);
  EXPECT_TRUE(dot.binary_search());
  EXPECT_TRUE(compile_selection("datum 1.1.2000.", s).binary_search());
  // The same request can be made in front, by ~ or by the heads .sb and .select_binary; plain
  // .select does not make it.
  EXPECT_TRUE(compile_selection("~pocet 1;", s).binary_search());
  EXPECT_TRUE(compile_selection(".sb(pocet 1)", s).binary_search());
  EXPECT_TRUE(compile_selection(".select_binary pocet 1", s).binary_search());
  EXPECT_FALSE(compile_selection(".select pocet 1", s).binary_search());
  Selection esc = compile_selection("pocet 1\x1b", s);
  EXPECT_TRUE(esc.abandoned());
  EXPECT_EQ(esc.signed_length(), 0);
  // The row has pocet 1 and would satisfy the condition, but an abandoned selection takes no
  // record.
  EXPECT_FALSE(esc.matches(rows[0]));
  // Without the strict switch there are no heads: ".ifnot()" is an empty
  // expression ended by "." and takes every record.
  SelectionSettings old;
  old.strict = false;
  EXPECT_TRUE(compile_selection(".ifnot()", s, old).matches(rows[0]));
  // No settings are passed, so this also pins strict as the default.
  EXPECT_FALSE(compile_selection(".ifnot()", s).matches(rows[0]));
}

TEST_F(SelectionTest, Errors) {
  // Near misses get different numbers. A bare list or interval is allowed, but == before a list is
  // 319 and != before an interval is 320. Lists and intervals cannot be mixed (79), and an empty
  // place in either is 227. An unknown short name is 71, the sixteen-letter one 102. Text in
  // quotes is not a number, hence 335 for castka "5". A part of kod reaching past its four
  // characters is 110, a malformed part or one taken of a number 238.
  const struct {
    const char* text;
    // <= and >= are refused when this is false, although the table above accepts >= when it is
    // true.
    bool strict;
    int error;
  } cases[] = {
      {"nikdo 1;", true, 71},
      {"[neni] 1;", true, 71},
      {"pocet | 1;", true, 84},
      {"pocet 1 | pocet 2;", true, 84},
      {"pocet 1);", true, 121},
      {"(pocet 1;", true, 199},
      {"((pocet 1) || pocet 2", true, 199},
      {"pocet 1 !", true, 80},
      {"pocet;", true, 80},
      {"pocet = 1;", true, 80},
      {"pocet <= 1;", false, 80},
      {"pocet >= 1;", false, 80},
      {"pocet == 1,2;", true, 319},
      {"pocet != 1/2;", true, 320},
      {"pocet 1,,2;", true, 227},
      {"pocet 1,;", true, 227},
      {"pocet 1/;", true, 227},
      {"pocet 1/2/3;", true, 79},
      {"pocet 1,2/3;", true, 79},
      {"pocet 1/2,3;", true, 79},
      {"pocet abc;", true, 335},
      {"castka \"5\";", true, 335},
      {"datum 5.5;", true, 335},
      {"datum 32.1.2000;", true, 63},
      {"q100 1;", true, 94},
      {"q 1;", true, 272},
      {"kod:5 A;", true, 110},
      {"kod[3:2] A;", true, 110},
      {"kod:0 A;", true, 238},
      {"kod:x A;", true, 238},
      {"kod[1] A;", true, 238},
      {"pocet:1 1;", true, 238},
      {"kod,pocet 1;", true, 369},
      {"velmidlouhejmeno 1;", true, 102},
      {"pocet 1 $", true, 84},
      {"pocet 1 && || pocet 2", true, 84},
  };
  for (const auto& c : cases) {
    SelectionSettings settings;
    settings.strict = c.strict;
    // Compilation alone must raise the error; no record is matched.
    EXPECT_EQ(error_of([&] { compile_selection(c.text, s, settings); }), c.error) << c.text;
  }
}

TEST_F(SelectionTest, RegistersAndSpecialOperands) {
  Selection sel = compile_selection("q7 > 2 xr 3;", s);
  // Known from compiling alone, before any match has run.
  EXPECT_EQ(sel.registers().highest_used, 7);
  sel.special().put(SpecialOperand::xr, from_int(3));
  // xr already agrees, but q7 still holds 0, which is not above 2. Both conditions are needed.
  EXPECT_FALSE(sel.matches(rows[0]));
  sel.registers().q[7] = from_int(5);
  EXPECT_TRUE(sel.matches(rows[0]));
  // Puts q7 back to 0, so the row that has just matched is refused again.
  sel.registers().clear();
  EXPECT_FALSE(sel.matches(rows[0]));
  // The date of today comes from the clock.
  SelectionSettings settings;
  // A fixed clock of 15.6.2001 10:30 makes the result independent of the day the tests run; the
  // date is the one in rows[1].
  settings.clock = [] {
    store::ClockReading r;
    r.local = {2001, 6, 15, 10, 30, 0, 0};
    return r;
  };
  Selection today = compile_selection("datum == +xd;", s, settings);
  EXPECT_TRUE(today.matches(rows[1]));
  EXPECT_FALSE(today.matches(rows[0]));
  // The time 10:30 reads as the number 1030. No field is involved, so any row would do.
  EXPECT_TRUE(compile_selection("xh 1030;", s, settings).matches(rows[0]));
}

TEST_F(SelectionTest, RawRecordBuffersAndContinuation) {
  Selection sel = compile_selection("pocet 2,3;", s);
  // The pointer form takes no length; the buffer has to be a whole record of the structure the
  // selection was compiled with.
  EXPECT_TRUE(sel.matches(reinterpret_cast<const uint8_t*>(rows[1].data())));
  EXPECT_FALSE(sel.matches(reinterpret_cast<const uint8_t*>(rows[0].data())));
  // The selection is moved in and sel is not used afterwards. The added text narrows it: rows[1]
  // has count 2 and amount 20, while rows[2] has count 3 but only 5.25.
  Selection both = continue_selection(std::move(sel), "castka > 6;");
  EXPECT_TRUE(both.matches(rows[1]));
  EXPECT_FALSE(both.matches(rows[2]));
}

TEST_F(SelectionTest, TraceLines) {
  std::vector<std::string> lines;
  SelectionSettings settings;
  // The callback is called while matching and refers to lines, so lines has to outlive the
  // selection's matches. It is cleared between the two for that reason.
  settings.trace = [&](std::string_view l) { lines.emplace_back(l); };
  Selection sel = compile_selection("(kod:2 AB pocet 1,2) || q5 0;", s, settings);
  EXPECT_TRUE(sel.matches(rows[1]));
  // kod:2 is shown by its first and last position counted from zero. Once the group is true the
  // alternative after || is not tested, so no "Or" line appears.
  std::vector<std::string> expected = {"Log (", "kod[0000:0001] AB True", "And", "pocet[0000:0002] 1,2 True",
                                       "Log )"};
  EXPECT_EQ(lines, expected);
  lines.clear();
  EXPECT_TRUE(sel.matches(rows[2]));
  // XY12 fails the first condition, so pocet is skipped and the group closes at once. The second
  // alternative then holds because q5 was not set and is 0.
  expected = {"Log (", "kod[0000:0001] AB False", "Log )", "Or", "q[05][000:000] 0 True"};
  EXPECT_EQ(lines, expected);
}

}  // namespace
}  // namespace sestava
