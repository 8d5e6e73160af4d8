/*
 * Serves list items out of records through one gate, fetch(), which keeps the record read last and
 * turns a failed read into a stored error number. Item texts and the question whether an item can
 * be chosen both go through it, while the marks live in a bit vector whose running count is kept
 * equal to it on every change.
 */
#include "store/statements/record_items.h"

#include <algorithm>

#include "base/error.h"
#include "base/error_numbers.h"
#include "store/data_file.h"

namespace sestava {

void RecordItems::set_texts(std::string title, std::string label) {
  title_ = std::move(title);
  label_ = std::move(label);
}

void RecordItems::resize(int n) {
  if (n == count_ && marks_.size() == size_t(n)) return;
  count_ = n;
  marks_.resize(size_t(n), false);
  marked_ = int(std::count(marks_.begin(), marks_.end(), true));
  last_n_ = -1;
}

bool RecordItems::fetch(int n) {
  if (n == last_n_) return last_status_ >= 0;
  ++records_read_;
  // Noted before the read, so a failed item is remembered too and asking for it again gives false
  // without another read.
  last_n_ = n;
  try {
    last_status_ = read_item(n, last_);
  } catch (const Unwind& u) {
    last_status_ = -1;
    // An error without a number still has to end the list, since 0 means no failure.
    fail(u.number ? u.number : errors::read_past_end);
  }
  if (last_status_ < 0) fail(errors::read_past_end);
  return last_status_ >= 0;
}

bool RecordItems::deleted_record() const { return last_status_ & store::status_deleted; }

std::string RecordItems::item(int n) {
  std::string text;
  if (show_marks_) text.push_back(char(marked(n) ? console::item_mark : console::item_unmarked));
  if (!fetch(n)) return text;
  if (deleted_record()) return text + deleted_;
  return text + line_of(n, last_);
}

bool RecordItems::selectable(int n) { return fetch(n) && !deleted_record(); }

void RecordItems::set_mark(int n, bool on) {
  if (size_t(n) >= marks_.size() || marks_[size_t(n)] == on) return;
  marks_[size_t(n)] = on;
  marked_ += on ? 1 : -1;
}

// Deleted records are never marked, so marking all reads the status of
// every record (their lines are not made).
void RecordItems::set_all_marks(bool on) {
  if (!on) {
    marks_.assign(marks_.size(), false);
    marked_ = 0;
    return;
  }
  for (int n = 0; n < count_ && !failure_; ++n)
    if (selectable(n)) set_mark(n, true);
}

}  // namespace sestava
