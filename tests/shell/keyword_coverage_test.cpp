// Which keywords have something behind them: one line per keyword of the
// table, compared with tests/shell/keyword_coverage.txt. The file keeps the
// words still to be built in sight; a change to what the program registers
// shows up here as a difference to review, and the file is rewritten with
// SESTAVA_UPDATE_KEYWORD_COVERAGE=1 once the change is meant.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/keyword_ids.h"
#include "runtime/keywords.h"
#include "runtime/runtime.h"
#include "runtime/waiting_pieces.h"
#include "batch_system.h"
#include "reports/print_block.h"

namespace sestava {
namespace {

// SESTAVA_UPDATE_KEYWORD_COVERAGE=1 writes to the same path the comparison reads, so a rewrite
// changes the file in the source tree.
const std::string expected_path = std::string(SESTAVA_SOURCE_DIR) + "/tests/shell/keyword_coverage.txt";

// Each line here has to begin with '#': the comparison drops such lines and empty ones, and
// anything else is read as an expected keyword line.
constexpr const char* file_heading =
    "# Keywords and what runs them: text as stored, group, code, name, and\n"
    "# \"handler\" or \"not built yet\" for statements (\"operation ...\" for the\n"
    "# operations of groups 4 and 5); option words, operators and the network\n"
    "# words that take the path of statements that are no keyword, and the words\n"
    "# of print blocks, say so.\n"
    "# What waits for a piece not built yet names it (runtime/waiting_pieces.h):\n"
    "# statements that answer with error 442, settings and option words kept\n"
    "# until what reads them is built, and the hot keys at the end.\n"
    "# A table to keep the gap visible, not a target. After a change to what the\n"
    "# program registers, rewrite it with\n"
    "#   SESTAVA_UPDATE_KEYWORD_COVERAGE=1 build/sestava_tests --gtest_filter='KeywordCoverage.*'\n"
    "# and review the difference.\n";

// The place of the statement table the command loop hands a keyword to.
KeywordId dispatch_place(KeywordId k) {
  // A word listed in directive_forms is looked up under its directive, and the first match
  // decides. Any other keyword is its own place.
  for (const slot::DirectiveForm& f : slot::directive_forms)
    if (k == f.word) return f.directive;
  return k;
}

// Returns the tail of a coverage line. The group picks which tables are asked, and within a group
// the first check that matches gives the wording, so the order of the checks is part of the
// result.
std::string status_of(Runtime& rt, KeywordId k, std::string_view text) {
  switch (k.group) {
    case kw_group::percent_operations:
    case kw_group::operations:
      // A registered operation is reported as such even if waiting_operation still lists its code.
      if (rt.operations[k.code]) return "operation handler";
      if (const WaitingStatement* w = waiting_operation(k.code)) return "operation, error 442, waits for " + std::string(w->part);
      return "operation not built yet";
    case kw_group::option_words:
      if (const WaitingStatement* w = kept_option(k.code)) return "option word, kept for " + std::string(w->part);
      return "option word";
    case kw_group::comparison_operators:
    case kw_group::logical_operators: return "operator";
    case kw_group::network: return "runs as no keyword";
    default:
      // Here the waiting list comes first: a statement listed there is reported as waiting even
      // when the statement table holds a handler for it.
      if (const WaitingStatement* w = waiting_statement(k)) return "error 442, waits for " + std::string(w->part);
      if (!rt.statements.get(dispatch_place(k)))
        return reports::is_print_block_word(text) ? "print block word (the print block reader)" : "not built yet";
      // Asked with k itself, not with its dispatch place, so a word that shares a directive's
      // handler can still have its own waiting entry.
      if (const WaitingStatement* w = kept_setting(k)) return "handler, its setting waits for " + std::string(w->part);
      return "handler";
  }
}

// The closing space is added even when s is already too long, so columns never run together: "abc"
// at width 5 gives six characters, and a text of seven gives eight.
std::string padded(std::string s, size_t width) {
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s + ' ';
}

// The name must not be null; the caller tests k.name first.
std::string qualified_name(const StoredKeyword& k) {
  const char* space = k.group == kw_group::operations ? "op::" : k.group == kw_group::option_words ? "opt::" : "kw::";
  return space + std::string(k.name);
}

// Lines keyed by the quoted keyword text that begins them.
std::map<std::string, std::string> by_text(const std::vector<std::string>& lines) {
  // The search starts at 1 to step over the opening quote, so a line beginning "AB" in quotes is
  // keyed by those four characters. Without a closing quote, npos + 1 is 0 and the key is empty.
  // Of lines with one key the last stays.
  std::map<std::string, std::string> out;
  for (const std::string& l : lines) out[l.substr(0, l.find('"', 1) + 1)] = l;
  return out;
}

TEST(KeywordCoverage, EveryKeywordHasWhatTheExpectedFileSays) {
  // Everything the program registers.
  testing::BatchSystem system;
  Runtime& rt = system.rt;

  // Several stored texts may share one group and code while only some carry a name. This pass has
  // to finish before the lines are built, so that each text finds the name of its id; an id
  // without one gets a blank column.
  std::map<std::pair<int, int>, std::string> names;
  for (const StoredKeyword& k : stored_keywords())
    if (k.name) names[{k.group, k.code}] = qualified_name(k);
  std::vector<std::string> actual;
  for (const StoredKeyword& k : stored_keywords()) {
    KeywordId id{k.group, k.code};
    actual.push_back(padded('"' + std::string(k.text) + '"', 22) + padded(std::to_string(k.group), 2) +
                     padded(std::to_string(k.code), 3) + padded(names[{k.group, k.code}], 24) + status_of(rt, id, k.text));
  }

  // The hot keys that wait for a piece, after the keywords.
  for (const WaitingHotKey& h : waiting_hot_keys)
    actual.push_back(padded('"' + std::string(h.name) + '"', 22) + "hot key, error 442, waits for " + std::string(h.part));

  // Setting the variable is enough, whatever its value. The run then returns before any
  // comparison, so it passes without checking the table.
  if (std::getenv("SESTAVA_UPDATE_KEYWORD_COVERAGE")) {
    std::ofstream f(expected_path, std::ios::binary);
    f << file_heading;
    for (const std::string& l : actual) f << l << '\n';
    ASSERT_TRUE(f.good()) << "cannot write " << expected_path;
    return;
  }

  std::ifstream f(expected_path, std::ios::binary);
  ASSERT_TRUE(f) << "cannot read " << expected_path;
  std::vector<std::string> expected;
  for (std::string l; std::getline(f, l);)
    if (!l.empty() && l[0] != '#') expected.push_back(l);

  // Lines are matched by text and not by position, so reordering the table alone is no difference.
  auto want = by_text(expected), have = by_text(actual);
  std::ostringstream diff;
  for (const auto& [text, line] : want) {
    auto found = have.find(text);
    if (found == have.end()) diff << "  expected, not in the table: " << line << '\n';
    else if (found->second != line) diff << "  expected: " << line << "\n  now:      " << found->second << '\n';
  }
  // Changed lines were reported by the loop above; this one adds only texts the expected file
  // lacks.
  for (const auto& [text, line] : have)
    if (!want.count(text)) diff << "  in the table, not expected: " << line << '\n';
  EXPECT_TRUE(diff.str().empty()) << "keyword coverage differs from " << expected_path << ":\n"
                                  << diff.str() << "(SESTAVA_UPDATE_KEYWORD_COVERAGE=1 rewrites the file)";
}

}  // namespace
}  // namespace sestava
