// The settings every report shares (one set per running system, kept in the
// reports slot) and the page state of the report being written.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace sestava::reports {

constexpr int line_buffer_size = 1024;
constexpr int line_width_max = line_buffer_size - 3;
constexpr int32_t last_page_default = 65535;
constexpr int colours_max = 30;

// Where the lines of a report go when a file output switch was given.
enum class FileKind : uint8_t {
  none,
  plain,     // so: attribute escapes dropped
  tagged,    // sp: attribute escapes written as tags
  printer,   // sb: the printer byte stream
  pictures,  // xx: pages as pictures
  pdf,       // pf
  later,     // sx: for printing later, no left margin
};

struct FileOutput {
  FileKind kind = FileKind::none;
  bool append = false;   // '+': append over a final Ctrl-Z
  int option = 0;        // sb:o, xx:n, pf:n
  std::string name;      // chosen when the switch list is finished
};

struct ReportSettings {
  // What the printer settings line gives; the switch list reloads from here.
  struct PrinterDefaults {
    int lines_per_page = 65;
    int line_width = 80;
    uint8_t attribute = 0x11;
    uint8_t second_attribute = 0;
    bool single_sheets = false;
  } printer;

  int lines_per_page = 65;
  int line_width = 80;
  int left_margin = 0;
  int top_lines = 0;
  uint8_t attribute = 0x11;
  uint8_t second_attribute = 0;
  bool single_sheets = false;
  bool screen_paging = false;    // ss
  int32_t first_page = 1;        // negative: ask before each page
  int32_t last_page = last_page_default;
  int parity = 0;                // 0 all, 1 odd only, 2 even only
  int mirror_step = 0;           // ls
  bool eject_at_end = true;
  FileOutput file;
  std::vector<int> colours;
  std::array<int, 4> graphic_margins{-1, -1, -1, -1};  // left, top, right, bottom
  std::string page_picture;
  int picture_x = 0, picture_y = 0, picture_size = 0;
  bool picture_once = false;
  int zoom_x = 100, zoom_y = 100;
  int table_flags = 0;           // tt
  int preview_step = 0;
  int orientation = 0;           // la
  int code_page_from = -1, code_page_to = -1;  // q5
  int needle_page_length = -1;   // ra
  bool small_print = false;      // mp
  // The report's own decimal point (tc:n), taken from `.decimal_point` when
  // the switch list starts: a report never changes the language's setting.
  char decimal_point = '.';
  // Directives.
  char underline_char = '-';     // .line_char
  std::string fixed_output;      // .fix_output
  int page_wait_tenths = 0;      // .delay
  bool table_mode() const { return (table_flags & 5) != 0; }
  bool preview() const { return (table_flags & 2) != 0; }
};

// The state of the page being written.
struct PageState {
  int32_t line = 0;          // lines on the current page (preset to the page length)
  int32_t page = 0;          // current page number
  int32_t lines_written = 0; // lines written on the page
  int channel = 0;           // the report's channel, or 0 while the page is suppressed
  bool nothing_printed = true;
  bool first_on_page = true; // the next line starts where the output ended
  int32_t pages_output = 0;  // pages actually output
  int32_t first_output_page = 0;
  int32_t last_output_page = 0;
  int margin = 0;            // the left margin of this page (mirror margins applied)
  int mirror_sign = 1;
};

}  // namespace sestava::reports
