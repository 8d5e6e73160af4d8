// What operations print: one KOI8-ČS line at a time. For now the lines go to
// the screen channel; the report subsystem's line stream takes them over by
// replacing this one interface.
#pragma once
#include <string_view>

namespace sestava {
class Runtime;
}

namespace sestava::operations {

class OperationOutput {
 public:
  virtual ~OperationOutput() = default;
  // One printed line (listings, printed images of records).
  virtual void emit(std::string_view line) = 0;
  // The message line (closing reports, progress texts).
  virtual void message_line(std::string_view text) = 0;
};

// The screen: lines on output channel 5, messages on the message line.
class ScreenOutput final : public OperationOutput {
 public:
  explicit ScreenOutput(Runtime& rt) : rt_(rt) {}
  void emit(std::string_view line) override;
  void message_line(std::string_view text) override;

 private:
  Runtime& rt_;
};

}  // namespace sestava::operations
