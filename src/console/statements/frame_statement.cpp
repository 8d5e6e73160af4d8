// `.frame`: frame lines, rows of boxes and texts drawn at a place of the
// screen (or of the current window when "r" follows the keyword).
#include <cctype>

#include "console/console_host.h"
#include "console/frame_drawing.h"
#include "console/statements/console_state.h"
#include "base/error_numbers.h"
#include "runtime/expressions.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"

namespace sestava {
namespace {

constexpr uint8_t colour_byte = 1;     // followed by the colour
constexpr uint8_t text_quote_172 = 172;
constexpr int drawing_size_max = 255;  // cells of one line or box side
// A drawing that is not well formed reports errors::missing_separator.

struct DrawingReader {
  Runtime& rt;
  uint16_t attr;

  Line& line() { return rt.line; }
  uint8_t peek(size_t ahead = 0) { return line().at(line().stmt + ahead); }
  void skip() {
    while (peek() == ' ' || peek() == '\t') ++line().stmt;
  }
  int number() {
    skip();
    if (!std::isdigit(peek())) fail_statement(rt, errors::missing_separator);
    int n = 0;
    while (std::isdigit(peek())) {
      n = n * 10 + (line().take_statement() - '0');
      if (n > drawing_size_max) fail_statement(rt, errors::missing_separator);
    }
    return n;
  }
  // A line kind letter, after any colours that apply to the lines from here on.
  console::LineKind kind() {
    for (;;) {
      skip();
      if (peek() == colour_byte && peek(1)) {
        attr = uint16_t((attr & 0xFF00) | peek(1));
        line().stmt += 2;
      } else if (peek() == '<') {
        ++line().stmt;
        attr = uint16_t((attr & 0xFF00) | (to_int64(eval_number(rt)) & 0xFF));
      } else {
        break;
      }
    }
    uint8_t c = peek();
    auto k = console::line_kind_of(char(std::tolower(c)));
    if (!k) fail_statement(rt, std::isalpha(c) ? errors::unknown_line_kind : errors::missing_separator);
    ++line().stmt;
    return *k;
  }
  bool kind_follows() {
    skip();
    uint8_t c = peek();
    return c == colour_byte || c == '<' || std::isalpha(c);
  }
  std::optional<std::string> text() {
    skip();
    uint8_t open = peek();
    if (open != '"' && open != text_quote_172 && open != 0xAC) return std::nullopt;
    ++line().stmt;
    std::string t;
    while (!line().at_end() && peek() != open) t.push_back(char(line().take_statement()));
    if (peek() != open) fail_statement(rt, errors::unclosed_quote);
    ++line().stmt;
    return t;
  }
};

StatementResult frame_statement(Runtime& rt) {
  console::ConsoleHost& c = console_of(rt);
  Line& L = rt.line;
  bool in_window = L.peek_statement() == 'r' || L.peek_statement() == 'R';
  if (in_window) ++L.stmt;
  const console::TextWindow* w = c.windows().current_window();
  DrawingReader in{rt, w ? w->frame_attr : uint16_t(0x07)};
  // The place: a row and a column, from 1, each followed by a blank or a comma.
  int row = int(to_int64(eval_number(rt)));
  in.skip();
  if (in.peek() == ',') ++L.stmt;
  int column = int(to_int64(eval_number(rt)));
  in.skip();
  if (in.peek() == ',') ++L.stmt;
  row -= 1;
  column -= 1;
  if (in_window && w) {
    row += w->top;
    column += w->left;
  }
  console::FrameDrawing drawing(c.screen());
  in.skip();
  uint8_t first = uint8_t(std::tolower(in.peek()));
  if ((first == 'x' || first == 'y') && std::isdigit(in.peek(1))) {
    ++L.stmt;
    int n = in.number();
    console::LineKind k = in.kind();
    if (first == 'x') drawing.hline(row, column, n, k, in.attr);
    else drawing.vline(row, column, n, k, in.attr);
  } else {
    // A row of boxes sharing their top and bottom lines.
    console::LineKind top = in.kind();
    console::LineKind bottom = in.kind();
    in.skip();
    if (L.at_end()) fail_statement(rt, errors::missing_separator);
    ++L.stmt;  // the separator character
    int height = in.number();
    console::LineKind left = in.kind();
    console::LineKind right = left;  // the right side of the column being read
    console::LineKind shared = left; // the side the next box starts from
    int x = column;
    int boxes = 0;
    for (;;) {
      in.skip();
      uint8_t ch = in.peek();
      if (ch == 0 || ch == ';') break;
      if (ch != '|') fail_statement(rt, errors::missing_separator);
      ++L.stmt;
      int count = 1;
      int width = in.number();
      if (std::tolower(in.peek()) == 'x') {
        ++L.stmt;
        count = width;
        width = in.number();
      }
      if (in.kind_follows()) right = in.kind();
      if (width < 1 || count < 1) fail_statement(rt, errors::missing_separator);
      int box_left = x;
      for (int i = 0; i < count; ++i) {
        drawing.box(row, x, height + 2, width + 2, top, bottom, shared, right, in.attr);
        shared = right;
        box_left = x;
        x += width + 1;
        ++boxes;
      }
      // Up to two texts inside the last box: on its first and its last inner row.
      if (auto t = in.text()) {
        drawing.text(row + 1, box_left + 1, t->substr(0, size_t(width)), in.attr);
        if (auto second = in.text())
          drawing.text(row + std::max(height, 1), box_left + 1, second->substr(0, size_t(width)), in.attr);
      }
    }
    if (boxes == 0) fail_statement(rt, errors::missing_separator);
  }
  drawing.commit();
  in.skip();
  if (in.peek() == ';') ++L.stmt;
  return StatementResult::continue_line;
}

}  // namespace

void register_frame_statement(Runtime& rt) { rt.statements.add(kw::frame, frame_statement); }

}  // namespace sestava
