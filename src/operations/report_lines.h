// The printed lines of an operation (record images of a selection ended by
// ':', protocols) as one report through the reports line stream: on the
// screen channel unless the operation's switch list chose a print file or
// the printer. The report opens with its first line, so an operation that
// prints nothing leaves no file; the message line (closing reports,
// progress) stays on the screen.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "operations/operation_output.h"

namespace sestava::reports {
class ReportSession;
}

namespace sestava::operations {

// Shown under each record an operation echoes to the screen (zmt and cmt
// with ti): the columns counted in tens.
constexpr std::string_view column_ruler =
    "12345678911234567892123456789312345678941234567895123456789612345678971234567898";

class ReportLines final : public OperationOutput {
 public:
  // `modes_chosen`: the operation's switch list set the output target; else
  // the lines go to the screen whatever an earlier report chose.
  ReportLines(Runtime& rt, std::string relation_name, bool modes_chosen);
  ~ReportLines() override;  // a report not finished is cancelled: no half print file
  void emit(std::string_view line) override;
  void message_line(std::string_view text) override;
  // Ends the report (a print file is renamed over its name only here).
  void finish();
  bool started() const { return session_ != nullptr; }

 private:
  Runtime& rt_;
  ScreenOutput screen_;
  std::string relation_name_;
  bool modes_chosen_;
  bool on_screen_ = false;
  bool finished_ = false;
  std::unique_ptr<reports::ReportSession> session_;
};

}  // namespace sestava::operations
