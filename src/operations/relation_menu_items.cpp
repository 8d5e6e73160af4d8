#include "operations/relation_menu_items.h"

#include <algorithm>

#include "base/error.h"
#include "base/error_numbers.h"
#include "operations/relation_answers.h"
#include "runtime/runtime.h"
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
    : RecordItems(std::move(deleted)),
      files_(std::move(files)),
      source_(std::move(source)),
      block_(std::move(block)),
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
  resize(int(std::min<uint64_t>(n, uint64_t(INT32_MAX))));
  return counted();
}

uint32_t RelationMenuItems::record_of(int n) const {
  if (n < 0 || n >= counted()) return 0;
  if (selected_) return (*selected_)[size_t(n)];
  if (source_.index) return source_.order[size_t(n)];
  return uint32_t(n) + 1;
}

// The records of a foreign file have no status word: none is deleted.
int RelationMenuItems::read_item(int n, store::Bytes& record) {
  const int status = source_.file->read(record_of(n), record);
  return status >= 0 && !source_.file->has_header() ? 0 : status;
}

std::string RelationMenuItems::line_of(int n, store::Bytes& record) {
  reports::PrintContext context;
  context.record_number = int32_t(record_of(n));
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
    fail(u.number ? u.number : errors::read_past_end);
  }
  return first.value_or(std::string());
}

int RelationMenuItems::widest() {
  const int lines = print_block_width(block_, source_.structure());
  return std::max(lines, int(deleted_line().size())) + (marks_shown() ? 1 : 0);
}

void RelationMenuItems::store_result(Runtime& rt, int chosen, bool by_enter) {
  const bool took = chosen > 0 && by_enter;
  rt.vars.set_system_number(SysVar::veta, number_from_int(took ? int64_t(record_of(chosen - 1)) : 0));
  rt.vars.set_system_logical(SysVar::eof, !took);
}

}  // namespace sestava::operations
