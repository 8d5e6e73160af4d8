/*
 * Resolves names of the form `cursor.field` to fields of open cursors and moves values between
 * those fields and the program. Most values are decoded from and encoded into the cursor's record
 * buffer; a memo's text goes through the relation file, and the buffer holds only its reference.
 * The functions that take a whole name find the cursor first, then the field through cursor_field,
 * and the reading and assigning ones end in get_field or set_field. An empty optional or false
 * means that the name is no field of an open cursor, while an unknown field of an open cursor
 * fails the statement.
 */
#include "store/statements/field_variables.h"

#include "base/koi8.h"
#include "base/error_numbers.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"
#include "store/field_value.h"
#include "store/statements/database_state.h"
#include "store/statements/virtual_cursor.h"

namespace sestava {
namespace {

using store::StorageClass;

// StorageClass::reference is left out because memo text lies outside the record and needs the file
// to reach it.
bool is_text_storage(StorageClass c) {
  return c == StorageClass::bytes || c == StorageClass::packed || c == StorageClass::variable;
}

Value text_value(std::string t) {
  Value v;
  v.kind = Value::Kind::text;
  v.text = std::move(t);
  return v;
}

}  // namespace

bool is_cursor_name(Runtime& rt, const std::string& name) { return find_cursor(rt, name) != nullptr; }

// The alias must arrive in lower case, since only the relation's side is folded here.
bool is_cursor_alias(Runtime& rt, const std::string& cursor, const std::string& alias) {
  Cursor* c = find_cursor(rt, cursor);
  if (!c || !c->file || !c->is_virtual()) return false;
  for (const store::Field& f : c->structure().fields)
    if (koi8::lower(f.relation) == alias) return true;
  return false;
}

// Returns null when nothing matches. The result points into the cursor's own field list, so it
// must not outlive that structure.
const store::Field* cursor_field(const Cursor& c, const std::string& field) {
  const store::Structure& s = c.structure();
  // "alias.name" on a virtual cursor: the field of the relation with that
  // alias; a bare name is the first field of that name in chain order.
  std::string alias, name = field;
  // `k.Name` on a virtual cursor splits into alias `k` and name `Name`. On any other cursor the
  // dot stays part of the name searched for.
  if (size_t dot = field.find('.'); dot != std::string::npos && c.is_virtual()) {
    alias = koi8::lower(field.substr(0, dot));
    name = field.substr(dot + 1);
  }
  auto in_relation = [&](const store::Field& f) { return alias.empty() || koi8::lower(f.relation) == alias; };
  // Exact spelling goes first: with fields `Ab` and `AB` in that order, `AB` finds the second,
  // while `ab` matches neither here and gets `Ab` from the folded pass below.
  for (const store::Field& f : s.fields)
    if (f.name == name && in_relation(f)) return &f;
  std::string folded = koi8::lower(name);
  for (const store::Field& f : s.fields)
    if (koi8::lower(f.name) == folded && in_relation(f)) return &f;
  return nullptr;
}

std::string read_cursor_memo(Cursor& c, const store::Field& f) {
  if (!c.is_virtual()) return c.file->read_memo(c.record, f);
  VirtualPartField pf = virtual_part_of(c, f);
  store::VirtualRelation& v = *c.virtual_relation;
  // The joined record holds each part's record as one slice, and pf.field is laid out relative to
  // that slice. With offset 120 and 40 record bytes, the memo reference is looked up in bytes 120
  // to 159.
  size_t at = v.part_offset(pf.part);
  store::Bytes part = c.record.substr(at, size_t(v.part_structure(pf.part).record_bytes));
  return v.part_file(pf.part).read_memo(part, pf.field);
}

// Memo values are written at once, so only a writable relation takes one:
// on a virtual cursor that is the main relation, never a sub-relation.
void store_cursor_memo(Runtime& rt, Cursor& c, const store::Field& f, const std::string& value) {
  // Tested before note_cursor_write, so a cursor opened for reading is never noted as written.
  if (c.mode == CursorMode::read) fail_statement(rt, errors::file_write_error, c.file->name());
  note_cursor_write(c);
  if (!c.is_virtual()) {
    c.file->store_memo(c.record, f, value);
    return;
  }
  VirtualPartField pf = virtual_part_of(c, f);
  if (pf.part != 0)
    fail_statement(rt, errors::file_write_error, c.virtual_relation->part_file(pf.part).name());
  // The memo is stored against a copy of the main relation's record, which receives the new
  // reference. Without copying it back, the joined record would keep the old one.
  store::Bytes main = virtual_main_record(c);
  c.file->store_memo(main, pf.field, value);
  set_virtual_main_record(c, main);
}

Value get_field(Runtime&, Cursor& c, const store::Field& f) {
  StorageClass k = f.storage();
  if (is_text_storage(k)) return text_value(store::get_text(c.structure(), c.record, f));
  if (k == StorageClass::reference) return text_value(read_cursor_memo(c, f));
  // These classes read as empty text, but set_field refuses to assign them.
  if (k == StorageClass::computed || k == StorageClass::declaration || k == StorageClass::unused)
    return text_value({});
  Value v;
  v.kind = Value::Kind::number;
  v.number = store::get_decimal(c.record, f);
  return v;
}

// Apart from memos, only the record buffer changes here; no file is written.
void set_field(Runtime& rt, Cursor& c, const store::Field& f, const Value& v) {
  StorageClass k = f.storage();
  if (is_text_storage(k)) {
    store::set_text(c.structure(), c.record, f, value_text(v));
    return;
  }
  if (k == StorageClass::reference) {
    // A memo is written at once; the record buffer gets its reference.
    store_cursor_memo(rt, c, f, value_text(v));
    return;
  }
  if (k == StorageClass::computed || k == StorageClass::declaration || k == StorageClass::unused)
    fail_statement(rt, errors::no_such_field, c.name + "." + f.name);
  Decimal d;
  if (v.kind == Value::Kind::number) {
    d = v.number;
  } else {
    std::string t = value_text(v);
    // Surrounding spaces are dropped and a blank text counts as zero: `  12 ` is parsed as `12`,
    // and three spaces as `0`.
    size_t a = t.find_first_not_of(' '), b = t.find_last_not_of(' ');
    t = a == std::string::npos ? std::string("0") : t.substr(a, b - a + 1);
    auto parsed = parse_decimal(t, rt.decimal_point);
    if (!parsed) fail_statement(rt, errors::invalid_number, t);
    d = *parsed;
  }
  // A false result from set_decimal is reported as overflow under the full cursor and field name.
  if (!store::set_decimal(c.record, f, d, 0)) fail_statement(rt, errors::overflow, c.name + "." + f.name);
}

// Splits at the first dot, so in `c.k.name` the rest, `k.name`, reaches cursor_field with its
// alias intact.
std::optional<Value> field_variable_value(Runtime& rt, const std::string& name) {
  size_t dot = name.find('.');
  if (dot == std::string::npos) return std::nullopt;
  Cursor* c = find_cursor(rt, name.substr(0, dot));
  if (!c || !c->file) return std::nullopt;
  const store::Field* f = cursor_field(*c, name.substr(dot + 1));
  if (!f) fail_statement(rt, errors::no_such_field, name);
  return get_field(rt, *c, *f);
}

namespace {

// The cursor and field a name "cursor.field" stands for; null when the
// owner is no open cursor. An unknown field of an open cursor is error 100.
std::pair<Cursor*, const store::Field*> named_field(Runtime& rt, const std::string& name) {
  size_t dot = name.find('.');
  if (dot == std::string::npos) return {nullptr, nullptr};
  Cursor* c = find_cursor(rt, name.substr(0, dot));
  if (!c || !c->file) return {nullptr, nullptr};
  const store::Field* f = cursor_field(*c, name.substr(dot + 1));
  if (!f) fail_statement(rt, errors::no_such_field, name);
  return {c, f};
}

}  // namespace

// An empty result also covers fields that need no special display form, not just unknown cursors.
std::optional<Value> field_variable_shown(Runtime& rt, const std::string& name) {
  auto [c, f] = named_field(rt, name);
  if (!c) return std::nullopt;
  StorageClass k = f->storage();
  // Words and nibbles qualify only while the field is empty; a filled one gives no formatted text
  // here.
  bool formatted = k == StorageClass::date_word || k == StorageClass::date_time || k == StorageClass::period ||
                   (f->type == store::type_kn && f->list >= 0) ||
                   ((k == StorageClass::words || k == StorageClass::nibbles) && store::dd_is_empty(c->record, *f));
  if (!formatted) return std::nullopt;
  store::DisplaySettings ds;
  ds.decimal_point = rt.decimal_point;
  return text_value(store::format_value(c->structure(), c->record, *f, 0, ds));
}

std::optional<FieldDescription> field_variable_description(Runtime& rt, const std::string& name) {
  // A bare cursor name yields a default description, which sets it apart from an unknown name.
  if (name.find('.') == std::string::npos) {
    if (!find_cursor(rt, name)) return std::nullopt;
    return FieldDescription{};
  }
  auto [c, f] = named_field(rt, name);
  if (!c) return std::nullopt;
  return FieldDescription{f->type, f->length, f->decimals, f->display_width()};
}

std::optional<std::string> field_list_text(Runtime& rt, const std::string& name, int64_t code) {
  auto [c, f] = named_field(rt, name);
  if (!c) return std::nullopt;
  const store::Structure& s = c->structure();
  // A negative index means the field has no value list, and this is reported like a missing field.
  if (f->list < 0 || f->list >= int(s.lists.size())) fail_statement(rt, errors::no_such_field, name);
  // Must come before the narrowing to 16 bits: code 65537 would otherwise become 1 and return the
  // text of another entry.
  if (code < 0 || code > 0xFFFF) return std::string();
  auto text = s.lists[size_t(f->list)].text_of(uint16_t(code));
  std::string t = text ? *text : std::string();
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

// False means nothing was assigned because the name has no dot or no open cursor; failures past
// that point go through fail_statement.
bool store_field_variable(Runtime& rt, const std::string& name, const Value& v) {
  size_t dot = name.find('.');
  if (dot == std::string::npos) return false;
  Cursor* c = find_cursor(rt, name.substr(0, dot));
  if (!c || !c->file) return false;
  const store::Field* f = cursor_field(*c, name.substr(dot + 1));
  if (!f) fail_statement(rt, errors::no_such_field, name);
  set_field(rt, *c, *f, v);
  return true;
}

}  // namespace sestava
