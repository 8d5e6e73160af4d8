#include "operations/report_lines.h"

#include "reports/attributed_line.h"
#include "reports/report_session.h"
#include "reports/reports_state.h"
#include "runtime/runtime.h"

namespace sestava::operations {

namespace {
constexpr int printer_channel_number = 6;
constexpr int screen_channel_number = 5;
}  // namespace

ReportLines::ReportLines(Runtime& rt, std::string relation_name, bool modes_chosen)
    : rt_(rt), screen_(rt), relation_name_(std::move(relation_name)), modes_chosen_(modes_chosen) {}

ReportLines::~ReportLines() {
  // Lines already shown stay on the screen when the report is cancelled.
  if (session_ && on_screen_ && !finished_) rt_.host.window_newline();
}

void ReportLines::emit(std::string_view line) {
  if (!session_) {
    reports::ReportSettings& s = reports::reports_state(rt_).settings;
    if (!modes_chosen_) s.file.kind = reports::FileKind::none;
    reports::ReportStart start;
    start.channel = s.file.kind != reports::FileKind::none ? printer_channel_number : screen_channel_number;
    start.line_width = s.line_width;
    start.lines_per_page = s.lines_per_page;
    start.relation_name = relation_name_;
    start.clock = reports::report_clock();
    // The screen shows the lines as they come, without page header lines.
    if (start.channel == screen_channel_number) start.first_page_number = -1;
    on_screen_ = start.channel == screen_channel_number;
    session_ = std::make_unique<reports::ReportSession>(rt_, start);
  }
  std::string attributed;
  reports::append_text(attributed, line);
  session_->stream().emit(attributed);
}

void ReportLines::message_line(std::string_view text) { screen_.message_line(text); }

void ReportLines::finish() {
  if (!session_) return;
  session_->finish(true, false);
  finished_ = true;
  // The screen's last line stays open for more text; what the operation
  // writes next starts a line of its own.
  if (on_screen_) rt_.host.window_newline();
}

}  // namespace sestava::operations
