#include "console/form_navigation.h"

#include <cstdlib>

namespace sestava::console {

namespace {

// The nearest row above (step -1) or below (+1) the current one that holds
// items, and on it the item with the closest centre; on equal distance the
// first in order going up and the later going down.
int nearest_on_row(const std::vector<FormPlace>& items, int current, int step) {
  const FormPlace& here = items[size_t(current)];
  int best_row = -1;
  for (const FormPlace& p : items)
    if ((step < 0 ? p.row < here.row : p.row > here.row) &&
        (best_row < 0 || (step < 0 ? p.row > best_row : p.row < best_row)))
      best_row = p.row;
  if (best_row < 0) return -1;
  int best = -1, distance = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].row != best_row) continue;
    const int d = std::abs(items[i].centre() - here.centre());
    if (best < 0 || d < distance || (d == distance && step > 0)) best = int(i), distance = d;
  }
  return best;
}

}  // namespace

int next_form_item(const std::vector<FormPlace>& items, int current, KeyCode key) {
  const int n = int(items.size());
  if (n == 0 || current < 0 || current >= n) return -1;
  const FormPlace& here = items[size_t(current)];
  switch (key) {
    case key::enter: return current + 1 < n ? current + 1 : -1;
    case key::home: return 0;
    case key::end: return n - 1;
    case key::up: return nearest_on_row(items, current, -1);
    case key::down: return nearest_on_row(items, current, 1);
    case key::left: {
      // The nearest to the left on the row, else the rightmost of the
      // nearest row above.
      int best = -1;
      for (int i = 0; i < n; ++i)
        if (items[size_t(i)].row == here.row && items[size_t(i)].column < here.column &&
            (best < 0 || items[size_t(i)].column > items[size_t(best)].column))
          best = i;
      if (best >= 0) return best;
      int row = -1;
      for (const FormPlace& p : items)
        if (p.row < here.row && p.row > row) row = p.row;
      for (int i = 0; i < n; ++i)
        if (items[size_t(i)].row == row && (best < 0 || items[size_t(i)].column > items[size_t(best)].column)) best = i;
      return best;
    }
    case key::right: {
      // The nearest at or right of the column on the row, else the
      // leftmost of the nearest row below.
      int best = -1;
      for (int i = 0; i < n; ++i)
        if (i != current && items[size_t(i)].row == here.row && items[size_t(i)].column >= here.column &&
            (best < 0 || items[size_t(i)].column < items[size_t(best)].column))
          best = i;
      if (best >= 0) return best;
      int row = -1;
      for (const FormPlace& p : items)
        if (p.row > here.row && (row < 0 || p.row < row)) row = p.row;
      for (int i = 0; i < n; ++i)
        if (items[size_t(i)].row == row && (best < 0 || items[size_t(i)].column < items[size_t(best)].column)) best = i;
      return best;
    }
    default: return -1;
  }
}

TableStep next_table_item(const std::vector<FormPlace>& items, int current, KeyCode key) {
  const int n = int(items.size());
  if (n == 0 || current < 0 || current >= n) return {};
  const FormPlace& here = items[size_t(current)];
  auto same_row = [&](bool leftwards) {
    int best = -1;
    for (int i = 0; i < n; ++i) {
      const FormPlace& p = items[size_t(i)];
      if (i == current || p.row != here.row || (leftwards ? p.column >= here.column : p.column < here.column)) continue;
      if (best < 0 || (leftwards ? p.column > items[size_t(best)].column : p.column < items[size_t(best)].column))
        best = i;
    }
    return best;
  };
  switch (key) {
    case key::enter: return current + 1 < n ? TableStep{current + 1, 0} : TableStep{0, 1};
    case key::left: return {same_row(true), 0};
    case key::right: {
      if (const int i = same_row(false); i >= 0) return {i, 0};
      // The next record row, from its first item on its top row.
      int first = 0;
      for (int i = 1; i < n; ++i) {
        const FormPlace& p = items[size_t(i)];
        const FormPlace& b = items[size_t(first)];
        if (p.row < b.row || (p.row == b.row && p.column < b.column)) first = i;
      }
      return {first, 1};
    }
    case key::up:
    case key::down: {
      const int i = nearest_on_row(items, current, key == key::up ? -1 : 1);
      if (i >= 0) return {i, 0};
      return {current, key == key::up ? -1 : 1};
    }
    default: return {};
  }
}

}  // namespace sestava::console
