/*
 * Turns option words and directive statements into switch settings, and also saves, restores and
 * reports those settings. register_options puts the handlers into the statement table; a handler
 * reads its arguments at the statement position of the current line and, where directives share
 * it, asks rt.regs which of them was matched. Option words go through set_option, which applies
 * their side effects, while the other directives write their own fields directly. The state is
 * split between rt.options and members of Runtime, so capture_switches and restore_switches have
 * to cover both. Comment stripping is here too because the option "comment" governs it.
 */
#include "runtime/options.h"

#include <cctype>
#include <cstring>

#include "base/error_numbers.h"
#include "runtime/expressions.h"
#include "runtime/keywords.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"
#include "runtime/text_files.h"
#include "runtime/tracing.h"

namespace sestava {
namespace {

// Layout of a saved switch block. ORDER SWITCH BLOCK: a block saved by one
// layout is only put back by the same layout, which the version byte checks.
namespace block {
// bytes[0..option::last]: the option values (clipped to a byte).
constexpr size_t strict = 60, backslash = 61, third = 62, old_data_layout = 63, arithmetic = 64,
                 editor = 65, help = 66, breaking = 67, sound = 68, stop = 69, no_wait = 70,
                 substitution = 71, without_separator = 72, quiet_beep = 73;
// The check is the last of the 520 bytes: block_check sums bytes 0 to 518, the version among them,
// and stops just before it.
constexpr size_t version = 518, check = 519;
constexpr uint8_t layout_version = 1;
// numbers[]
constexpr size_t click = 0, full_date = 1, paragraf = 2, condition_chaining = 3, caret = 4,
                 toolbar = 5, decimal_point = 6, century_pivot = 7, preselected = 8,
                 chooser = 9;  // 9..13
}  // namespace block

// Mixes the bytes before the check and then all numbers into a 24-bit running sum, and folds its
// three bytes into one. Each step multiplies by 31, so swapped values change the sum as well as
// altered ones. Unsigned arithmetic keeps negative numbers and wraparound well defined.
uint8_t block_check(const SwitchBlock& b) {
  uint32_t sum = 0x5A;
  for (size_t i = 0; i < block::check; ++i) sum = (sum * 31 + b.bytes[i]) & 0xFFFFFF;
  for (int32_t n : b.numbers) sum = (sum * 31 + uint32_t(n)) & 0xFFFFFF;
  return uint8_t(sum ^ (sum >> 8) ^ (sum >> 16));
}

// Reads an optional unsigned number at the statement position; -1 when none.
int read_optional_count(Line& L) {
  L.skip_blanks();
  if (!std::isdigit(L.peek_statement())) return -1;
  long v = 0;
  while (std::isdigit(L.peek_statement())) {
    v = v * 10 + (L.take_statement() - '0');
    // Clamping at each digit keeps v far from overflow however many digits follow, and the
    // remaining digits are still consumed.
    if (v > 1000000) v = 1000000;
  }
  return int(v);
}

// Moves past blanks as a side effect, so after a false result the position is on the next word or
// comma. A semicolon is seen but not consumed.
bool at_statement_end(Line& L) {
  L.skip_blanks();
  return L.at_end() || L.peek_statement() == ';';
}

void skip_to_statement_end(Line& L) {
  while (!L.at_end() && L.peek_statement() != ';') ++L.stmt;
}

// A word after `.enable`/`.disable` that is no option word.
StatementResult unknown_option_word(Runtime& rt) {
  Line& L = rt.line;
  // In strict mode the word is an error and is quoted up to the next blank, comma or semicolon.
  // Otherwise the rest of the statement is dropped, but options set earlier in the same list stay
  // set.
  if (rt.options.compat.strict) {
    size_t start = L.stmt, end = start;
    while (end < L.text.size() && L.text[end] != ' ' && L.text[end] != ',' && L.text[end] != ';') ++end;
    fail_statement(rt, errors::not_an_option, L.text.substr(start, end - start));
  }
  skip_to_statement_end(L);
  return StatementResult::continue_line;
}

// Works through a comma-separated list, applying each word before it looks at the next. In
// ".enable click 5, quiet" the first pass stores 5 for click and steps over the comma, and the
// second sets quiet to 1. A comma with nothing after it is accepted, because the end test comes
// first in the loop.
StatementResult enable_disable(Runtime& rt) {
  const bool enable = rt.regs.is(kw::enable);
  Line& L = rt.line;
  for (;;) {
    if (at_statement_end(L)) return StatementResult::continue_line;
    KeywordMatch m = lookup_keyword(L.text, L.stmt, rt.lower);
    if (m.group != kw_group::option_words) return unknown_option_word(rt);
    L.stmt = m.end;
    if (m.code == option::data) {
      // The lines that follow are copied into the slot; the block ends the
      // statement. `.disable data` outside a block has nothing to end.
      if (!enable) return StatementResult::continue_line;
      // The -1 for a missing number is passed on as it is; only a number that was really given is
      // converted to a slot index.
      int n = read_optional_count(L);
      return copy_data_block(rt, n < 0 ? -1 : text_slot_index(n));
    }
    int argument = -1;
    if (m.code == option::click || m.code == option::toolbar) argument = read_optional_count(L);
    set_option(rt, m.code, enable, argument);
    // The match itself reports that a semicolon ended the statement, so the boundary is flagged
    // here and no comma is looked for.
    if (m.semicolon_ends_statement) {
      rt.statement_boundary = true;
      return StatementResult::continue_line;
    }
    L.skip_blanks();
    if (L.peek_statement() == ',') {
      ++L.stmt;
      continue;
    }
    if (at_statement_end(L)) return StatementResult::continue_line;
    return unknown_option_word(rt);
  }
}

StatementResult substitution_on(Runtime& rt) {
  set_option(rt, option::substitution, true);
  return StatementResult::continue_line;
}
StatementResult substitution_off(Runtime& rt) {
  set_option(rt, option::substitution, false);
  return StatementResult::continue_line;
}

// An option word that begins a statement is no statement of its own: it is
// a name (an assignment "key += 1", a program called "free" ...), so the
// statement goes back to the path of statements that are no keyword.
StatementResult option_word_statement(Runtime& rt) {
  Line& L = rt.line;
  // The position is already behind the matched word, so the start has to be found by stepping
  // back. The word may end right at the position or one character before it, when the match also
  // took a separator; back tries both. For "key" with the position at 4, back 0 compares from 1
  // and fails, and back 1 compares from 0 and fits.
  const size_t end = L.stmt;
  for (const Keyword& k : keywords()) {
    if (k.group != kw_group::option_words || k.code != rt.regs.code) continue;
    std::string word = k.text;
    if (!word.empty() && word.back() == '\0') word.pop_back();
    for (size_t back = 0; back <= 1; ++back) {
      // Guards the unsigned subtraction below, which would wrap for a word longer than the text
      // before the position.
      if (end < word.size() + back) continue;
      size_t start = end - back - word.size();
      bool same = true;
      for (size_t i = 0; i < word.size() && same; ++i)
        same = rt.lower(uint8_t(L.text[start + i])) == uint8_t(word[i]);
      if (!same) continue;
      L.stmt = start;
      // A zero byte standing in the line as separator becomes a semicolon again, so that the
      // handler called next finds an ordinary statement end.
      if (back && L.text[end - 1] == '\0') L.text[end - 1] = ';';
      rt.statement_boundary = false;
      // The registers must name the no-keyword slot before its handler runs, since handlers can
      // read them to learn what was matched.
      rt.regs.group = slot::no_keyword.group;
      rt.regs.code = slot::no_keyword.code;
      StatementHandler h = rt.statements.get(slot::no_keyword);
      if (!h) fail_statement(rt, errors::not_a_keyword, L.rest());
      return h(rt);
    }
  }
  fail_statement(rt, errors::not_a_keyword, L.rest());
}

StatementResult ver(Runtime& rt) {
  set_compatibility_level(rt, int(to_int32(eval_number(rt))));
  return StatementResult::continue_line;
}
StatementResult oldname(Runtime& rt) {
  // Only switches this off; a later .ver 2 or 3, or a loaded switch block, can turn it on again.
  rt.options.compat.backslash = false;
  return StatementResult::continue_line;
}
StatementResult oldifdf(Runtime& rt) {
  rt.options.compat.old_condition_chaining = int(to_int32(eval_number(rt)));
  return StatementResult::continue_line;
}
StatementResult oldrda(Runtime& rt) {
  rt.options.compat.old_data_layout = rt.regs.is(kw::oldrda);
  return StatementResult::continue_line;
}
StatementResult arithmetic(Runtime& rt) {
  rt.options.arithmetic_mode = rt.regs.is(kw::newari);
  return StatementResult::continue_line;
}
StatementResult editor(Runtime& rt) {
  rt.options.editor_allowed = rt.regs.is(kw::edi);
  return StatementResult::continue_line;
}
StatementResult help_hints(Runtime& rt) {
  rt.options.help_hints = rt.regs.is(kw::hlp);
  return StatementResult::continue_line;
}

// Takes the lowest free slot and reports its number, counted from 1, in a system variable for a
// later .loadflg. With slots 1 and 3 in use the block goes to slot 2.
StatementResult saveflg(Runtime& rt) {
  for (int i = 0; i < saved_switch_slots; ++i) {
    if (rt.saved_switches.used[size_t(i)]) continue;
    rt.saved_switches.blocks[size_t(i)] = capture_switches(rt);
    rt.saved_switches.used[size_t(i)] = true;
    rt.vars.set_system_number(SysVar::strlen_, number_from_int(i + 1));
    return StatementResult::continue_line;
  }
  fail_statement(rt, errors::switch_slots_full);
}

StatementResult loadflg(Runtime& rt) {
  int n = int(to_int32(eval_number(rt)));
  // A number out of range or an empty slot is ignored without an error.
  if (n < 1 || n > saved_switch_slots || !rt.saved_switches.used[size_t(n - 1)])
    return StatementResult::continue_line;
  const SwitchBlock& b = rt.saved_switches.blocks[size_t(n - 1)];
  // Loading frees the slot, even if the block is then refused, so a saved block can be loaded
  // once. Only the flag is cleared; b still refers to intact data.
  rt.saved_switches.used[size_t(n - 1)] = false;
  if (!restore_switches(rt, b)) fail_statement(rt, errors::internal_error, "switch block");
  return StatementResult::continue_line;
}

}  // namespace

// Codes above the last one read as 0, which keeps the array access in range.
int option_value(const Runtime& rt, uint8_t code) {
  if (code == option::substitution) return rt.substitution_on ? 1 : 0;
  if (code == option::trace) return rt.tracing ? 1 : 0;
  return code <= option::last ? rt.options.values[code] : 0;
}

bool option_on(const Runtime& rt, uint8_t code) { return option_value(rt, code) != 0; }

void set_option(Runtime& rt, uint8_t code, bool enable, int argument) {
  if (code == 0 || code > option::last) return;
  OptionRegistry& o = rt.options;
  int& v = o.values[code];
  switch (code) {
    case option::control_z:
      v = enable;
      // Both permissions follow the option inversely. Disabling control_z therefore allows the
      // editor again even if .noedi had forbidden it before.
      rt.breaking_enabled = !enable;
      o.editor_allowed = !enable;
      break;
    case option::data: break;  // `.enable data n` copies a block, see enable_disable
    // Stored inverted: enabling gives 0, so option_on is true for snow when the word was disabled.
    case option::snow: v = enable ? 0 : 1; break;
    case option::substitution: rt.substitution_on = enable; break;
    case option::trace:
      if (enable)
        start_trace_window(rt);
      else
        stop_trace(rt);
      break;
    case option::paragraf: v = enable ? paragraph_character : 0; break;
    case option::mouse:
      if (!enable) o.values[option::mcur] = o.values[option::mshow] = o.values[option::mcur_only] = 0;
      break;
    case option::mcur:
    case option::mshow:
    case option::mcur_only:
      if (enable) {
        v = 1;
        if (code == option::mcur_only) o.caret_shape = mcur_only_caret_shape;
      } else {
        // Disabling any of them hides the text-mode mouse cursor.
        o.values[option::mcur] = o.values[option::mshow] = o.values[option::mcur_only] = 0;
      }
      break;
    case option::graphics:
      v = enable;
      if (enable) o.values[option::comment] = 1;
      break;
    case option::cr:
    case option::refresh:
    case option::wincur: break;  // accepted; they change nothing
    // A missing number (-1) and an explicit 0 both give the default of 8.
    case option::click: v = enable ? (argument >= 1 ? argument : click_default) : 0; break;
    case option::toolbar:
      // Number 99 switches all 11 buttons, the disabled mask being 0 or 2047. A number from 1 to
      // 11 changes one bit and leaves the option's own value alone: disabling button 3 sets bit
      // value 4. Any other number, or none, changes nothing.
      if (argument == toolbar_whole) {
        o.toolbar_disabled = enable ? 0 : uint16_t((1u << toolbar_buttons) - 1);
        v = enable;
      } else if (argument >= 1 && argument <= toolbar_buttons) {
        uint16_t bit = uint16_t(1u << (argument - 1));
        o.toolbar_disabled = enable ? uint16_t(o.toolbar_disabled & ~bit) : uint16_t(o.toolbar_disabled | bit);
      }
      break;
    case option::toolbar_all:
      o.toolbar_disabled = enable ? 0 : uint16_t((1u << toolbar_buttons) - 1);
      v = enable;
      break;
    case option::full_date: v = enable ? full_date_value : 0; break;
    default: v = enable; break;
  }
}

// A known level replaces the whole set, so .ver 3 also undoes an earlier .oldrda or .oldifdf. The
// values stand in the field order of CompatibilitySwitches; reordering those fields would silently
// change the levels.
void set_compatibility_level(Runtime& rt, int level) {
  CompatibilitySwitches& c = rt.options.compat;
  switch (level) {
    case 1: c = {false, false, false, false, 0}; break;
    case 2: c = {true, true, false, false, 0}; break;
    case 3: c = {true, true, true, false, 0}; break;
    case 6: c = {false, false, false, true, 1}; break;
    default: break;
  }
}

// Option values are clipped to 0..255 to fit a byte. Those that are more than flags are stored
// again in full among the numbers: click 300 gives byte 255 and number 300.
SwitchBlock capture_switches(const Runtime& rt) {
  SwitchBlock b;
  const OptionRegistry& o = rt.options;
  for (uint8_t code = 1; code <= option::last; ++code)
    b.bytes[code] = uint8_t(std::min(255, std::max(0, option_value(rt, code))));
  b.bytes[block::strict] = o.compat.strict;
  b.bytes[block::backslash] = o.compat.backslash;
  b.bytes[block::third] = o.compat.third;
  b.bytes[block::old_data_layout] = o.compat.old_data_layout;
  b.bytes[block::arithmetic] = o.arithmetic_mode;
  b.bytes[block::editor] = o.editor_allowed;
  b.bytes[block::help] = o.help_hints;
  b.bytes[block::breaking] = rt.breaking_enabled;
  b.bytes[block::sound] = rt.sound_on;
  b.bytes[block::stop] = rt.stop_after_operation_error;
  b.bytes[block::no_wait] = rt.no_wait;
  b.bytes[block::substitution] = rt.substitution_on;
  b.bytes[block::without_separator] = rt.options_statement_without_separator;
  b.bytes[block::quiet_beep] = rt.quiet_beep;
  b.numbers[block::click] = o.values[option::click];
  b.numbers[block::full_date] = o.values[option::full_date];
  b.numbers[block::paragraf] = o.values[option::paragraf];
  b.numbers[block::condition_chaining] = o.compat.old_condition_chaining;
  b.numbers[block::caret] = o.caret_shape;
  b.numbers[block::toolbar] = o.toolbar_disabled;
  // The cast keeps a character above 127 positive; restore_switches refuses a negative one.
  b.numbers[block::decimal_point] = uint8_t(rt.decimal_point);
  b.numbers[block::century_pivot] = rt.century_pivot;
  b.numbers[block::preselected] = o.preselected_entry;
  for (size_t i = 0; i < o.chooser_window.size(); ++i) b.numbers[block::chooser + i] = o.chooser_window[i];
  // The version has to be written before the check is computed, because the check covers it.
  b.bytes[block::version] = block::layout_version;
  b.bytes[block::check] = block_check(b);
  return b;
}

// Every test comes before the first assignment, so a refused block leaves the runtime untouched.
bool restore_switches(Runtime& rt, const SwitchBlock& b) {
  if (b.bytes[block::version] != block::layout_version || b.bytes[block::check] != block_check(b)) return false;
  int point = b.numbers[block::decimal_point];
  if (point <= ' ' || point > 255 || b.numbers[block::century_pivot] < 0 || b.numbers[block::century_pivot] > 99)
    return false;
  OptionRegistry& o = rt.options;
  // Values are written directly and not through set_option, so no side effects run; what those
  // would touch, such as breaking and the editor, comes back from its own byte below.
  for (uint8_t code = 1; code <= option::last; ++code) {
    // Tracing stays as it is: a trace file closed since cannot be put back.
    if (code == option::trace || code == option::substitution) continue;
    o.values[code] = b.bytes[code];
  }
  // These must follow the loop, since they replace its clipped bytes with the full numbers.
  o.values[option::click] = b.numbers[block::click];
  o.values[option::full_date] = b.numbers[block::full_date];
  o.values[option::paragraf] = b.numbers[block::paragraf];
  o.compat.strict = b.bytes[block::strict];
  o.compat.backslash = b.bytes[block::backslash];
  o.compat.third = b.bytes[block::third];
  o.compat.old_data_layout = b.bytes[block::old_data_layout];
  o.compat.old_condition_chaining = b.numbers[block::condition_chaining];
  o.arithmetic_mode = b.bytes[block::arithmetic];
  o.editor_allowed = b.bytes[block::editor];
  o.help_hints = b.bytes[block::help];
  rt.breaking_enabled = b.bytes[block::breaking];
  rt.sound_on = b.bytes[block::sound];
  rt.stop_after_operation_error = b.bytes[block::stop];
  rt.no_wait = b.bytes[block::no_wait];
  rt.substitution_on = b.bytes[block::substitution];
  rt.options_statement_without_separator = b.bytes[block::without_separator];
  rt.quiet_beep = b.bytes[block::quiet_beep];
  // The caret shape and the mouse mode come back with the block; the front
  // end reads them from the registry when it next shows the caret.
  o.caret_shape = b.numbers[block::caret];
  o.toolbar_disabled = uint16_t(b.numbers[block::toolbar]);
  rt.decimal_point = char(point);
  rt.century_pivot = b.numbers[block::century_pivot];
  o.preselected_entry = b.numbers[block::preselected];
  for (size_t i = 0; i < o.chooser_window.size(); ++i) o.chooser_window[i] = b.numbers[block::chooser + i];
  return true;
}

std::string flags_text(const Runtime& rt) {
  const OptionRegistry& o = rt.options;
  auto item = [](bool on, const char* letters) { return std::string(1, on ? '+' : '-') + letters; };
  std::string s;
  s += item(rt.substitution_on, "ES");
  s += item(o.compat.old_data_layout, "OR");
  s += item(rt.breaking_enabled, "EB");
  s += item(option_on(rt, option::display), "ED");
  s += item(option_on(rt, option::quiet), "EQ");
  s += item(o.compat.old_condition_chaining != 0, "M6");
  s += item(o.arithmetic_mode, "AR");
  s += item(rt.sound_on, "BP");
  s += item(rt.stop_after_operation_error, "SS");
  s += item(option_on(rt, option::control_z), "CZ");
  s += item(option_on(rt, option::f8), "F8");
  s += item(rt.subst.argument_substitution, "SV");
  s += item(o.editor_allowed, "EM");
  s += item(true, "CH");
  s += item(option_on(rt, option::local_lock), "LC");
  s += item(option_on(rt, option::asterisk), "AS");
  s += item(o.compat.strict, "M2");
  s += item(o.compat.third, "M3");
  // The sign comes from long_name, and full_date only chooses between the letters LD and LN.
  s += item(option_on(rt, option::long_name), option_on(rt, option::full_date) ? "LD" : "LN");
  // The pivot is shown as two digits with a sign that tells whether it is nonzero: 5 gives "+05"
  // and 0 gives "-00".
  int pivot = std::min(99, std::max(0, rt.century_pivot));
  s += std::string(1, pivot ? '+' : '-') + char('0' + pivot / 10) + char('0' + pivot % 10);
  s += item(o.compat.backslash, "M4");
  return s;
}

bool strip_comment_blocks(Runtime& rt) {
  Line& L = rt.line;
  if (!option_on(rt, option::comment) || L.compiled) return true;
  std::string& t = L.text;
  // Most lines hold no "<" at all: one scan settles it.
  if (!std::memchr(t.data(), '<', t.size())) return true;
  size_t from = 0;
  bool changed = false;
  for (;;) {
    size_t open = t.find("<*", from);
    if (open == std::string::npos) break;
    changed = true;
    // The search starts behind the opening pair, so "<*>" does not close itself.
    size_t close = t.find("*>", open + 2);
    if (close != std::string::npos) {
      t.erase(open, close + 2 - open);
      // Scanning goes on at the cut and not before it, so characters brought together by the
      // removal do not open a new comment: "<<*x*>*" becomes "<*" and stays so.
      from = open;
      continue;
    }
    // The comment goes on in the next lines of the source.
    t.resize(open);
    Source& s = rt.source();
    if (!s.is_file()) break;  // a typed line: the comment ends with the line
    // Lines without "*>" are dropped whole. The text after the closing pair is joined to what
    // stood before the comment: "a <* x" followed by "y *> b" gives "a  b". The outer loop then
    // scans this tail, which may open another comment.
    for (;;) {
      std::string more;
      size_t start = 0;
      if (read_source_line(s, more, start) != ReadResult::line)
        fail_statement(rt, errors::comment_not_closed, s.name);
      size_t end = more.find("*>");
      if (end == std::string::npos) continue;
      t += more.substr(end + 2);
      if (t.size() > line_max_chars) t.resize(line_max_chars);
      break;
    }
    from = open;
  }
  if (!changed) return true;
  // The text has changed, so the old positions may no longer fit and the line is read from its
  // beginning. A line holding nothing above a blank counts as empty.
  L.stmt = L.scan = 0;
  size_t i = 0;
  while (i < t.size() && uint8_t(t[i]) <= ' ') ++i;
  return i < t.size();
}

void register_options(Runtime& rt) {
  StatementTable& t = rt.statements;
  t.add(kw::enable, enable_disable);
  t.add(kw::disable, enable_disable);
  t.add(kw::es, substitution_on);
  t.add(kw::ds, substitution_off);
  // Each option code is registered as a statement too, so a line that begins with such a word
  // reaches option_word_statement and is treated as a name.
  for (uint8_t code = 1; code <= option::last; ++code)
    t.add(KeywordId{kw_group::option_words, code}, option_word_statement);
  t.add(kw::ver, ver);
  t.add(kw::oldname, oldname);
  t.add(kw::oldifdf, oldifdf);
  t.add(kw::oldrda, oldrda);
  t.add(kw::newrda, oldrda);
  t.add(kw::newari, arithmetic);
  t.add(kw::oldari, arithmetic);
  t.add(kw::edi, editor);
  t.add(kw::noedi, editor);
  t.add(kw::hlp, help_hints);
  t.add(kw::nohlp, help_hints);
  t.add(kw::saveflg, saveflg);
  t.add(kw::loadflg, loadflg);
}

}  // namespace sestava
