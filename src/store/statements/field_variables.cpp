#include "store/statements/field_variables.h"

#include "platform/koi8.h"
#include "runtime/error_numbers.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"
#include "store/field_value.h"
#include "store/statements/database_state.h"
#include "store/store_errors.h"

namespace sestava {
namespace {

using store::StorageClass;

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

const store::Field* cursor_field(const Cursor& c, const std::string& field) {
  const store::Structure& s = c.structure();
  for (const store::Field& f : s.fields)
    if (f.name == field) return &f;
  std::string folded = koi8::lower(field);
  for (const store::Field& f : s.fields)
    if (koi8::lower(f.name) == folded) return &f;
  return nullptr;
}

Value get_field(Runtime&, Cursor& c, const store::Field& f) {
  StorageClass k = f.storage();
  if (is_text_storage(k)) return text_value(store::get_text(c.structure(), c.record, f));
  if (k == StorageClass::reference) return text_value(c.file->read_memo(c.record, f));
  if (k == StorageClass::computed || k == StorageClass::declaration || k == StorageClass::unused)
    return text_value({});
  Value v;
  v.kind = Value::Kind::number;
  v.number = store::get_decimal(c.record, f);
  return v;
}

void set_field(Runtime& rt, Cursor& c, const store::Field& f, const Value& v) {
  StorageClass k = f.storage();
  if (is_text_storage(k)) {
    store::set_text(c.structure(), c.record, f, value_text(v));
    return;
  }
  if (k == StorageClass::reference) {
    // A memo is written at once; the record buffer gets its reference.
    if (c.mode == CursorMode::read) fail_statement(rt, store::error_cannot_open_write, c.file->name());
    c.file->store_memo(c.record, f, value_text(v));
    return;
  }
  if (k == StorageClass::computed || k == StorageClass::declaration || k == StorageClass::unused)
    fail_statement(rt, errors::no_such_field, c.name + "." + f.name);
  Decimal d;
  if (v.kind == Value::Kind::number) {
    d = v.number;
  } else {
    std::string t = value_text(v);
    size_t a = t.find_first_not_of(' '), b = t.find_last_not_of(' ');
    t = a == std::string::npos ? std::string("0") : t.substr(a, b - a + 1);
    auto parsed = parse_decimal(t, rt.decimal_point);
    if (!parsed) fail_statement(rt, errors::invalid_number, t);
    d = *parsed;
  }
  if (!store::set_decimal(c.record, f, d, 0)) fail_statement(rt, errors::overflow, c.name + "." + f.name);
}

std::optional<Value> field_variable_value(Runtime& rt, const std::string& name) {
  size_t dot = name.find('.');
  if (dot == std::string::npos) return std::nullopt;
  Cursor* c = find_cursor(rt, name.substr(0, dot));
  if (!c || !c->file) return std::nullopt;
  const store::Field* f = cursor_field(*c, name.substr(dot + 1));
  if (!f) fail_statement(rt, errors::no_such_field, name);
  return get_field(rt, *c, *f);
}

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
