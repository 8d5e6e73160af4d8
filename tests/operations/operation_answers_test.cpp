// The operations' own switch lists and field list answers.
#include <gtest/gtest.h>

#include "base/error_numbers.h"
#include "error_of.h"
#include "operations/field_list.h"
#include "operations/operation_switches.h"
#include "store/structure_text.h"

namespace sestava::operations {
namespace {

using sestava::testing::error_of;

TEST(OperationSwitches, CodesTakeTheirIndexValuesAndPresetsToggleOff) {
  struct Row {
    const SwitchTable* table;
    const char* text;
    std::vector<std::pair<int, int32_t>> values;  // code, value; every other code 0
  };
  // A switch without an index takes the value 1. With two indexes the second counts hundreds:
  // di:3:4 gives 3 + 4 × 100 = 403. In the edd rows, up leaves the preset codes 11, 13 and 14 on,
  // while naming lp clears 11 and leaves the other two.
  const std::vector<Row> rows = {
      {&switch_tables::zuz, "ks:2,bs.", {{4, 2}, {7, 1}}},
      {&switch_tables::zuz, " KS , nu .", {{4, 1}, {6, 1}}},
      {&switch_tables::zuz_first, "di:3:4.", {{8, 403}}},
      {&switch_tables::zuz, ".", {}},
      // lp, zk preset: naming lp switches it off.
      {&switch_tables::edd, "lp.", {{13, 1}, {14, 1}}},
      {&switch_tables::edd, "up.", {{10, 1}, {11, 1}, {13, 1}, {14, 1}}},
      {&switch_tables::spo, "cs,zu.", {{11, 1}, {13, 1}, {18, 1}, {19, 1}}},
  };
  for (const Row& r : rows) {
    std::optional<SwitchValues> v = parse_switch_list(*r.table, r.text);
    ASSERT_TRUE(v) << r.text;
    SwitchValues want;
    for (auto [code, value] : r.values) want.value[size_t(code)] = value;
    // The whole array is compared, so a switch turned on by mistake fails as well.
    EXPECT_EQ(v->value, want.value) << r.text;
  }
}

TEST(OperationSwitches, TextsThatAreNoListOfTheTable) {
  // The first answer of zuz may be its source: none of these is a list.
  for (const char* text : {"osoby.rvs osoby", "ks,bs", "di.", "04.", "ks:.", "ks:2:3:4.", "ks. x", "", "zz."})
    EXPECT_FALSE(parse_switch_list(switch_tables::zuz, text)) << text;
}

TEST(OperationSwitches, AkkSwitchesOnWhatItNames) {
  // With true as the last argument, naming a switch does not toggle a preset off.
  std::optional<SwitchValues> v = parse_switch_list(switch_tables::akk, "pr,id.", true);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->of(14), 1);  // preset and named: still on
  EXPECT_EQ(v->of(10), 1);
}

class FieldListTest : public ::testing::Test {
 protected:
  store::Structure s = store::parse_structure_text(
      "16 6\ncislo 4 2 0 2 32 8 13\njmeno 2 4 0 20 58 20 13\ncastka 4 14 200 2 32 9 13\n$\n");
};

TEST_F(FieldListTest, NamesAllAndNone) {
  // The result keeps the order of the answer, not of the structure: castka is field 2 and comes
  // first.
  EXPECT_EQ(parse_field_list(s, "castka,cislo.").fields, (std::vector<int>{2, 0}));
  EXPECT_EQ(parse_field_list(s, " jmeno .").fields, (std::vector<int>{1}));
  EXPECT_EQ(parse_field_list(s, "=").fields, (std::vector<int>{0, 1, 2}));
  FieldList none = parse_field_list(s, "!");
  EXPECT_TRUE(none.none);
  EXPECT_TRUE(none.fields.empty());
}

TEST_F(FieldListTest, BadListsGiveTheirErrors) {
  // The name of 18 letters is reported as too long and not as unknown, so the length counts before
  // the lookup. Two commas in a row make a malformed answer, not a skipped name.
  struct Row {
    const char* text;
    int error;
  } rows[] = {
      {"castka,cislo", errors::field_list_not_ended},
      {"", errors::field_list_not_ended},
      {"castkacastkacastka.", errors::name_too_long},
      {"nic.", errors::field_not_in_relation},
      {"castka,,cislo.", errors::bad_field_list_answer},
  };
  for (const Row& r : rows) EXPECT_EQ(error_of([&] { parse_field_list(s, r.text); }), r.error) << r.text;
}

}  // namespace
}  // namespace sestava::operations
