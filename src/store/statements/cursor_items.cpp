#include "store/statements/cursor_items.h"

#include <algorithm>

#include "store/data_file.h"

namespace sestava {

CursorItems::CursorItems(Cursor& c, std::string deleted, Formatter line)
    : RecordItems(std::move(deleted)), cursor_(c), line_(std::move(line)) {
  if (!c.index) c.file->refresh_count();
  resize(int(std::min<uint32_t>(c.count(), uint32_t(INT32_MAX))));
}

int CursorItems::read_item(int n, store::Bytes& record) {
  return cursor_.file->read(cursor_.record_at(int64_t(n) + 1), record);
}

std::string CursorItems::line_of(int, store::Bytes& record) { return line_(cursor_, record); }

// The width of the first record's line: records of one structure print
// their fields at the same widths.
int CursorItems::widest() {
  const int deleted = int(deleted_line().size());
  if (counted() == 0) return deleted;
  const int first = int(console::visible_text(item(0)).size());
  return std::max(first, deleted + (marks_shown() ? 1 : 0));
}

}  // namespace sestava
