/*
 * Turns a form slot into a fixed-size byte image and back. Writing copies the fields to set
 * offsets through a small byte writer and checks nothing. Reading treats the bytes as untrusted:
 * the size comes first, then the counts, the repeated counters, the ranges and the positions, and
 * the first failure gives nullopt instead of a partly filled form. Both directions share the
 * offset constants, but the offsets inside the state and inside an item are plain numbers, so a
 * change on one side needs the same change on the other.
 */
#include "console/statements/saved_form.h"

#include <algorithm>
#include <cstdint>

namespace sestava {

namespace {

// ORDER SAVED FORM: the places of the parts in the file.
constexpr size_t state_at = 0, state_size = 72;
constexpr size_t items_at = state_at + state_size, item_size = 44, item_slots = 100;
// The slots fill bytes 72 to 4471, so the counters start at 4472, the attributes at 4504 and the
// last result at 4510, ending at 4526. Changing one size moves every part behind it.
constexpr size_t counters_at = items_at + item_size * item_slots;  // eight 32-bit values
constexpr size_t attrs_at = counters_at + 8 * 4, attrs_size = 6;
constexpr size_t last_at = attrs_at + attrs_size, last_size = 16;
static_assert(last_at + last_size == saved_form_size);

// Limits a sound file keeps within; anything beyond is damage.
constexpr int place_max = 4096;       // rows and columns of a window, in cells
constexpr int width_max = 0x7FFF;     // the shown width has 15 bits
constexpr int depth_max = 64;         // loops and blocks open at an item
constexpr int record_rows_max = 4096;
constexpr int auto_keys_max = 1 << 20;

// Stores numbers low byte first whatever the machine's own order. Offsets are not checked, so the
// string must already have its full size.
class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {}
  void u8(size_t at, unsigned v) { out_[at] = char(v & 0xFF); }
  void u16(size_t at, unsigned v) { u8(at, v), u8(at + 1, v >> 8); }
  void i32(size_t at, long v) {
    // Going through 32 unsigned bits stores -1 as four FF bytes, which the reader turns back into
    // -1.
    const uint32_t u = uint32_t(int32_t(v));
    for (int i = 0; i < 4; ++i) u8(at + size_t(i), u >> (8 * i));
  }
  // Fills exactly `n` bytes: a longer text is cut and a shorter one padded with blanks, so no
  // length is stored.
  void text(size_t at, const std::string& s, size_t n) {
    for (size_t i = 0; i < n; ++i) out_[at + i] = i < s.size() ? s[i] : ' ';
  }

 private:
  std::string& out_;
};

// Does no bounds check on numbers; the size test at the top of `read_saved_form` is what keeps
// each offset inside the view.
class Reader {
 public:
  explicit Reader(std::string_view in) : in_(in) {}
  unsigned u8(size_t at) const { return uint8_t(in_[at]); }
  unsigned u16(size_t at) const { return u8(at) | u8(at + 1) << 8; }
  long i32(size_t at) const {
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= uint32_t(u8(at + size_t(i))) << (8 * i);
    // The step through int32_t restores the sign: four FF bytes give -1, where a 64-bit long
    // filled directly would hold 4294967295.
    return long(int32_t(u));
  }
  // A blank-padded name; nullopt when it holds control bytes.
  std::optional<std::string> text(size_t at, size_t n) const {
    std::string s(in_.substr(at, n));
    // The cast keeps bytes from 0x80 up, which a signed char would make negative and so refuse.
    // Only trailing blanks are dropped afterwards; inner ones stay.
    for (char ch : s)
      if (uint8_t(ch) < ' ') return std::nullopt;
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }

 private:
  std::string_view in_;
};

bool in_range(long v, long lo, long hi) { return v >= lo && v <= hi; }

}  // namespace

std::string write_saved_form(const FormSlot& f) {
  // Zero filling gives unused slots and gaps a fixed value, so equal forms give equal files. The
  // items must fit the 100 slots.
  std::string out(saved_form_size, '\0');
  Writer w(out);
  const RecordTable* t = f.table.get();
  w.u16(0, unsigned(f.current));
  w.u16(2, unsigned(f.items.size()));
  // Without a table the header flag, the name and the three row numbers are written as zero or
  // blank, which the reader demands in that case.
  w.u8(4, f.defined), w.u8(5, f.running), w.u8(6, f.edit_mode), w.u8(7, t && t->header);
  w.i32(8, f.page_first_line);
  w.i32(12, f.leave_to);
  w.i32(16, f.auto_keys);
  w.text(20, t ? t->relation : std::string(), table_relation_name_max);
  w.u16(30, t ? unsigned(t->rows_per_record) : 0);
  w.u16(32, t ? unsigned(t->record_rows()) : 0);
  w.u16(34, t ? unsigned(t->current_row) : 0);
  // Bytes 36 to 43 hold the cache's and the condition's handles in memory;
  // they mean nothing to another run and stay zero.
  w.i32(44, f.page_start);
  w.i32(48, f.items_start);
  w.i32(52, f.pending_start);
  w.text(56, f.pending_name, item_name_max);
  w.u16(62, unsigned(f.last_row));
  w.u16(64, unsigned(f.last_column));
  for (size_t i = 0; i < f.items.size(); ++i) {
    const FormItem& it = f.items[i];
    const size_t at = items_at + i * item_size;
    w.u8(at, unsigned(it.place.row));
    w.u8(at + 1, it.memo);
    w.u16(at + 2, unsigned(it.place.column));
    w.i32(at + 4, it.start);
    w.i32(at + 8, it.statement);
    w.i32(at + 12, it.after);
    w.u16(at + 16, unsigned(it.place.text_offset));
    w.u16(at + 18, unsigned(it.place.width));
    w.text(at + 20, it.name, item_name_max);
    w.u16(at + 26, unsigned(it.loop_depth));
    w.u16(at + 28, unsigned(it.block_depth));
  }
  // The order must match the array in `read_saved_form`. The caret is stored only here, not in the
  // state.
  const long counters[8] = {long(f.items.size()), f.current, f.page_first_line, f.leave_to,
                            f.caret, f.running, f.edit_mode, f.auto_keys};
  for (size_t i = 0; i < 8; ++i) w.i32(counters_at + 4 * i, counters[i]);
  for (size_t i = 0; i < 5; ++i) w.u8(attrs_at + i, f.attrs[i]);
  const LastResult& l = f.last;
  w.u16(last_at, l.key);
  w.u16(last_at + 2, unsigned(l.cursor));
  w.u16(last_at + 4, unsigned(l.item));
  w.u8(last_at + 6, unsigned(l.changed) | unsigned(l.past_last) << 1 | unsigned(l.not_empty) << 2 |
                        unsigned(l.by_key) << 3);
  return out;
}

std::optional<FormSlot> read_saved_form(std::string_view bytes, const SavedPositionCheck& check) {
  if (bytes.size() != saved_form_size) return std::nullopt;
  Reader r(bytes);
  FormSlot f;
  const size_t count = r.u16(2);
  // Must come before the item loop, which uses the count to work out slot offsets.
  if (count > form_items_max) return std::nullopt;
  // The counters repeat what the state says; a file where they differ was
  // not written whole by one `.sa`.
  const long counters[8] = {long(count), long(r.u16(0)), r.i32(8), r.i32(12), -1, long(r.u8(5)), long(r.u8(6)),
                            r.i32(16)};
  // Counter 4, the caret, has no second copy to compare with; it is read and range-checked further
  // down.
  for (size_t i = 0; i < 8; ++i)
    if (i != 4 && r.i32(counters_at + 4 * i) != counters[i]) return std::nullopt;
  f.current = int(r.u16(0));
  if (r.u8(4) > 1 || r.u8(5) > 1 || r.u8(6) > 1 || r.u8(7) > 1) return std::nullopt;
  f.defined = r.u8(4), f.running = r.u8(5), f.edit_mode = r.u8(6);
  // An empty form must have current 0; with 3 items, 0 to 2 are accepted.
  if ((count == 0 && f.current != 0) || (count > 0 && size_t(f.current) >= count)) return std::nullopt;
  if (f.running && !f.defined) return std::nullopt;
  f.page_first_line = int(r.i32(8));
  f.leave_to = r.i32(12);
  f.auto_keys = int(r.i32(16));
  f.caret = int(r.i32(counters_at + 16));
  if (!in_range(f.page_first_line, 0, place_max) || !in_range(f.auto_keys, -auto_keys_max, auto_keys_max) ||
      !in_range(f.caret, 0, width_max))
    return std::nullopt;
  auto relation = r.text(20, table_relation_name_max);
  if (!relation) return std::nullopt;
  const int rows_per_record = int(r.u16(30)), record_rows = int(r.u16(32)), current_row = int(r.u16(34));
  // A blank name means no record table. Otherwise the current row counts from 1, so with 10 record
  // rows it may be 1 to 10.
  if (!relation->empty()) {
    if (relation->find(' ') != std::string::npos || !in_range(rows_per_record, 1, place_max) ||
        !in_range(record_rows, 1, record_rows_max) || !in_range(current_row, 1, record_rows))
      return std::nullopt;
    f.table = std::make_unique<RecordTable>();
    f.table->relation = *relation;
    f.table->rows_per_record = rows_per_record;
    f.table->header = r.u8(7);
    f.table->current_row = current_row;
    // One zero entry per record row restores the row count without any saved record.
    f.table->row_records.assign(size_t(record_rows), 0);
  } else if (rows_per_record || record_rows || current_row || r.u8(7)) {
    return std::nullopt;
  }
  f.page_start = r.i32(44);
  f.items_start = r.i32(48);
  f.pending_start = r.i32(52);
  auto pending_name = r.text(56, item_name_max);
  if (!pending_name) return std::nullopt;
  f.pending_name = *pending_name;
  f.last_row = int(r.u16(62)), f.last_column = int(r.u16(64));
  if (f.last_row >= place_max || f.last_column >= place_max) return std::nullopt;
  // Where a position is optional, -1 means none and skips the check; other negative values are
  // refused before `check` sees them.
  auto position_ok = [&check](long p, SavedPosition kind, bool may_be_none) {
    return (may_be_none && p == -1) || (p >= 0 && check(p, kind));
  };
  if (!position_ok(f.leave_to, SavedPosition::line_start, true) ||
      !position_ok(f.page_start, SavedPosition::page_start, true) ||
      !position_ok(f.items_start, SavedPosition::items_start, true) ||
      !position_ok(f.pending_start, SavedPosition::item_start, true))
    return std::nullopt;
  for (size_t i = 0; i < count; ++i) {
    const size_t at = items_at + i * item_size;
    FormItem it;
    it.place.row = int(r.u8(at));
    if (r.u8(at + 1) > 1) return std::nullopt;
    it.memo = r.u8(at + 1);
    it.place.column = int(r.u16(at + 2));
    it.start = r.i32(at + 4);
    it.statement = r.i32(at + 8);
    it.after = r.i32(at + 12);
    it.place.text_offset = int(r.u16(at + 16));
    it.place.width = int(r.u16(at + 18));
    auto name = r.text(at + 20, item_name_max);
    it.loop_depth = int(r.u16(at + 26));
    it.block_depth = int(r.u16(at + 28));
    // Items have no "none" value, so all three positions must pass the check. An item may start at
    // its own statement, but the line after must lie beyond it: 40, 40, 52 passes, 40, 40, 40 does
    // not.
    if (!name || it.place.column >= place_max || it.place.text_offset >= place_max ||
        !in_range(it.place.width, 1, width_max) || it.loop_depth > depth_max || it.block_depth > depth_max ||
        it.after <= it.statement || it.start > it.statement || !check(it.statement, SavedPosition::item_statement) ||
        !check(it.start, SavedPosition::item_start) || !check(it.after, SavedPosition::line_start))
      return std::nullopt;
    it.name = *name;
    f.items.push_back(std::move(it));
  }
  for (size_t i = 0; i < 5; ++i) f.attrs[i] = uint16_t(r.u8(attrs_at + i));
  // The sixth attribute byte is never set by the writer, so anything but zero is refused.
  if (r.u8(attrs_at + 5) != 0) return std::nullopt;
  LastResult& l = f.last;
  l.key = KeyCode(r.u16(last_at));
  l.cursor = int(r.u16(last_at + 2));
  l.item = int(r.u16(last_at + 4));
  // Four flags share the low bits: changed with by_key gives 1 + 8 = 9, and a value above 15 has
  // bits the writer never sets.
  const unsigned flags = r.u8(last_at + 6);
  if (flags > 15 || l.item > int(form_items_max)) return std::nullopt;
  l.changed = flags & 1, l.past_last = flags & 2, l.not_empty = flags & 4, l.by_key = flags & 8;
  return f;
}

}  // namespace sestava
