#include "operations/relation_menu_items.h"

#include <algorithm>

#include "base/error.h"
#include "base/error_numbers.h"
#include "operations/relation_answers.h"
#include "reports/attributed_line.h"
#include "reports/reports_state.h"
#include "store/data_file.h"

namespace sestava::operations {

int print_block_width(const reports::PrintBlock& block, const store::Structure& s) {
  store::Bytes blank(size_t(std::max(s.record_bytes, 0)), '\0');
  reports::PrintContext context;
  int widest = 0;
  auto measure = [&](const reports::PrintLine& line) {
    try {
      const std::string made = reports::build_print_line(line, blank, s, context, block.registers.get());
      widest = std::max(widest, int(console::visible_text(reports::plain_text(made)).size()));
    } catch (const Unwind&) {
      // An item that cannot be made of a blank record counts as nothing.
    }
  };
  for (const reports::Clause& c : block.clauses) {
    for (const reports::PrintLine& l : c.lines) measure(l);
    if (c.alternative) measure(*c.alternative);
  }
  return widest;
}

RelationMenuItems::RelationMenuItems(SourceRelation source, reports::PrintBlock block, std::string deleted,
                                     bool* running, char decimal_point, std::shared_ptr<store::FileTable> files)
    : files_(std::move(files)),
      source_(std::move(source)),
      block_(std::move(block)),
      deleted_(std::move(deleted)),
      running_(running),
      decimal_point_(decimal_point),
      name_(source_.name()),
      clock_(reports::report_clock()) {
  count();
}

void RelationMenuItems::select(Selection& selection) {
  std::vector<uint32_t> chosen;
  read_source(source_, selection, [&](uint32_t number, store::Bytes&) {
    chosen.push_back(number);
    return true;
  });
  selected_ = std::move(chosen);
  count();
}

// Taken again whenever a list starts over the items: a menu kept in the
// table and run again shows the records appended meanwhile.
int RelationMenuItems::count() {
  uint64_t n = 0;
  if (selected_) n = selected_->size();
  else if (source_.index) n = source_.order.size();
  else if (source_.file) n = source_.file->refresh_count();
  const int now = int(std::min<uint64_t>(n, uint64_t(INT32_MAX)));
  if (now != count_ || marks_.size() != size_t(now)) {
    count_ = now;
    marks_.resize(size_t(now), false);
    marked_ = int(std::count(marks_.begin(), marks_.end(), true));
    last_n_ = -1;
  }
  return count_;
}

uint32_t RelationMenuItems::record_of(int n) const {
  if (n < 0 || n >= count_) return 0;
  if (selected_) return (*selected_)[size_t(n)];
  if (source_.index) return source_.order[size_t(n)];
  return uint32_t(n) + 1;
}

bool RelationMenuItems::fetch(int n) {
  if (n == last_n_) return last_status_ >= 0;
  ++records_read_;
  last_n_ = n;
  // A record that is gone (the file was cut short under the list) ends the
  // list with the read error instead of showing a wrong row.
  try {
    last_status_ = source_.file->read(record_of(n), last_);
  } catch (const Unwind& u) {
    last_status_ = -1;
    if (!failure_) failure_ = u.number ? u.number : errors::read_past_end;
  }
  if (last_status_ < 0 && !failure_) failure_ = errors::read_past_end;
  return last_status_ >= 0;
}

bool RelationMenuItems::selectable(int n) {
  return fetch(n) && !(source_.file->has_header() && (last_status_ & store::status_deleted));
}

std::string RelationMenuItems::line_of(store::Bytes& record, uint32_t number) {
  reports::PrintContext context;
  context.record_number = int32_t(number);
  context.clock = clock_;
  context.relation = name_;
  context.decimal_point = decimal_point_;
  context.running = running_;
  // A menu line is one line: what the block prints after its first line
  // of a record is not shown.
  std::optional<std::string> first;
  try {
    reports::run_print_block(block_, record, source_.structure(), [&](const std::string& l) {
      if (!first) first = l;
    }, context);
  } catch (const Unwind& u) {
    if (!failure_) failure_ = u.number ? u.number : errors::read_past_end;
  }
  return first.value_or(std::string());
}

std::string RelationMenuItems::item(int n) {
  std::string text;
  if (show_marks_) text.push_back(char(marked(n) ? console::item_mark : console::item_unmarked));
  if (!fetch(n)) return text;
  if (source_.file->has_header() && (last_status_ & store::status_deleted)) return text + deleted_;
  return text + line_of(last_, record_of(n));
}

int RelationMenuItems::widest() {
  const int lines = print_block_width(block_, source_.structure());
  return std::max(lines, int(deleted_.size())) + (show_marks_ ? 1 : 0);
}

void RelationMenuItems::set_mark(int n, bool on) {
  if (size_t(n) >= marks_.size() || marks_[size_t(n)] == on) return;
  marks_[size_t(n)] = on;
  marked_ += on ? 1 : -1;
}

// Deleted records are never marked, so marking all reads the status of
// every record (their lines are not made).
void RelationMenuItems::set_all_marks(bool on) {
  if (!on) {
    marks_.assign(marks_.size(), false);
    marked_ = 0;
    return;
  }
  for (int n = 0; n < count_ && !failure_; ++n)
    if (selectable(n)) set_mark(n, true);
}

}  // namespace sestava::operations
