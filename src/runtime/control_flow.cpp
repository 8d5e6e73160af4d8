/*
 * Carries out the statements that decide which line runs next: conditions and blocks, loops,
 * jumps, subroutines, procedures and libraries. They share the stacks of the runtime (sources,
 * loops, blocks, frames) and steer by moving the read position of the top source; the returned
 * result tells the command loop how to go on. A jump first finds its label and then goes through
 * one entry point, which for a call also records a frame. Leaving a frame cuts the other stacks
 * back to the depths it recorded, so nothing opened inside survives it. Parts that must not run
 * are read line by line and judged by their first keyword alone.
 */
#include "runtime/control_flow.h"

#include <cctype>

#include "base/koi8.h"
#include "base/error.h"
#include "base/error_numbers.h"
#include "runtime/expressions.h"
#include "runtime/input_stack.h"
#include "runtime/keywords.h"
#include "runtime/output.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"
#include "runtime/tracing.h"
#include "runtime/variable_statements.h"

namespace sestava {
namespace {

// Group 0 and code 0, the initial values, stand for a line of blanks.
struct Token {
  uint8_t group = 0, code = 0;
  bool underscore = false;  // ".begin_" and ".end_" do not count as block words
  bool is(KeywordId k) const { return group == k.group && code == k.code; }
};

// The first keyword of a line, without running anything: used while lines
// are skipped.
Token first_keyword(Runtime& rt, std::string text, bool compiled) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  Token t;
  if (i >= text.size()) return t;
  // A compiled line may begin with a token: a group byte from 1 to 27, then the code. The byte 31
  // of a data line lies outside that range and is not read as a group.
  if (compiled && uint8_t(text[i]) >= 1 && uint8_t(text[i]) < 28 && i + 1 < text.size()) {
    t.group = uint8_t(text[i]);
    t.code = uint8_t(text[i + 1]);
    return t;
  }
  KeywordMatch m = lookup_keyword(text, i, rt.lower);
  t.group = m.group;
  t.code = m.code;
  if (m.group == kw_group::blocks && m.end < text.size() + 1) {
    size_t after = std::min(m.end, text.size());
    // A stand-alone word matched at its delimiter: look at the raw next char.
    if (after > 0 && after <= text.size() && text[after - 1] != ' ' && after < text.size() && text[after] == '_')
      t.underscore = true;
  }
  return t;
}

// For `.begin`, `.end` and `.else`, where a longer word such as ".end_x" must not change the
// nesting depth.
bool is_block_word(const Token& t, KeywordId k) { return t.is(k) && !t.underscore; }
// Both words open a loop, and `.end_do` closes either, so skipping has to count both.
bool is_loop_start(const Token& t) { return t.is(kw::do_) || t.is(kw::rep); }
bool is_loop_end(const Token& t) { return t.is(kw::end_do); }

enum class BlockEnd { end, else_branch };

// Skips lines of the current source up to the ".end" that closes the block
// the caller is in (or an ".else" at that depth when `stop_at_else`).
BlockEnd skip_block(Runtime& rt, bool stop_at_else) {
  // The `.begin` of the block has already been read, hence 1. An inner `.begin` raises it to 2,
  // its `.end` lowers it to 1, and the next `.end` reaches 0.
  int depth = 1;
  for (;;) {
    // Any result but 1 means that no further line came, so the block was never closed.
    if (next_line(rt) != 1) fail_statement(rt, errors::end_while_skipping);
    Token t = first_keyword(rt, rt.line.text, rt.line.compiled);
    if (is_block_word(t, kw::begin)) ++depth;
    else if (is_block_word(t, kw::end)) {
      // The closing line stays in rt.line. Callers answer with next_line, so whatever follows on
      // it is not run.
      if (--depth == 0) return BlockEnd::end;
    } else if (stop_at_else && depth == 1 && is_block_word(t, kw::else_)) {
      // Only at depth 1; an `.else` deeper down belongs to a condition inside the skipped part.
      return BlockEnd::else_branch;
    }
  }
}

// Skips to the ".end_do" that closes the n-th enclosing loop.
void skip_loops(Runtime& rt, int n) {
  // Counts loops that begin within the skipped lines. With n = 2, an inner `.do` and its `.end_do`
  // cancel out, the next `.end_do` lowers n to 1 and the one after it ends the skipping. rt.loops
  // is left to the caller.
  int nest = 0;
  for (;;) {
    if (next_line(rt) != 1) fail_statement(rt, errors::end_while_skipping_loop);
    Token t = first_keyword(rt, rt.line.text, rt.line.compiled);
    if (is_loop_start(t)) ++nest;
    else if (is_loop_end(t)) {
      if (nest > 0) --nest;
      else if (--n == 0) return;
    }
  }
}

// Counts from the innermost loop outwards and stops at the first of another level, so a file
// cannot break out of loops of the file that called it.
int loops_at_this_level(Runtime& rt) {
  int n = 0;
  for (auto it = rt.loops.rbegin(); it != rt.loops.rend() && it->level == rt.depth(); ++it) ++n;
  return n;
}

void jump_to(Runtime& rt, size_t pos, int line_number) {
  Source& s = rt.source();
  // Compared before the position is overwritten: only a jump backwards means that lines will be
  // read again.
  if (pos < s.read_pos) s.revisits = true;
  // A position past the end of the text is taken as the end.
  s.read_pos = std::min(pos, s.data.size());
  // The number of the line just before the target; reading the target line counts it up. This is
  // why callers pass a label's line number less one.
  s.line_number = line_number;
  // A source read to its end, as a library is marked to be, must give lines again after a jump.
  s.exhausted = false;
}

// Stops on the ";" without taking it, so that the caller can tell whether more statements follow.
void end_statement(Runtime& rt) {
  Line& L = rt.line;
  while (!L.at_end() && L.peek_statement() != ';') ++L.stmt;
}

std::string read_label_name(Runtime& rt) {
  Line& L = rt.line;
  L.skip_blanks();
  std::string name;
  while (!L.at_end()) {
    uint8_t c = L.peek_statement();
    if (c == ' ' || c == ';' || c == ',' || c == '(' || c == '?') break;
    name.push_back(char(koi8::lower(L.take_statement())));
  }
  // May be empty; `.return` takes that as "no label given".
  return name;
}

// A jump to a label that is nowhere: error 111 on the file error path,
// after the file and line of the jump, as every statement error shows them.
[[noreturn]] void fail_missing_label(Runtime& rt, const std::string& label) {
  const Source& s = rt.source();
  // The place is printed only when the error is not already being handled and no handler waits for
  // it.
  if (rt.regs.abort_state == 0 && rt.pending_handler.empty() && s.line_number > 0 && s.is_file())
    put_line(rt, -5, s.name + ":" + std::to_string(s.line_number));
  fail_file(rt, label, errors::cannot_open, -1);
}

// Evaluates a list of arguments given as text, in the caller.
std::vector<Value> evaluate_arguments(Runtime& rt, std::string_view args) {
  std::vector<Value> values;
  // The expression reader works on rt.line, so the argument text takes its place for a while and
  // the caller's line is put back afterwards.
  Line saved = rt.line;
  rt.line.set(std::string(args));
  rt.line.skip_blanks();
  while (!rt.line.at_end()) {
    values.push_back(eval_value(rt));
    rt.line.skip_blanks();
    if (rt.line.peek_statement() == ',') {
      ++rt.line.stmt;
      continue;
    }
    // A value without a comma behind it ends the list; text after it is not read.
    break;
  }
  rt.line = saved;
  return values;
}

// The parameter names of a procedure head ". name:(a, b)" starting at `pos`.
std::vector<std::string> parameter_names(const std::string& text, size_t pos, size_t& body) {
  std::vector<std::string> names;
  size_t end = text.find('\n', pos);
  if (end == std::string::npos) end = text.size();
  // The body begins on the line after the head. If the head is the last line, this is the end of
  // the text.
  body = std::min(end + 1, text.size());
  if (pos >= text.size() || text[pos] != '(') return names;
  std::string cur;
  // "(a, B )" gives "a" and "b": blanks before a name are skipped, those after it are cut off, and
  // letters are put in lower case.
  for (size_t i = pos + 1; i < end; ++i) {
    char c = text[i];
    if (c == ')' || c == ',') {
      while (!cur.empty() && cur.back() == ' ') cur.pop_back();
      if (!cur.empty()) names.push_back(cur);
      cur.clear();
      if (c == ')') break;
    } else if (c != ' ' || !cur.empty()) {
      cur.push_back(char(koi8::lower(uint8_t(c))));
    }
  }
  return names;
}

void push_library_view(Runtime& rt, int level) {
  if (rt.depth() >= input_levels_max + 10) fail_statement(rt, errors::too_many_levels);
  // A copy is read, not the library's own entry, so that entry keeps its state for further calls
  // and the view can simply be dropped on return.
  Source copy = rt.input[size_t(level)];
  // The view is an ordinary source. With the flag left on, a search through the lower levels would
  // find the same library twice.
  copy.flags &= ~source_library;
  copy.entered_by = rt.depth();
  copy.loop_depth_at_entry = int(rt.loops.size());
  copy.frame_depth_at_entry = int(rt.frames.size()) + 1;
  copy.block_depth_at_entry = rt.block_depth;
  rt.input.push_back(std::move(copy));
}

// Leaves the frame on top: back to its caller's level and position.
Frame pop_frame(Runtime& rt) {
  // Taken off the stack first, since the levels, loops and blocks below are cut back by what it
  // recorded.
  Frame f = std::move(rt.frames.back());
  rt.frames.pop_back();
  // Also drops the view of a library in which the subroutine ran.
  while (rt.depth() > f.level) {
    rt.input.pop_back();
  }
  // Only ever shortens: loops and blocks begun inside the subroutine end with it, and those of the
  // caller remain.
  if (int(rt.loops.size()) > f.loop_depth) rt.loops.resize(size_t(f.loop_depth));
  if (int(rt.blocks.size()) > f.block_depth) rt.blocks.resize(size_t(f.block_depth));
  // Comes last, because it acts on the source on top, which must be the caller's again. The line
  // number goes in unchanged, since the position lies after that line.
  jump_to(rt, f.return_pos, f.return_line);
  return f;
}

StatementResult continue_after_return(Runtime& rt, const Frame& f) {
  // The calling line was read long ago, so its remainder comes from the frame: after ".gosub a;
  // .exit" the text " .exit" is run next.
  if (!f.return_rest.empty()) {
    rt.line.set(f.return_rest);
    return StatementResult::classify_again;
  }
  return StatementResult::next_line;
}

// Where " .else " begins in the rest of a line (letters in any case), as an
// offset from `from`; npos when there is none.
size_t find_else(const std::string& text, size_t from) {
  static constexpr std::string_view word = " .else ";
  // Tries each " ." in turn. The word needs a blank on both sides, so ".else" at the very end of a
  // line is not found.
  for (size_t i = text.find(" .", from); i != std::string::npos; i = text.find(" .", i + 1)) {
    // Later candidates lie nearer the end and have even less room.
    if (i + word.size() > text.size()) break;
    bool same = true;
    for (size_t k = 2; k < word.size() && same; ++k) same = koi8::lower(uint8_t(text[i + k])) == uint8_t(word[k]);
    if (same) return i - from;
  }
  return std::string::npos;
}

}  // namespace

LabelPass pass_over_label(Runtime& rt) {
  Line& L = rt.line;
  // Labels count only in files.
  if (!rt.source().is_file()) return LabelPass::none;
  for (size_t k = 0; k < L.stmt; ++k)
    if (L.text[k] != ' ' && L.text[k] != '\t') return LabelPass::none;  // a label heads its line
  size_t after = label_head_end(L.text, L.stmt);
  if (after == std::string::npos) return LabelPass::none;
  if (trace_wanted(rt, trace_category::labels)) write_trace(rt, L.text.substr(L.stmt, after - L.stmt) + "/LABEL");
  if (L.at(after) == '(') {
    // A procedure runs only when called: its body is stepped over.
    for (;;) {
      if (next_line(rt) != 1) fail_statement(rt, errors::end_while_skipping);
      // Procedure bodies are not nested, so the first `.end_call` ends the stepping over.
      if (first_keyword(rt, L.text, L.compiled).is(kw::end_call)) return LabelPass::skip_line;
    }
  }
  L.stmt = after;
  L.skip_blanks();
  return L.at_end() ? LabelPass::skip_line : LabelPass::rest_of_line;
}

namespace {

// ---- statements

StatementResult if_statement(Runtime& rt) {
  Line& L = rt.line;
  bool cond = false;
  // One handler serves six keywords; the code in the registers tells which one was read.
  switch (rt.regs.code) {
    case kw::if_.code: cond = eval_condition(rt); break;
    case kw::ifnot.code: cond = !eval_condition(rt); break;
    case kw::ifdf.code:
    case kw::ifndf.code: {
      std::string name = read_name(rt);
      // Asks only whether the variable exists; its value plays no part.
      bool defined = rt.vars.find(name).has_value();
      cond = rt.regs.is(kw::ifdf) ? defined : !defined;
      break;
    }
    default: {  // .ift / .iff: a logical variable
      std::string name = read_name(rt);
      Value v = variable_value(rt, name);
      // A value that is not logical counts as true when its text is not empty.
      bool truth = v.kind == Value::Kind::logical ? v.logical : !value_text(v).empty();
      cond = rt.regs.is(kw::ift) ? truth : !truth;
    }
  }
  L.skip_blanks();
  // A ";" or "," ends the condition; a ";" that begins a text statement stays.
  if (L.peek_statement() == ',') ++L.stmt;
  if (L.peek_statement() == ';') {
    size_t k = L.stmt + 1;
    while (L.at(k) == ' ') ++k;
    // The ";" is passed only if the line ends there or "." or another ";" comes next. Before
    // anything else it stays, as the first character of the statement.
    if (L.at(k) == 0 || L.at(k) == '.' || L.at(k) == ';') L.stmt = k;
  }
  L.skip_blanks();
  if (L.at_end()) {
    // Block form: the next line must be ".begin".
    if (next_line(rt) != 1) fail_statement(rt, errors::if_without_begin);
    Token t = first_keyword(rt, L.text, L.compiled);
    // Checked whether or not the condition holds, so a missing `.begin` shows up on the first run.
    if (!is_block_word(t, kw::begin)) fail_statement(rt, errors::if_without_begin);
    if (cond) {
      // True marks the branch of a condition that held; `.end` and `.else` read it to know that
      // the other branch must not run.
      rt.blocks.push_back(true);
      return StatementResult::next_line;
    }
    if (skip_block(rt, true) == BlockEnd::else_branch) {
      // The `.else` inside the block has been reached, and its lines run now. False makes the
      // `.end` leave result 0, after which no further `.else` fits.
      rt.blocks.push_back(false);
      return StatementResult::next_line;
    }
    // 2 says that the condition failed and the block was skipped; an `.else` on the line right
    // after its `.end` then runs.
    rt.last_if_result = 2;
    rt.last_if_level = rt.depth();
    rt.last_if_line = rt.source().line_number;
    return StatementResult::next_line;
  }
  // Single-line form: ".if condition statement .else statement".
  size_t e = find_else(L.text, L.stmt);
  if (cond) {
    // Cuts the line before " .else ", so that the statement to be run does not reach into the
    // other part.
    if (e != std::string::npos) L.text.resize(L.stmt + e);
    return StatementResult::classify_again;
  }
  if (e != std::string::npos) {
    // `e` points to the blank before the word, and " .else " is 7 characters long.
    L.stmt += e + 7;
    return StatementResult::classify_again;
  }
  return StatementResult::next_line;
}

StatementResult begin_statement(Runtime& rt) {
  // Valid only after an `.else` that ended its line; the `.begin` of a condition is read by
  // if_statement itself.
  if (!rt.expect_begin) fail_statement(rt, errors::block_out_of_place);
  rt.expect_begin = false;
  rt.blocks.push_back(false);
  return StatementResult::continue_line;
}

StatementResult end_block(Runtime& rt) {
  if (rt.blocks.empty()) fail_statement(rt, errors::block_out_of_place);
  bool taken = rt.blocks.back();
  rt.blocks.pop_back();
  // 1 tells a following `.else` to skip its part, 0 that there is nothing for it to belong to.
  rt.last_if_result = taken ? 1 : 0;
  rt.last_if_level = rt.depth();
  // Line and level are both noted, since an `.else` counts only right behind this `.end`, in the
  // same source.
  rt.last_if_line = rt.source().line_number;
  return StatementResult::continue_line;
}

StatementResult else_statement(Runtime& rt) {
  bool after_if = rt.last_if_result != 0 && rt.last_if_level == rt.depth() &&
                  rt.last_if_line + 1 == rt.source().line_number;
  int previous = rt.last_if_result;
  // Cleared at once, so one outcome serves a single `.else`.
  rt.last_if_result = 0;
  if (!after_if) {
    // Inside the branch of a held condition: skip to the end of the block.
    if (rt.blocks.empty() || !rt.blocks.back()) fail_statement(rt, errors::block_out_of_place);
    skip_block(rt, false);
    // The closing `.end` was passed while skipping and is not run as a statement, so its work is
    // done here: the entry is removed and the outcome noted.
    rt.blocks.pop_back();
    rt.last_if_result = 1;
    rt.last_if_level = rt.depth();
    rt.last_if_line = rt.source().line_number;
    return StatementResult::next_line;
  }
  Line& L = rt.line;
  L.skip_blanks();
  if (previous == 1) {
    // The held branch ran: the else part is skipped.
    if (!L.at_end()) return StatementResult::next_line;
    if (next_line(rt) != 1) fail_statement(rt, errors::end_while_skipping);
    Token t = first_keyword(rt, L.text, L.compiled);
    // The `.begin` line has just been read, which is the state skip_block expects.
    if (is_block_word(t, kw::begin)) skip_block(rt, false);
    return StatementResult::next_line;
  }
  if (L.at_end()) {
    // Allows exactly the next `.begin`; begin_statement takes the permission back.
    rt.expect_begin = true;
    return StatementResult::next_line;
  }
  return StatementResult::classify_again;
}

StatementResult do_statement(Runtime& rt) {
  // The offset of the line in its source identifies the loop.
  size_t start = size_t(rt.line.source_offset);
  // `.end_do` jumps back to this line. The loop on top is recognised by level and offset, so a
  // further pass adds no second entry.
  bool again = !rt.loops.empty() && rt.loops.back().level == rt.depth() && rt.loops.back().start_pos == start;
  if (!again) {
    if (int(rt.loops.size()) >= loops_max) fail_statement(rt, errors::too_many_loops);
    rt.loops.push_back(Loop{rt.depth(), start, rt.source().line_number, false});
  }
  rt.line.skip_blanks();
  // Without a condition the loop goes on until something else leaves it, such as `.break`.
  bool cond = rt.line.at_end() || rt.line.peek_statement() == ';' ? true : eval_condition(rt);
  if (!cond) {
    // skip_loops reads lines only and leaves rt.loops alone, so the entry is removed here.
    rt.loops.pop_back();
    skip_loops(rt, 1);
    return StatementResult::next_line;
  }
  return StatementResult::continue_line;
}

StatementResult end_do(Runtime& rt) {
  if (loops_at_this_level(rt) == 0) fail_statement(rt, errors::end_do_outside_loop);
  const Loop& l = rt.loops.back();
  // Goes back to the `.do` line, which tests its condition anew. The entry stays on the stack for
  // that test.
  jump_to(rt, l.start_pos, l.start_line - 1);
  return StatementResult::next_line;
}

StatementResult break_statement(Runtime& rt) {
  int n = 1;
  rt.line.skip_blanks();
  if (!rt.line.at_end() && rt.line.peek_statement() != ';') n = int(to_int64(eval_number(rt)));
  int available = loops_at_this_level(rt);
  // Checked before anything is skipped: the count must be at least 1 and at most the number of
  // loops open at this level.
  if (n < 1 || n > available) fail_statement(rt, errors::bad_break_count);
  skip_loops(rt, n);
  // `.break 2` inside three loops leaves one entry, that of the outermost loop.
  rt.loops.resize(rt.loops.size() - size_t(n));
  return StatementResult::next_line;
}

// Jumping back to the head of the loop is all there is to it, so the lines up to `.end_do` need
// not be skipped.
StatementResult continue_statement(Runtime& rt) { return end_do(rt); }

StatementResult goto_statement(Runtime& rt) {
  std::string name = read_label_name(rt);
  auto hit = find_label(rt, name, JumpKind::go_to);
  if (!hit) fail_missing_label(rt, name);
  return jump_to_label(rt, *hit, JumpKind::go_to);
}

StatementResult gosub_statement(Runtime& rt) {
  std::string name = read_label_name(rt);
  auto hit = find_label(rt, name, JumpKind::go_sub);
  if (!hit) fail_missing_label(rt, name);
  return jump_to_label(rt, *hit, JumpKind::go_sub);
}

StatementResult gt_statement(Runtime& rt) {
  std::string var = read_name(rt);
  Value v = variable_value(rt, var);
  if (v.kind != Value::Kind::number) fail_statement(rt, errors::not_a_number, var);
  Line& L = rt.line;
  // Goes through pairs of a number and a label; the first equal number wins. With x = 2, `.gt x 1
  // one, 2 two, ? rest` jumps to "two".
  for (;;) {
    L.skip_blanks();
    if (L.peek_statement() == ',') ++L.stmt;
    L.skip_blanks();
    if (L.at_end() || L.peek_statement() == ';') return StatementResult::continue_line;
    // Fits whatever the value is, so pairs written after it are not reached.
    if (L.peek_statement() == '?') {
      ++L.stmt;
      std::string label = read_label_name(rt);
      auto hit = find_label(rt, label, JumpKind::go_to);
      if (!hit) fail_missing_label(rt, label);
      return jump_to_label(rt, *hit, JumpKind::go_to);
    }
    Decimal d = eval_number(rt);
    // Read before the comparison, because the name must be passed over even when the number does
    // not match.
    std::string label = read_label_name(rt);
    if (compare(d, v.number) == 0) {
      // Only the chosen label is looked up; a missing one in another pair goes unnoticed.
      auto hit = find_label(rt, label, JumpKind::go_to);
      if (!hit) fail_missing_label(rt, label);
      return jump_to_label(rt, *hit, JumpKind::go_to);
    }
  }
}

StatementResult return_statement(Runtime& rt) {
  if (rt.frames.empty()) fail_statement(rt, errors::no_frame);
  std::string label = read_label_name(rt);
  Frame f = pop_frame(rt);
  // Kind 2 is a procedure, for which enter_frame opened a scope of variables; a `.gosub` frame has
  // none to drop.
  if (f.kind == 2) rt.vars.pop_scope();
  if (!label.empty()) {
    // Searched after the frame is gone, thus from the caller's level. The place recorded for the
    // return, with the rest of its line, is given up.
    auto hit = find_label(rt, label, JumpKind::go_to);
    if (!hit) fail_missing_label(rt, label);
    return jump_to_label(rt, *hit, JumpKind::go_to);
  }
  return continue_after_return(rt, f);
}

StatementResult call_statement(Runtime& rt) {
  std::string name = read_label_name(rt);
  Line& L = rt.line;
  std::string args;
  L.skip_blanks();
  if (L.peek_statement() == '(') {
    ++L.stmt;
    // Nested parentheses stay within the text: "(f(1), 2)" yields "f(1), 2". The text is worked
    // out later, in jump_to_label.
    int depth = 1;
    while (!L.at_end()) {
      uint8_t c = L.peek_statement();
      if (c == '(') ++depth;
      if (c == ')' && --depth == 0) break;
      args.push_back(char(L.take_statement()));
    }
    if (L.peek_statement() == ')') ++L.stmt;
  }
  auto hit = find_label(rt, name, JumpKind::call);
  if (!hit) fail_missing_label(rt, name);
  return jump_to_label(rt, *hit, JumpKind::call, args);
}

void copy_exports(Runtime& rt, const Frame& f, std::vector<std::pair<std::string, Value>>& out) {
  auto wanted = [](const std::vector<std::string>& list, std::string_view name) {
    for (const auto& w : list) {
      // A name ending in "*" stands for all names with that beginning: "tab*" takes "table", and
      // "*" alone takes everything.
      if (!w.empty() && w.back() == '*' ? name.substr(0, w.size() - 1) == std::string_view(w).substr(0, w.size() - 1)
                                         : name == w)
        return true;
    }
    return false;
  };
  // Walks the records of the current scope, which must therefore still be the procedure's own.
  for (size_t off : rt.vars.scope_records()) {
    std::string name(rt.vars.name_at(off));
    if (wanted(f.exports, name) || wanted(f.global_exports, name)) {
      if (auto v = find_value(rt, name)) out.emplace_back(name, *v);
    }
  }
}

StatementResult end_call(Runtime& rt) {
  if (rt.frames.empty() || rt.frames.back().kind != 2) fail_statement(rt, errors::no_frame);
  Line& L = rt.line;
  L.skip_blanks();
  std::optional<Value> result;
  if (L.peek_statement() == '(') {
    ++L.stmt;
    std::string name = read_name(rt);
    L.skip_blanks();
    if (L.peek_statement() == ')') ++L.stmt;
    // Handing back a value is an error when the call stood as a statement.
    if (!rt.frames.back().value_wanted) fail_statement(rt, errors::return_without_caller, name);
    // Read here because leave_procedure drops the scope the variable may live in.
    result = variable_value(rt, name);
  }
  return leave_procedure(rt, std::move(result));
}

}  // namespace

// The order matters: exported values are copied out while the procedure's scope exists, then frame
// and scope go, and only then are the values stored, now among the caller's variables.
StatementResult leave_procedure(Runtime& rt, std::optional<Value> result) {
  std::vector<std::pair<std::string, Value>> exported;
  // A frame that exports nothing has nothing to look for among its records.
  if (!rt.frames.back().exports.empty() || !rt.frames.back().global_exports.empty())
    copy_exports(rt, rt.frames.back(), exported);
  Frame f = pop_frame(rt);
  const std::vector<std::string>& global_names = f.global_exports;
  rt.vars.pop_scope();
  // Brings back the caller's setting, which entering the procedure had switched off.
  rt.vars.global_assignments = f.global_assignments;
  for (auto& [name, v] : exported) {
    bool global = false;
    for (const auto& g : global_names)
      if (g == name || (!g.empty() && g.back() == '*' && name.rfind(g.substr(0, g.size() - 1), 0) == 0)) global = true;
    // The setting is changed for one store at a time, because each name may go to the global scope
    // or to the caller's.
    bool saved = rt.vars.global_assignments;
    rt.vars.global_assignments = global;
    store_value(rt, name, v);
    rt.vars.global_assignments = saved;
  }
  if (f.value_wanted) {
    // The result may be empty. run_for_value, whose slot this is, reports that as an error.
    if (rt.returned_value) *rt.returned_value = result;
    // Ends the nested command loop; the calling expression then goes on with its own line.
    return StatementResult::leave_loop;
  }
  return continue_after_return(rt, f);
}

namespace {

StatementResult export_statement(Runtime& rt) {
  if (rt.frames.empty()) return StatementResult::next_line;
  bool global = rt.regs.is(kw::exportg);
  Line& L = rt.line;
  for (;;) {
    L.skip_blanks();
    if (L.at_end() || L.peek_statement() == ';') break;
    std::string name;
    // Only the name is noted, in lower case. The value is taken when the procedure ends, so the
    // variable may be set after this statement.
    while (!L.at_end() && L.peek_statement() != ',' && L.peek_statement() != ' ' && L.peek_statement() != ';')
      name.push_back(char(koi8::lower(L.take_statement())));
    (global ? rt.frames.back().global_exports : rt.frames.back().exports).push_back(name);
    L.skip_blanks();
    if (L.peek_statement() == ',') ++L.stmt;
  }
  return StatementResult::next_line;
}

StatementResult exit_statement(Runtime&) { return StatementResult::end_source; }

// `.global` followed by an assignment makes it in the global scope;
// `.bglobal` ... `.eglobal` do so for every assignment between them.
StatementResult global_statement(Runtime& rt) {
  if (rt.regs.is(kw::global)) {
    bool saved = rt.vars.global_assignments;
    rt.vars.global_assignments = true;
    // The destructor puts the setting back even if the assignment ends in an exception.
    struct Restore {
      Runtime& rt;
      bool saved;
      ~Restore() { rt.vars.global_assignments = saved; }
    } restore{rt, saved};
    return assignment_or_command(rt);
  }
  // True for `.bglobal` and false for `.eglobal`; it holds beyond this statement.
  rt.vars.global_assignments = rt.regs.is(kw::bglobal);
  return StatementResult::continue_line;
}

StatementResult chain_statement(Runtime& rt) {
  Line& L = rt.line;
  L.skip_blanks();
  std::string name;
  while (!L.at_end() && L.peek_statement() != ' ' && L.peek_statement() != ';') name.push_back(char(L.take_statement()));
  std::string args = L.rest();
  // Name and arguments are read first. The current source ends before the new one opens, so the
  // new file takes its place and does not return to it.
  end_source(rt);
  int why = ENOENT;
  if (!open_command_file(rt, name, args, &why)) fail_file(rt, name, errors::cannot_open, why);
  return StatementResult::next_line;
}

StatementResult lib_statement(Runtime& rt) {
  Line& L = rt.line;
  L.skip_blanks();
  std::string name;
  while (!L.at_end() && L.peek_statement() != ' ' && L.peek_statement() != ';') name.push_back(char(L.take_statement()));
  // The library is opened as a level below the current file, so that it
  // outlives the file's statements but not the run.
  Source current = std::move(rt.input.back());
  rt.input.pop_back();
  int why = ENOENT;
  bool ok = open_command_file(rt, name, "", &why);
  if (ok) {
    rt.input.back().flags |= source_library;
    // Placed at its end and marked as exhausted, so its lines do not run when the level comes to
    // the top; only jumps to its labels lead into it.
    rt.input.back().read_pos = rt.input.back().data.size();
    rt.input.back().exhausted = true;
  }
  // Taken anew, since the level below the file is now the library.
  current.entered_by = rt.depth();
  // Done before a failure is reported, so that the error is raised with the current file back on
  // top.
  rt.input.push_back(std::move(current));
  rt.first_line_of_source = false;
  if (!ok) fail_file(rt, name, errors::cannot_open, why);
  return StatementResult::continue_line;
}

StatementResult rmlib_statement(Runtime& rt) {
  Line& L = rt.line;
  L.skip_blanks();
  std::string name;
  while (!L.at_end() && L.peek_statement() != ' ' && L.peek_statement() != ';') name.push_back(char(L.take_statement()));
  // Looks from the top down and removes the nearest match only. Level 0 is not considered.
  for (size_t i = rt.input.size(); i-- > 1;) {
    Source& s = rt.input[i];
    if ((s.flags & source_library) && koi8::lower(s.name) == koi8::lower(name)) {
      rt.input.erase(rt.input.begin() + long(i));
      // Sources above the gap move down by one: with the library at level 2, a frame or loop of
      // level 3 now belongs to level 2.
      for (auto& f : rt.frames)
        if (f.level > int(i)) --f.level;
      for (auto& l : rt.loops)
        if (l.level > int(i)) --l.level;
      break;
    }
  }
  return StatementResult::continue_line;
}

}  // namespace

// The result points into the label list of a source and holds only as long as that list stays in
// place; find_label returns a copy instead. `level` is set to where the label was found.
const Label* find_label_in_place(Runtime& rt, std::string_view name, JumpKind kind, int& level) {
  auto search = [&](int at) -> const Label* {
    const auto& labels = rt.input[size_t(at)].labels;
    // Tracks whether the walk is between the start and the end of a procedure, which requires the
    // labels to be in the order of the text.
    bool in_body = false;
    for (const Label& l : labels) {
      if (l.flags & label_procedure_start) in_body = true;
      bool hit = l.name == name && !(l.flags & label_procedure_end);
      if (kind == JumpKind::call) {
        if (hit && (l.flags & label_procedure_start)) return &l;
      } else if (hit && !in_body && !(l.flags & label_in_procedure)) {
        return &l;
      }
      if (l.flags & label_procedure_end) in_body = false;
    }
    return nullptr;
  };
  level = rt.depth();
  if (const Label* l = search(level)) return l;
  // Libraries come after the current source, the nearest first, so a label of the file hides one
  // of the same name in a library.
  for (level = rt.depth() - 1; level >= 1; --level)
    if (rt.input[size_t(level)].flags & source_library)
      if (const Label* l = search(level)) return l;
  return nullptr;
}

std::optional<LabelHit> find_label(Runtime& rt, std::string_view name, JumpKind kind) {
  int level = 0;
  const Label* l = find_label_in_place(rt, name, kind, level);
  if (!l) return std::nullopt;
  return LabelHit{level, *l};
}

namespace {

// Pushes the frame of a `.gosub` or `.call` and continues at the label; a
// call's parameters take `args` (its head read from the source unless
// `head` already holds it). `value_wanted`: the caller waits for a value
// (taken before the arguments were worked out: a call among them is a
// call of its own).
StatementResult enter_frame(Runtime& rt, const LabelHit& hit, JumpKind kind, const std::vector<Value>& args,
                            const ProcedureHead* head, bool value_wanted) {
  Frame f;
  f.kind = kind == JumpKind::call ? 2 : 1;
  f.level = rt.depth();
  // The place after the calling line, noted before any jump moves it.
  f.return_pos = rt.source().read_pos;
  f.return_line = rt.source().line_number;
  end_statement(rt);
  if (rt.line.peek_statement() == ';') f.return_rest = rt.line.text.substr(rt.line.stmt + 1);
  f.loop_depth = int(rt.loops.size());
  f.block_depth = int(rt.blocks.size());
  f.call_depth = int(rt.frames.size());
  f.value_wanted = value_wanted;
  f.global_assignments = rt.vars.global_assignments;
  bool view = hit.level != rt.depth();
  f.library_view = view;
  // Pushed before the library view, while the recorded level is still the caller's; pop_frame then
  // removes the view with the other levels above it.
  rt.frames.push_back(std::move(f));
  if (view) push_library_view(rt, hit.level);
  if (kind == JumpKind::go_sub) {
    jump_to(rt, hit.label.offset, hit.label.line_number - 1);
    return StatementResult::next_line;
  }
  // Declared outside the branch, because `head` may point to it until the end of the function.
  ProcedureHead read;
  if (!head) {
    read = procedure_head(rt, hit);
    head = &read;
  }
  // The arguments are values by now, worked out in the caller's scope; names in them could not be
  // found rightly after this point.
  rt.vars.push_scope(false);
  rt.vars.global_assignments = false;
  rt.vars.local_assignments = true;
  // Local assignment is meant for the parameters alone, and the destructor ends it even if storing
  // one of them throws.
  struct Restore {
    VariableArea& vars;
    ~Restore() { vars.local_assignments = false; }
  } restore{rt.vars};
  // With three parameters and two arguments the third is not set; surplus arguments are not
  // stored, but the count below includes them.
  for (size_t i = 0; i < head->params.size() && i < args.size(); ++i) store_value(rt, head->params[i], args[i]);
  // The procedure learns how many arguments it was given.
  rt.vars.set_system_number(SysVar::strlen_, number_from_int(int64_t(args.size())));
  // Adding 1000 and dropping the first digit pads the depth to three places: 7 frames show as
  // "007".
  if (rt.tracing)
    put_line(rt, channel_trace, "Vno\xF2" "en\xC9: " + std::to_string(1000 + rt.frames.size()).substr(1));
  // The body starts one line below the head, so the head's own number is already that of the line
  // before it.
  jump_to(rt, head->body, hit.label.line_number);
  return StatementResult::next_line;
}

// Runs the procedure that `enter` enters for its value, in a command loop
// of its own, and comes back to the caller's line.
// A caller that sets its line again itself after the call passes
// `keep_line` false and spares the copy.
template <class Enter>
Value run_for_value(Runtime& rt, const std::string& name, Enter enter, bool keep_line = true) {
  Line saved_line;
  if (keep_line) saved_line = rt.line;
  StatementRegisters saved_regs = rt.regs;
  std::optional<Value> result;
  // Calls can nest within one another: each has its own result, and the outer slot is put back
  // when the inner loop ends.
  std::optional<Value>* saved_slot = rt.returned_value;
  rt.returned_value = &result;
  // Used up by the very next entry into a procedure, which stores it in its frame.
  rt.calling_for_value = true;
  size_t frames_before = rt.frames.size();
  enter();
  LoopVerdict v = rt.enter_command_loop(rt, EntryMode::nested);
  rt.returned_value = saved_slot;
  if (keep_line) rt.line = std::move(saved_line);
  rt.regs = saved_regs;
  // The loop must have ended through the return of this procedure. Any other end, or a frame too
  // many or too few, abandons the calling expression as well.
  if (v != LoopVerdict::resume || rt.frames.size() != frames_before)
    throw Unwind{UnwindKind::failed, 0, true, name};
  // The procedure came to its `.end_call` but named no variable to return.
  if (!result) throw Unwind{UnwindKind::failed, errors::return_without_caller, false, name};
  return *result;
}

}  // namespace

ProcedureHead procedure_head(Runtime& rt, const LabelHit& hit) {
  ProcedureHead h;
  const std::string& text = rt.input[size_t(hit.level)].data;
  h.params = parameter_names(text, hit.label.offset, h.body);
  // With the label at 100 and the line end at 107, the body starts at 108 and the head text has 8
  // characters, the line end included.
  size_t end = std::min(h.body, text.size());
  if (hit.label.offset < end) h.text = text.substr(hit.label.offset, end - hit.label.offset);
  return h;
}

StatementResult jump_to_label(Runtime& rt, const LabelHit& hit, JumpKind kind, std::string_view call_args) {
  if (kind == JumpKind::go_to) {
    // A jump into a library opens a view but records no frame, so nothing is noted to return to.
    if (hit.level != rt.depth()) push_library_view(rt, hit.level);
    jump_to(rt, hit.label.offset, hit.label.line_number - 1);
    return StatementResult::next_line;
  }
  if (int(rt.frames.size()) >= call_frames_max) fail_statement(rt, errors::too_many_frames);
  // A call inside the arguments is a call of its own: whether this one is
  // wanted for a value is taken before they are evaluated.
  const bool value_wanted = rt.calling_for_value;
  rt.calling_for_value = false;
  std::vector<Value> args;
  // Evaluated before enter_frame, thus in the scope of the caller and before the new frame exists.
  if (kind == JumpKind::call) args = evaluate_arguments(rt, call_args);
  return enter_frame(rt, hit, kind, args, nullptr, value_wanted);
}

std::optional<Value> call_procedure_for_value(Runtime& rt, const std::string& name, std::string_view args) {
  auto hit = find_label(rt, name, JumpKind::call);
  // An empty result means only that there is no such procedure; failures inside one are thrown.
  if (!hit) return std::nullopt;
  return run_for_value(rt, name, [&] { jump_to_label(rt, *hit, JumpKind::call, args); });
}

Value call_procedure_with_values(Runtime& rt, const std::string& name, const LabelHit& hit, const ProcedureHead& head,
                                 const std::vector<Value>& args) {
  return run_for_value(rt, name, [&] {
    // This way does not pass through jump_to_label, so the frame limit and the taking of the value
    // flag are repeated here.
    if (int(rt.frames.size()) >= call_frames_max) fail_statement(rt, errors::too_many_frames);
    const bool value_wanted = rt.calling_for_value;
    rt.calling_for_value = false;
    enter_frame(rt, hit, JumpKind::call, args, &head, value_wanted);
  }, false);
}

// Must run before these keywords can be used. Where several share a handler, it tells them apart
// by rt.regs or, like `.do` and `.rep`, treats them alike.
void register_control_flow(Runtime& rt) {
  StatementTable& t = rt.statements;
  for (KeywordId k : {kw::if_, kw::ifnot, kw::ifdf, kw::iff, kw::ifndf, kw::ift}) t.add(k, if_statement);
  t.add(kw::begin, begin_statement);
  t.add(kw::else_, else_statement);
  t.add(kw::end, end_block);
  t.add(kw::lib, lib_statement);
  t.add(kw::rmlib, rmlib_statement);
  t.add(kw::do_, do_statement);
  t.add(kw::rep, do_statement);
  t.add(kw::end_do, end_do);
  t.add(kw::break_, break_statement);
  t.add(kw::continue_, continue_statement);
  t.add(kw::goto_, goto_statement);
  t.add(kw::gosub, gosub_statement);
  t.add(kw::gt, gt_statement);
  t.add(kw::return_, return_statement);
  t.add(kw::call, call_statement);
  t.add(kw::end_call, end_call);
  t.add(kw::export_, export_statement);
  t.add(kw::exportg, export_statement);
  t.add(kw::exit, exit_statement);
  t.add(kw::global, global_statement);
  t.add(kw::bglobal, global_statement);
  t.add(kw::eglobal, global_statement);
  t.add(kw::chain, chain_statement);
}

}  // namespace sestava
