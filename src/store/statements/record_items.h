// The records of a relation as the items of a scrolling list, whatever
// chooses and formats them: only the rows the list shows are read, and the
// marks are kept here, one bit a record, so that marking never rewrites
// the relation and counting the marks never walks it. A deleted record is
// shown as a fixed line that cannot be chosen. A record that cannot be
// read ends the list with its error instead of showing a wrong row; the
// error is not thrown through the list, which closes its window first.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "console/list_items.h"
#include "store/byte_order.h"

namespace sestava {

class RecordItems : public console::ItemProvider {
 public:
  void set_texts(std::string title, std::string label) override;
  std::string title() override { return title_; }
  std::string label() override { return label_; }
  // In a markable list every item begins with its mark byte.
  void show_marks(bool on) override { show_marks_ = on; }

  int count() override { return count_; }
  std::string item(int n) override;
  bool selectable(int n) override;
  bool keeps_marks() const override { return true; }
  bool marked(int n) override { return size_t(n) < marks_.size() && marks_[size_t(n)]; }
  void set_mark(int n, bool on) override;
  void set_all_marks(bool on) override;
  int marked_count() override { return marked_; }
  int failure() override { return failure_; }

  // Records read from the relation: what a list asked of it.
  uint64_t records_read() const { return records_read_; }

 protected:
  // `deleted` is the line shown for a deleted record.
  explicit RecordItems(std::string deleted) : deleted_(std::move(deleted)) {}

  // Reads the record of item n; its status word (store::status_deleted
  // set for a deleted record), negative when there is no such record. It
  // may throw the error of a read that failed.
  virtual int read_item(int n, store::Bytes& record) = 0;
  // The line of item n, whose record is `record`.
  virtual std::string line_of(int n, store::Bytes& record) = 0;

  // Makes the items n records, keeping the marks of those that stay.
  void resize(int n);
  // The first failure is the one the list ends with.
  void fail(int number) {
    if (!failure_) failure_ = number;
  }

  int counted() const { return count_; }
  const std::string& deleted_line() const { return deleted_; }
  bool marks_shown() const { return show_marks_; }

 private:
  // Reads the record of item n into last_; false when it failed.
  bool fetch(int n);
  bool deleted_record() const;

  std::string deleted_;
  bool show_marks_ = false;
  int count_ = 0;
  std::vector<bool> marks_;
  int marked_ = 0;
  int failure_ = 0;
  uint64_t records_read_ = 0;
  // The record read last: drawing an item asks for its text and whether it
  // can be chosen, which is one read.
  int last_n_ = -1;
  int last_status_ = -1;
  store::Bytes last_;
  std::string title_, label_;
};

}  // namespace sestava
