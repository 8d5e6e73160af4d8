/*
 * Maps cursor positions to records, sets up the session's file table on first use, and writes out
 * held appends. database_state goes through runtime_file_table, so the table exists before the
 * state is handed out, while find_cursor and existing_database_state can give null. The final
 * number of a held append is asked for only after a flush, and settle_held_append then moves the
 * cursor to it.
 */
#include "store/statements/database_state.h"

#include "console/console_host.h"
#include "runtime/options.h"
#include "runtime/output.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"

namespace sestava {

uint32_t Cursor::count() const {
  if (index) return uint32_t(order.size());
  return file->count();
}

// Positions count from 1 and 0 means no record. With an order of 7, 3, position 2 gives record 3
// and position 3 gives 0; without an index the position itself is returned, with no upper check
// here.
uint32_t Cursor::record_at(int64_t p) const {
  if (p < 1) return 0;
  if (index) return size_t(p) <= order.size() ? order[size_t(p - 1)] : 0;
  return uint32_t(p);
}

store::Bytes Cursor::blank_record() const {
  if (!virtual_relation) return file->blank_record();
  store::Bytes r(size_t(virtual_relation->structure().record_bytes), '\0');
  for (size_t i = 0; i < virtual_relation->parts(); ++i) {
    store::Bytes b = virtual_relation->part_file(i).blank_record();
    size_t at = virtual_relation->part_offset(i);
    // Both counts are clipped alike, so r keeps its size: a 20-byte part at offset 90 of a
    // 100-byte record puts in only 10 bytes.
    if (at < r.size()) r.replace(at, std::min(b.size(), r.size() - at), b, 0, std::min(b.size(), r.size() - at));
  }
  return r;
}

DatabaseState::~DatabaseState() {
  // Relations write their headers back before the file table goes.
  for (auto& [name, c] : cursors) {
    // Caught for each cursor separately: an exception must not leave a destructor, and one failed
    // close must not keep the others open.
    try {
      close_cursor(*c);
    } catch (...) {
      // Nobody is left to hear about it; the data written so far stays.
    }
  }
}

store::FileTable& runtime_file_table(Runtime& rt) {
  DatabaseState& d = rt.slots.get<DatabaseState>();
  if (!d.files) {
    store::FileTableSettings s;
    Runtime* r = &rt;
    s.message_line = [r](std::string_view text) { r->host.message_line(text); };
    s.trace = [r](std::string_view text) { put_line(*r, channel_trace, text); };
    s.current_line = [r]() { return r->source().line_number; };
    s.name_notice = [r](std::string_view title, std::string_view text) { r->host.message_box(text, title); };
    d.files = std::make_shared<store::FileTable>(std::move(s));
  }
  if (HeldAppendsWatch* w = rt.slots.find<HeldAppendsWatch>()) w->db = &d;
  if (!d.idle_hook_added) {
    // Appends held back while a command file writes a run of records are
    // written whenever it stops to wait for input.
    if (console::ConsoleHost* c = console::console_of(rt.host)) {
      // The hook holds a plain pointer to the state and may outlive it, so it tests alive before
      // using that pointer.
      std::weak_ptr<bool> alive = d.alive;
      DatabaseState* state = &d;
      c->add_idle_hook([alive, state] {
        if (!alive.expired()) write_held_appends(*state);
      });
    }
    d.idle_hook_added = true;
  }
  // Files opened from now on are locked on a local disk while the option
  // "local_lock" is on.
  d.files->settings().locks.local_lock = option_on(rt, option::local_lock);
  return *d.files;
}

DatabaseState& database_state(Runtime& rt) {
  runtime_file_table(rt);
  return *rt.slots.find<DatabaseState>();
}

DatabaseState* existing_database_state(Runtime& rt) { return rt.slots.find<DatabaseState>(); }

Cursor* find_cursor(Runtime& rt, const std::string& name) {
  DatabaseState* d = rt.slots.find<DatabaseState>();
  if (!d) return nullptr;
  auto it = d->cursors.find(name);
  return it == d->cursors.end() ? nullptr : it->second.get();
}

store::DataFileSettings cursor_data_settings(Runtime& rt) {
  store::DataFileSettings s;
  s.user = rt.settings.user_text.substr(0, 6);
  // Encipherment and code pages of data files.
  s.system_key = rt.settings.data_file_key;
  s.user_key = database_state(rt).user_key;
  s.encipher_new = s.user_key                         ? store::KeyKind::user
                   : rt.settings.encipher_data_files ? store::KeyKind::system
                                                     : store::KeyKind::none;
  if (console::ConsoleHost* c = console::console_of(rt.host)) s.internal_code_page = c->code_pages().internal_page();
  Runtime* r = &rt;
  s.warning = [r](int number, const std::string& detail) {
    put_line(*r, -channel_message_line, detail + " " + error_text(*r, number));
  };
  return s;
}

// Does not move c.current; callers set it after success. On failure, which includes a deleted
// record, the old record bytes stay but has_read is false.
bool read_cursor_position(Cursor& c, int64_t p) {
  uint32_t r = c.record_at(p);
  c.has_read = false;
  if (r == 0) return false;
  store::Bytes rec;
  int status = c.file->read(r, rec);
  if (status < 0 || (status & store::status_deleted)) return false;
  c.record = std::move(rec);
  c.as_read = c.record;
  c.has_read = true;
  c.read_number = r;
  return true;
}

void settle_held_append(Cursor& c) {
  if (!c.held_append) return;
  uint64_t n = c.held_append;
  c.held_append = 0;
  if (!c.file) return;
  c.file->flush();
  if (uint32_t r = c.file->appended_number(n)) {
    // Must come before current changes, because it tests whether the record read is the one at the
    // old position. With both at 120 and a final number of 123, both become 123.
    if (c.read_number == uint32_t(c.current)) c.read_number = r;
    c.current = r;
  }
}

void watch_held_appends(Runtime& rt, void* context) {
  auto* w = static_cast<HeldAppendsWatch*>(context);
  if (w->db && w->db->files && w->db->files->holds_writes()) {
    for (auto& [name, c] : w->db->cursors)
      if (c->held_append && c->file && c->file->held_too_long()) settle_held_append(*c);
  }
  // The next watcher is called even when no writes are held, so the chain does not depend on this
  // one having work.
  if (w->next.run) w->next.run(rt, w->next.context);
}

// Only flushes: held_append stays set, so settle_held_append can still correct the cursor's
// position later.
void write_held_appends(DatabaseState& db) {
  for (auto& [name, c] : db.cursors)
    if (c->held_append && c->file) c->file->flush();
}

// The file goes last because unlocking needs it. A cursor without a file counts as closed, so a
// second call does nothing.
void close_cursor(Cursor& c) {
  if (!c.file) return;
  if (c.locked) {
    c.locked = false;
    c.file->unlock_record(c.locked_record);
  }
  if (c.index) {
    c.index->close();
    c.index.reset();
  }
  if (c.virtual_relation) {
    c.virtual_relation->close();
    c.virtual_relation.reset();
  }
  c.file->close();
  c.file.reset();
}

}  // namespace sestava
