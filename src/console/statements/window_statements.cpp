// The text window directives of keyword group 3 and `.putwin`: windows are
// opened, hidden, shown and closed on the console's window table; their
// numbers are the ones the command file gives (`.okno(`) or 106 + the slot
// (the `.win(` family, told in $strlen).
#include <algorithm>
#include <ctime>

#include "console/box_chars.h"
#include "console/console_host.h"
#include "console/statements/console_state.h"
#include "console/statements/statement_args.h"
#include "console/statements/window_geometry.h"
#include "base/decimal.h"
#include "base/error_numbers.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"
#include "runtime/variables.h"

namespace sestava {

PlacedArea placed_area(console::ConsoleHost& c) {
  const console::Screen& s = c.screen();
  PlacedArea area;
  area.screen_rows = s.text_rows();
  area.screen_columns = s.text_columns();
  int t, l, b, r;
  if (c.windows().current_window()) {
    c.windows().output_area(t, l, b, r);
    area.window = {t, l, b - t, r - l};
    area.has_window = true;
  }
  return area;
}

namespace {

using console::ConsoleHost;
using console::FrameStyle;
using console::WindowSpec;

constexpr int win_family_number_base = 106;

void set_strlen(Runtime& rt, int64_t n) {
  rt.vars.set_system_number(SysVar::strlen_, to_bytes(from_int64(n).value));
}

int cells_of(const NumberArg& a, int cell_tenths) {
  // A number with "#" is in pixels; the screen keeps tenths of a pixel.
  return a.pixels ? a.value * 10 / std::max(cell_tenths, 1) : a.value;
}

uint16_t attribute_or(int value, uint16_t fallback) {
  return value == 0 || value == -1 ? fallback : uint16_t(value & 0xFFFF);
}

// The slot the window table gives the next window: the one after the
// highest in use, or, with slot 105 taken, the lowest free one from 2 on.
int next_window_slot(const console::WindowTable& t) {
  int highest = 0;
  for (int i = 0; i < console::window_slot_count; ++i)
    if (t.slot(i).state != console::WindowState::free) highest = i;
  if (highest < console::window_last_slot && t.slot(highest + 1).state == console::WindowState::free)
    return highest + 1;
  for (int s = console::window_first_reused_slot; s <= console::window_last_slot; ++s)
    if (t.slot(s).state == console::WindowState::free) return s;
  return -1;
}

WindowSpec spec_from_outer(const OuterRect& r, FrameStyle frame, bool shadow, uint16_t attr, uint16_t frame_attr) {
  WindowSpec spec;
  const int fr = frame != FrameStyle::none ? 1 : 0;
  spec.row = r.top + fr;
  spec.column = r.left + fr;
  spec.rows = std::max(r.height - 2 * fr, 1);
  spec.columns = std::max(r.width - 2 * fr, 1);
  spec.frame = frame;
  spec.shadow = shadow;
  spec.attr = attr;
  spec.frame_attr = frame_attr;
  return spec;
}

FrameStyle frame_of_kind(int kind, FrameStyle fallback) {
  switch (kind) {
    case 0: return FrameStyle::none;
    case 1: return FrameStyle::single;
    case 2: return FrameStyle::dbl;
    case 3: return FrameStyle::mixed;
    default: return fallback;
  }
}

// `.okno(` window, row, column, rows, columns, frame attribute, text
// attribute[, frame kind]: rows and columns count from 1 and describe the
// whole window with its frame; the frame kind is 0 none, 1 single, 2
// double, 3 mixed (default: the frame style of the init file).
StatementResult okno(Runtime& rt) {
  ConsoleHost& c = console_of(rt);
  ConsoleStatementState& st = console_state(rt);
  int v[8] = {0, 1, 1, 0, 0, 0, 0, -1};
  bool pixels[8] = {};
  int n = 0;
  for (; n < 8; ++n) {
    if (n > 0 && !take_comma(rt)) break;
    NumberArg a = read_number_arg(rt);
    v[n] = a.value;
    pixels[n] = a.pixels;
  }
  if (n < 5) fail_statement(rt, errors::bad_window_arguments);
  expect_close(rt);
  const console::Screen& s = c.screen();
  NumberArg row{v[1], pixels[1]}, col{v[2], pixels[2]}, rows{v[3], pixels[3]}, cols{v[4], pixels[4]};
  OuterRect r;
  r.top = row.pixels ? cells_of(row, s.text_cell_height()) : row.value - 1;
  r.left = col.pixels ? cells_of(col, s.text_cell_width()) : col.value - 1;
  if (r.top < 0 || r.left < 0) fail_statement(rt, errors::invalid_number);  // a position outside the screen
  r.height = rows.pixels ? cells_of(rows, s.text_cell_height()) : console::apply_size_rule(rows.value, s.text_rows());
  r.width = cols.pixels ? cells_of(cols, s.text_cell_width()) : console::apply_size_rule(cols.value, s.text_columns());
  FrameStyle frame = frame_of_kind(v[7], st.default_frame);
  WindowSpec spec = spec_from_outer(r, frame, st.shadow_width > 0,
                                    attribute_or(v[6], c.colour_entries()[console::colour_entry::text]),
                                    attribute_or(v[5], c.colour_entries()[console::colour_entry::frame]));
  spec.number = v[0];
  // A number that is open already names the window anew.
  if (c.windows().find(spec.number) >= 0) c.windows().close(spec.number);
  c.windows().open(spec);
  return StatementResult::continue_line;
}

struct WinForm {
  KeywordId keyword;
  FrameStyle frame;
  bool shadow;
};
// ORDER WIN FORMS: by keyword code.
constexpr WinForm win_forms[] = {
    {kw::win_fn, FrameStyle::none, false}, {kw::win1, FrameStyle::single, false},
    {kw::win2, FrameStyle::dbl, false},    {kw::wino, FrameStyle::mixed, false},
    {kw::swin, FrameStyle::none, true},    {kw::swin1, FrameStyle::single, true},
    {kw::swin2, FrameStyle::dbl, true},    {kw::swino, FrameStyle::mixed, true},
    {kw::winw, FrameStyle::single, false}, {kw::winw1, FrameStyle::single, true},
    {kw::winw2, FrameStyle::dbl, true},    {kw::winw3, FrameStyle::mixed, true},
    {kw::newwin, FrameStyle::dbl, true},
};

const WinForm& win_form(const StatementRegisters& regs) {
  for (const auto& f : win_forms)
    if (regs.is(f.keyword)) return f;
  return win_forms[0];
}

// Reads [prefixes] [placement] row, column, height, width and works out
// the outer rectangle of the window.
OuterRect read_placed_rect(Runtime& rt, ConsoleHost& c) {
  Line& L = rt.line;
  L.skip_blanks();
  Placement p = read_placement(L);
  NumberArg a[4];
  for (int i = 0; i < 4; ++i) {
    if (i > 0) expect_comma(rt);
    a[i] = read_number_arg(rt);
  }
  const console::Screen& s = c.screen();
  PlacedArea area = placed_area(c);
  RequestedRect q;
  q.row = cells_of(a[0], s.text_cell_height());
  q.column = cells_of(a[1], s.text_cell_width());
  q.row_pixels = a[0].pixels;
  q.column_pixels = a[1].pixels;
  q.height = a[2].pixels ? cells_of(a[2], s.text_cell_height()) : console::apply_size_rule(a[2].value, s.text_rows());
  q.width = a[3].pixels ? cells_of(a[3], s.text_cell_width()) : console::apply_size_rule(a[3].value, s.text_columns());
  OuterRect out;
  if (!place_rect(p, q, area, out)) fail_statement(rt, errors::invalid_number);  // outside the screen
  return out;
}

// The `.win(` family: a window without a number of its own; its number
// (106 + its slot) goes to $strlen.
StatementResult win_family(Runtime& rt) {
  ConsoleHost& c = console_of(rt);
  ConsoleStatementState& st = console_state(rt);
  const WinForm& f = win_form(rt.regs);
  OuterRect r = read_placed_rect(rt, c);
  expect_comma(rt);
  int text_attr = read_number_arg(rt).value;
  int frame_attr = 0;
  std::string top_text, bottom_text;
  if (f.frame != FrameStyle::none) {
    if (take_comma(rt)) frame_attr = read_number_arg(rt).value;
    if (take_comma(rt)) top_text = read_text_arg(rt);
    if (take_comma(rt)) bottom_text = read_text_arg(rt);
  }
  expect_close(rt);
  WindowSpec spec = spec_from_outer(r, f.frame, f.shadow || st.shadow_width > 0,
                                    attribute_or(text_attr, c.colour_entries()[console::colour_entry::text]),
                                    attribute_or(frame_attr, c.colour_entries()[console::colour_entry::frame]));
  spec.top_text = top_text;
  spec.bottom_text = bottom_text;
  const int slot = next_window_slot(c.windows());
  if (slot < 0) fail_statement(rt, errors::window_cannot_open);
  spec.number = win_family_number_base + slot;
  spec.number_mark = spec.number;
  const int opened = c.windows().open(spec);
  if (opened != slot) {
    c.windows().close_slot_of(opened);
    fail_statement(rt, errors::window_cannot_open);
  }
  set_strlen(rt, spec.number);
  return StatementResult::continue_line;
}

// `.winsize(` [placement] row, column, height, width: the current window's
// output area moves without drawing anything.
StatementResult winsize(Runtime& rt) {
  ConsoleHost& c = console_of(rt);
  OuterRect r = read_placed_rect(rt, c);
  expect_close(rt);
  if (!c.windows().set_output_area(r.top, r.left, r.top + r.height, r.left + r.width))
    fail_statement(rt, errors::window_cannot_open);
  return StatementResult::continue_line;
}

// An optional window number before ")"; -1 when none is given.
int read_optional_window(Runtime& rt) {
  int n = -1;
  if (!arguments_end(rt)) n = read_number_arg(rt).value;
  rt.line.skip_blanks();
  if (rt.line.peek_statement() == ')') rt.line.take_statement();
  return n;
}

StatementResult opnwin(Runtime& rt) {
  ConsoleHost& c = console_of(rt);
  int n = read_optional_window(rt);
  if (!c.windows().show(n)) {
    // Showing a window that is shown already is no error.
    int s = n < 0 ? -1 : c.windows().find(n);
    if (n >= 0 && s < 0) fail_statement(rt, errors::window_cannot_open, std::to_string(n));
  }
  return StatementResult::continue_line;
}

StatementResult clswin(Runtime& rt) {
  ConsoleHost& c = console_of(rt);
  c.windows().hide(read_optional_window(rt));
  return StatementResult::continue_line;
}

StatementResult remwin(Runtime& rt) {
  ConsoleHost& c = console_of(rt);
  c.windows().close(read_optional_window(rt));
  return StatementResult::continue_line;
}

// `.stpwin`: window output stops; every window is taken down and the
// screen under them comes back, as a reset of the command level does.
StatementResult stpwin(Runtime& rt) {
  console_of(rt).windows().close_all();
  return StatementResult::continue_line;
}

StatementResult oldwin(Runtime& rt) {
  console_of(rt).windows().old_window();
  return StatementResult::continue_line;
}

StatementResult putwin(Runtime& rt) {
  ConsoleHost& c = console_of(rt);
  // Only windows from slot 2 on may stay for good.
  if (c.windows().current() >= console::window_first_reused_slot) c.windows().put_window();
  return StatementResult::continue_line;
}

StatementResult setshadow(Runtime& rt) {
  console_state(rt).shadow_width = std::max(read_number_arg(rt).value, 0);
  return StatementResult::continue_line;
}

// `.horni(` / `.dolni(` attribute, second attribute, placement, text.
StatementResult side_text(Runtime& rt) {
  ConsoleHost& c = console_of(rt);
  int attr = read_number_arg(rt).value;
  expect_comma(rt);
  read_number_arg(rt);  // the second attribute colours a highlighted part in the graphic modes
  expect_comma(rt);
  int placement = read_number_arg(rt).value;
  expect_comma(rt);
  std::string text = read_text_arg(rt);
  expect_close(rt);
  const console::TextWindow* w = c.windows().current_window();
  c.windows().side_text(rt.regs.is(kw::horni), text, attribute_or(attr, w ? w->frame_attr : 0x07), placement);
  return StatementResult::continue_line;
}

// Redraws a frame column of a shown window in another attribute.
void recolour_side(ConsoleHost& c, const console::TextWindow& w, int column, uint16_t attr) {
  console::Screen& s = c.screen();
  if (column < 0 || column >= s.text_columns()) return;
  for (int y = std::max(w.top - 1, 0); y <= w.bottom && y < s.text_rows(); ++y) {
    uint16_t ch = s.cell_at(y, column).ch;
    s.write_cells(y * s.text_cell_height(), column * s.text_cell_width(), &ch, 1, attr);
  }
}

// `.leva(` / `.prava(` attribute.
StatementResult side_colour(Runtime& rt) {
  ConsoleHost& c = console_of(rt);
  int attr = read_number_arg(rt).value;
  expect_close(rt);
  const console::TextWindow* w = c.windows().current_window();
  if (!w || w->frame == FrameStyle::none) return StatementResult::continue_line;
  recolour_side(c, *w, rt.regs.is(kw::leftside) ? w->left - 1 : w->right, attribute_or(attr, w->frame_attr));
  return StatementResult::continue_line;
}

// `.writeside(` window, switches, text: the switches are letters, "T" the
// top frame line (default) or "B" the bottom one, "L", "C" (default) or
// "R" the place; a number among them is the attribute.
StatementResult writeside(Runtime& rt) {
  ConsoleHost& c = console_of(rt);
  int number = read_number_arg(rt).value;
  expect_comma(rt);
  std::string switches = read_text_arg(rt);
  expect_comma(rt);
  std::string text = read_text_arg(rt);
  expect_close(rt);
  int slot = c.windows().find(number);
  if (slot < 0) fail_statement(rt, errors::window_cannot_open, std::to_string(number));
  const console::TextWindow& w = c.windows().slot(slot);
  SideSwitches sw = parse_side_switches(switches);
  if (w.frame == FrameStyle::none || w.state == console::WindowState::hidden) return StatementResult::continue_line;
  console::Screen& s = c.screen();
  const int width = w.right - w.left;
  std::string t = text.substr(0, size_t(std::max(width, 0)));
  int col = sw.place == 'L' ? w.left : sw.place == 'R' ? w.right - int(t.size()) : w.left + (width - int(t.size())) / 2;
  int row = sw.top ? w.top - 1 : w.bottom;
  s.write_text(row * s.text_cell_height(), col * s.text_cell_width(), t, sw.attr >= 0 ? uint16_t(sw.attr) : w.frame_attr);
  return StatementResult::continue_line;
}

// `.roll` row, column, rows, columns, n, attribute: scrolls a rectangle by
// n lines (negative: down). 0 for the row or column is the current window's
// inner edge, 0 rows or columns its height or width.
StatementResult roll(Runtime& rt) {
  ConsoleHost& c = console_of(rt);
  NumberArg a[6];
  for (int i = 0; i < 6; ++i) {
    if (i > 0 && !take_comma(rt)) fail_statement(rt, errors::invalid_number);  // a position given incompletely
    a[i] = read_number_arg(rt);
  }
  console::Screen& s = c.screen();
  int t, l, b, r;
  c.windows().output_area(t, l, b, r);
  RollRect q;
  q.row = a[0].pixels ? cells_of(a[0], s.text_cell_height()) + 1 : a[0].value;
  q.column = a[1].pixels ? cells_of(a[1], s.text_cell_width()) + 1 : a[1].value;
  q.rows = cells_of(a[2], s.text_cell_height());
  q.columns = cells_of(a[3], s.text_cell_width());
  OuterRect out;
  const console::TextWindow* w = c.windows().current_window();
  uint16_t attr = attribute_or(a[5].value, w ? w->attr : c.colour_entries()[console::colour_entry::text]);
  if (w && !w->page.empty()) {
    // In a window that scrolls inside a page the rectangle is the page's.
    if (!resolve_roll(q, {0, 0, w->page.rows, w->page.columns}, w->page.rows, w->page.columns, out))
      fail_statement(rt, errors::invalid_number);
    c.windows().roll_page(out.top, out.left, out.height, out.width, a[4].value, attr);
    return StatementResult::continue_line;
  }
  if (!resolve_roll(q, {t, l, b - t, r - l}, s.text_rows(), s.text_columns(), out))
    fail_statement(rt, errors::invalid_number);  // a rectangle outside the screen
  s.scroll_region(out.top * s.text_cell_height(), out.left * s.text_cell_width(), out.height * s.text_cell_height(),
                  out.width * s.text_cell_width(), a[4].value * s.text_row_span(), attr);
  return StatementResult::continue_line;
}

}  // namespace

void register_window_statements(Runtime& rt) {
  StatementTable& t = rt.statements;
  t.add(kw::okno, okno);
  t.add(kw::horni, side_text);
  t.add(kw::dolni, side_text);
  t.add(kw::leftside, side_colour);
  t.add(kw::prava, side_colour);
  t.add(kw::opnwin, opnwin);
  t.add(kw::clswin, clswin);
  t.add(kw::remwin, remwin);
  t.add(kw::ostop, stpwin);
  t.add(kw::setshadow, setshadow);
  for (const auto& f : win_forms) t.add(f.keyword, win_family);
  t.add(kw::roll, roll);
  t.add(kw::writeside, writeside);
  t.add(kw::oldwin, oldwin);
  t.add(kw::winsize, winsize);
  t.add(kw::putwin, putwin);
}

}  // namespace sestava
