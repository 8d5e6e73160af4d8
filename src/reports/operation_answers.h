// The answers of a running operation, question by question: the lines of
// its arguments (the rest of the operation line, the "%" form's lines), an
// argument file, or the terminal.
#pragma once
#include <optional>
#include <string>

namespace sestava {
class Runtime;
struct OperationContext;
}

namespace sestava::reports {

class OperationAnswers {
 public:
  OperationAnswers(Runtime& rt, OperationContext& op) : rt_(rt), op_(op) {}
  // The next answer; nullopt when the answers are used up (or Esc).
  std::optional<std::string> next(const std::string& prompt);

 private:
  Runtime& rt_;
  OperationContext& op_;
  size_t at_ = 0;
};

}  // namespace sestava::reports
