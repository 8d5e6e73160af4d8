// What every running operation holds: its argument source, its output, its
// work area, the file table and data file settings, and the identities of
// the files it reads, against which every output is checked before it is
// created.
#pragma once
#include "operations/output_copy_back.h"
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "operations/argument_source.h"
#include "operations/operation_output.h"
#include "operations/operation_switches.h"
#include "operations/work_area.h"
#include "platform/files.h"
#include "selection/arithmetic_block.h"
#include "selection/selection.h"
#include "store/data_file.h"
#include "store/file_table.h"
#include "store/index_file.h"
#include "store/relation_spec.h"
#include "store/virtual_relation.h"

namespace sestava {
class Runtime;
struct OperationContext;
}  // namespace sestava

namespace sestava::operations {

// Completion states an operation returns.
constexpr int completed = 1;
constexpr int stopped = 3;   // ended by an empty answer: nothing was done

struct OperationRun {
  OperationRun(Runtime& rt, OperationContext& op);

  Runtime& rt;
  OperationContext& op;
  ArgumentSource args;
  ScreenOutput screen;
  OperationOutput* out;
  WorkArea area;
  store::FileTable& files;
  store::DataFileSettings data;
  std::vector<platform::FileIdentity> inputs;  // files the operation reads

  // The answer to parameter p; nothing for an empty answer or an ended source.
  std::optional<std::string> answer(int p);
  // The answer to parameter p, empty when the source ended.
  std::string answer_or_empty(int p);
  SelectionSettings selection_settings();
  // Notes a file the operation reads (by its open slot).
  void note_input(int slot);
  // Fails when the named file exists and is one of the inputs; called for
  // every output before anything is created.
  void check_output(const std::string& name) const;
  // Whether the named file exists and is one of the inputs.
  bool is_input(const std::string& name) const;
};

// The identity of an existing file by its name; nothing when it is missing.
std::optional<platform::FileIdentity> identity_of_name(Runtime& rt, const std::string& name);

// The source of an operation: a relation, read in its order or through an
// index, or a virtual relation.
struct SourceRelation {
  store::RelationSpec spec;
  std::unique_ptr<store::DataFile> file;        // plain relation (or the indexed one)
  std::unique_ptr<store::IndexFile> index;
  std::vector<uint32_t> order;                  // record numbers through the index
  std::unique_ptr<store::VirtualRelation> virtual_relation;
  const store::Structure& structure() const {
    return virtual_relation ? virtual_relation->structure() : file->structure();
  }
  std::string name() const { return virtual_relation ? virtual_relation->part_file(0).name() : file->name(); }
  bool plain() const { return !virtual_relation && !index; }
};

// Reads a virtual relation specification starting with `first` (asking the
// sub-relation questions for each '>') and opens it for reading (or for
// reading and writing when `writable`).
SourceRelation open_source(OperationRun& run, const std::string& first, bool writable = false);

// A temporary file that is removed unless it was given back.
class TemporaryFile {
 public:
  TemporaryFile() = default;
  explicit TemporaryFile(std::string name) : name_(std::move(name)) {}
  TemporaryFile(TemporaryFile&& o) noexcept : name_(std::move(o.name_)) { o.name_.clear(); }
  TemporaryFile& operator=(TemporaryFile&& o) noexcept;
  ~TemporaryFile();
  const std::string& name() const { return name_; }
  void release() { name_.clear(); }

 private:
  std::string name_;
};

// An output relation planned from its answer; created only by create().
// When its data file is one of the operation's inputs, the records are
// written into a temporary file beside it (with '+' starting as a copy of
// it) and copied back over it by finish().
struct TargetRelation {
  store::RelationSpec spec;
  store::ResolvedRelation resolved;
  std::unique_ptr<store::DataFile> file;
  bool onto_input = false;
  TemporaryFile temporary;
  HeldTargetLock held;  // the target's header lock, from create() to finish()
  // With the marks '"' or '<' the target is a foreign record file: records
  // from offset 0 with a line end of this many bytes (none for '<'), no
  // summary record.
  bool foreign = false;
  int line_end = 0;
  bool append() const { return spec.marks.append; }
  // An empty record of the target, its line end in place.
  store::Bytes blank() const;
  void end_line(store::Bytes& record) const;
  // Creates (or opens for appending) the data file.
  void create(OperationRun& run);
  // Called once the output and the inputs are closed: copies a temporary
  // output back over the target. Returns the name the closing report gives.
  std::string finish(OperationRun& run, const std::string& written_name);
};
TargetRelation plan_target(OperationRun& run, const std::string& answer);

// The closing report "Relace X má n řádků" on the message line; $poc1
// receives the count and $nul whether it is empty.
void closing_report(OperationRun& run, const std::string& file_name, uint64_t count);
// " má xxxxxxx řádků" with the count: a count of more than seven places
// widens the field instead of losing digits.
std::string count_text(uint64_t count);
// Sets $poc1 and $nul without a report.
void set_result_variables(Runtime& rt, uint64_t count);

// A compiled selection or block answer; an empty answer selects everything.
Selection compile_selection_answer(OperationRun& run, const std::string& text, const store::Structure& s,
                                   const SelectionSettings& settings);

}  // namespace sestava::operations
