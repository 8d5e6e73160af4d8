/*
 * Turns an operation's arguments into a stream of answers, whichever source they come from. The
 * constructor picks the source once and splits the operation's line or the percent lines into
 * queued_ in advance, while an argument file and the terminal are read one line per question. Both
 * ask and ask_text end in next_answer, which trims and counts what it got.
 */
#include "operations/argument_source.h"

#include "operations/parameter_table.h"
#include "runtime/messages.h"
#include "runtime/runtime.h"
#include "runtime/source.h"
#include "runtime/typed_input.h"

namespace sestava::operations {

std::vector<std::string> split_line_answers(std::string_view text) {
  std::vector<std::string> out(1);
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == line_answer_separator) {
      // Both bars are kept, so "a|b||c" gives "a" and "b||c"; in "|||" the first two make the pair
      // and the third separates.
      if (i + 1 < text.size() && text[i + 1] == line_answer_separator) {
        out.back() += "||";
        ++i;
        continue;
      }
      out.emplace_back();
      continue;
    }
    out.back() += c;
  }
  return out;
}

namespace {

std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < text.size()) {
    size_t nl = text.find('\n', at);
    if (nl == std::string_view::npos) nl = text.size();
    out.emplace_back(text.substr(at, nl - at));
    // Stepping past the newline adds no empty line after a final one, but empty lines between
    // others stay as empty answers.
    at = nl + 1;
  }
  return out;
}

void trim_right(std::string& s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.pop_back();
}

}  // namespace

ArgumentSource::ArgumentSource(Runtime& rt, OperationContext& op) : rt_(rt), op_(op) {
  if (op.argument_file) {
    kind_ = SourceKind::argument_file;
  } else if (op.percent_form) {
    // The percent form keeps this source even with no lines: the first question then gets nothing
    // instead of going to the terminal.
    kind_ = SourceKind::percent_lines;
    queued_ = split_lines(op.args);
  } else if (!op.args.empty()) {
    kind_ = SourceKind::line;
    queued_ = split_line_answers(op.args);
  } else {
    kind_ = SourceKind::terminal;
  }
}

std::optional<std::string> ArgumentSource::ask(int p) {
  // The help topic stays that of the question before.
  if (p < 0) return next_answer(message(-p), 0);
  const Parameter& q = parameter(p);
  help_topic_ = q.help ? q.help : default_help_topic;
  return next_answer(q.prompt ? message(q.prompt) : std::string(), q.usage);
}

std::optional<std::string> ArgumentSource::ask_text(std::string_view prompt, int usage, int help) {
  help_topic_ = help ? help : default_help_topic;
  return next_answer(std::string(prompt), usage);
}

std::optional<std::string> ArgumentSource::next_answer(const std::string& prompt, int usage) {
  if (rt_.regs.abort_state != 0) return std::nullopt;
  std::optional<std::string> answer;
  switch (kind_) {
    case SourceKind::line:
    case SourceKind::percent_lines:
      if (next_queued_ < queued_.size()) answer = queued_[next_queued_++];
      break;
    case SourceKind::argument_file: {
      std::string line;
      size_t start = 0;
      if (read_source_line(*op_.argument_file, line, start) == ReadResult::line) answer = std::move(line);
      break;
    }
    case SourceKind::terminal:
      if (usage) rt_.host.status_line(usage_text(usage));
      answer = read_typed_line(rt_, prompt);
      if (usage) rt_.host.status_line("");
      break;
  }
  if (!answer) return std::nullopt;
  trim_right(*answer);
  ++answers_read_;
  return answer;
}

}  // namespace sestava::operations
