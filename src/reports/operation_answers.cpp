/*
 * Takes each answer from the first source present: the argument file, then the arguments, then the
 * terminal. The file's position is kept in its Source, that of the arguments in at_.
 */
#include "reports/operation_answers.h"

#include "runtime/runtime.h"
#include "runtime/typed_input.h"

namespace sestava::reports {

std::optional<std::string> OperationAnswers::next(const std::string& prompt) {
  if (op_.argument_file) {
    Source& f = *op_.argument_file;
    if (f.read_pos >= f.data.size()) return std::nullopt;
    size_t end = f.data.find('\n', f.read_pos);
    if (end == std::string::npos) end = f.data.size();
    std::string line = f.data.substr(f.read_pos, end - f.read_pos);
    f.read_pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
  }
  if (!op_.args.empty()) {
    // Only a position beyond the end counts as used up, so "a\n" gives "a" and then an empty
    // answer; the same text in a file gives just "a".
    if (at_ > op_.args.size()) return std::nullopt;
    // The "%" form's answers are its lines; the rest of an operation line is one answer.
    size_t end = op_.args.find('\n', at_);
    if (end == std::string::npos) end = op_.args.size();
    std::string answer = op_.args.substr(at_, end - at_);
    at_ = end + 1;
    if (!answer.empty() && answer.back() == '\r') answer.pop_back();
    return answer;
  }
  return read_typed_line(rt_, prompt);
}

}  // namespace sestava::reports
