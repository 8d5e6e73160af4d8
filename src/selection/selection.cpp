/*
 * Turns the text of a selection into a program of alternatives and tells for a record whether the
 * program takes it. compile_selection copies the settings into an environment, peels off a head
 * and a leading "~", lets SelectionParser read the rest and prepares the numeric shortcuts;
 * continue_selection parses a further text in that same environment. matches then hands the
 * program to evaluate_alternatives. Matching needs the environment, so a default-constructed
 * Selection has to be assigned a compiled one first.
 */
#include "selection/selection.h"

#include "base/koi8.h"
#include "runtime/output.h"
#include "runtime/runtime.h"
#include "selection/selection_program.h"

namespace sestava {

namespace {

constexpr int message_channel = 7;

// Heads an answer may start with under the strict switch. ORDER HEADS:
// longer words first, so that ".ifnot(" is not read as ".if".
struct Head {
  // Has to be lower case, because starts_with_word lowers only the text it is compared with.
  std::string_view word;
  enum Effect : uint8_t { always, never, condition, negated_condition, selection, binary } effect;
};
// ".select_binary" likewise stands before ".select", which would leave "_binary" in the text to be
// parsed.
constexpr Head heads[] = {
    {".ifnot()", Head::never},       {".if()", Head::always},     {".ifnot", Head::negated_condition},
    {".if", Head::condition},        {".se(", Head::selection},   {".sb(", Head::binary},
    {".select_binary", Head::binary}, {".select", Head::selection},
};

// The structures are copied, so the caller's may go away after compiling; the runtime stays a
// plain pointer and has to outlive the selection.
std::shared_ptr<SelectionEnvironment> make_environment(const store::Structure& s, const SelectionSettings& settings) {
  auto env = std::make_shared<SelectionEnvironment>();
  env->structure = s;
  if (settings.second) env->second = *settings.second;
  env->runtime = settings.runtime;
  env->strict = settings.strict;
  env->century_pivot = settings.century_pivot;
  env->decimal_point = settings.decimal_point;
  env->registers = settings.registers ? settings.registers : std::make_shared<Registers>();
  env->special = settings.special ? settings.special : std::make_shared<SpecialValues>();
  env->trace = settings.trace;
  env->message_line = settings.message_line;
  env->clock = settings.clock;
  env->shortcuts = settings.shortcuts;
  return env;
}

bool starts_with_word(std::string_view text, std::string_view word) {
  if (text.size() < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if (koi8::lower(static_cast<uint8_t>(text[i])) != static_cast<uint8_t>(word[i])) return false;
  return true;
}

}  // namespace

std::shared_ptr<SelectionEnvironment> selection_environment(const store::Structure& s,
                                                            const SelectionSettings& settings) {
  return make_environment(s, settings);
}

// Whether to trace is decided once, here: a selection compiled before the trace is switched on
// stays silent. Both callbacks hold `rt` by reference.
SelectionSettings selection_settings_for(Runtime& rt) {
  SelectionSettings s;
  s.strict = rt.options.compat.strict;
  s.runtime = &rt;
  s.century_pivot = rt.century_pivot;
  s.decimal_point = rt.decimal_point;
  // Conditions are traced with the argument texts of operations.
  if (trace_wanted(rt, trace_category::texts)) s.trace = [&rt](std::string_view line) { write_trace(rt, line); };
  s.message_line = [&rt](std::string_view line) { put_line(rt, message_channel, line); };
  return s;
}

Selection::Selection() : program_(std::make_unique<SelectionProgram>()) {}
Selection::~Selection() = default;
Selection::Selection(Selection&&) noexcept = default;
Selection& Selection::operator=(Selection&&) noexcept = default;

bool Selection::matches(const store::Bytes& record, const store::Bytes* second) {
  if (program_->never || ending_ == SelectionEnding::abandoned) return false;
  RecordView view;
  view.record = &record;
  view.second = second;
  return evaluate_alternatives(*env_, program_->alternatives, view);
}

// Copies record_bytes bytes into buffers kept between calls, so the pointers must reach that far
// and one Selection must not match in two threads at once. A second record is dropped when no
// second structure was compiled in.
bool Selection::matches(const uint8_t* record, const uint8_t* second) {
  scratch_.assign(reinterpret_cast<const char*>(record), size_t(env_->structure.record_bytes));
  if (second && env_->second) {
    scratch2_.assign(reinterpret_cast<const char*>(second), size_t(env_->second->record_bytes));
    return matches(scratch_, &scratch2_);
  }
  return matches(scratch_, nullptr);
}

// Two conditions give 3, or -3 after ":". The added 1 keeps an empty selection (1) apart from an
// abandoned one (0).
int Selection::signed_length() const {
  if (ending_ == SelectionEnding::abandoned) return 0;
  int length = program_->conditions + 1;
  return ending_ == SelectionEnding::print_lines ? -length : length;
}

bool Selection::always() const { return !program_->never && program_->alternatives.empty(); }
const store::Structure& Selection::structure() const { return env_->structure; }
Registers& Selection::registers() { return *env_->registers; }
SpecialValues& Selection::special() { return *env_->special; }

Selection compile_selection(std::string_view text, const store::Structure& s, const SelectionSettings& settings) {
  Selection sel;
  sel.env_ = make_environment(s, settings);
  size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  text.remove_prefix(at);
  bool negated = false;
  if (settings.strict && text.size() > 1) {
    for (const Head& h : heads) {
      if (!starts_with_word(text, h.word)) continue;
      if (h.effect == Head::always || h.effect == Head::never) {
        // ".if()" and ".ifnot()" settle the answer alone: whatever follows them is not parsed.
        sel.program_->never = h.effect == Head::never;
        return sel;
      }
      std::string_view rest = text.substr(h.word.size());
      if ((h.effect == Head::condition || h.effect == Head::negated_condition) &&
          (rest.find_first_not_of(" \t") == std::string_view::npos || rest[rest.find_first_not_of(" \t")] != '('))
        continue;  // ".if" without "(" is no head
      // ".se(" and ".sb(" include the parenthesis; stepping back one character gives it to the
      // parser, so that its closing partner has a match.
      if (h.word.back() == '(') rest = text.substr(h.word.size() - 1);  // the "(" opens a group
      negated = h.effect == Head::negated_condition;
      sel.binary_ = h.effect == Head::binary;
      text = rest;
      break;
    }
  }
  // Read with the strict switch on or off, but only as the first character left after blanks and a
  // head.
  if (!text.empty() && text[0] == '~') {
    sel.binary_ = true;
    text.remove_prefix(1);
  }
  SelectionParser parser(*sel.env_, text, false);
  sel.program_->alternatives = parser.parse_selection(sel.ending_);
  sel.program_->conditions = parser.conditions();
  prepare_shortcuts(*sel.env_, sel.program_->alternatives);
  // Only ever switches the mode on; one set by a head or "~" survives any other ending.
  if (sel.ending_ == SelectionEnding::binary_search) sel.binary_ = true;
  // The whole list goes into one negated group, so ".ifnot (A or B)" means neither A nor B.
  // Negating the alternatives one by one would mean something else.
  if (negated) {
    Term t;
    t.group = true;
    t.negate = true;
    t.alternatives = std::move(sel.program_->alternatives);
    sel.program_->alternatives.assign(1, Alternative{});
    sel.program_->alternatives[0].terms.push_back(std::move(t));
  }
  return sel;
}

// The second text narrows the first: a record is taken when both hold.
Selection continue_selection(Selection&& first, std::string_view text) {
  // The first selection is moved from; only the returned one may be used afterwards. Its
  // environment stays, so both texts see the same registers.
  Selection sel = std::move(first);
  SelectionParser parser(*sel.env_, text, false);
  SelectionEnding ending = SelectionEnding::normal;
  std::vector<Alternative> more = parser.parse_selection(ending);
  sel.program_->conditions += parser.conditions();
  prepare_shortcuts(*sel.env_, more);
  // A normal ending of the second text leaves the first one's in force: ":" followed by ";" still
  // prints lines.
  if (ending == SelectionEnding::abandoned) sel.ending_ = ending;
  else if (ending != SelectionEnding::normal) sel.ending_ = ending;
  if (ending == SelectionEnding::binary_search) sel.binary_ = true;
  // An empty text narrows nothing, but its ending has already been applied above.
  if (more.empty()) return sel;
  if (sel.program_->alternatives.empty()) {
    sel.program_->alternatives = std::move(more);
    return sel;
  }
  // Each part becomes a group of a single alternative: (A or B) and (C or D). Without the groups
  // the "or" of one part would bypass the other.
  Alternative both;
  for (auto* part : {&sel.program_->alternatives, &more}) {
    Term t;
    t.group = true;
    t.alternatives = std::move(*part);
    both.terms.push_back(std::move(t));
  }
  sel.program_->alternatives.assign(1, std::move(both));
  return sel;
}

}  // namespace sestava
