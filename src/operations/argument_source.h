// Where an operation's answers come from: the rest of its line, an "@"
// argument file, the lines after a "%" operation, or the terminal. Every
// question is asked by its parameter number; the answer is the next line of
// the source.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sestava {
class Runtime;
struct OperationContext;
}  // namespace sestava

namespace sestava::operations {

enum class SourceKind { line, argument_file, percent_lines, terminal };

// On the operation's own line the answers are separated by a single '|'
// ("tri zak.rvs|jmeno."); "||" stays inside an answer.
constexpr char line_answer_separator = '|';
std::vector<std::string> split_line_answers(std::string_view text);

class ArgumentSource {
 public:
  ArgumentSource(Runtime& rt, OperationContext& op);

  SourceKind kind() const { return kind_; }
  // Only typed answers may be asked again after an error: from any other
  // source a second reading would take the following lines as answers.
  bool interactive() const { return kind_ == SourceKind::terminal; }

  // Asks parameter p (a negative p shows message -p as the prompt) and
  // returns the answer, trailing blanks removed. Nothing when the source
  // has no more answers or the operation is being abandoned.
  std::optional<std::string> ask(int parameter);
  // Asks with a prompt text of its own (structure prompts) and a usage text.
  std::optional<std::string> ask_text(std::string_view prompt, int usage, int help);
  // The help topic of the question open last.
  int help_topic() const { return help_topic_; }
  // The number of answers read so far.
  int answers_read() const { return answers_read_; }

 private:
  std::optional<std::string> next_answer(const std::string& prompt, int usage);

  Runtime& rt_;
  OperationContext& op_;
  SourceKind kind_;
  std::vector<std::string> queued_;  // answers of the line or the "%" lines
  size_t next_queued_ = 0;
  int help_topic_ = 0;
  int answers_read_ = 0;
};

}  // namespace sestava::operations
