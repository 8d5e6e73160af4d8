#include "operations/form_statements.h"

#include <map>
#include <memory>

#include "base/error.h"
#include "base/error_numbers.h"
#include "console/console_host.h"
#include "operations/entry_form.h"
#include "operations/form_session.h"
#include "runtime/expressions.h"
#include "runtime/keyword_ids.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"
#include "runtime/variables.h"
#include "selection/selection.h"
#include "store/statements/database_state.h"

namespace sestava::operations {

namespace {

// A form kept open between statements. It refers to the cursor's relation,
// so it is used only while the cursor still holds the very file it was
// opened on.
struct CursorForm {
  const Cursor* cursor = nullptr;
  const store::DataFile* file = nullptr;
  std::unique_ptr<EntryForm> form;
};

struct CursorForms {
  std::map<std::string, CursorForm> by_cursor;
};

Cursor& named_cursor(Runtime& rt, std::string& name) {
  rt.line.skip_blanks();
  if (rt.line.at_end() || rt.line.peek_statement() == ';') fail_statement(rt, errors::out_of_place);
  name = read_name(rt);
  Cursor* c = find_cursor(rt, name);
  if (!c || !c->file) fail_statement(rt, errors::no_such_field, name);
  if (c->record_variable) fail_statement(rt, errors::out_of_place, name);
  settle_held_append(*c);
  return *c;
}

// The open form of a cursor; error 75 when `_vstbegin` did not open one.
CursorForm& form_of(Runtime& rt, std::string& name) {
  Cursor& c = named_cursor(rt, name);
  CursorForms& forms = rt.slots.get<CursorForms>();
  auto it = forms.by_cursor.find(name);
  if (it == forms.by_cursor.end()) fail_statement(rt, errors::out_of_place, name);
  if (it->second.cursor != &c || it->second.file != c.file.get()) {
    // The cursor was closed or opened again since: the form is gone.
    forms.by_cursor.erase(it);
    fail_statement(rt, errors::out_of_place, name);
  }
  return it->second;
}

StatementResult vstbegin(Runtime& rt) {
  std::string name;
  Cursor& c = named_cursor(rt, name);
  // The form writes what the user enters: a cursor that cannot write, a
  // join or records read through an index cannot take it.
  if (c.mode != CursorMode::read_write || c.is_virtual() || c.index) fail_file(rt, c.file->name(), errors::file_write_error, -1);
  console::ConsoleHost* console = console::console_of(rt.host);
  if (!console) fail_statement(rt, errors::window_cannot_open, name);
  CursorForms& forms = rt.slots.get<CursorForms>();
  forms.by_cursor.erase(name);

  FormSetup setup;
  setup.file = c.file.get();
  setup.title = c.file->name();
  setup.entry.decimal_point = rt.decimal_point;
  setup.entry.century_pivot = rt.century_pivot;
  configure_form_keys(rt, setup);
  Runtime* r = &rt;
  setup.report_error = [r](int number, const std::string& detail) {
    raise_error(*r, number, detail);
    r->regs.abort_state = 0;
  };
  const store::Structure* s = &c.file->structure();
  setup.compile_condition = [r, s](const std::string& text) -> std::optional<FormCondition> {
    try {
      auto compiled = std::make_shared<Selection>(compile_selection(text, *s, selection_settings_for(*r)));
      FormCondition f;
      f.test = [compiled](uint32_t, const store::Bytes& rec) { return compiled->matches(rec); };
      return f;
    } catch (const Unwind& u) {
      raise_error(*r, u.number, u.detail);
      r->regs.abort_state = 0;
      return std::nullopt;
    }
  };
  CursorForm f;
  f.cursor = &c;
  f.file = c.file.get();
  f.form = std::make_unique<EntryForm>(*console, std::move(setup));
  const uint32_t count = c.file->count();
  f.form->open(c.current >= 1 && c.current <= int64_t(count) ? uint32_t(c.current) : 0);
  forms.by_cursor[name] = std::move(f);
  return StatementResult::continue_line;
}

StatementResult vst(Runtime& rt) {
  std::string name;
  CursorForm& f = form_of(rt, name);
  Cursor& c = *find_cursor(rt, name);
  EntryForm& form = *f.form;
  if (!form.is_open()) form.open(c.current >= 1 && c.current <= int64_t(c.file->count()) ? uint32_t(c.current) : 0);
  {
    RunningOperation operation(rt);
    RunningForm running(rt, form);
    form.handle_keys();
  }
  // The cursor takes the record the form showed last, as written.
  const FormRecord& shown = form.record();
  note_cursor_write(c);
  if (shown.number) {
    c.record = shown.seen;
    c.as_read = shown.seen;
    c.has_read = true;
    c.read_number = shown.number;
    c.current = shown.number;
  } else {
    c.record = c.blank_record();
    c.has_read = false;
  }
  rt.vars.set_system_number(SysVar::strlen_, number_from_int(c.current));
  rt.vars.set_system_number(SysVar::veta, number_from_int(c.current));
  rt.vars.set_system_number(SysVar::exstat, number_from_int(shown.number));
  rt.vars.set_system_logical(SysVar::eof, shown.number == 0);
  return StatementResult::continue_line;
}

StatementResult vstclose(Runtime& rt) {
  std::string name;
  CursorForm& f = form_of(rt, name);
  f.form->close();
  rt.slots.get<CursorForms>().by_cursor.erase(name);
  return StatementResult::continue_line;
}

// A reset of the command level closes the cursors, and with them the forms.
void close_cursor_forms(Runtime& rt) {
  if (CursorForms* forms = rt.slots.find<CursorForms>()) forms->by_cursor.clear();
}

// At the end of the program the forms go, their windows stay on the last
// screen.
void drop_cursor_forms(Runtime& rt) {
  CursorForms* forms = rt.slots.find<CursorForms>();
  if (!forms) return;
  for (auto& [name, f] : forms->by_cursor) f.form->leave_on_screen();
  forms->by_cursor.clear();
}

}  // namespace

void register_form_statements(Runtime& rt) {
  rt.statements.add(kw::db_vstbegin, vstbegin);
  rt.statements.add(kw::db_vst, vst);
  rt.statements.add(kw::db_vstclose, vstclose);
  rt.hooks.at_reset.push_back(close_cursor_forms);
  rt.hooks.at_end.push_back(drop_cursor_forms);
}

}  // namespace sestava::operations
