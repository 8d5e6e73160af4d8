// Where a key leads from an item of a screen form: the next or first or
// last item, the nearest item to the left or right on the row, or on the
// nearest row above or below the item whose centre column is closest to the
// current one's. Pure, so that each rule can be tested alone.
#pragma once
#include <vector>

#include "base/key_codes.h"

namespace sestava::console {

struct FormPlace {
  int row = 0, column = 0;  // in the window, cells from 0
  int text_offset = 0;      // the value's offset within the item's text
  int width = 1;            // the shown value's width
  int centre() const { return column + text_offset + width / 2; }
};

// The item the key leads to from `current`, or -1: the form is left.
int next_form_item(const std::vector<FormPlace>& items, int current, KeyCode key);

// In a record table a key may also lead to the next or previous record row:
// `row_step` is then +1 or -1 and `item` the item taken in that row. An
// item of -1 with no row step leaves the form (the current item is kept).
struct TableStep {
  int item = -1;
  int row_step = 0;
};
TableStep next_table_item(const std::vector<FormPlace>& items, int current, KeyCode key);

}  // namespace sestava::console
