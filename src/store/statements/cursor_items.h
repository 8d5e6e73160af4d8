// The records of an open cursor as the items of a scrolling list: item n is
// the record at cursor position n + 1 (in index order when the cursor reads
// through an index), formatted into one line when the list draws it.
#pragma once
#include <functional>
#include <string>

#include "store/statements/database_state.h"
#include "store/statements/record_items.h"

namespace sestava {

// A record as the list shows it: its fields as `_list` prints them.
std::string cursor_record_line(Cursor& c, const store::Bytes& record);

class CursorItems : public RecordItems {
 public:
  using Formatter = std::function<std::string(Cursor&, const store::Bytes&)>;
  // `deleted` is the line shown for a deleted record, which cannot be
  // chosen. The count is taken now: records another station appends while
  // the list runs are not shown.
  CursorItems(Cursor& c, std::string deleted, Formatter line = cursor_record_line);

  int widest() override;

 private:
  int read_item(int n, store::Bytes& record) override;
  std::string line_of(int n, store::Bytes& record) override;

  Cursor& cursor_;
  Formatter line_;
};

}  // namespace sestava
