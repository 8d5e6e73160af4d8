// Between the variables of the language and the data items of the binary
// files and the serial ports: the value an item writes, and the variable an
// item read fills.
#pragma once
#include "comm/serial/data_items.h"

namespace sestava {

class Runtime;

// The value of the item's variable in the form its kind writes.
ItemValue value_for_item(Runtime& rt, const DataItem& item);
// Stores what was read for each variable item into its variable: integers
// and floating values as numbers, texts as strings.
void store_item_values(Runtime& rt, const std::vector<DataItem>& items, const std::vector<ItemValue>& values);

}  // namespace sestava
