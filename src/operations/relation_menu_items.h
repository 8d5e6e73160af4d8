// The records of a relation as the items of a menu: item n is the n-th
// record in the relation's order (through its index when it has one), or
// the n-th of the records a selection chose, and its text is the first
// line the menu's print block makes of the record. Only the rows the list
// shows are read and formatted; the width of the lines comes from the
// print block itself, whose fields print at their display widths, so that
// laying the menu out never reads the records. The marks are kept here,
// one bit a record.
#pragma once
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/list_items.h"
#include "operations/operation_run.h"
#include "reports/print_block.h"

namespace sestava::operations {

class RelationMenuItems : public console::ItemProvider {
 public:
  // `deleted` is the line shown for a deleted record, which cannot be
  // chosen. `running` is the runtime's flag that a print block runs.
  // `files` is the file table the relation's files are open in: a menu
  // kept on the screen may outlive the runtime's hold on it at the end.
  RelationMenuItems(SourceRelation source, reports::PrintBlock block, std::string deleted, bool* running = nullptr,
                    char decimal_point = '.', std::shared_ptr<store::FileTable> files = nullptr);

  // Only the records `selection` matches are items (read once, now; their
  // lines are still made only when shown).
  void select(Selection& selection);
  // In a markable list every item begins with its mark byte.
  void show_marks(bool on) override { show_marks_ = on; }

  int count() override;
  std::string item(int n) override;
  std::string title() override { return title_; }
  std::string label() override { return label_; }
  void set_texts(std::string title, std::string label) override {
    title_ = std::move(title);
    label_ = std::move(label);
  }
  int widest() override;
  bool selectable(int n) override;
  bool keeps_marks() const override { return true; }
  bool marked(int n) override { return size_t(n) < marks_.size() && marks_[size_t(n)]; }
  void set_mark(int n, bool on) override;
  void set_all_marks(bool on) override;
  int marked_count() override { return marked_; }
  int failure() override { return failure_; }

  // The record number of item n (from 0) in the data file; 0 for none.
  uint32_t record_of(int n) const;
  // Records read from the relation: what the list asked of it.
  uint64_t records_read() const { return records_read_; }
  const std::string& relation_name() const { return name_; }

 private:
  bool fetch(int n);
  std::string line_of(store::Bytes& record, uint32_t number);

  std::shared_ptr<store::FileTable> files_;  // goes after the relation's files
  SourceRelation source_;
  reports::PrintBlock block_;
  std::string deleted_;
  bool* running_;
  char decimal_point_;
  std::string name_;
  std::tm clock_{};
  // The records chosen by a selection; without one the relation's order.
  std::optional<std::vector<uint32_t>> selected_;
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

// The width of the widest line a print block makes: its items at their
// columns and widths, fields at their display widths, measured on a blank
// record.
int print_block_width(const reports::PrintBlock& block, const store::Structure& s);

}  // namespace sestava::operations
