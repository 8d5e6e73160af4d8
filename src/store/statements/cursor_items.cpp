#include "store/statements/cursor_items.h"

#include <algorithm>

#include "base/error.h"
#include "base/error_numbers.h"
#include "store/data_file.h"

namespace sestava {

CursorItems::CursorItems(Cursor& c, std::string deleted, Formatter line)
    : cursor_(c), deleted_(std::move(deleted)), line_(std::move(line)) {
  if (!c.index) c.file->refresh_count();
  count_ = int(std::min<uint32_t>(c.count(), uint32_t(INT32_MAX)));
  marks_.assign(size_t(count_), false);
}

bool CursorItems::fetch(int n) {
  if (n == last_n_) return last_status_ >= 0;
  ++records_read_;
  last_n_ = n;
  // A record that is gone or damaged (the file was cut short under the
  // list) ends the list with the read error instead of showing a wrong row;
  // the error is not thrown through the list, which closes its window first.
  try {
    last_status_ = cursor_.file->read(cursor_.record_at(int64_t(n) + 1), last_);
  } catch (const Unwind& u) {
    last_status_ = -1;
    if (!failure_) failure_ = u.number ? u.number : errors::read_past_end;
  }
  if (last_status_ < 0 && !failure_) failure_ = errors::read_past_end;
  return last_status_ >= 0;
}

std::string CursorItems::item(int n) {
  std::string text;
  if (show_marks_) text.push_back(char(marks_[size_t(n)] ? console::item_mark : console::item_unmarked));
  if (!fetch(n)) return text;
  if (last_status_ & store::status_deleted) return text + deleted_;
  return text + line_(cursor_, last_);
}

bool CursorItems::selectable(int n) { return fetch(n) && !(last_status_ & store::status_deleted); }

// The width of the first record's line: records of one structure print
// their fields at the same widths.
int CursorItems::widest() {
  if (count_ == 0) return int(deleted_.size());
  const int first = int(console::visible_text(item(0)).size());
  return std::max(first, int(deleted_.size()) + (show_marks_ ? 1 : 0));
}

void CursorItems::set_mark(int n, bool on) {
  if (marks_[size_t(n)] == on) return;
  marks_[size_t(n)] = on;
  marked_ += on ? 1 : -1;
}

// Deleted records are never marked, so marking all reads the status of
// every record (the record texts are not made).
void CursorItems::set_all_marks(bool on) {
  if (!on) {
    marks_.assign(marks_.size(), false);
    marked_ = 0;
    return;
  }
  for (int n = 0; n < count_ && !failure_; ++n)
    if (selectable(n)) set_mark(n, true);
}

}  // namespace sestava
