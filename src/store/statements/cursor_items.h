// The records of an open cursor as the items of a scrolling list: item n is
// the record at cursor position n + 1 (in index order when the cursor reads
// through an index), formatted into one line when the list draws it. Only
// the rows on the screen are read; the marks are kept here, one bit a
// record, so that marking never rewrites the relation.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "console/list_items.h"
#include "store/statements/database_state.h"

namespace sestava {

// A record as the list shows it: its fields as `_list` prints them.
std::string cursor_record_line(Cursor& c, const store::Bytes& record);

class CursorItems : public console::ItemProvider {
 public:
  using Formatter = std::function<std::string(Cursor&, const store::Bytes&)>;
  // `deleted` is the line shown for a deleted record, which cannot be
  // chosen. The count is taken now: records another station appends while
  // the list runs are not shown.
  CursorItems(Cursor& c, std::string deleted, Formatter line = cursor_record_line);

  void set_texts(std::string title, std::string label) override {
    title_ = std::move(title);
    label_ = std::move(label);
  }
  // In a markable list every item begins with its mark byte.
  void show_marks(bool on) override { show_marks_ = on; }

  int count() override { return count_; }
  std::string item(int n) override;
  std::string title() override { return title_; }
  std::string label() override { return label_; }
  int widest() override;
  bool selectable(int n) override;
  bool keeps_marks() const override { return true; }
  bool marked(int n) override { return marks_[size_t(n)]; }
  void set_mark(int n, bool on) override;
  void set_all_marks(bool on) override;
  int marked_count() override { return marked_; }
  int failure() override { return failure_; }

  // Records read from the relation: what a list asked of it.
  uint64_t records_read() const { return records_read_; }

 private:
  // Reads the record of item n into last_; false when it failed.
  bool fetch(int n);

  Cursor& cursor_;
  std::string deleted_;
  Formatter line_;
  int count_ = 0;
  std::vector<bool> marks_;
  int marked_ = 0;
  int failure_ = 0;
  uint64_t records_read_ = 0;
  bool show_marks_ = false;
  // The record read last: drawing an item asks for its text and whether it
  // can be chosen, which is one read.
  int last_n_ = -1;
  int last_status_ = -1;
  store::Bytes last_;
  std::string title_, label_;
};

}  // namespace sestava
