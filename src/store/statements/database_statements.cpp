#include "store/statements/database_statements.h"

#include <cctype>
#include <cerrno>
#include <fstream>
#include <iterator>

#include "base/koi8.h"
#include "base/error.h"
#include "base/error_numbers.h"
#include "platform/atomic_file.h"
#include "runtime/expressions.h"
#include "runtime/output.h"
#include <cstdio>
#include "runtime/reporting.h"
#include "runtime/runtime.h"
#include "store/field_types.h"
#include "store/field_value.h"
#include "store/key_list.h"
#include "store/key_search.h"
#include "platform/files.h"
#include "store/relation_spec.h"
#include "store/statements/database_state.h"
#include "store/statements/field_variables.h"
#include "store/statements/cursor_items.h"
#include "store/statements/cursor_keys.h"
#include "store/statements/record_list.h"
#include "store/statements/record_selection.h"
#include "store/statements/virtual_cursor.h"

namespace sestava {
namespace {

using store::Bytes;

constexpr int message_not_implemented = 200;
constexpr std::string_view deleted_mark = "****Zrušen****";
// Two-letter options of "_mode " followed by a list.
constexpr std::string_view mode_option_table = "jvcecspiknvlpwxmnmvnlnunrmbuwmlfipfrdicbvokctpifbgr3bmfmlpbwdb";

// Error numbers whose detail is the file they concern: reported with the
// file's name in front, as every file error is.
constexpr int file_error_numbers[] = {
    errors::file_locked,   errors::record_changed, errors::header_unreadable,
    errors::file_cannot_open,   errors::file_write_error, errors::write_failed,
    errors::file_cannot_create, errors::record_count_unknown,  errors::read_past_end,
    errors::bad_file_position,   errors::record_length_differs, errors::partial_last_record,
    errors::enciphered_with_user_key, errors::bad_volume_header, errors::no_such_volume,
    errors::disk_read_error,     errors::lock_table_full, errors::not_locked,
    errors::bad_checksum,      errors::volume_too_short,
};

Line& L(Runtime& rt) { return rt.line; }

bool statement_ends(Runtime& rt) {
  L(rt).skip_blanks();
  uint8_t c = L(rt).peek_statement();
  return L(rt).at_end() || c == ';' || c == ',';
}

// The text up to the end of the statement: a ";" outside quotes and
// parentheses (inline structures and expressions carry their own).
std::string statement_text(Runtime& rt) {
  Line& line = L(rt);
  line.skip_blanks();
  std::string out;
  int depth = 0;
  uint8_t quote = 0;
  while (!line.at_end()) {
    uint8_t c = line.peek_statement();
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == 172) {
      quote = c;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (depth > 0) --depth;
    } else if (c == ';' && depth == 0) {
      break;
    }
    out.push_back(char(line.take_statement()));
  }
  while (!out.empty() && (out.back() == ' ' || out.back() == '\t')) out.pop_back();
  return out;
}

// A word up to a blank or the end of the statement (file names).
std::string word(Runtime& rt) {
  Line& line = L(rt);
  line.skip_blanks();
  std::string w;
  while (!line.at_end() && line.peek_statement() > ' ' && line.peek_statement() != ';')
    w.push_back(char(line.take_statement()));
  return w;
}

struct CursorRef {
  std::string prefix;  // "", "+", "-", "++", "--"
  Cursor* cursor = nullptr;
  std::string field;   // "cursor.field" forms
};

// `records_too` lets a record variable (`.setr`) stand where only its
// record buffer is used. A statement naming a cursor first has the
// cursor's held appends written and the cursor put on the numbers they got
// (`settle`); appends (`_write` cursor 0) and `_null` leave them held.
CursorRef read_cursor(Runtime& rt, bool with_field = false, bool records_too = false, bool settle = true) {
  Line& line = L(rt);
  line.skip_blanks();
  if (line.at_end() || line.peek_statement() == ';') fail_statement(rt, errors::out_of_place);
  CursorRef ref;
  while (ref.prefix.size() < 2 && (line.peek_statement() == '+' || line.peek_statement() == '-')) {
    if (!ref.prefix.empty() && ref.prefix[0] != char(line.peek_statement())) break;
    ref.prefix.push_back(char(line.take_statement()));
  }
  std::string name = read_name(rt);
  if (with_field) {
    size_t dot = name.find('.');
    if (dot == std::string::npos) fail_statement(rt, errors::no_such_field, name);
    ref.field = name.substr(dot + 1);
    name = name.substr(0, dot);
  }
  ref.cursor = find_cursor(rt, name);
  if (!ref.cursor || !ref.cursor->file) fail_statement(rt, errors::no_such_field, name);
  if (ref.cursor->record_variable && !records_too) fail_statement(rt, errors::out_of_place, name);
  if (settle) settle_held_append(*ref.cursor);
  return ref;
}

NumberBytes int_bytes(int64_t v) { return number_from_int(v); }

void set_position_results(Runtime& rt, Cursor& c, int64_t record) {
  rt.vars.set_system_number(SysVar::strlen_, int_bytes(c.current));
  rt.vars.set_system_number(SysVar::veta, int_bytes(c.current));
  rt.vars.set_system_number(SysVar::exstat, int_bytes(record));
}

void set_eof(Runtime& rt, bool eof) { rt.vars.set_system_logical(SysVar::eof, eof); }

// --- Opening ------------------------------------------------------------

// The cursor variable: a record of the type for open files holding the
// relation's file-table slot, so that listings show it as a file.
void store_cursor_variable(Runtime& rt, const std::string& name, int slot) {
  std::string r;
  r.push_back(char(name.size()));
  r += name;
  r.push_back(char(VarType::file));
  for (uint32_t v : {uint32_t(slot), uint32_t(8)})
    for (int i = 0; i < 4; ++i) r.push_back(char((v >> (8 * i)) & 0xFF));
  rt.vars.store_record(r);
}

// A plain relation, or records read through an index.
void open_plain(Runtime& rt, Cursor& c, const std::string& text, const store::DataFileSettings& ds) {
  store::FileTable& files = runtime_file_table(rt);
  store::RelationSpec spec = store::parse_relation_spec(text);
  store::ResolvedRelation rel = store::resolve_relation(files, spec);
  if (!rel.index_name.empty()) {
    // Read through an index: the relation's records in key order.
    if (c.mode != CursorMode::read) fail_file(rt, rel.index_name, errors::file_write_error, -1);
    c.file = store::DataFile::open(files, rel.indexed_data_name, store::FileMode::read, nullptr, ds);
    c.index = store::IndexFile::open(files, rel.index_name, *c.file, store::FileMode::read, ds);
    c.order = c.index->in_order();
    return;
  }
  const store::Structure* s = rel.self_describing ? nullptr : &rel.structure;
  switch (c.mode) {
    case CursorMode::write:
      store::DataFile::create(files, rel.data_name, rel.structure, ds);
      break;
    case CursorMode::read_write:
      // Created first only when missing, and never over another copy's
      // file: two stations creating at once both end up appending.
      store::DataFile::create_new(files, rel.data_name, rel.structure, ds);
      break;
    case CursorMode::read: break;
  }
  store::FileMode fm = c.mode == CursorMode::read ? store::FileMode::read : store::FileMode::read_write;
  c.file = store::DataFile::open(files, rel.data_name, fm, s, ds);
}

// A virtual relation. The cursor's `file` is the main relation opened once
// more on its own: the joined stream reads through the virtual relation's
// copies, writes of `_openrw` go to the main relation only. `_openw` would
// create a relation, which a join of existing ones cannot be.
void open_virtual(Runtime& rt, Cursor& c, const std::string& text, const store::DataFileSettings& ds) {
  store::FileTable& files = runtime_file_table(rt);
  // The answers are read first, so that a refused opening does not leave
  // them to be run as statements.
  store::VirtualDefinition def = read_virtual_definition(rt, text);
  if (c.mode == CursorMode::write) fail_statement(rt, errors::virtual_not_writable, text);
  if (c.mode == CursorMode::read_write) {
    store::ResolvedRelation main = store::resolve_relation(files, def.parts[0].spec);
    if (!main.index_name.empty()) fail_file(rt, main.index_name, errors::file_write_error, -1);
    store::DataFile::create_new(files, main.data_name, main.structure, ds);
  }
  store::VirtualSettings vs;
  vs.data = ds;
  Runtime* r = &rt;
  vs.search.message_line = [r](std::string_view t) { r->host.message_line(t); };
  c.virtual_relation = store::VirtualRelation::open(files, def, vs);
  store::FileMode fm = c.mode == CursorMode::read ? store::FileMode::read : store::FileMode::read_write;
  store::DataFile& main = c.virtual_relation->part_file(0);
  c.file = store::DataFile::open(files, main.name(), fm, &main.structure(), ds);
}

StatementResult open_cursor(Runtime& rt, CursorMode mode) {
  if (statement_ends(rt)) fail_statement(rt, errors::out_of_place, rt.statement_name(rt.regs.group, rt.regs.code));
  std::string name = read_name(rt);
  std::string text = statement_text(rt);
  if (text.empty()) fail_statement(rt, errors::out_of_place, name);
  text = substitute_text(rt, text);

  DatabaseState& db = database_state(rt);
  if (auto it = db.cursors.find(name); it != db.cursors.end()) {
    // Opening a name again closes what it held first.
    close_cursor(*it->second);
    db.cursors.erase(it);
  }
  auto c = std::make_unique<Cursor>();
  c->name = name;
  c->mode = mode;
  c->writes = &db.writes;
  ++db.writes;  // `_openw` may have created a file anew under other cursors
  if (names_virtual_relation(text)) {
    open_virtual(rt, *c, text, cursor_data_settings(rt));
  } else {
    open_plain(rt, *c, text, cursor_data_settings(rt));
  }
  c->record = c->blank_record();
  int slot = c->file->slot();
  db.cursors[name] = std::move(c);
  store_cursor_variable(rt, name, slot);
  rt.vars.set_system_number(SysVar::strlen_, int_bytes(db.cursors[name]->count()));
  set_eof(rt, false);
  return StatementResult::continue_line;
}

StatementResult openr(Runtime& rt) { return open_cursor(rt, CursorMode::read); }

// ".setr name = source": a record variable with the fields of a relation.
// The source is an open relation (the variable starts as a copy of its
// current record, so that it can be kept and moved back) or a relation
// named as `_openr` names it (the variable starts blank). The "=" may be
// left out. A name that held a relation or record variable is closed first.
StatementResult set_record_variable(Runtime& rt) {
  if (statement_ends(rt)) fail_statement(rt, errors::out_of_place, rt.statement_name(rt.regs.group, rt.regs.code));
  std::string name = read_name(rt);
  Line& line = L(rt);
  line.skip_blanks();
  if (!line.at_end() && line.peek_statement() == '=') line.take_statement();
  std::string text = substitute_text(rt, statement_text(rt));
  if (text.empty()) fail_statement(rt, errors::out_of_place, name);

  DatabaseState& db = database_state(rt);
  store::DataFileSettings ds = cursor_data_settings(rt);
  auto c = std::make_unique<Cursor>();
  c->name = name;
  c->mode = CursorMode::read;
  c->record_variable = true;
  c->writes = &db.writes;
  std::string source_name = text;
  for (char& ch : source_name) ch = char(std::tolower(static_cast<unsigned char>(ch)));
  Cursor* source = source_name == name ? nullptr : find_cursor(rt, source_name);
  if (source && source->file) {
    // A joined record has the fields of several relations, which no one
    // relation can carry.
    if (source->is_virtual()) fail_statement(rt, errors::virtual_not_writable, text);
    c->file = store::DataFile::open(runtime_file_table(rt), source->file->name(), store::FileMode::read,
                                    &source->file->structure(), ds);
    c->record = source->record;
  } else {
    if (names_virtual_relation(text)) fail_statement(rt, errors::virtual_not_writable, text);
    open_plain(rt, *c, text, ds);
    c->index.reset();
    c->order.clear();
    c->record = c->blank_record();
  }
  if (auto it = db.cursors.find(name); it != db.cursors.end()) {
    close_cursor(*it->second);
    db.cursors.erase(it);
  }
  int slot = c->file->slot();
  db.cursors[name] = std::move(c);
  store_cursor_variable(rt, name, slot);
  return StatementResult::continue_line;
}
StatementResult openw(Runtime& rt) { return open_cursor(rt, CursorMode::write); }
StatementResult openrw(Runtime& rt) { return open_cursor(rt, CursorMode::read_write); }

StatementResult close(Runtime& rt) {
  if (statement_ends(rt)) {
    close_all_cursors(rt);
    return StatementResult::continue_line;
  }
  CursorRef ref = read_cursor(rt, false, true);
  std::string name = ref.cursor->name;
  DatabaseState& db = database_state(rt);
  auto it = db.cursors.find(name);
  std::unique_ptr<Cursor> c = std::move(it->second);
  db.cursors.erase(it);
  rt.vars.erase_name(name);
  close_cursor(*c);
  return StatementResult::continue_line;
}

// --- Reading ------------------------------------------------------------

bool read_position(Cursor& c, int64_t p) { return read_cursor_position(c, p); }

void no_record(Runtime& rt, Cursor& c) {
  c.record = c.blank_record();
  c.has_read = false;
  set_eof(rt, true);
  set_position_results(rt, c, 0);
}

void found_record(Runtime& rt, Cursor& c, int64_t p) {
  c.current = p;
  set_eof(rt, false);
  set_position_results(rt, c, c.record_at(p));
}

uint32_t fresh_count(Cursor& c) {
  if (!c.index) c.file->refresh_count();
  return c.count();
}

// Moves from the current position in a direction to the next live record.
void step(Runtime& rt, Cursor& c, int direction) {
  if (c.is_virtual()) {
    if (virtual_step(c, direction)) return found_record(rt, c, c.current);
    return no_record(rt, c);
  }
  int64_t count = fresh_count(c);
  for (int64_t p = c.current + direction; p >= 1 && p <= count; p += direction) {
    // The cursor stands on p even when reading it fails (a damaged record):
    // the next read goes on past it.
    c.current = p;
    if (read_position(c, p)) return found_record(rt, c, p);
  }
  c.current = direction > 0 ? count + 1 : 0;
  no_record(rt, c);
}

StatementResult read(Runtime& rt) {
  CursorRef ref = read_cursor(rt);
  Cursor& c = *ref.cursor;
  if (ref.prefix == "+") {
    step(rt, c, 1);
  } else if (ref.prefix == "-") {
    step(rt, c, -1);
  } else if (ref.prefix == "++") {
    c.current = 0;
    c.combination = 0;
    step(rt, c, 1);
  } else if (ref.prefix == "--") {
    c.current = int64_t(fresh_count(c)) + 1;
    c.combination = 0;
    step(rt, c, -1);
  } else {
    int64_t n = statement_ends(rt) ? 0 : to_int64(eval_number(rt));
    if (n == 0) {
      if (c.mode == CursorMode::read_write) fail_statement(rt, errors::next_on_update_cursor, c.name);
      step(rt, c, 1);
    } else if (c.is_virtual() ? virtual_read_at(c, n, 0) : read_position(c, n)) {
      // On a virtual cursor: main record n and its first match.
      found_record(rt, c, n);
    } else {
      int64_t count = fresh_count(c);
      c.current = n < 1 ? 0 : std::min<int64_t>(n, count + 1);
      no_record(rt, c);
    }
  }
  return StatementResult::continue_line;
}

StatementResult rewind(Runtime& rt) {
  CursorRef ref = read_cursor(rt);
  Cursor& c = *ref.cursor;
  c.current = ref.prefix == "-" ? int64_t(fresh_count(c)) + 1 : 0;
  c.combination = 0;
  rt.vars.set_system_number(SysVar::strlen_, int_bytes(c.current));
  rt.vars.set_system_number(SysVar::veta, int_bytes(c.current));
  return StatementResult::continue_line;
}

// --- Writing ------------------------------------------------------------

void require_writable(Runtime& rt, Cursor& c) {
  if (c.mode == CursorMode::read || c.index) fail_file(rt, c.file->name(), errors::file_write_error, -1);
}

void wrote(Runtime& rt, Cursor& c, uint32_t r) {
  if (r != c.current) c.combination = 0;
  c.as_read = c.is_virtual() ? virtual_main_record(c) : c.record;
  c.has_read = true;
  c.read_number = r;
  c.current = r;
  set_eof(rt, false);
  set_position_results(rt, c, r);
}

void rewrite(Runtime& rt, Cursor& c, uint32_t r) {
  // The update check compares with the copy taken when this record was read.
  const Bytes* previous = c.has_read && c.read_number == r ? &c.as_read : nullptr;
  note_cursor_write(c);
  if (c.is_virtual()) {
    // Only the main relation's part of a virtual record is written; the
    // sub-records stay as they are in their relations.
    Bytes main = virtual_main_record(c);
    c.file->update(r, main, previous);
    set_virtual_main_record(c, main);
  } else {
    c.file->update(r, c.record, previous);
  }
  wrote(rt, c, r);
}

void append(Runtime& rt, Cursor& c) {
  note_cursor_write(c);
  uint32_t r;
  if (c.is_virtual()) {
    Bytes main = virtual_main_record(c);
    r = c.file->append(main);
    set_virtual_main_record(c, main);
  } else {
    r = c.file->append_held(c.record);
  }
  wrote(rt, c, r);
  c.held_append = !c.is_virtual() && c.file->holds(c.file->appends()) ? c.file->appends() : 0;
}

// "_write -cursor [n]" deletes record n (the current one without n),
// "_write +cursor [n]" restores a deleted one.
void delete_or_restore(Runtime& rt, Cursor& c, bool restore) {
  int64_t n = statement_ends(rt) ? -1 : to_int64(eval_number(rt));
  int64_t r = n == -1 ? c.current : n;
  if (r < 1 || r > int64_t(fresh_count(c))) fail_file(rt, c.file->name(), errors::read_past_end, -1);
  note_cursor_write(c);
  if (restore) {
    c.file->restore(uint32_t(r));
  } else {
    c.file->remove(uint32_t(r));
  }
  c.has_read = false;
  c.current = r;
  set_eof(rt, false);
  set_position_results(rt, c, r);
}

StatementResult write(Runtime& rt) {
  CursorRef ref = read_cursor(rt, false, false, false);
  Cursor& c = *ref.cursor;
  require_writable(rt, c);
  if (ref.prefix == "-" || ref.prefix == "+") {
    settle_held_append(c);
    delete_or_restore(rt, c, ref.prefix == "+");
    return StatementResult::continue_line;
  }
  int64_t n = statement_ends(rt) ? 0 : to_int64(eval_number(rt));
  if (n != 0) settle_held_append(c);
  // An append of `_openrw` needs no count: the append takes the file's own
  // under the header lock (one read of the header less per record). After
  // an append still held, `_openw` stands on the last record it wrote.
  int64_t count = n == 0 && c.mode != CursorMode::write ? 0
                  : n == 0 && c.held_append            ? int64_t(c.count())
                                                       : int64_t(fresh_count(c));
  if (n == 0) {
    if (c.mode == CursorMode::write && c.current + 1 <= count) {
      rewrite(rt, c, uint32_t(c.current + 1));
    } else {
      append(rt, c);
    }
  } else if (n == -1) {
    if (c.current < 1 || c.current > count) fail_file(rt, c.file->name(), errors::read_past_end, -1);
    rewrite(rt, c, uint32_t(c.current));
  } else if (n >= 1 && n <= count) {
    rewrite(rt, c, uint32_t(n));
  } else if (n == count + 1) {
    append(rt, c);
  } else {
    fail_file(rt, c.file->name(), errors::read_past_end, -1);
  }
  return StatementResult::continue_line;
}

StatementResult null_record(Runtime& rt) {
  CursorRef ref = read_cursor(rt, false, true, false);
  ref.cursor->record = ref.cursor->blank_record();
  return StatementResult::continue_line;
}

// --- Searching ----------------------------------------------------------

// A key list as typed: the ending '.' may be left out.
std::string key_list_text(std::string text) {
  size_t last = text.find_last_not_of(" \t");
  if (last == std::string::npos) return text;
  text.resize(last + 1);
  if (text.back() != '.' && text.back() != '!') text.push_back('.');
  return text;
}

StatementResult find(Runtime& rt) {
  CursorRef ref = read_cursor(rt);
  Cursor& c = *ref.cursor;
  std::string expression = statement_text(rt);
  RecordSelection selection(rt, c, expression);
  int direction = ref.prefix == "-" ? -1 : 1;
  if (c.is_virtual()) {
    while (virtual_step(c, direction))
      if (selection.matches()) return found_record(rt, c, c.current), StatementResult::continue_line;
    no_record(rt, c);
    return StatementResult::continue_line;
  }
  int64_t count = fresh_count(c);
  // Each record is tested where it was read; only the one taken becomes
  // the cursor's record (and its copy as read).
  c.has_read = false;
  for (int64_t p = c.current + direction; p >= 1 && p <= count; p += direction) {
    c.current = p;
    uint32_t r = c.record_at(p);
    if (r == 0) continue;
    int status = c.file->read(r, c.candidate);
    if (status < 0 || (status & store::status_deleted) || !selection.matches(c.candidate)) continue;
    c.record.swap(c.candidate);
    c.as_read = c.record;
    c.has_read = true;
    c.read_number = r;
    return found_record(rt, c, p), StatementResult::continue_line;
  }
  c.current = direction > 0 ? count + 1 : 0;
  no_record(rt, c);
  return StatementResult::continue_line;
}

StatementResult cstat(Runtime& rt) {
  CursorRef ref = read_cursor(rt);
  std::string expression = statement_text(rt);
  RecordSelection selection(rt, *ref.cursor, expression);
  set_eof(rt, !selection.matches());
  return StatementResult::continue_line;
}

// "_findrec cursor [keys]": the first live record whose key fields equal
// those of the record buffer (binary search over the sorted part, a scan
// over the rest); without keys those of `_putkey` or the stored sort keys.
StatementResult findrec(Runtime& rt) {
  CursorRef ref = read_cursor(rt);
  Cursor& c = *ref.cursor;
  std::string text = substitute_text(rt, statement_text(rt));
  store::KeyList keys = text.empty() ? cursor_search_keys(c) : store::parse_key_list(c.structure(), key_list_text(text));
  if (keys.keys.empty()) fail_statement(rt, errors::no_search_keys, c.name);
  Bytes probe = c.record;
  if (search_cursor(rt, c, keys, probe)) return found_record(rt, c, c.current), StatementResult::continue_line;
  no_record(rt, c);
  return StatementResult::continue_line;
}

// "_setunsort cursor": the relation is no longer known to be sorted.
StatementResult setunsort(Runtime& rt) {
  CursorRef ref = read_cursor(rt);
  Cursor& c = *ref.cursor;
  require_writable(rt, c);
  note_cursor_write(c);
  c.file->set_sort_state(std::string(store::sort_area_bytes, '\0'), 0, 0, 0,
                         store::file_flag_sorted | store::file_flag_out_of_order, true);
  return StatementResult::continue_line;
}

// --- Fields and records -------------------------------------------------

// Copies by field name, converting as the field transfer does: a text that
// is no number gives 0, a number given to a text field its digits.
StatementResult move(Runtime& rt) {
  CursorRef target = read_cursor(rt, false, true);
  CursorRef source = read_cursor(rt, false, true);
  Cursor& t = *target.cursor;
  Cursor& s = *source.cursor;
  for (const store::Field& tf : t.structure().fields) {
    if (tf.system) continue;
    store::StorageClass k = tf.storage();
    if (k == store::StorageClass::computed || k == store::StorageClass::declaration) continue;
    if (k == store::StorageClass::reference && t.mode == CursorMode::read) continue;
    const store::Field* sf = cursor_field(s, tf.name);
    if (!sf) continue;
    Value v = get_field(rt, s, *sf);
    bool numeric_target = k != store::StorageClass::bytes && k != store::StorageClass::packed &&
                          k != store::StorageClass::variable && k != store::StorageClass::reference;
    if (numeric_target && v.kind == Value::Kind::text) {
      std::string txt = v.text;
      size_t a = txt.find_first_not_of(' ');
      auto parsed = a == std::string::npos ? std::nullopt : parse_decimal(txt.substr(a), rt.decimal_point);
      v.kind = Value::Kind::number;
      v.number = parsed ? *parsed : Decimal{};
    }
    if (numeric_target) {
      store::set_decimal(t.record, tf, v.number, 0);  // a value that does not fit leaves the field
    } else {
      set_field(rt, t, tf, v);
    }
  }
  return StatementResult::continue_line;
}

StatementResult lock(Runtime& rt) {
  CursorRef ref = read_cursor(rt);
  Cursor& c = *ref.cursor;
  if (c.locked) fail_file(rt, c.file->name(), errors::record_already_locked, -1);
  int64_t r = c.record_at(c.current);
  c.file->lock_record(r);
  c.locked = true;
  c.locked_record = r;
  return StatementResult::continue_line;
}

StatementResult unlock(Runtime& rt) {
  CursorRef ref = read_cursor(rt);
  Cursor& c = *ref.cursor;
  if (!c.locked) fail_file(rt, c.file->name(), errors::not_locked, -1);
  c.locked = false;
  c.file->unlock_record(c.locked_record);
  return StatementResult::continue_line;
}

bool memo_field(const store::Field& f) { return f.storage() == store::StorageClass::reference; }

// The memo field of the cursor a statement names: never null, the statement
// fails when there is no such field or it holds no memo.
const store::Field* named_memo_field(Runtime& rt, const Cursor& c, const std::string& field) {
  const store::Field* f = cursor_field(c, field);
  if (!f) fail_statement(rt, errors::no_such_field, c.name + "." + field);
  if (!memo_field(*f)) fail_statement(rt, errors::not_reference_field, c.name + "." + field);
  return f;
}

StatementResult savebig(Runtime& rt) {
  CursorRef ref = read_cursor(rt, true);
  Cursor& c = *ref.cursor;
  const store::Field* f = named_memo_field(rt, c, ref.field);
  std::string file = substitute_text(rt, word(rt));
  if (file.empty()) fail_statement(rt, errors::out_of_place, c.name);
  // Text memos are held in the internal code page, as text files are; the
  // relation's own code page is the store's business.
  std::string value = read_cursor_memo(c, *f);
  // Written beside the target and renamed over it: a failed write leaves
  // the old file as it was.
  auto r = platform::replace_file_contents(koi8::to_utf8(file), value);
  if (!r.ok()) fail_file(rt, file, errors::write_failed, r.error);
  return StatementResult::continue_line;
}

StatementResult loadbig(Runtime& rt) {
  CursorRef ref = read_cursor(rt, true);
  Cursor& c = *ref.cursor;
  const store::Field* f = named_memo_field(rt, c, ref.field);
  require_writable(rt, c);
  std::string file = substitute_text(rt, word(rt));
  if (file.empty()) fail_statement(rt, errors::out_of_place, c.name);
  // Only a regular file, and never more than a memo value may hold: a pipe
  // or a device would wait or grow without end.
  std::string value;
  const int why = platform::read_regular_file(koi8::to_utf8(file), store::memo_value_limit, value).error;
  if (why == EFBIG) fail_file(rt, file, errors::write_failed, -1);
  if (why) fail_file(rt, file, errors::cannot_open, why);
  store_cursor_memo(rt, c, *f, value);
  return StatementResult::continue_line;
}

// One listing line: the fields as listings show them, memo values in full.
std::string record_line(Cursor& c, const Bytes& rec) {
  const store::Structure& s = c.structure();
  std::string line;
  for (const store::Field& f : s.fields) {
    if (f.system) continue;
    store::StorageClass k = f.storage();
    if (k == store::StorageClass::computed || k == store::StorageClass::declaration) continue;
    if (!line.empty()) line.push_back(' ');
    if (k == store::StorageClass::reference) {
      Bytes saved = std::move(c.record);
      c.record = rec;
      line += read_cursor_memo(c, f);
      c.record = std::move(saved);
    } else {
      line += store::format_value(s, rec, f);
    }
  }
  return line;
}

// The virtual records of a pass, from the first main record on; the
// cursor's position and buffer stay as they were.
void list_virtual(Runtime& rt, Cursor& c) {
  store::VirtualRelation& v = *c.virtual_relation;
  c.stream_in_step = false;
  v.seek(1);
  Bytes rec;
  uint32_t n = 0;
  while (v.next(rec)) {
    put_line(rt, 5, record_line(c, rec));
    ++n;
  }
  rt.vars.set_system_number(SysVar::strlen_, int_bytes(n));
}

// "_list cursor": every record on the screen, its fields as listings show
// them; deleted records as "****Zrušen****". The cursor does not move.
// With a style and a place after it, the records are a scrolling list.
StatementResult list(Runtime& rt) {
  CursorRef ref = read_cursor(rt);
  Cursor& c = *ref.cursor;
  if (list_form_follows(rt)) return list_records(rt, c, koi8::from_utf8(deleted_mark));
  if (c.is_virtual()) {
    list_virtual(rt, c);
    return StatementResult::continue_line;
  }
  uint32_t count = fresh_count(c);
  for (uint32_t p = 1; p <= count; ++p) {
    Bytes rec;
    int status = c.file->read(c.record_at(p), rec);
    if (status < 0) continue;
    if (status & store::status_deleted) {
      put_line(rt, 5, koi8::from_utf8(deleted_mark));
      continue;
    }
    put_line(rt, 5, record_line(c, rec));
  }
  rt.vars.set_system_number(SysVar::strlen_, int_bytes(count));
  return StatementResult::continue_line;
}

// "_test cursor": $eof "n" when the name is an open cursor, "y" otherwise.
StatementResult test(Runtime& rt) {
  std::string name = read_name(rt);
  Cursor* c = find_cursor(rt, name);
  set_eof(rt, !(c && c->file));
  if (c && c->file) rt.vars.set_system_number(SysVar::strlen_, int_bytes(c->count()));
  return StatementResult::continue_line;
}

// "_" alone: one line per open cursor: name, mode, position, count, file.
StatementResult list_cursors(Runtime& rt) {
  DatabaseState* d = existing_database_state(rt);
  if (!d) return StatementResult::continue_line;
  for (auto& [name, c] : d->cursors) {
    if (!c->file) continue;
    const char* mode = c->mode == CursorMode::read ? "R" : c->mode == CursorMode::write ? "W" : "RW";
    put_line(rt, 5, name + " " + mode + " " + std::to_string(c->current) + "/" + std::to_string(c->count()) + " " +
                        c->file->name());
  }
  return StatementResult::continue_line;
}

// --- Keys, random reads, tags, resets ----------------------------------

std::string type_key(int type) {
  const store::FieldTypeInfo* info = store::field_type_info(type);
  return info ? std::string(info->key) : "??";
}

// "_putkey cursor keylist": the key list `_search`, `_getkey` and `_findrec`
// without keys use from now on (fields of a virtual cursor may be written
// "alias.field"); "_putkey cursor" alone goes back to the keys the relation
// is stored sorted by. $strlen: the number of keys.
StatementResult putkey(Runtime& rt) {
  CursorRef ref = read_cursor(rt);
  Cursor& c = *ref.cursor;
  std::string text = substitute_text(rt, statement_text(rt));
  if (text.empty()) {
    c.keys = {};
    c.key_text.clear();
  } else {
    c.keys = store::parse_key_list(c.structure(), key_list_text(text));
    c.key_text = text;
  }
  rt.vars.set_system_number(SysVar::strlen_, int_bytes(int64_t(cursor_search_keys(c).keys.size())));
  return StatementResult::continue_line;
}

// "_getkey cursor variable": the key value of the record buffer, as the
// text "value,value,..." that `_search` takes back. $strlen: the number of
// keys; $eof "y" when the buffer holds no record read.
StatementResult getkey(Runtime& rt) {
  CursorRef ref = read_cursor(rt);
  Cursor& c = *ref.cursor;
  if (statement_ends(rt)) fail_statement(rt, errors::out_of_place, c.name);
  std::string target = read_name(rt);
  store::KeyList keys = cursor_search_keys(c);
  if (keys.keys.empty()) fail_statement(rt, errors::no_search_keys, c.name);
  Value v;
  v.kind = Value::Kind::text;
  v.text = key_value_text(rt, c, keys);
  store_value(rt, target, v);
  rt.vars.set_system_number(SysVar::strlen_, int_bytes(int64_t(keys.keys.size())));
  set_eof(rt, !c.has_read);
  return StatementResult::continue_line;
}

// "_search cursor value,value,...": the first record whose leading keys
// (of `_putkey`, or the stored sort keys) equal the values, by binary
// search over the relation's sorted part and a scan over the rest. Found:
// read as by `_read`; not found: $eof "y", the buffer cleared, the cursor
// where it was.
StatementResult search(Runtime& rt) {
  CursorRef ref = read_cursor(rt);
  Cursor& c = *ref.cursor;
  std::vector<std::string> values = split_key_values(substitute_text(rt, statement_text(rt)));
  store::KeyList keys = cursor_search_keys(c);
  if (keys.keys.empty()) fail_statement(rt, errors::no_search_keys, c.name);
  if (values.empty()) fail_statement(rt, errors::out_of_place, c.name);
  if (values.size() > keys.keys.size()) fail_statement(rt, errors::too_many_key_values, values[keys.keys.size()]);
  keys.keys.resize(values.size());
  Bytes probe = probe_record(rt, c, keys, values);
  if (search_cursor(rt, c, keys, probe)) return found_record(rt, c, c.current), StatementResult::continue_line;
  no_record(rt, c);
  return StatementResult::continue_line;
}

// "_random cursor": reads a record chosen at random among the live ones
// (on a virtual cursor a random main record and its first match);
// "_random n" seeds the generator, so that a run can be repeated, and
// "_random" alone seeds it afresh from the system.
StatementResult random_read(Runtime& rt) {
  DatabaseState& db = database_state(rt);
  Line& line = L(rt);
  line.skip_blanks();
  if (statement_ends(rt)) {
    db.random.seed(std::random_device{}());
    return StatementResult::continue_line;
  }
  uint8_t first = line.peek_statement();
  if (std::isdigit(first) || first == '(') {
    db.random.seed(uint64_t(to_int64(eval_number(rt))));
    return StatementResult::continue_line;
  }
  CursorRef ref = read_cursor(rt);
  Cursor& c = *ref.cursor;
  int64_t count = fresh_count(c);
  if (count > 0) {
    // A random start, then on to the next live record (wrapping round), so
    // deleted records never make the choice fail.
    int64_t start = int64_t(db.random() % uint64_t(count)) + 1;
    for (int64_t i = 0; i < count; ++i) {
      int64_t p = (start - 1 + i) % count + 1;
      if (c.is_virtual() ? virtual_read_at(c, p, 0) : read_position(c, p)) {
        found_record(rt, c, p);
        return StatementResult::continue_line;
      }
    }
  }
  no_record(rt, c);
  return StatementResult::continue_line;
}

// "_savetag cursor": remembers the cursor's position (on a virtual cursor
// also which virtual record of its main record); "_savetag -cursor" goes
// back there and reads the record again, as `_read` does.
StatementResult savetag(Runtime& rt) {
  CursorRef ref = read_cursor(rt);
  Cursor& c = *ref.cursor;
  if (ref.prefix.empty()) {
    c.tagged = true;
    c.tag_current = c.current;
    c.tag_combination = c.combination;
    rt.vars.set_system_number(SysVar::exstat, int_bytes(c.record_at(c.current)));
    return StatementResult::continue_line;
  }
  if (ref.prefix != "-") fail_statement(rt, errors::out_of_place, ref.prefix + c.name);
  if (!c.tagged) fail_statement(rt, errors::out_of_place, c.name);
  bool ok = c.is_virtual() ? virtual_read_at(c, c.tag_current, c.tag_combination) : read_position(c, c.tag_current);
  if (ok) return found_record(rt, c, c.tag_current), StatementResult::continue_line;
  c.current = c.tag_current;
  no_record(rt, c);
  return StatementResult::continue_line;
}

// "_reset": every cursor closed and the access modes switched off (a known
// state, as at start); "_reset cursor": that cursor before its first record
// with a cleared buffer, its lock released, its `_putkey` keys and tag
// forgotten.
StatementResult reset(Runtime& rt) {
  if (statement_ends(rt)) {
    close_all_cursors(rt);
    database_state(rt).modes = {};
    return StatementResult::continue_line;
  }
  CursorRef ref = read_cursor(rt);
  Cursor& c = *ref.cursor;
  if (c.locked) {
    c.locked = false;
    c.file->unlock_record(c.locked_record);
  }
  c.current = 0;
  c.combination = 0;
  c.keys = {};
  c.key_text.clear();
  c.tagged = false;
  c.record = c.blank_record();
  c.has_read = false;
  rt.vars.set_system_number(SysVar::strlen_, int_bytes(0));
  return StatementResult::continue_line;
}

// "_slist cursor": the cursor's fields, one line each: the name (qualified
// by its relation on a virtual cursor), the type, and the value in the
// record buffer; first a line with the position and the key list.
// "_slist" alone lists the cursors as "_" does.
StatementResult slist(Runtime& rt) {
  if (statement_ends(rt)) return list_cursors(rt);
  CursorRef ref = read_cursor(rt);
  Cursor& c = *ref.cursor;
  const store::Structure& s = c.structure();
  store::KeyList keys = cursor_search_keys(c);
  std::string head = c.name + " " + std::to_string(c.current);
  if (c.is_virtual()) head += ":" + std::to_string(c.combination + 1);
  head += "/" + std::to_string(c.count());
  if (!c.key_text.empty()) {
    head += " " + key_list_text(c.key_text);
  } else if (!keys.keys.empty()) {
    std::string names;
    for (const store::Key& k : keys.keys) names += (names.empty() ? "" : ",") + s.fields[size_t(k.field)].name;
    head += " " + names + ".";
  }
  put_line(rt, 5, head);
  for (const store::Field& f : s.fields) {
    if (f.system) continue;
    store::StorageClass k = f.storage();
    if (k == store::StorageClass::declaration) continue;
    std::string name = c.is_virtual() && !f.relation.empty() ? f.relation + "." + f.name : f.name;
    std::string value = k == store::StorageClass::computed ? std::string() : value_text(get_field(rt, c, f));
    put_line(rt, 5, name + " " + type_key(f.type) + " " + value);
  }
  rt.vars.set_system_number(SysVar::strlen_, int_bytes(int64_t(s.fields.size())));
  return StatementResult::continue_line;
}

StatementResult save_load(Runtime& rt) {
  statement_text(rt);
  put_message(rt, channel_message_line, message_not_implemented);
  return StatementResult::continue_line;
}

// `_mode` d[#] and `_modeD`[#]: an access mode on, or off with "#";
// `_mode ` and a list: two-letter options from the table.
void switch_mode(Runtime& rt, DatabaseState& db, char digit) {
  bool off = false;
  Line& line = L(rt);
  if (line.peek_statement() == '#') {
    off = true;
    line.take_statement();
  }
  bool* m = digit == '2' ? &db.modes.mode2 : digit == '3' ? &db.modes.mode3 : digit == '4' ? &db.modes.mode4
                                                                                               : &db.modes.mode6;
  *m = !off;
}

StatementResult mode(Runtime& rt) {
  DatabaseState& db = database_state(rt);
  Line& line = L(rt);
  uint8_t first = line.peek_statement();
  if (first == '2' || first == '3' || first == '4' || first == '6') {
    line.take_statement();
    switch_mode(rt, db, char(first));
    return StatementResult::continue_line;
  }
  std::string list = statement_text(rt);
  db.modes.options.clear();
  for (size_t i = 0; i < list.size();) {
    while (i < list.size() && (list[i] == ' ' || list[i] == ',')) ++i;
    if (i >= list.size()) break;
    std::string code = koi8::lower(list.substr(i, 2));
    bool known = false;
    for (size_t k = 0; k + 1 < mode_option_table.size(); k += 2)
      if (mode_option_table.substr(k, 2) == code) known = true;
    if (!known || code.size() < 2) fail_statement(rt, errors::unknown_code, code);
    i += 2;
    std::string value;
    if (i < list.size() && list[i] == ':') {
      ++i;
      while (i < list.size() && list[i] != ',' && list[i] != ' ') value.push_back(list[i++]);
    }
    db.modes.options.push_back(value.empty() ? code : code + ":" + value);
  }
  return StatementResult::continue_line;
}

StatementResult mode_digit(Runtime& rt) {
  DatabaseState& db = database_state(rt);
  char digit = rt.regs.is(kw::db_mode6) ? '6' : rt.regs.is(kw::db_mode2) ? '2' : rt.regs.is(kw::db_mode3) ? '3' : '4';
  switch_mode(rt, db, digit);
  return StatementResult::continue_line;
}

// --- Dispatch -----------------------------------------------------------

struct DatabaseFunction {
  KeywordId keyword;
  StatementHandler handler;
};

// `_putscreen file` sends the screen output to a file (created anew) until
// `_putscreen -`, or the end of the command level, ends it.
StatementResult putscreen(Runtime& rt) {
  std::string name = substitute_text(rt, statement_text(rt));
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (name.empty()) fail_statement(rt, errors::missing_name, "_putscreen");
  if (name == "-") {
    if (!end_output_redirect(rt)) fail_statement(rt, errors::write_failed);
    return StatementResult::continue_line;
  }
  if (!redirect_output(rt, to_linux_path(name, rt.settings.drives)))
    fail_file(rt, name, errors::file_cannot_create, errno);
  return StatementResult::continue_line;
}

void end_putscreen(Runtime& rt) { end_output_redirect(rt); }

// The functions of help, pictures and ODBC work with pieces not built yet:
// they say which one they wait for.
StatementResult needs_help(Runtime& rt) {
  fail_statement(rt, errors::not_available_here,
                 rt.statement_name(rt.regs.group, rt.regs.code) + koi8::from_utf8(" (nápověda)"));
}
StatementResult needs_pictures(Runtime& rt) {
  fail_statement(rt, errors::not_available_here,
                 rt.statement_name(rt.regs.group, rt.regs.code) + koi8::from_utf8(" (obrázky)"));
}
StatementResult needs_odbc(Runtime& rt) {
  fail_statement(rt, errors::not_available_here, rt.statement_name(rt.regs.group, rt.regs.code) + " (ODBC)");
}

// `.showopenfile`: one line per slot of the file table in use: the slot,
// "W" when it is open for writing (else "R"), its structure number and the
// file's full name.
StatementResult show_open_files(Runtime& rt) {
  store::FileTable& files = runtime_file_table(rt);
  for (int slot = 1; slot <= store::file_slot_count; ++slot) {
    if (!files.in_use(slot)) continue;
    char head[32];
    std::snprintf(head, sizeof head, "%3d %c %3d ", slot, files.is_writing(slot) ? 'W' : 'R',
                  files.structure_number(slot));
    put_line(rt, 5, head + files.name(slot));
  }
  return StatementResult::continue_line;
}

// ORDER: by keyword code of group 13.
constexpr DatabaseFunction database_functions[] = {
    {kw::db_cursors, list_cursors},  {kw::db_openr, openr},           {kw::db_openw, openw},
    {kw::db_openrw, openrw},         {kw::db_read, read},             {kw::db_write, write},
    {kw::db_rewind, rewind},         {kw::db_list, list},             {kw::db_close, close},
    {kw::db_find, find},             {kw::db_mode, mode},             {kw::db_move, move},
    {kw::db_putkey, putkey},         {kw::db_getkey, getkey},         {kw::db_random, random_read},
    {kw::db_save, save_load},        {kw::db_reset, reset},           {kw::db_load, save_load},
    {kw::db_setunsort, setunsort},   {kw::db_null, null_record},      {kw::db_search, search},
    {kw::db_savebig, savebig},       {kw::db_loadbig, loadbig},       {kw::db_cstat, cstat},
    {kw::db_savetag, savetag},       {kw::db_writes, write},          {kw::db_lock, lock},
    {kw::db_unlock, unlock},         {kw::db_findrec, findrec},       {kw::db_test, test},
    {kw::db_slist, slist},           {kw::db_mode6, mode_digit},      {kw::db_mode2, mode_digit},
    {kw::db_mode3, mode_digit},      {kw::db_mode4, mode_digit},      {kw::db_sqlexec, needs_odbc},
    {kw::db_putscreen, putscreen},   {kw::db_sethlp, needs_help},     {kw::db_pictsize, needs_pictures},
};

StatementHandler handler_for(uint8_t code) {
  for (const DatabaseFunction& f : database_functions)
    if (f.keyword.code == code) return f.handler;
  return nullptr;
}

bool is_file_error(int n) {
  for (int f : file_error_numbers)
    if (f == n) return true;
  return false;
}

}  // namespace

std::string cursor_record_line(Cursor& c, const store::Bytes& record) { return record_line(c, record); }

StatementResult run_record_handler(Runtime& rt) {
  StatementHandler h = handler_for(rt.regs.code);
  if (!h) fail_statement(rt, errors::not_available, rt.statement_name(rt.regs.group, rt.regs.code));
  try {
    return h(rt);
  } catch (const Unwind& u) {
    // The store raises its numbers unreported; file errors are shown with
    // the file's name first.
    if (u.reported || u.kind != UnwindKind::failed) throw;
    if (is_file_error(u.number) && !u.detail.empty()) {
      // "name: reason" details show the name; the reason is the store's own.
      size_t colon = u.detail.find(": ");
      fail_file(rt, colon == std::string::npos ? u.detail : u.detail.substr(0, colon), u.number, -1);
    }
    fail_statement(rt, u.number, u.detail);
  }
}

void close_all_cursors(Runtime& rt) {
  DatabaseState* d = existing_database_state(rt);
  if (!d) return;
  auto cursors = std::move(d->cursors);
  d->cursors.clear();
  for (auto& [name, c] : cursors) {
    rt.vars.erase_name(name);
    close_cursor(*c);
  }
}

void register_database_functions(Runtime& rt) {
  for (const DatabaseFunction& f : database_functions) rt.statements.add(f.keyword, run_record_handler);
  // Relations opened by command files are closed at every reset of the
  // command level and before the runtime goes; their fields are variables.
  rt.statements.add(kw::showopenfile, show_open_files);
  rt.statements.add(kw::setr, set_record_variable);
  rt.hooks.at_reset.push_back(end_putscreen);
  rt.hooks.at_reset.push_back(close_all_cursors);
  if (rt.hooks.before_statement.run != watch_held_appends) {
    HeldAppendsWatch& watch = rt.slots.get<HeldAppendsWatch>();
    watch.next = rt.hooks.before_statement;
    rt.hooks.before_statement = {watch_held_appends, &watch};
  }
  rt.hooks.at_end.push_back(close_all_cursors);
  rt.hooks.field_variables.push_back(
      FieldVariableSource{is_cursor_name, is_cursor_alias, field_variable_value, store_field_variable,
                          field_variable_shown, field_variable_description, field_list_text});
}

}  // namespace sestava
