/*
 * Turns the text of a count block into a flat list of steps with relative jumps, then runs that
 * list over a record. The reader recognises structure words; the compiler calls itself for each
 * nested group or loop, gathers the lines between words into arithmetic blocks and fills in jumps
 * once the end step is known. Running needs no recursion, just a step index and a stack of open
 * loops. It checks neither jumps nor the stack, and so depends on the nesting checks made while
 * compiling.
 */
#include "reports/count_program.h"

#include "reports/block_text.h"

#include <cctype>
#include <string>

#include "base/error.h"
#include "base/error_numbers.h"

namespace sestava::reports {

namespace {

// The longest distance, in steps, from the head of a group or loop to its end.
constexpr int jump_max = 32767;

[[noreturn]] void fail(int n, std::string_view detail = {}) {
  throw Unwind{UnwindKind::failed, n, false, std::string(detail)};
}

enum class Word : uint8_t { none, select, begin, else_, end, do_, end_do, break_, continue_, print };

// ORDER: a word that begins another is listed after it.
constexpr struct {
  std::string_view text;
  Word word;
} count_words[] = {
    {".select(", Word::select}, {".se(", Word::select},        {".begin_print", Word::print},
    {".begin", Word::begin},    {".else", Word::else_},        {".end_do", Word::end_do},
    {".end", Word::end},        {".do(", Word::do_},           {".break", Word::break_},
    {".continue", Word::continue_}, {".print(", Word::print},  {".pr(", Word::print},
    {".gpr(", Word::print},     {".bpr", Word::print},
};

class Reader {
 public:
  explicit Reader(std::string_view t) : t_(t) {}
  void skip_space() {
    while (i_ < t_.size() && uint8_t(t_[i_]) <= ' ') ++i_;
  }
  bool at_end() {
    skip_space();
    return i_ >= t_.size();
  }
  // Takes the next structure word in either case of letters, or returns `none` having passed only
  // blanks. A word listed without '(' must not run on into a letter, digit or '_', so `.breaks` is
  // not `.break`. A word listed with '(' takes the parenthesis along.
  Word word() {
    skip_space();
    for (const auto& w : count_words) {
      if (t_.size() - i_ < w.text.size()) continue;
      bool same = true;
      for (size_t k = 0; k < w.text.size() && same; ++k)
        same = std::tolower(uint8_t(t_[i_ + k])) == uint8_t(w.text[k]);
      if (!same) continue;
      size_t after = i_ + w.text.size();
      if (w.text.back() != '(' && after < t_.size() && (std::isalnum(uint8_t(t_[after])) || t_[after] == '_'))
        continue;
      i_ = after;
      return w.word;
    }
    return Word::none;
  }
  std::string until_close() {
    // `word` has already taken the opening '(', as the scan requires.
    if (auto text = text_until_close(t_, i_)) return *text;
    fail(errors::missing_parenthesis);
  }
  // A ';' right after `.break` or `.continue` belongs to the word.
  void skip_semicolon() {
    // Passes blanks and tabs but no line end, so a ';' on the next line stays where it is.
    size_t j = i_;
    while (j < t_.size() && (t_[j] == ' ' || t_[j] == '\t')) ++j;
    if (j < t_.size() && t_[j] == ';') i_ = j + 1;
  }
  std::string rest_of_line() {
    size_t from = i_;
    while (i_ < t_.size() && t_[i_] != '\n') ++i_;
    return std::string(t_.substr(from, i_ - from));
  }

 private:
  std::string_view t_;
  size_t i_ = 0;
};

class Compiler {
 public:
  Compiler(const store::Structure& s, const SelectionSettings& settings) : s_(s), settings_(settings) {}

  void compile(Reader& r, CountProgram& p) {
    steps(r, p, 0, false);
  }

 private:
  void flush(CountProgram& p, std::string& pending) {
    bool blank = true;
    // Text of only blanks and ';' gives no step, so empty lines between structure words cost
    // nothing.
    for (char c : pending) blank &= uint8_t(c) <= ' ' || c == ';';
    if (!blank) {
      CountStep st;
      st.block = std::make_shared<ArithmeticBlock>(compile_arithmetic_block(pending, s_, settings_));
      p.steps.push_back(std::move(st));
    }
    pending.clear();
  }

  void check_span(size_t from, size_t to) {
    if (to - from > size_t(jump_max)) fail(errors::too_complex);
  }

  // Steps up to the end of the text (depth 0), a group's `.end` or a loop's
  // `.end_do`; returns the word that ended them.
  Word steps(Reader& r, CountProgram& p, int loops, bool in_group) {
    // Lines gathered for one arithmetic block. A word is looked for only where reading resumes,
    // after a line or another word; one in the middle of a statement line stays in the statement.
    std::string pending;
    // Local to this call, so a nested group may have its own `.else`.
    bool else_seen = false;
    for (;;) {
      if (r.at_end()) {
        flush(p, pending);
        if (in_group || loops > 0) fail(errors::block_not_ended);
        return Word::none;
      }
      Word w = r.word();
      // The gathered statements become a step before the word adds its own, which keeps the steps
      // in the order of the text.
      if (w != Word::none) flush(p, pending);
      switch (w) {
        case Word::none:
          pending += r.rest_of_line();
          pending += '\n';
          break;
        case Word::print: fail(errors::paren_out_of_place);
        case Word::select: {
          auto condition = std::make_shared<Selection>(compile_selection(r.until_close(), s_, settings_));
          if (r.word() != Word::begin) {
            // A condition without a group guards the next line's statements.
            std::string line = r.rest_of_line();
            CountStep st;
            st.kind = CountStep::Kind::group;
            st.condition = condition;
            size_t head = p.steps.size();
            p.steps.push_back(st);
            std::string one = line;
            flush(p, one);
            p.steps.push_back({CountStep::Kind::group_end});
            p.steps[head].jump = int(p.steps.size() - 1 - head);
            break;
          }
          // An index, not a reference: the nested call appends steps and may move the vector's
          // storage.
          size_t head = p.steps.size();
          CountStep st;
          st.kind = CountStep::Kind::group;
          st.condition = condition;
          p.steps.push_back(st);
          // The loop count is handed on so that `.break` and `.continue` work inside a group
          // within a loop.
          steps(r, p, loops, true);
          p.steps.push_back({CountStep::Kind::group_end});
          size_t end = p.steps.size() - 1;
          check_span(head, end);
          // Without an `.else` the group's jump leads to its end.
          size_t else_at = end;
          // Looks for this group's own `.else`. Nested groups and loops are leapt over by their
          // jumps, already set, so that an inner `.else` is not taken for this one.
          for (size_t i = head + 1; i < end; ++i) {
            const CountStep& s = p.steps[i];
            if (s.kind == CountStep::Kind::group || s.kind == CountStep::Kind::loop) {
              i += size_t(s.jump);
              // The inner group's jump stopped at its `.else`; a second jump reaches its end.
              if (p.steps[i].kind == CountStep::Kind::else_branch) i += size_t(p.steps[i].jump);
              continue;
            }
            if (s.kind == CountStep::Kind::else_branch) {
              else_at = i;
              break;
            }
          }
          // With one block in each branch the steps are group 0, block 1, else 2, block 3, end 4.
          // The group's jump is 2 and that of the `.else` is 4 - 2 = 2.
          p.steps[head].jump = int(else_at - head);
          if (else_at != end) p.steps[else_at].jump = int(end - else_at);
          break;
        }
        case Word::begin: fail(errors::block_end_out_of_place, ".begin");
        case Word::else_:
          if (!in_group) fail(errors::block_end_out_of_place, ".else");
          if (else_seen) fail(errors::second_else);
          else_seen = true;
          p.steps.push_back({CountStep::Kind::else_branch});
          break;
        case Word::end:
          if (!in_group) fail(errors::block_end_out_of_place, ".end");
          return w;
        case Word::do_: {
          r.until_close();  // `.do()`: the parentheses hold nothing
          size_t head = p.steps.size();
          p.steps.push_back({CountStep::Kind::loop});
          // The body is compiled as not in a group, so an `.end` in it is refused even when the
          // loop stands inside one.
          steps_in_loop(r, p, loops + 1);
          p.steps.push_back({CountStep::Kind::loop_end});
          size_t end = p.steps.size() - 1;
          check_span(head, end);
          p.steps[head].jump = int(end - head);
          p.steps[end].jump = int(end - head);
          break;
        }
        case Word::end_do:
          if (in_group || loops == 0) fail(errors::block_end_out_of_place, ".end_do");
          return w;
        case Word::break_:
        case Word::continue_:
          // This check keeps the loop stack from being empty when `run` comes to such a step.
          if (loops == 0) fail(errors::block_end_out_of_place, w == Word::break_ ? ".break" : ".continue");
          r.skip_semicolon();
          p.steps.push_back({w == Word::break_ ? CountStep::Kind::break_ : CountStep::Kind::continue_});
          break;
      }
    }
  }

  void steps_in_loop(Reader& r, CountProgram& p, int loops) {
    if (steps(r, p, loops, false) != Word::end_do) fail(errors::block_not_ended, ".do()");
  }

  // References only: the structure and settings must outlive the compiler, which lives for a
  // single call.
  const store::Structure& s_;
  const SelectionSettings& settings_;
};

}  // namespace

CountProgram compile_count_program(std::string_view text, const store::Structure& s,
                                   const SelectionSettings& settings) {
  CountProgram p;
  p.registers = settings.registers;
  Reader r(text);
  Compiler(s, settings).compile(r, p);
  return p;
}

void CountProgram::run(store::Bytes& record, const std::function<bool()>& break_requested) {
  const size_t n = steps.size();
  // Holds the index of each open loop's first step, innermost last; leaving a loop must pop it so
  // that the outer one is on top again.
  std::vector<size_t> loops;  // the loop steps being run
  size_t i = 0;
  while (i < n) {
    CountStep& st = steps[i];
    switch (st.kind) {
      case CountStep::Kind::statements:
        st.block->run(record);
        ++i;
        break;
      case CountStep::Kind::group:
        if (st.condition->matches(record)) {
          ++i;
        } else {
          i += size_t(st.jump);
          // Landing on the `.else` from the group means its branch is wanted. The step past it
          // matters, since running the `.else` step itself would jump over that branch.
          if (steps[i].kind == CountStep::Kind::else_branch) ++i;  // into the .else branch
        }
        break;
      case CountStep::Kind::else_branch: i += size_t(st.jump); break;  // reached in sequence: skipped
      case CountStep::Kind::group_end: ++i; break;
      case CountStep::Kind::loop:
        loops.push_back(i);
        ++i;
        break;
      case CountStep::Kind::loop_end:
      case CountStep::Kind::continue_: {
        size_t head = loops.back();
        // Asked after a round, so the body is entered at least once. An empty function is not
        // called, and the loop then ends only by `.break`.
        if (break_requested && break_requested()) {
          loops.pop_back();
          i = head + size_t(steps[head].jump) + 1;
        } else {
          i = head + 1;
        }
        break;
      }
      case CountStep::Kind::break_: {
        size_t head = loops.back();
        loops.pop_back();
        // With the loop at step 0 and its end at step 3 the jump is 3, so the run goes on at step
        // 4. Groups left on the way need no tidying, as they keep no state.
        i = head + size_t(steps[head].jump) + 1;
        break;
      }
    }
  }
}

}  // namespace sestava::reports
