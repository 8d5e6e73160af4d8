// The report line stream: lines are counted into pages, pages are opened by
// their header line and heading, selected by range and parity, ejected, and
// the report is finished. Every printing operation writes its report
// through one LineStream; where the bytes end up is the sink's business.
#pragma once
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "reports/report_settings.h"

namespace sestava::reports {

// Where the lines of a report go: the writers of the screen, of print files
// and of printers. Lines arrive attributed (attributed_line.h); control
// text (line breaks, margins, ejects) arrives raw.
class ReportSink {
 public:
  virtual ~ReportSink() = default;
  virtual void line(std::string_view attributed) = 0;
  virtual void control(std::string_view bytes) = 0;
  // True when the report goes to a file: no paper-change prompt.
  virtual bool to_file() const { return false; }
  // True when nothing real prints: the printer channel is previewed on screen.
  virtual bool screen() const { return false; }
};

// What a page wait answers.
enum class PageAnswer : uint8_t { go_on, skip, abort };

// The questions a report asks between pages; a batch run answers Esc.
struct ReportPrompts {
  // Shows a text and waits for a key (with the page wait time-out, in
  // tenths of a second, when it is not 0): returns the key, 0 on time-out,
  // 27 when nobody can answer.
  std::function<int(std::string_view text, int timeout_tenths)> wait_key;
  // Clears the screen for screen paging.
  std::function<void()> clear_screen;
};

struct ReportStart {
  int channel = 6;             // 6 printer channel, 5 screen
  int line_width = 80;
  int lines_per_page = 65;
  std::string heading;         // lines separated by '\n'
  int32_t first_page_number = 1;  // negative: no page numbering
  std::string relation_name;   // the first column of the page header line
  std::tm clock{};             // the time shown in the page header line
  bool plain_listing_break = false;  // eject with "\r\n" instead of "\r\f"
};

// Blocks of the operation run at the page edges; each emits lines through
// the stream.
struct PageBlocks {
  std::function<void()> heading;  // below the report heading, colour 5
  std::function<void()> footer;   // until the page is full
  int footer_lines = 0;           // lines at the page end kept for the footer
};

class LineStream {
 public:
  LineStream(ReportSettings& settings, ReportSink& sink, ReportPrompts prompts = {});

  void start(const ReportStart& start, PageBlocks blocks = {});
  // Counts the line into the page, opening pages as needed.
  void emit(std::string_view line);
  void emit_empty(int n);
  void new_page();
  // Starts again at page 0, keeping the settings.
  void reset_pages();
  // Ends the report: the footer of the last page, the last eject.
  void finish(bool eject);

  // The underline under column headings: the underline character (bytes
  // 183 in table mode) as wide as `width`.
  std::string underline(int width) const;
  // The page header line of the current page.
  std::string header_line() const;

  bool aborted() const { return aborted_; }
  void abort() { aborted_ = true; }
  const PageState& page() const { return page_; }
  // Pages output (last printed page - first page + 1 of the printed range).
  int32_t printed_pages() const { return page_.pages_output; }
  bool nothing_printed() const { return page_.nothing_printed; }
  // Lines counted into pages since the report started.
  int64_t lines_total() const { return lines_total_; }
  const ReportStart& started_with() const { return start_; }
  // The colour of the page heading block's lines: colour 5 of the list, or
  // colour 1 when the list holds exactly four; 0 without colours.
  int heading_block_colour() const;

 private:
  void write_line(std::string_view line);  // no page logic
  void eject();
  bool page_selected(int32_t page) const;
  bool wait_between_pages(std::string_view text);
  void run_footer();

  ReportSettings& settings_;
  ReportSink& sink_;
  ReportPrompts prompts_;
  ReportStart start_;
  PageBlocks blocks_;
  PageState page_;
  int page_length_ = 65;
  bool numbering_ = true;
  bool in_page_edge_ = false;  // a footer or heading block is running
  bool in_heading_block_ = false;
  int64_t lines_total_ = 0;
  bool aborted_ = false;
  bool started_ = false;
};

}  // namespace sestava::reports
