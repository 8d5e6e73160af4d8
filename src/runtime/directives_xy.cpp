// Text written and read at a position of the screen or of the current text
// window: `.xy`, `.xyr`, `.xyx`, `.xyrx`, `.xywr`, and the input fields
// `.xyz`, `.xyzn`, `.xyzl` with their window-relative forms. Everything goes
// through the host: the console places it, the headless runner prints it.
#include <cctype>

#include "runtime/directives.h"
#include "base/error.h"
#include "base/error_numbers.h"
#include "runtime/expressions.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"
#include "runtime/typed_input.h"

namespace sestava {
namespace {

constexpr int text_colour_class = 1;
constexpr KeyCode key_ctrl_e = 5;
constexpr KeyCode key_backspace = 8;
constexpr KeyCode key_left = 0x14B, key_right = 0x14D, key_home = 0x147, key_end = 0x14F, key_delete = 0x153;
// Characters written straight after `.xy` that choose the alignment in
// graphic text mode; in text mode they are read and have no effect.
constexpr std::string_view alignment_characters = "+%[.]!";

// An anchor letter: a letter written straight after `.xy` and followed by
// the position (a blank, a digit or a sign). Like the alignment characters
// it places the text in graphic text mode and is read and passed over in
// text mode. (The letters r, x and z make other keywords and never get here.)
bool is_anchor_letter(const Line& L) {
  const uint8_t c = L.peek_statement();
  if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  if (L.stmt + 1 >= L.text.size()) return false;
  const uint8_t next = uint8_t(L.text[L.stmt + 1]);
  return next == ' ' || next == '-' || (next >= '0' && next <= '9');
}

enum class FieldKind { string, number, logical };

struct XyForm {
  KeywordId keyword;
  bool relative;     // to the current text window
  bool rest_of_line; // the text is the rest of the line after substitution
  bool input;
  FieldKind field = FieldKind::string;
};
constexpr XyForm xy_forms[] = {
    {kw::xy, false, false, false},
    {kw::xyr, true, false, false},
    {kw::xyx, false, true, false},
    {kw::xyrx, true, true, false},
    {kw::xyz, false, false, true, FieldKind::string},
    {kw::xyzr, true, false, true, FieldKind::string},
    {kw::xyzn, false, false, true, FieldKind::number},
    {kw::xyznr, true, false, true, FieldKind::number},
    {kw::xyzl, false, false, true, FieldKind::logical},
    {kw::xyzlr, true, false, true, FieldKind::logical},
};

const XyForm& form_of(const StatementRegisters& regs) {
  for (const auto& f : xy_forms)
    if (regs.is(f.keyword)) return f;
  return xy_forms[0];
}

// Skips blanks and one "," between arguments; true when a "," was there.
bool skip_separator(Line& L) {
  L.skip_blanks();
  if (L.peek_statement() != ',') return false;
  L.take_statement();
  L.skip_blanks();
  return true;
}

// A coordinate or size: a number or number expression, "#" after it for
// tenths of a cell (rounded to the nearest cell).
int read_cells(Runtime& rt) {
  Line& L = rt.line;
  L.skip_blanks();
  int64_t v = to_int64(eval_number(rt));
  if (L.peek_statement() == '#') {
    L.take_statement();
    v = v >= 0 ? (v + 5) / 10 : -((-v + 5) / 10);
  }
  if (v > 100000) v = 100000;
  if (v < -100000) v = -100000;
  return int(v);
}

struct Area {
  int top = 0, left = 0, rows = 25, columns = 80;
};

Area area_for(Runtime& rt, bool relative) {
  Area a;
  rt.host.screen_size(a.rows, a.columns);
  int t, l, b, r;
  if (relative && rt.host.window_area(t, l, b, r)) {
    a.top = t;
    a.left = l;
    a.rows = b - t;
    a.columns = r - l;
  }
  return a;
}

CellPosition read_position(Runtime& rt, const Area& a) {
  int column = read_cells(rt);
  skip_separator(rt.line);
  int row = read_cells(rt);
  CellPosition p;
  if (!resolve_position(column, row, a.rows, a.columns, p))  // outside the screen or window
    fail_statement(rt, errors::invalid_number, std::to_string(column) + "," + std::to_string(row));
  return p;
}

std::string read_text_argument(Runtime& rt, bool rest_of_line) {
  Line& L = rt.line;
  skip_separator(L);
  if (rest_of_line) {
    std::string t = L.rest();
    L.stmt = L.text.size();
    return rt.substitute ? rt.substitute(rt, t) : substitute_text(rt, t);
  }
  if (L.at_end() || L.peek_statement() == ';') return {};
  return eval_text(rt);
}

StatementResult xy_text(Runtime& rt) {
  const XyForm& f = form_of(rt.regs);
  Line& L = rt.line;
  if (f.keyword == kw::xy) {
    const uint8_t c = L.peek_statement();
    if (alignment_characters.find(char(c)) != std::string_view::npos) L.take_statement();
    else if (is_anchor_letter(L)) L.take_statement();
  }
  Area a = area_for(rt, f.relative);
  CellPosition p = read_position(rt, a);
  std::string text = read_text_argument(rt, f.rest_of_line);
  int room = a.columns - p.column;
  if (int(text.size()) > room) text.resize(size_t(room));
  rt.host.place_text(a.top + p.row, a.left + p.column, text, text_colour_class);
  return f.rest_of_line ? StatementResult::next_line : StatementResult::continue_line;
}

// Splits a text into lines of at most `width` characters, at blanks where
// possible; a word longer than a line is cut.
std::vector<std::string> wrap_text(std::string_view text, int width) {
  std::vector<std::string> lines;
  if (width <= 0) return lines;
  std::string line;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    size_t end = i;
    while (end < text.size() && text[end] != ' ') ++end;
    std::string word(text.substr(i, end - i));
    i = end;
    if (word.empty()) break;
    while (int(word.size()) > width) {
      if (!line.empty()) lines.push_back(std::move(line)), line.clear();
      lines.push_back(word.substr(0, size_t(width)));
      word.erase(0, size_t(width));
    }
    if (word.empty()) continue;
    if (line.empty())
      line = word;
    else if (int(line.size() + 1 + word.size()) <= width)
      line += " " + word;
    else
      lines.push_back(std::move(line)), line = word;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// `.xywr column, row, left, right, width, colour, text`: the text wrapped
// into a box of `width` cells with the margins inside it. A colour other
// than 0 draws a single frame in that colour around the box, in the cells
// just outside it (those beyond the screen's edge are left out); 0 writes the
// text alone.
StatementResult xy_wrapped(Runtime& rt) {
  Area a = area_for(rt, false);
  CellPosition p = read_position(rt, a);
  skip_separator(rt.line);
  int left = read_cells(rt);
  skip_separator(rt.line);
  int right = read_cells(rt);
  skip_separator(rt.line);
  int width = read_cells(rt);
  skip_separator(rt.line);
  const int colour = read_cells(rt);
  std::string text = read_text_argument(rt, false);
  if (width <= 0 || width > a.columns - p.column) width = a.columns - p.column;
  left = std::max(0, left);
  right = std::max(0, right);
  int inner = width - left - right;
  if (inner <= 0) fail_statement(rt, errors::invalid_number);  // the margins leave no room
  int row = p.row;
  for (const auto& line : wrap_text(text, inner)) {
    if (row >= a.rows) break;
    rt.host.place_text(a.top + row, a.left + p.column + left, line, text_colour_class);
    ++row;
  }
  if (colour != 0)
    if (Host* screen = rt.host.screen_host())
      screen->frame_box(a.top + p.row - 1, a.left + p.column - 1, std::max(row - p.row, 1) + 2, width + 2, colour);
  return StatementResult::continue_line;
}

// Edits `text` in place in a field of `width` cells; false when the user
// left with Esc (the variable stays as it was).
bool edit_field(Runtime& rt, int row, int column, int width, std::string& text) {
  size_t cursor = text.size();
  const size_t limit = width > 0 ? size_t(width) : line_max_chars;
  for (;;) {
    rt.host.show_field(row, column, text, width, int(cursor));
    KeyCode k = rt.keys.read();
    if (!k) {
      // Nobody can type any more: the field is taken as it stands.
      if (rt.host.input_exhausted()) return true;
      rt.host.idle_wait(100);
      continue;
    }
    k &= 0xFFFF;
    if (k == key_enter) return true;
    if (k == key_escape) return false;
    if (k == key_ctrl_e && rt.options.editor_allowed) {
      rt.regs.abort_state = 5;
      throw Unwind{UnwindKind::failed, 0, true, {}};
    }
    if (k == key_backspace) {
      if (cursor > 0) text.erase(--cursor, 1);
    } else if (k == key_delete) {
      if (cursor < text.size()) text.erase(cursor, 1);
    } else if (k == key_left) {
      if (cursor > 0) --cursor;
    } else if (k == key_right) {
      if (cursor < text.size()) ++cursor;
    } else if (k == key_home) {
      cursor = 0;
    } else if (k == key_end) {
      cursor = text.size();
    } else if (k >= ' ' && k < 256 && k != 127 && text.size() < limit) {
      text.insert(cursor++, 1, char(k));
    }
  }
}

bool logical_answer(std::string_view t) {
  size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  if (i >= t.size()) return false;
  char c = char(std::tolower(uint8_t(t[i])));
  return c == 'y' || c == 'a' || c == 'j' || c == 't' || c == '1' || c == '+';
}

StatementResult xy_input(Runtime& rt) {
  const XyForm& f = form_of(rt.regs);
  Line& L = rt.line;
  std::string name = read_name(rt);
  skip_separator(L);
  int width = read_cells(rt);
  if (!skip_separator(L) && !std::isdigit(L.peek_statement()) && L.peek_statement() != '-')
    fail_statement(rt, errors::missing_separator);
  Area a = area_for(rt, f.relative);
  CellPosition p = read_position(rt, a);
  std::string text;
  skip_separator(L);
  if (!L.at_end() && L.peek_statement() != ';') {
    text = eval_text(rt);
  } else if (auto v = find_value(rt, name)) {
    text = value_text(*v);
  }
  if (width > a.columns - p.column) width = a.columns - p.column;
  int row = a.top + p.row, column = a.left + p.column;
  rt.host.place_text(row, column, text, text_colour_class);
  if (!edit_field(rt, row, column, width, text)) return StatementResult::continue_line;
  switch (f.field) {
    case FieldKind::string:
      rt.vars.set_string(name, text);
      rt.vars.set_system_number(SysVar::strlen_, number_from_int(int64_t(text.size())));
      break;
    case FieldKind::number: {
      std::string t = text;
      while (!t.empty() && t.back() == ' ') t.pop_back();
      while (!t.empty() && t.front() == ' ') t.erase(0, 1);
      auto d = parse_decimal(t.empty() ? std::string("0") : t, rt.decimal_point);
      if (!d) fail_statement(rt, errors::invalid_number, text);
      Value v;
      v.kind = Value::Kind::number;
      v.number = *d;
      store_value(rt, name, v);
      break;
    }
    case FieldKind::logical: rt.vars.set_logical(name, logical_answer(text)); break;
  }
  return StatementResult::continue_line;
}

}  // namespace

bool resolve_position(int column, int row, int rows, int columns, CellPosition& out) {
  if (column < 0) column = columns + column + 1;
  if (column < 1 || column > columns || row < 1 || row > rows) return false;
  out.column = column - 1;
  out.row = row - 1;
  return true;
}

void register_positioned_text(Runtime& rt) {
  for (const auto& f : xy_forms) rt.statements.add(f.keyword, f.input ? xy_input : xy_text);
  rt.statements.add(slot::xywr_directive, xy_wrapped);  // `.xywr` of group 2 runs as a directive
}

}  // namespace sestava
