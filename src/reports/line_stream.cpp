/*
 * Counts report lines into pages and passes those of the selected pages to the sink. start() must
 * come first: it marks the page as full, so the first non-empty emit() opens a page through
 * new_page(). That method runs the old page's footer, ejects the page, decides whether the next
 * one is printed and writes its header and heading. Lines go out through write_line(), which also
 * counts them on pages that are not output, where page_.channel is 0. Once an abort key has set
 * aborted_, emit() and new_page() do nothing and finish() writes nothing.
 */
#include "reports/line_stream.h"

#include <algorithm>
#include <cstdio>

#include "reports/attributed_line.h"
#include "runtime/messages.h"

namespace sestava::reports {

namespace {

constexpr int printer_channel = 6;
constexpr const char* version_tag = "WB53";
constexpr int header_name_width = 21;
constexpr int header_fill_from_width = 54;  // narrower lines get no blank fill
constexpr int ask_key_cr = 13;
constexpr int ask_key_esc = 27;

// Messages of the page edges, by their numbers in the message table.
constexpr int ask_before_page = 114;
constexpr int change_paper = 165;
constexpr int next_page = 166;

// Key 0, the time-out, is not among these, so a report nobody answers goes on.
bool is_abort_key(int key) { return key == ask_key_esc || key == 'c' || key == 'C'; }

}  // namespace

LineStream::LineStream(ReportSettings& settings, ReportSink& sink, ReportPrompts prompts)
    : settings_(settings), sink_(sink), prompts_(std::move(prompts)) {}

void LineStream::start(const ReportStart& start, PageBlocks blocks) {
  start_ = start;
  start_.line_width = std::clamp(start_.line_width, 1, line_width_max);
  blocks_ = std::move(blocks);
  numbering_ = start.first_page_number >= 0;
  page_length_ = std::max(1, start.lines_per_page);
  page_ = PageState{};
  // One below the first page, because new_page() adds 1 before it uses the number: 1 gives 0 here
  // and opens page 1, while -5 gives 4 and opens page 5 without a header line.
  page_.page = (numbering_ ? start.first_page_number : -start.first_page_number) - 1;
  page_.line = page_length_;  // the first line opens the first page
  page_.margin = std::max(0, settings_.left_margin);
  aborted_ = false;
  started_ = true;
  if (settings_.screen_paging && prompts_.clear_screen) prompts_.clear_screen();
}

// new_page() raises -1 to 0, and the full line count makes the next non-empty line open that page.
void LineStream::reset_pages() {
  page_.page = -1;
  page_.line = page_length_;
  page_.lines_written = 0;
}

bool LineStream::page_selected(int32_t page) const {
  // A negative first page also asks before each page (see new_page()); for the range only its size
  // matters, so -3 selects from page 3 on.
  int32_t first = settings_.first_page < 0 ? -settings_.first_page : settings_.first_page;
  if (page < first || page > settings_.last_page) return false;
  // Parity 1 keeps the odd pages and 2 the even ones; other values keep both.
  if (settings_.parity == 1 && page % 2 == 0) return false;
  if (settings_.parity == 2 && page % 2 != 0) return false;
  return true;
}

void LineStream::write_line(std::string_view line) {
  if (page_.channel != 0) {
    // The line break goes before a line, not after it, so the last line of a page stays open until
    // eject() or finish() closes it. The first line of a page gets none, or it would start one
    // line too low.
    if (!page_.first_on_page) sink_.control("\r\n");
    page_.first_on_page = false;
    if (start_.channel == printer_channel && page_.margin > 0 && settings_.file.kind != FileKind::later)
      sink_.control(std::string(size_t(page_.margin), ' '));
    std::string marked;
    if (settings_.table_mode() && !line.empty() && !is_table_marker(uint8_t(line.back()))) {
      // In table mode every line ends its row, so that the table writers
      // see each line as one.
      marked.assign(line);
      marked += char(table_row_end);
      // The view now points into marked, which therefore has to live until the sink has taken the
      // line.
      line = marked;
    }
    if (in_heading_block_ && !line.empty()) {
      // The page heading block is printed in its own colour.
      std::string coloured;
      append_attribute(coloured, settings_.attribute, uint8_t(heading_block_colour()));
      coloured += line;
      sink_.line(coloured);
    } else {
      sink_.line(line);
    }
  }
  // Counted even when nothing is output, so that skipped pages break at the same lines as printed
  // ones.
  ++lines_total_;
  ++page_.line;
  ++page_.lines_written;
}

// Opens a new page when the body of the current one is full, then writes the line. Lines from a
// footer or heading block may use the whole page but never open another.
void LineStream::emit(std::string_view line) {
  if (aborted_ || page_.page > settings_.last_page) return;
  if (!line.empty() && uint8_t(line[0]) == vertical_tab) {
    if (page_.channel != 0) sink_.control(line.substr(0, 1));
    line.remove_prefix(1);
  }
  // The body of a page ends where the lines kept for its footer begin.
  int body_end = page_length_;
  if (!in_page_edge_ && blocks_.footer && blocks_.footer_lines > 0 && blocks_.footer_lines < page_length_)
    body_end = page_length_ - blocks_.footer_lines;
  if (page_.line >= body_end) {
    // Empty lines at a page end are dropped, so they neither open a page nor stand at the top of
    // the next one; this also holds before the first page.
    if (line.empty() || in_page_edge_) return;
    if (page_.page >= settings_.last_page) {
      // Moves the number past the last page, so that the first test of this method turns away all
      // later lines.
      ++page_.page;
      return;
    }
    new_page();
    // The user may have aborted at a prompt while the page was being opened.
    if (aborted_) return;
  }
  if (page_.channel != 0) page_.nothing_printed = false;
  write_line(line);
}

void LineStream::emit_empty(int n) {
  for (int i = 0; i < n && !aborted_; ++i) emit("");
}

void LineStream::run_footer() {
  if (!blocks_.footer || page_.lines_written == 0 || in_page_edge_) return;
  // Set while the block runs, so that its lines may enter the space kept for the footer and a full
  // page does not call new_page() again from inside.
  in_page_edge_ = true;
  // A footer that prints nothing ends the loop: it is run until the page
  // is full, not until it has printed.
  while (page_.line < page_length_ && !aborted_) {
    int32_t before = page_.line;
    blocks_.footer();
    if (page_.line == before) break;
  }
  in_page_edge_ = false;
}

// Returns false after an abort key, with aborted_ set. Without a key prompt the report goes on
// unasked.
bool LineStream::wait_between_pages(std::string_view text) {
  if (!prompts_.wait_key) return true;
  int key = prompts_.wait_key(text, settings_.page_wait_tenths);
  if (is_abort_key(key)) {
    aborted_ = true;
    return false;
  }
  return true;
}

void LineStream::eject() {
  bool screenish = start_.channel != printer_channel || sink_.screen();
  if (!screenish) {
    // Printer output ends the page with a real eject; the screen branch below only moves on by
    // five line feeds.
    sink_.control(start_.plain_listing_break ? "\r\n" : "\r\f");
    if (settings_.single_sheets && !sink_.to_file()) wait_between_pages(message(change_paper));
  } else {
    sink_.control("\n\n\n\n\n");
    if (settings_.screen_paging) {
      if (wait_between_pages("") && prompts_.clear_screen) prompts_.clear_screen();
    } else if (settings_.single_sheets) {
      wait_between_pages(message(next_page));
    }
  }
}

void LineStream::new_page() {
  if (aborted_) return;
  // Has to run before the page number and channel change, as the footer belongs to the old page
  // and is output only if that page was.
  run_footer();
  // Taken after the footer, whose lines count too, and before the counters are cleared. Skipped
  // pages and the time before the first page need no eject.
  bool previous_output = page_.channel != 0 && page_.lines_written > 0;
  ++page_.page;
  bool selected = page_selected(page_.page);
  // Asks before each selected page: an abort key ends the report, Enter leaves the page out but
  // still counts its lines, and other keys print it.
  if (selected && settings_.first_page < 0 && prompts_.wait_key) {
    int key = prompts_.wait_key(message(ask_before_page), 0);
    if (is_abort_key(key)) {
      aborted_ = true;
      return;
    }
    if (key == ask_key_cr) selected = false;
  }
  if (settings_.mirror_step != 0) {
    // Odd pages move right by the step and even pages left: a left margin of 5 and a step of 2
    // give 7 on page 3 and 3 on page 4.
    int step = page_.page % 2 != 0 ? settings_.mirror_step : -settings_.mirror_step;
    page_.margin = std::max(0, settings_.left_margin + step);
  } else {
    page_.margin = std::max(0, settings_.left_margin);
  }
  if (previous_output) {
    eject();
    if (aborted_) return;
    page_.first_on_page = true;  // the next page starts right after the eject
  }
  page_.channel = selected ? start_.channel : 0;
  page_.line = 0;
  page_.lines_written = 0;
  if (selected) {
    if (page_.pages_output == 0) page_.first_output_page = page_.page;
    page_.last_output_page = page_.page;
    ++page_.pages_output;
  }
  if (page_.channel != 0 && start_.channel == printer_channel)
    for (int i = 0; i < settings_.top_lines; ++i) {
      sink_.control("\r\n");
      // These breaks already place the print position, so the first line must not add its own.
      // They are not counted as lines of the page.
      page_.first_on_page = true;
    }
  // Keeps lines emitted by the heading block from opening a page while this one is still being
  // opened.
  in_page_edge_ = true;
  if (numbering_ && !settings_.screen_paging) {
    write_line(header_line());
    write_line("");
  }
  if (!start_.heading.empty()) {
    size_t from = 0;
    // The test includes the end of the text, so a heading that ends in '\n' gives one more, empty
    // line.
    while (from <= start_.heading.size()) {
      size_t end = start_.heading.find('\n', from);
      if (end == std::string::npos) end = start_.heading.size();
      std::string line;
      if (settings_.colours.size() >= 2) append_attribute(line, settings_.attribute, uint8_t(settings_.colours[1]));
      line.append(start_.heading, from, end - from);
      write_line(line);
      from = end + 1;
    }
    write_line("");
  }
  if (blocks_.heading) {
    in_heading_block_ = heading_block_colour() != 0;
    blocks_.heading();
    in_heading_block_ = false;
  }
  in_page_edge_ = false;
}

void LineStream::finish(bool eject_page) {
  if (!started_) return;
  // Cleared at once, so a second call does nothing until start() is called again.
  started_ = false;
  if (aborted_) return;
  if (page_.page <= settings_.last_page) run_footer();
  if (settings_.screen_paging) return;
  if (page_.channel != 0 && page_.lines_written > 0) {
    if (eject_page && settings_.eject_at_end) sink_.control("\r\f");
    else sink_.control("\r\n");
  }
}

int LineStream::heading_block_colour() const {
  const std::vector<int>& c = settings_.colours;
  // With exactly four colours the page heading block takes colour 1.
  if (c.size() == 4) return c[0];
  // A list of one to three colours gives 0, and the heading block then prints without a colour of
  // its own.
  return c.size() >= 5 ? c[4] : 0;
}

std::string LineStream::underline(int width) const {
  width = std::clamp(width, 0, line_width_max);
  return std::string(size_t(width), settings_.table_mode() ? char(table_underline) : settings_.underline_char);
}

// Builds name, version tag, time and page number so that the number ends at the line width,
// whatever markers or attributes are added.
std::string LineStream::header_line() const {
  const int width = start_.line_width;
  const bool table = settings_.table_mode();
  char clock[32];
  const std::tm& t = start_.clock;
  // The remainders hold each part to two digits, which keeps the time 17 columns wide; a tm_year
  // of 124 shows as 24.
  std::snprintf(clock, sizeof clock, "%02d.%02d.%02d %02d:%02d:%02d", t.tm_mday % 100, (t.tm_mon + 1) % 100,
                t.tm_year % 100, t.tm_hour % 100, t.tm_min % 100, t.tm_sec % 100);
  // The visible columns first; the table markers go in at their places.
  std::string name = start_.relation_name.substr(0, header_name_width);
  name.resize(header_name_width, ' ');
  std::string visible = name + " " + version_tag + "  " + clock;
  char number[24];
  std::snprintf(number, sizeof number, "List %4d", int(page_.page));
  // "List %4d" takes 9 columns. At width 80 it starts at column 71, and the 45 visible columns
  // before it are filled up with 26 blanks.
  int list_at = std::max(0, width - 9);
  std::string body;
  if (int(visible.size()) <= list_at) {
    body = table ? name + " " + char(table_cell) + version_tag + "  " + clock + char(table_cell) : visible;
    // Measured on the visible text, since table markers take no column.
    if (width > header_fill_from_width) body.append(size_t(list_at - int(visible.size())), ' ');
  } else {
    // "List" overlaps the time: the markers stand where their columns are kept.
    body = visible.substr(0, size_t(list_at));
    if (table && body.size() > name.size() + 1) body.insert(name.size() + 1, 1, char(table_cell));
  }
  std::string line;
  if (!settings_.colours.empty()) append_attribute(line, settings_.attribute, uint8_t(settings_.colours[0]));
  line += body;
  if (table) line += char(table_cell);
  line += number;
  if (table) {
    line += char(table_cell);
    line += char(table_row_end);
  }
  return line;
}

}  // namespace sestava::reports
