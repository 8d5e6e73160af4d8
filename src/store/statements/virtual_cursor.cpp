/*
 * Reads the definition of a joined relation and moves a cursor through the records its stream
 * yields. A position is a pair: the main record's number and the combination, counted from 0
 * within that main record. place() stores a record with its position, and a forward step reads on
 * from there only while in_step() holds; otherwise the stream is sought to a main record and read
 * up to the wanted combination. Backward steps seek too.
 */
#include "store/statements/virtual_cursor.h"

#include "base/koi8.h"
#include "base/error_numbers.h"
#include "runtime/expressions.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"
#include "runtime/source.h"
#include "runtime/typed_input.h"
#include "store/relation_spec.h"
#include "store/statements/database_state.h"

namespace sestava {
namespace {

using store::Bytes;

// The prompts of the answers that follow a specification with '>'.
constexpr std::string_view prompt_sub_relation = "Podrelace? ";
constexpr std::string_view prompt_join_keys = "Spojit dle? ";
constexpr std::string_view prompt_join_values = "Druhá sada? ";

bool blank_line(const std::string& s) { return s.find_first_not_of(" \t") == std::string::npos; }

// The next answer: the next non-empty line of the command file, or a typed
// line at the terminal. A source that ends first is error 75.
std::string next_answer(Runtime& rt, std::string_view prompt_utf8) {
  Source& s = rt.source();
  std::string prompt = koi8::from_utf8(prompt_utf8);
  for (;;) {
    std::string line;
    if (s.is_file()) {
      size_t start = 0;
      if (read_source_line(s, line, start) != ReadResult::line) fail_statement(rt, errors::out_of_place, prompt);
    } else {
      auto typed = read_typed_line(rt, prompt);
      if (!typed) fail_statement(rt, errors::out_of_place, prompt);
      line = *typed;
    }
    // Cut before the blank test, so that a line holding only a carriage return is skipped as well.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (blank_line(line)) continue;
    size_t a = line.find_first_not_of(" \t");
    return substitute_text(rt, line.substr(a));
  }
}

bool ends_with_bang(const std::string& keys) {
  size_t last = keys.find_last_not_of(" \t");
  return last != std::string::npos && keys[last] == '!';
}

// The virtual record the stream gives next; false at its end.
bool next_virtual(Cursor& c, Bytes& into) { return c.virtual_relation->next(into); }

// Without a write counter this is false, and a counter that has moved since place() makes the next
// forward step seek again instead of reading on.
bool in_step(const Cursor& c) { return c.stream_in_step && c.writes && c.stream_writes == *c.writes; }

void place(Cursor& c, Bytes&& record, int64_t main, uint32_t combination) {
  c.stream_in_step = true;
  c.stream_writes = c.writes ? *c.writes : 0;
  c.record = std::move(record);
  c.current = main;
  c.combination = combination;
  // Cut out of c.record, so the new record must already be there.
  c.as_read = virtual_main_record(c);
  c.has_read = true;
  c.read_number = uint32_t(main);
}

}  // namespace

// A ".vir" file, or a specification whose marks announce a sub-relation.
bool names_virtual_relation(const std::string& text) {
  std::string first = text.substr(0, text.find(' '));
  if (!first.empty() && first[0] != '(' && koi8::lower(store::extension_of(first)) == store::virtual_extension)
    return true;
  return store::parse_relation_spec(text).marks.join_next;
}

store::VirtualDefinition read_virtual_definition(Runtime& rt, const std::string& text) {
  std::string first = text.substr(0, text.find(' '));
  if (!first.empty() && first[0] != '(' && koi8::lower(store::extension_of(first)) == store::virtual_extension)
    return store::read_virtual_file(runtime_file_table(rt), first);
  store::VirtualDefinition def;
  store::VirtualPart main;
  main.spec = store::parse_relation_spec(text);
  bool more = main.spec.marks.join_next;
  def.parts.push_back(std::move(main));
  // The mark of each sub-relation decides whether another one follows. The answers come in the
  // order specification, keys and, after keys ending in '!', the second set.
  while (more) {
    store::VirtualPart sub;
    sub.spec = store::parse_relation_spec(next_answer(rt, prompt_sub_relation));
    sub.join_keys = next_answer(rt, prompt_join_keys);
    if (ends_with_bang(sub.join_keys)) sub.join_values = next_answer(rt, prompt_join_values);
    more = sub.spec.marks.join_next;
    def.parts.push_back(std::move(sub));
  }
  return def;
}

bool virtual_read_at(Cursor& c, int64_t main, uint32_t combination) {
  if (main < 1 || main > int64_t(UINT32_MAX)) return false;
  store::VirtualRelation& v = *c.virtual_relation;
  // Cleared before the stream moves. When this returns false it stays cleared, while the cursor's
  // record and position are as they were.
  c.stream_in_step = false;
  v.seek(uint32_t(main));
  Bytes r;
  // Combination 2 takes three reads; a record of another main number on the way means that main
  // has fewer combinations.
  for (uint32_t k = 0; k <= combination; ++k)
    if (!next_virtual(c, r) || v.main_record() != main) return false;
  place(c, std::move(r), main, combination);
  return true;
}

bool virtual_step(Cursor& c, int direction) {
  store::VirtualRelation& v = *c.virtual_relation;
  int64_t count = c.file->refresh_count();
  Bytes r;
  if (direction > 0) {
    if (in_step(c) && c.current >= 1 && c.current <= count) {
      c.stream_in_step = false;
      if (next_virtual(c, r)) {
        int64_t m = v.main_record();
        // Written main/combination, 7/0 is followed by 7/1 while the main record stays 7, and by
        // 9/0 when the stream has gone on to 9.
        place(c, std::move(r), m, m == c.current ? c.combination + 1 : 0);
        return true;
      }
      c.current = count + 1;
      c.combination = 0;
      return false;
    }
    // Out of step, the place is found again by its numbers: from 7/1, first 7/2 is tried, then the
    // stream is sought to 8 and its first record taken, whatever main record that belongs to.
    if (c.current >= 1 && c.current <= count && virtual_read_at(c, c.current, c.combination + 1)) return true;
    int64_t from = std::max<int64_t>(c.current + 1, 1);
    if (from <= count) {
      c.stream_in_step = false;
      v.seek(uint32_t(from));
      if (next_virtual(c, r)) {
        place(c, std::move(r), v.main_record(), 0);
        return true;
      }
    }
    // One past the last main record stands for the end; a backward step from there begins with
    // main record count.
    c.current = count + 1;
    c.combination = 0;
    return false;
  }
  if (c.current > count + 1) c.current = count + 1;
  if (c.current >= 1 && c.current <= count && c.combination > 0 &&
      virtual_read_at(c, c.current, c.combination - 1))
    return true;
  // The last virtual record of the nearest earlier main record that has one.
  for (int64_t m = std::min<int64_t>(c.current - 1, count); m >= 1; --m) {
    c.stream_in_step = false;
    v.seek(uint32_t(m));
    Bytes last;
    uint32_t n = 0;
    // How many combinations m has shows only by reading them all: with three, the third is kept
    // and placed as combination 2. With none, the next lower main record is tried.
    while (next_virtual(c, r) && v.main_record() == m) {
      last = r;
      ++n;
    }
    if (n > 0) {
      place(c, std::move(last), m, n - 1);
      c.stream_in_step = false;  // the stream has read past it
      return true;
    }
  }
  c.current = 0;
  c.combination = 0;
  return false;
}

VirtualPartField virtual_part_of(const Cursor& c, const store::Field& f) {
  const store::VirtualRelation& v = *c.virtual_relation;
  VirtualPartField out;
  size_t byte = size_t(f.word) * 2;
  // Going from the last part down, the first offset not above the field's byte is its part. With
  // parts at bytes 0 and 40, word 25 is byte 50, so part 1, and its word there is 25 - 20 = 5.
  for (size_t i = v.parts(); i-- > 0;) {
    if (byte >= v.part_offset(i)) {
      out.part = i;
      break;
    }
  }
  out.field = f;
  out.field.word = uint16_t(f.word - v.part_offset(out.part) / 2);
  return out;
}

Bytes virtual_main_record(const Cursor& c) {
  size_t bytes = size_t(c.virtual_relation->part_structure(0).record_bytes);
  return c.record.substr(0, std::min(bytes, c.record.size()));
}

// Overwrites the front of the buffer without changing its length, so the bytes behind the main
// record stay where the field offsets expect them.
void set_virtual_main_record(Cursor& c, const Bytes& main) {
  size_t n = std::min(main.size(), c.record.size());
  c.record.replace(0, n, main, 0, n);
}

}  // namespace sestava
