#include "console/form_navigation.h"

#include <gtest/gtest.h>

namespace sestava::console {
namespace {

// Items on rows 2 and 5: two on row 2, three on row 5.
const std::vector<FormPlace> form = {
    {2, 0, 0, 10},   // 0: centre 5
    {2, 30, 0, 10},  // 1: centre 35
    {5, 0, 0, 4},    // 2: centre 2
    {5, 20, 0, 20},  // 3: centre 30
    {5, 40, 0, 4},   // 4: centre 42
};

TEST(FormNavigation, KeysLeadToTheirItems) {
  struct Case {
    int from;
    KeyCode key;
    int to;
  };
  const Case cases[] = {
      {0, key::enter, 1}, {4, key::enter, -1}, {3, key::home, 0}, {0, key::end, 4},
      // Down to the closest centre, even when another item of the row comes first.
      {1, key::down, 3}, {0, key::down, 2}, {4, key::up, 1}, {0, key::up, -1}, {3, key::down, -1},
      {1, key::left, 0}, {2, key::left, 1},   // none left on the row: the rightmost of the row above
      {0, key::right, 1}, {1, key::right, 2},  // none right on the row: the leftmost of the row below
      {4, key::right, -1}, {0, key::left, -1}, {0, key::f5, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(next_form_item(form, c.from, c.key), c.to) << c.from << " " << c.key;
}

TEST(FormNavigation, EqualDistancesTakeTheFirstUpAndTheLaterDown) {
  const std::vector<FormPlace> f = {{0, 0, 0, 2}, {0, 8, 0, 2}, {3, 4, 0, 2}, {6, 0, 0, 2}, {6, 8, 0, 2}};
  EXPECT_EQ(next_form_item(f, 2, key::up), 0);
  EXPECT_EQ(next_form_item(f, 2, key::down), 4);
}

// In a record table the keys that find no item on the record's rows go to
// the next or previous record row, or leave the form.
TEST(FormNavigation, RecordTableKeysMoveBetweenRecordRows) {
  struct Case {
    int from;
    KeyCode key;
    TableStep to;
  };
  const Case cases[] = {
      {0, key::enter, {1, 0}}, {4, key::enter, {0, 1}},  // past the last item: the next row's first
      {3, key::down, {3, 1}},  {0, key::up, {0, -1}},     // the same item in the row below or above
      {1, key::down, {3, 0}},                             // an item row below within the record
      {4, key::right, {0, 1}}, {0, key::left, {-1, 0}},   // none on the row: next row, or leave
      {2, key::left, {-1, 0}}, {0, key::home, {-1, 0}}, {0, key::end, {-1, 0}},
  };
  for (const Case& c : cases) {
    const TableStep got = next_table_item(form, c.from, c.key);
    EXPECT_EQ(got.item, c.to.item) << c.from << " " << c.key;
    EXPECT_EQ(got.row_step, c.to.row_step) << c.from << " " << c.key;
  }
}

}  // namespace
}  // namespace sestava::console
