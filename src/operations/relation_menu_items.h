// The records of a relation as the items of a menu: item n is the n-th
// record in the relation's order (through its index when it has one), or
// the n-th of the records a selection chose, and its text is the first
// line the menu's print block makes of the record. Only the rows the list
// shows are read and formatted; the width of the lines comes from the
// print block itself, whose fields print at their display widths, so that
// laying the menu out never reads the records.
#pragma once
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "operations/operation_run.h"
#include "reports/print_block.h"
#include "store/statements/record_items.h"

namespace sestava::operations {

class RelationMenuItems : public RecordItems {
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

  int count() override;
  int widest() override;

  // $veta: the record number chosen in the data file (0 none); $eof "n"
  // only for a record taken.
  void store_result(Runtime& rt, int chosen, bool by_enter) override;
  // The record number of item n (from 0) in the data file; 0 for none.
  uint32_t record_of(int n) const;
  const std::string& relation_name() const { return name_; }

 private:
  int read_item(int n, store::Bytes& record) override;
  std::string line_of(int n, store::Bytes& record) override;

  std::shared_ptr<store::FileTable> files_;  // goes after the relation's files
  SourceRelation source_;
  reports::PrintBlock block_;
  bool* running_;
  char decimal_point_;
  std::string name_;
  std::tm clock_{};
  // The records chosen by a selection; without one the relation's order.
  std::optional<std::vector<uint32_t>> selected_;
};

// The width of the widest line a print block makes: its items at their
// columns and widths, fields at their display widths, measured on a blank
// record.
int print_block_width(const reports::PrintBlock& block, const store::Structure& s);

}  // namespace sestava::operations
