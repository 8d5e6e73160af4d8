// Numeric conditions on fields are tested on the fields' stored integers;
// every selection must take the same records that way as through decimal
// values.
#include <gtest/gtest.h>

#include "base/koi8.h"
#include "selection/selection.h"
#include "selection/selection_program.h"
#include "store/field_value.h"
#include "store/structure_text.h"

namespace sestava {
namespace {

using store::Bytes;

std::string k(std::string_view utf8) { return koi8::from_utf8(utf8); }

// Numbers of several storages and scales beside Czech texts and a date.
store::Structure shortcut_structure() {
  return store::parse_structure_text(
      "30 6\n"
      "jmeno 2 2 0 12 58 12 13\n"
      "castka 4 8 200 2 32 9 13\n"
      "datum 10 10 0 16 32 10 13\n"
      "pocet 1 11 0 8 32 3 13\n"
      "mnoz 4 12 300 3 32 12 13\n"
      "cis 5 15 0 4 32 4 13\n"
      "velky 4 16 0 4 32 16 13\n"
      "$\n");
}

struct Row {
  const char* name;
  const char* amount;  // null: the empty dd value
  int day_number;
  int count;
  const char* quantity;
  int digits;
  const char* large;
};

// The day numbers of this calendar: months of 31 days, years of 372.
constexpr int day(int d, int m, int y) { return (m - 1) * 31 + (d - 1) + (y - 1830) * 372; }

Bytes record_of(const store::Structure& s, const Row& r) {
  Bytes rec(size_t(s.record_bytes), '\0');
  store::set_text(s, rec, s.fields[0], k(r.name));
  if (r.amount) store::set_decimal(rec, s.fields[1], *parse_decimal(r.amount));
  else store::set_dd_empty(rec, s.fields[1]);
  store::set_day_number(rec, s.fields[2], r.day_number);
  store::set_integer(rec, s.fields[3], r.count);
  store::set_decimal(rec, s.fields[4], *parse_decimal(r.quantity));
  store::set_integer(rec, s.fields[5], r.digits);
  store::set_decimal(rec, s.fields[6], *parse_decimal(r.large));
  return rec;
}

class SelectionShortcutTest : public ::testing::Test {
 protected:
  store::Structure s = shortcut_structure();
  std::vector<Bytes> rows = {
      record_of(s, {"Černý", "10.50", day(1, 1, 2000), 1, "1.234", 1234, "9999999999999999"}),
      record_of(s, {"CERNY", "20", day(15, 6, 2001), 2, "-0.001", 9999, "-9999999999999999"}),
      record_of(s, {"Novák", "-2.99", day(31, 12, 1999), 3, "0", 12, "1000000000000000"}),
      record_of(s, {"Chata", "-3", day(2, 2, 2002), 4, "-1.234", 0, "0"}),
      record_of(s, {"Šídlo", nullptr, day(1, 1, 2000), 5, "999.999", 1, "-1"}),
      record_of(s, {"Žába", "0.01", day(1, 1, 1990), 0, "0.5", 5000, "123"}),
  };

  std::string taken(std::string_view text, bool shortcuts, bool* used = nullptr) {
    SelectionSettings settings;
    settings.shortcuts = shortcuts;
    Selection sel = compile_selection(k(text), s, settings);
    if (used) *used = any_shortcut(sel.program().alternatives);
    std::string out;
    for (size_t i = 0; i < rows.size(); ++i)
      if (sel.matches(rows[i])) out += (out.empty() ? "" : ",") + std::to_string(i + 1);
    return out;
  }

  static bool any_shortcut(const std::vector<Alternative>& alts) {
    for (const Alternative& a : alts)
      for (const Term& t : a.terms)
        if (t.group ? any_shortcut(t.alternatives) : t.condition.shortcut.usable) return true;
    return false;
  }
};

TEST_F(SelectionShortcutTest, SameRecordsEitherWay) {
  const struct {
    const char* text;
    bool shortcut;  // whether a condition is tested the short way
    const char* rows;
  } cases[] = {
      // Scales: the value finer than the field, coarser, or the same.
      {"castka == 10.5;", true, "1"},
      {"castka 10.500,20;", true, "1,2"},
      {"castka > 10.505;", true, "2"},
      {"castka < -2.995;", true, "4"},
      {"castka -3/0;", true, "3,4,5"},
      {"castka 0;", true, "5"},  // the empty value counts as 0
      {"castka - 0;", true, "1,2,3,4,6"},
      {"castka >= 0.001;", true, "1,2,6"},
      {"mnoz 1.234;", true, "1"},
      {"mnoz > 1.2339;", true, "1,5"},
      {"mnoz 1.2340000;", true, "1"},
      {"mnoz < -0.0005;", true, "2,4"},
      {"mnoz -1.2345/-0.001;", true, "2,4"},
      // Bits, nibbles and whole dd words at their limits.
      {"pocet 1,3,5;", true, "1,3,5"},
      {"pocet - 2/4;", true, "1,5,6"},
      {"pocet > 2.5;", true, "3,4,5"},
      {"pocet <= 0;", true, "6"},
      {"cis 1234;", true, "1"},
      {"cis > 999.5;", true, "1,2,6"},
      {"velky 9999999999999999;", true, "1"},
      {"velky < -9999999999999998;", true, "2"},
      {"velky > 999999999999999.9;", true, "1,3"},
      {"velky -1/123;", true, "4,5,6"},
      // Dates.
      {"datum 1.1.2000;", true, "1,5"},
      {"datum 1.1.2000/15.6.2001;", true, "1,2,5"},
      {"datum > 31.12.1999;", true, "1,2,4,5"},
      // Mixed with texts, groups and negation.
      {"!(pocet 1 || castka > 5) jmeno < Novák;", true, "4"},
      {"jmeno Černý || castka 20;", true, "1,2"},
      {"jmeno >= Šídlo && mnoz > 0;", true, "5,6"},
      {"!mnoz 0;", true, "1,2,4,5,6"},
      // Not taken short: fields of two scales, a value computed per record.
      {"castka,mnoz > 5;", false, "1,2,5"},
      {"castka == +pocet * 10;", false, "2"},
      {"jmeno ~~ cerny;", false, "1,2"},
  };
  for (const auto& c : cases) {
    bool used = false;
    const std::string fast = taken(c.text, true, &used);
    EXPECT_EQ(fast, taken(c.text, false)) << c.text;
    EXPECT_EQ(fast, c.rows) << c.text;
    EXPECT_EQ(used, c.shortcut) << c.text;
  }
}

TEST_F(SelectionShortcutTest, WholeSpecialValuesReadAsDecimals) {
  Selection sel = compile_selection("xr 3 && xs < 1;", s);
  sel.special().put_whole(SpecialOperand::xr, 3);
  sel.special().put_whole(SpecialOperand::xs, 0);
  EXPECT_TRUE(sel.matches(rows[0]));
  sel.special().put_whole(SpecialOperand::xr, 4);
  EXPECT_FALSE(sel.matches(rows[0]));
  // A decimal put later replaces the whole number.
  sel.special().put(SpecialOperand::xr, from_int(3));
  EXPECT_TRUE(sel.matches(rows[0]));
}

}  // namespace
}  // namespace sestava
