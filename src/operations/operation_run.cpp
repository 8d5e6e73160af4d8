/*
 * Carries the steps operations share, from taking answers to the closing report. open_source
 * records the identity of each file it opens, and plan_target compares the output with those
 * identities, so the source must be opened before a target is planned. A target that is also an
 * input is written to a temporary file by create() and copied back by finish(). A selection
 * abandoned while compiling is passed on through abort_state, which callers have to test.
 */
#include "operations/operation_run.h"

#include <sys/stat.h>

#include <algorithm>

#include "base/error.h"
#include "base/error_numbers.h"
#include "operations/foreign_text_output.h"
#include "operations/output_copy_back.h"
#include "platform/paths.h"
#include "runtime/messages.h"
#include "runtime/runtime.h"
#include "runtime/variables.h"
#include "store/byte_order.h"
#include "store/index_file.h"
#include "store/statements/database_state.h"

namespace sestava::operations {

OperationRun::OperationRun(Runtime& rt_, OperationContext& op_)
    : rt(rt_),
      op(op_),
      args(rt_, op_),
      screen(rt_),
      out(&screen),
      area(op_.work_area_bytes),
      files(runtime_file_table(rt_)),
      data(cursor_data_settings(rt_)) {}

// Folds an ended source and an empty answer into nullopt, for questions where either one ends the
// operation. answer_or_empty folds them the other way, for questions that may be left blank.
std::optional<std::string> OperationRun::answer(int p) {
  std::optional<std::string> a = args.ask(p);
  if (!a || a->empty()) return std::nullopt;
  return a;
}

std::string OperationRun::answer_or_empty(int p) {
  std::optional<std::string> a = args.ask(p);
  return a ? *a : std::string();
}

SelectionSettings OperationRun::selection_settings() { return selection_settings_for(rt); }

void OperationRun::note_input(int slot) { inputs.push_back(files.identity(slot)); }

// Device and inode number identify the file, so a link or another spelling of the path matches
// too. A name that cannot be resolved or examined gives nothing.
std::optional<platform::FileIdentity> identity_of_name(Runtime& rt, const std::string& name) {
  std::optional<std::string> path = sestava::resolve_existing(name, rt.settings.drives);
  if (!path) return std::nullopt;
  struct stat st {};
  if (::stat(path->c_str(), &st) != 0) return std::nullopt;
  return platform::FileIdentity{uint64_t(st.st_dev), uint64_t(st.st_ino)};
}

void OperationRun::check_output(const std::string& name) const {
  if (is_input(name)) fail(errors::output_is_input, name);
}

bool OperationRun::is_input(const std::string& name) const {
  std::optional<platform::FileIdentity> id = identity_of_name(rt, name);
  // A file that does not exist yet cannot be an input, so new outputs pass.
  if (!id) return false;
  for (const platform::FileIdentity& in : inputs)
    if (in == *id) return true;
  return false;
}

TemporaryFile& TemporaryFile::operator=(TemporaryFile&& o) noexcept {
  // The file held so far is removed before the other name is taken over, and the other object's
  // name is cleared so that only one owner deletes the file. The self-assignment test keeps an
  // object from deleting its own file.
  if (this != &o) {
    if (!name_.empty()) remove_temporary(name_);
    name_ = std::move(o.name_);
    o.name_.clear();
  }
  return *this;
}

TemporaryFile::~TemporaryFile() {
  // An empty name means nothing is owned, as after release() or a move. On an exception the name
  // is still set, so the unfinished file is removed.
  if (!name_.empty()) remove_temporary(name_);
}

SourceRelation open_source(OperationRun& run, const std::string& first, bool writable) {
  SourceRelation src;
  // Only the first word can name a .vir file; without a space, find returns npos and substr takes
  // the whole answer. A head starting with '(' is not taken as a file name.
  std::string head = first.substr(0, first.find(' '));
  bool vir_file = !head.empty() && head[0] != '(' && store::extension_of(head) == ".vir";
  src.spec = store::parse_relation_spec(first);
  store::FileMode mode = writable ? store::FileMode::read_write : store::FileMode::read;
  if (vir_file || src.spec.marks.join_next) {
    store::VirtualDefinition def;
    if (vir_file) {
      def = store::read_virtual_file(run.files, head);
    } else {
      store::VirtualPart main;
      main.spec = src.spec;
      def.parts.push_back(main);
      bool more = true;
      // Each round asks for a sub-relation and its join keys, and for join values only when the
      // keys end in '!'. The loop goes on while the sub-relation just read carries the join mark,
      // which must be read before sub is moved away.
      while (more) {
        store::VirtualPart sub;
        sub.spec = store::parse_relation_spec(run.answer_or_empty(16));
        sub.join_keys = run.answer_or_empty(17);
        if (!sub.join_keys.empty() && sub.join_keys.back() == '!') sub.join_values = run.answer_or_empty(18);
        more = sub.spec.marks.join_next;
        def.parts.push_back(std::move(sub));
      }
    }
    store::VirtualSettings vs;
    vs.data = run.data;
    src.virtual_relation = store::VirtualRelation::open(run.files, def, vs);
    for (size_t i = 0; i < src.virtual_relation->parts(); ++i) run.note_input(src.virtual_relation->part_file(i).slot());
    // For writing, the first part is opened a second time in read-write mode, with the structure
    // already known from the virtual relation. The other parts get no writable handle here.
    if (writable) {
      store::DataFile& main = src.virtual_relation->part_file(0);
      src.file = store::DataFile::open(run.files, main.name(), mode, &main.structure(), run.data);
    }
    return src;
  }
  store::ResolvedRelation rel = store::resolve_relation(run.files, src.spec);
  // The data file is opened first because opening the index needs it. The record order is taken
  // from the index at once, and the index file is noted as an input as well, so an output onto it
  // is recognised.
  if (!rel.index_name.empty()) {
    src.file = store::DataFile::open(run.files, rel.indexed_data_name, mode, nullptr, run.data);
    src.index = store::IndexFile::open(run.files, rel.index_name, *src.file, store::FileMode::read, run.data);
    src.order = src.index->in_order();
    run.note_input(src.index->file().slot());
  } else {
    src.file = store::DataFile::open(run.files, rel.data_name, mode, rel.self_describing ? nullptr : &rel.structure,
                                     run.data);
  }
  run.note_input(src.file->slot());
  return src;
}

TargetRelation plan_target(OperationRun& run, const std::string& answer) {
  TargetRelation t;
  t.spec = store::parse_relation_spec(answer);
  t.resolved = store::resolve_relation(run.files, t.spec);
  // An index cannot be a target, and it is refused while planning, before anything is created.
  if (!t.resolved.index_name.empty()) fail(errors::file_write_error, t.resolved.index_name);
  t.onto_input = run.is_input(t.resolved.data_name);
  if (t.spec.marks.foreign_crlf || t.spec.marks.foreign_fixed) {
    t.foreign = true;
    t.resolved.structure.flags |= store::structure_headerless;
    // Only the CR LF mark reserves bytes for a line end; fixed records follow each other directly.
    t.line_end = t.spec.marks.foreign_crlf ? line_end_bytes(t.resolved.structure) : 0;
  }
  return t;
}

namespace {

// A foreign file appended to ends where a record starts with the byte 26
// (or where such bytes trail it): the new records take that place. A
// native data file (its header marker first) is never cut: its bytes are
// no foreign records.
void cut_at_end_mark(store::FileTable& files, const std::string& name, int record_bytes) {
  const int slot = files.open(name, store::FileMode::read_write);
  try {
    const uint64_t size = files.size(slot);
    const size_t rb = size_t(std::max(1, record_bytes));
    // The block holds a whole number of records, so record starts fall on multiples of rb in every
    // block: 100-byte records give 655 of them, 65500 bytes. A record longer than 64 KiB gets a
    // block of its own size.
    const size_t block_records = std::max<size_t>(1, (size_t(1) << 16) / rb);
    std::string block(block_records * rb, '\0');
    uint64_t end = size;
    bool native = false;
    // Only the first byte of each record is tested, so a byte 26 inside a record does not end the
    // file. Finding a mark changes end, which also ends this outer loop.
    for (uint64_t at = 0; at < size && end == size; at += block.size()) {
      const size_t got = files.read(slot, at, block.data(), block.size());
      if (at == 0 && got >= 4 && store::get32(block.data()) == store::header_marker) {
        native = true;
        break;
      }
      for (size_t i = 0; i < got; i += rb)
        if (block[i] == foreign_end_of_file) {
          end = at + i;
          break;
        }
      if (got < block.size()) break;
    }
    // Steps back over end marks directly before the cut. With 100-byte records and 201 bytes
    // ending in a 26, the loop above sets end to 200; if byte 199 is also 26, end becomes 199.
    char c = 0;
    while (!native && end > 0 && files.read(slot, end - 1, &c, 1) == 1 && c == foreign_end_of_file) --end;
    if (end != size) files.truncate(slot, end);
  } catch (...) {
    // The slot is closed on the failing path too, before the error goes on to the caller.
    files.close(slot);
    throw;
  }
  files.close(slot);
}

}  // namespace

store::Bytes TargetRelation::blank() const {
  store::Bytes b = file->blank_record();
  end_line(b);
  return b;
}

void TargetRelation::end_line(store::Bytes& record) const {
  if (foreign) put_line_end(record, line_end);
}

void TargetRelation::create(OperationRun& run) {
  const store::Structure* s = resolved.self_describing ? nullptr : &resolved.structure;
  std::string written = resolved.data_name;
  store::DataFileSettings creating = run.data;
  if (foreign) creating.headerless_summary = false;
  if (onto_input) {
    // The lock is taken before the temporary file is made and filled, so the copy used for
    // appending is read while the target is held.
    held = HeldTargetLock(run.files, resolved.data_name);
    temporary = TemporaryFile(make_temporary_beside(run.files, resolved.data_name));
    written = temporary.name();
    if (append()) copy_file_contents(run.files, resolved.data_name, written);
    else store::DataFile::create(run.files, written, resolved.structure, creating);
  } else if (append()) {
    store::DataFile::create_new(run.files, resolved.data_name, resolved.structure, creating);
  } else {
    store::DataFile::create(run.files, resolved.data_name, resolved.structure, creating);
  }
  // The cut is made on the file actually written, after the copy and before it is opened for
  // records. When the target is an input, the original stays uncut until finish().
  if (foreign && append()) cut_at_end_mark(run.files, written, resolved.structure.record_bytes);
  // The records an operation writes are numbered and the header written
  // once per buffer of them, not once per record.
  store::DataFileSettings batch = run.data;
  batch.batch = true;
  if (foreign) batch.headerless_summary = false;
  file = store::DataFile::open(run.files, written, store::FileMode::read_write, s, batch);
}

std::string TargetRelation::finish(OperationRun& run, const std::string& written_name) {
  if (!onto_input) return written_name;
  // The lock is released last, so it covers the whole copy back. When the target was no input, the
  // output already stands under its own name and nothing is copied.
  copy_back(run.files, temporary.name(), resolved.data_name);
  temporary.release();
  held.release();
  return resolved.data_name;
}

std::string count_text(uint64_t count) {
  std::string digits = std::to_string(count);
  std::string t = message(222);  // " má xxxxxxx řádků"
  size_t at = t.find('x');
  // The run of x in the message sets the field width. With seven of them, 42 gets five leading
  // spaces, while 12345678 replaces the seven with eight digits. The message must contain an x,
  // because replace throws when find returns npos.
  size_t run = 0;
  while (at + run < t.size() && t[at + run] == 'x') ++run;
  if (digits.size() < run) digits.insert(0, run - digits.size(), ' ');
  return t.replace(at, run, digits);
}

void set_result_variables(Runtime& rt, uint64_t count) {
  rt.vars.set_system_number(SysVar::poc1, number_from_int(int64_t(count)));
  rt.vars.set_system_logical(SysVar::nul, count == 0);
}

void closing_report(OperationRun& run, const std::string& file_name, uint64_t count) {
  // Goes through run.out rather than the screen member, so replacing that pointer redirects the
  // report.
  run.out->message_line(message(110) + file_name + count_text(count));
  set_result_variables(run.rt, count);
}

Selection compile_selection_answer(OperationRun& run, const std::string& text, const store::Structure& s,
                                   const SelectionSettings& settings) {
  Selection sel = compile_selection(text, s, settings);
  // The selection is returned even when abandoned, so callers must test abort_state before they
  // create outputs or read records.
  if (sel.abandoned()) run.rt.regs.abort_state = 1;
  return sel;
}

}  // namespace sestava::operations
