#include "console/statements/menu_statements.h"

#include <algorithm>
#include <cerrno>

#include "base/decimal.h"
#include "base/error_numbers.h"
#include "base/koi8.h"
#include "console/big_menu_file.h"
#include "console/console_host.h"
#include "console/list_result_variables.h"
#include "console/menu_settings.h"
#include "console/table_menu_hook.h"
#include "console/statements/console_state.h"
#include "console/statements/menu_state.h"
#include "console/statements/statement_args.h"
#include "console/statements/window_geometry.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/user_account.h"
#include "runtime/expressions.h"
#include "runtime/options.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"
#include "runtime/variables.h"

namespace sestava {

void register_pull_down_statements(Runtime& rt);     // pull_down_statements.cpp
void register_program_menu_statements(Runtime& rt);  // program_menu_statements.cpp

namespace {

using console::ConsoleHost;
using console::ListDescriptor;
using console::ListResult;
using console::ListSettings;
using console::TextItems;
namespace list_byte = console::list_byte;

struct MenuSlot {
  MenuState state;
};

const std::string standard_label = "Esc - konec";
// The line characters that make a pop-up line a separator (single and
// double horizontal lines of KOI8-ČS).
constexpr uint8_t popup_single_line = 183, popup_double_line = 248;

void set_number(Runtime& rt, SysVar v, int64_t n) { rt.vars.set_system_number(v, to_bytes(from_int64(n).value)); }

Value number_value(int64_t n) {
  Value v;
  v.kind = Value::Kind::number;
  v.number = from_int64(n).value;
  return v;
}

Value text_value(std::string t) {
  Value v;
  v.kind = Value::Kind::text;
  v.text = std::move(t);
  return v;
}

// Colours of a list from the menu settings, with attributes given by the
// statement in front of them (0 or -1: the settings').
console::ListColours colours_of(Runtime& rt, const uint16_t* given = nullptr) {
  console::ListColours c = console::menu_settings(rt).colours;
  if (given) {
    if (given[0]) c.text = given[0];
    if (given[1]) c.highlight = given[1];
    if (given[2]) c.letters = given[2];
  }
  if (c.text == 0) c.text = 0x07;
  if (c.frame == 0) c.frame = c.text;
  return c;
}

ListSettings base_settings(Runtime& rt, const MenuState& m) {
  ListSettings s;
  s.delay_ms = rt.options.delay_tenths * 100;
  s.own_keys = rt.own_keys;
  s.norton = rt.options.values[option::norton] != 0;
  s.preselect = rt.options.preselected_entry;
  rt.options.preselected_entry = 0;  // `.defn` is for the next menu only
  return s;
}

// A style: a switch list (bare or in quotes) or a number.
ListDescriptor read_style(Runtime& rt, bool graphic_text) {
  Line& L = rt.line;
  L.skip_blanks();
  std::string text;
  if (std::isalpha(L.peek_statement())) {
    while (!L.at_end() && L.peek_statement() != ',' && L.peek_statement() != ')') text.push_back(char(L.take_statement()));
  } else {
    Value v = eval_value(rt);
    if (v.kind != Value::Kind::text) return console::list_style_from_number(int(to_int32(v.number)));
    text = v.text;
  }
  auto d = console::parse_list_style(text, graphic_text);
  if (!d) fail_statement(rt, errors::missing_separator, text);
  return *d;
}

int cells_of(const NumberArg& a, int cell_tenths) { return a.pixels ? a.value * 10 / std::max(cell_tenths, 1) : a.value; }

// The menu numbers in use: a number is taken while a window carries it.
int free_menu_number(ConsoleHost& c, const MenuState& m) {
  for (int n = 1; n < menu_table_size; ++n)
    if (!m.table[size_t(n)].used && c.windows().find(-n) < 0) return n;
  return -1;
}

void check_menu_number(Runtime& rt, int n) {
  if (n < 0 || n >= menu_table_size) fail_statement(rt, errors::missing_separator);
}

void start_building(Runtime& rt, MenuState& m, MenuBuild kind) {
  if (m.building != MenuBuild::none) fail_statement(rt, errors::menu_already_built);
  m.title.clear();
  m.label.clear();
  m.items.clear();
  m.greyed.clear();
  m.store_bytes = 0;
  m.placement = {};
  m.requested = {};
  m.sized = false;
  m.number = 0;
  m.descriptor = {};
  std::fill(std::begin(m.attrs), std::end(m.attrs), uint16_t(0));
  m.marked.clear();
  m.marked_texts.clear();
  m.next_marked = 0;
  m.walking = false;
  m.building = kind;
}

void add_text(Runtime& rt, MenuState& m, std::string text) {
  const size_t need = text.size() + (text.size() + 1 < 128 ? 2 : 3);
  if (m.store_bytes + need > menu_store_max_bytes) fail_statement(rt, errors::variable_memory_full);
  m.store_bytes += need;
  m.items.push_back(std::move(text));
}

// `.menu(` [placement] n, row, column, text attribute, highlight
// attribute, third attribute, title.
StatementResult menu(Runtime& rt) {
  MenuState& m = menu_state(rt);
  ConsoleHost& c = console_of(rt);
  if (m.building != MenuBuild::none) fail_statement(rt, errors::menu_already_built);
  Placement p = read_placement(rt.line);
  int v[6] = {};
  bool pixels[6] = {};
  for (int i = 0; i < 6; ++i) {
    if (i > 0) expect_comma(rt);
    NumberArg a = read_number_arg(rt);
    v[i] = a.value;
    pixels[i] = a.pixels;
  }
  std::string title;
  if (take_comma(rt)) title = read_text_arg(rt);
  expect_close(rt);
  start_building(rt, m, MenuBuild::plain);
  m.placement = p;
  const console::Screen& s = c.screen();
  m.requested.row = cells_of({v[1], pixels[1]}, s.text_cell_height());
  m.requested.column = cells_of({v[2], pixels[2]}, s.text_cell_width());
  m.requested.row_pixels = pixels[1];
  m.requested.column_pixels = pixels[2];
  for (int i = 0; i < 3; ++i) m.attrs[i] = uint16_t(v[3 + i] == -1 ? 0 : v[3 + i] & 0xFFFF);
  m.descriptor = ListDescriptor{};
  m.descriptor[list_byte::frame] = 0x4F;
  m.descriptor[list_byte::letters] = 1;
  m.descriptor[list_byte::remove_window] = 1;
  m.title = title;
  m.label = standard_label;
  return StatementResult::continue_line;
}

// `.bigmen(` [placement] n, style, row, column, height, width, title, label:
// starts building menu n of the table. The arguments end with the ")" of
// the statement, or with the line when they come from elsewhere.
void start_table_menu(Runtime& rt, bool in_parentheses) {
  MenuState& m = menu_state(rt);
  ConsoleHost& c = console_of(rt);
  if (m.building != MenuBuild::none) fail_statement(rt, errors::menu_already_built);
  Placement p = read_placement(rt.line);
  int n = read_number_arg(rt).value;
  expect_comma(rt);
  ListDescriptor d = read_style(rt, c.screen().graphic_text());
  NumberArg a[4];
  for (NumberArg& x : a) {
    expect_comma(rt);
    x = read_number_arg(rt);
  }
  std::string title, label;
  if (take_comma(rt)) title = read_text_arg(rt);
  if (take_comma(rt)) label = read_text_arg(rt);
  if (in_parentheses) expect_close(rt);
  else if (!arguments_end(rt)) fail_statement(rt, errors::missing_separator, rt.line.rest());
  check_menu_number(rt, n);
  if (n == 0) {
    n = free_menu_number(c, m);
    if (n < 0) fail_statement(rt, errors::window_cannot_open);
  }
  set_number(rt, SysVar::strlen_, n);
  start_building(rt, m, MenuBuild::table);
  const console::Screen& s = c.screen();
  m.placement = p;
  m.number = n;
  m.descriptor = d;
  m.requested.row = cells_of(a[0], s.text_cell_height());
  m.requested.column = cells_of(a[1], s.text_cell_width());
  m.requested.row_pixels = a[0].pixels;
  m.requested.column_pixels = a[1].pixels;
  m.requested.height = console::apply_size_rule(cells_of(a[2], s.text_cell_height()), s.text_rows() - 2);
  m.requested.width = console::apply_size_rule(cells_of(a[3], s.text_cell_width()), s.text_columns());
  m.sized = true;
  m.title = title;
  m.label = label;
  m.table[size_t(n)].descriptor = d;
}

StatementResult bigmen(Runtime& rt) {
  start_table_menu(rt, true);
  return StatementResult::continue_line;
}

StatementResult txtmen(Runtime& rt) {
  MenuState& m = menu_state(rt);
  std::string title = read_text_arg(rt);
  std::string label;
  if (take_comma(rt)) label = read_text_arg(rt);
  expect_close(rt);
  if (m.building == MenuBuild::none) fail_statement(rt, errors::menu_already_built);
  m.title = title;
  m.label = label;
  return StatementResult::continue_line;
}

// `.setmen(` exit key, text, highlight, third and fourth attribute, sixth.
StatementResult setmen(Runtime& rt) {
  int v[6] = {0, 0x07, 0x70, 0x0F, 0x07, 0};
  for (int i = 0; i < 6; ++i) {
    if (i > 0 && !take_comma(rt)) break;
    v[i] = read_number_arg(rt).value;
  }
  expect_close(rt);
  console::MenuSettings& settings = console::menu_settings(rt);
  settings.colours = {v[0], uint16_t(v[1]), uint16_t(v[2]), uint16_t(v[4] ? v[4] : v[3]), uint16_t(v[3])};
  settings.sixth = v[5];
  return StatementResult::continue_line;
}

// Every text line run while a menu is built is one of its items.
StatementResult text_line(Runtime& rt) {
  MenuState& m = menu_state(rt);
  if (m.building == MenuBuild::none) return m.plain_text_line(rt);
  std::string text = rt.line.rest();
  rt.line.stmt = rt.line.text.size();
  if (rt.substitute && !rt.line.substituted) text = rt.substitute(rt, text);
  bool greyed = false;
  if (m.building == MenuBuild::popup && text.compare(0, 5, "<000>") == 0) {
    // "<000>" and a line character: a separator; "<000>" and a text: a
    // greyed item.
    const uint8_t next = text.size() > 5 ? uint8_t(text[5]) : 0;
    if (next == popup_single_line || next == popup_double_line) text = "\x01";
    else text = text.substr(5), greyed = true;
  }
  add_text(rt, m, std::move(text));
  m.greyed.resize(m.items.size());
  m.greyed.back() = greyed;
  return StatementResult::next_line;
}

// Where the menu being built goes on the screen: its outer rectangle.
OuterRect menu_rect(ConsoleHost& c, const MenuState& m, int count, int widest) {
  const console::Screen& s = c.screen();
  RequestedRect q = m.requested;
  const bool framed = m.descriptor.has_frame();
  if (!m.sized) {
    const int text = std::max({widest, int(m.title.size()), int(m.label.size())});
    q.height = std::clamp(count, 1, s.text_rows() - 2 - (framed ? 2 : 0)) + (framed ? 2 : 0);
    q.width = std::min(text + 2 + (framed ? 2 : 0), s.text_columns());
  }
  OuterRect out;
  if (!place_rect(m.placement, q, placed_area(c), out)) out = {0, 0, q.height, q.width};
  // A middle row or column (without a placement) centres the menu.
  return out;
}

std::string big_menu_path(Runtime& rt, int number) {
  return home_directory() + "/" + console::big_menu_file_name(rt.settings.terminal_number, number);
}

// A menu of the table that returns its chosen text and is markable,
// cyclic, searchable, has switch ef or runs in the graphic-text mode keeps
// its items (with their marks) in its big-menu file instead of in memory.
bool kept_in_file(const ListDescriptor& d, bool want_text, bool graphic_text) {
  if (!want_text && !(d[list_byte::text_flags] & console::list_text::return_text)) return false;
  return d.markable() || d.on(list_byte::cyclic) || d.on(list_byte::search) || d.on(list_byte::ef) || graphic_text;
}

// Writes the entry's items to its big-menu file (through a private file
// renamed over the old one); the entry then holds no items of its own. When
// the file cannot be written the items stay in memory.
void store_in_file(Runtime& rt, MenuTableEntry& e, int number) {
  console::BigMenu b;
  b.descriptor = e.descriptor;
  b.descriptor[list_byte::text_flags] |= console::list_text::in_file;
  b.title = e.items.title();
  b.label = e.items.label();
  b.items = e.items.items();
  if (!platform::replace_file_contents(big_menu_path(rt, number), console::write_big_menu(b)).ok()) return;
  e.descriptor = b.descriptor;
  e.items = TextItems{};
}

// The items of an entry whose descriptor says they are in its file.
TextItems load_from_file(Runtime& rt, int number) {
  const std::string path = big_menu_path(rt, number);
  std::string bytes;
  const platform::SysResult r = platform::read_regular_file(path, console::big_menu_header_size + console::big_menu_store_max, bytes);
  if (!r.ok()) fail_statement(rt, r.error == EFBIG ? errors::no_memory_for_big_menu : errors::file_cannot_open, path);
  console::BigMenuRead why;
  std::optional<console::BigMenu> b = console::read_big_menu(bytes, why);
  if (!b) fail_statement(rt, why == console::BigMenuRead::too_large ? errors::no_memory_for_big_menu : errors::file_cannot_open, path);
  return TextItems(std::move(b->items), std::move(b->title), std::move(b->label));
}

// The rows of a rectangle of the screen as items: each row one item, which
// starts after its leading blanks and mark bytes.
std::vector<std::string> screen_rows(const console::Screen& scr, int top, int left, int rows, int cols) {
  std::vector<std::string> items;
  for (int r = 0; r < rows; ++r) {
    std::string row;
    for (int k = 0; k < cols; ++k) {
      uint16_t ch = scr.cell_at((top + r) * scr.text_row_span(), (left + k) * scr.text_column_span()).ch;
      row.push_back(char(ch > 255 ? ' ' : ch));
    }
    size_t start = 0;
    while (start < row.size() && (row[start] == ' ' || uint8_t(row[start]) == console::item_mark)) ++start;
    row.erase(0, start);
    while (!row.empty() && row.back() == ' ') row.pop_back();
    items.push_back(row);
  }
  return items;
}

// Runs the menu being built as a list; a menu of the table is kept in it.
// `over` gives the items of a menu that has no texts of its own (the
// records of a relation). A menu of the table that was given a size and
// no items takes the rows of its rectangle on the screen as its items.
ListResult show_built_menu(Runtime& rt, MenuState& m, bool want_text,
                           std::shared_ptr<console::ItemProvider> over = nullptr) {
  ConsoleHost& c = console_of(rt);
  TextItems items(m.items, m.title, m.label);
  items.set_greyed(m.greyed);
  const bool from_screen = !over && m.building == MenuBuild::table && m.items.empty() && m.sized &&
                           !(m.descriptor[list_byte::text_flags] & console::list_text::in_file);
  if (from_screen && c.screen().graphic_text()) {
    m.building = MenuBuild::none;
    fail_statement(rt, errors::mode_not_for_graphic_text);
  }
  ListSettings s = base_settings(rt, m);
  s.descriptor = m.descriptor;
  s.colours = apply_menu_fonts(rt, colours_of(rt, m.building == MenuBuild::plain ? m.attrs : nullptr));
  s.descriptor[list_byte::text_flags] |= console::list_text::return_text;
  console::ItemProvider& shown = over ? *over : static_cast<console::ItemProvider&>(items);
  const OuterRect r = menu_rect(c, m, shown.count(), shown.widest());
  const int fr = s.descriptor.has_frame() ? 1 : 0;
  s.row = r.top + fr;
  s.column = r.left + fr;
  s.rows = std::max(r.height - 2 * fr, 1);
  s.columns = std::max(r.width - 2 * fr, 1);
  if (m.building == MenuBuild::table) s.window_number = -m.number;
  if (from_screen) {
    const console::Screen& scr = c.screen();
    const int rows = std::min(s.rows, scr.text_rows() - s.row), cols = std::min(s.columns, scr.text_columns() - s.column);
    if (s.row >= 0 && s.column >= 0 && rows > 0 && cols > 0)
      items = TextItems(screen_rows(scr, s.row, s.column, rows, cols), m.title, m.label);
  }
  ListResult result = console::run_list(c, s, shown);
  if (m.building == MenuBuild::table) {
    MenuTableEntry& e = m.table[size_t(m.number)];
    e.used = true;
    e.descriptor = m.descriptor;
    e.rect = r;
    e.items = items;
    e.window_slot = result.window_slot;
    // The provider stays with the menu only while its window does.
    e.provider = result.window_slot >= 0 ? over : nullptr;
    if (!over && kept_in_file(m.descriptor, want_text, c.screen().graphic_text())) store_in_file(rt, e, m.number);
    if (!m.descriptor.on(list_byte::keep_current) && !m.descriptor.on(list_byte::remove_window) &&
        std::find(m.open_stack.begin(), m.open_stack.end(), m.number) == m.open_stack.end() &&
        int(m.open_stack.size()) < open_menu_stack_max)
      m.open_stack.push_back(m.number);
  }
  // A markable menu hands its marked items out one per question.
  m.marked.clear();
  m.marked_texts.clear();
  m.next_marked = 0;
  m.walking = false;
  if (m.descriptor.markable() && !over) {
    m.walking = true;
    if (result.by_enter)
      for (int i = 0; i < items.count(); ++i)
        if (items.marked(i)) {
          m.marked.push_back(i + 1);
          std::string t = console::returned_text(items.item(i), true);
          if (size_t tilde = t.find('~'); tilde != std::string::npos) t.resize(tilde);
          while (!t.empty() && t.back() == ' ') t.pop_back();
          m.marked_texts.push_back(t);
        }
  }
  m.building = MenuBuild::none;
  m.items.clear();
  m.greyed.clear();
  m.store_bytes = 0;
  return result;
}

// The next marked item of a markable menu: its number and text, or
// nothing (then $eof is "y" and the menu is released).
bool next_marked(Runtime& rt, MenuState& m, int& number, std::string& text) {
  if (m.next_marked < m.marked.size()) {
    number = m.marked[m.next_marked];
    text = m.marked_texts[m.next_marked];
    ++m.next_marked;
    rt.vars.set_system_logical(SysVar::eof, false);
    return true;
  }
  m.walking = false;
  m.marked.clear();
  m.marked_texts.clear();
  rt.vars.set_system_logical(SysVar::eof, true);
  return false;
}

// `.askn` and `.asks` while a menu is built (or hands out marked items).
StatementResult ask_menu(Runtime& rt, bool want_text) {
  MenuState& m = menu_state(rt);
  if (m.building == MenuBuild::none && !m.walking) return want_text ? m.plain_asks(rt) : m.plain_askn(rt);
  std::string name = read_name(rt);
  // The rest of the line (a range in brackets, a question) is not asked.
  rt.line.stmt = rt.line.text.size();
  int number = 0;
  std::string text;
  if (m.building != MenuBuild::none) {
    const bool popup = m.building == MenuBuild::popup;
    ListResult r = show_built_menu(rt, m, want_text);
    console::store_list_result(rt, r);
    if (m.walking) {
      if (!next_marked(rt, m, number, text)) number = 0;
    } else if (popup) {
      // The chosen item's number in $exstat and $stav, its text without
      // its "&" marks.
      number = r.chosen;
      set_number(rt, SysVar::stav, r.chosen);
      text = r.chosen > 0 ? r.text : std::string();
      text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
    } else {
      number = r.chosen;
      text = r.chosen > 0 ? r.text : std::string();
    }
  } else if (!next_marked(rt, m, number, text)) {
    number = 0;
    text.clear();
  }
  store_value(rt, name, want_text ? text_value(text) : number_value(number));
  return StatementResult::next_line;
}

StatementResult askn_menu(Runtime& rt) { return ask_menu(rt, false); }
StatementResult asks_menu(Runtime& rt) { return ask_menu(rt, true); }

// `.endmen`: shows the menu being built and leaves it on the screen.
StatementResult endmen(Runtime& rt) {
  MenuState& m = menu_state(rt);
  if (m.building == MenuBuild::none) fail_statement(rt, errors::no_menu_built);
  ConsoleHost& c = console_of(rt);
  ListSettings s = base_settings(rt, m);
  TextItems items(m.items, m.title, m.label);
  s.descriptor = m.descriptor;
  s.descriptor[list_byte::remove_window] = 0;
  s.colours = apply_menu_fonts(rt, colours_of(rt, m.building == MenuBuild::plain ? m.attrs : nullptr));
  const OuterRect r = menu_rect(c, m, items.count(), items.widest());
  const int fr = s.descriptor.has_frame() ? 1 : 0;
  console::WindowSpec spec;
  spec.number = m.building == MenuBuild::table ? -m.number : 0;
  spec.number_mark = spec.number;
  spec.row = r.top + fr, spec.column = r.left + fr;
  spec.rows = std::max(r.height - 2 * fr, 1), spec.columns = std::max(r.width - 2 * fr, 1);
  spec.frame = fr ? console::FrameStyle::single : console::FrameStyle::none;
  if ((m.descriptor[list_byte::frame] & console::list_frame::style) == console::list_frame::dbl)
    spec.frame = console::FrameStyle::dbl;
  spec.attr = s.colours.text;
  spec.frame_attr = s.colours.frame;
  if (fr) spec.top_text = m.title, spec.bottom_text = m.label;
  const int before = c.windows().current();
  const int slot = c.windows().open(spec);
  const console::TextWindow& w = c.windows().slot(slot);
  console::Screen& scr = c.screen();
  for (int i = 0; i < items.count() && i < w.bottom - w.top; ++i) {
    std::string t = " " + console::visible_text(items.item(i));
    t.resize(size_t(std::max(w.right - w.left, 0)), ' ');
    scr.write_text((w.top + i) * scr.text_cell_height(), w.left * scr.text_cell_width(), t, s.colours.text);
  }
  if (!m.descriptor.on(list_byte::keep_current) && !c.windows().restore_current(before)) c.windows().restore_current(-1);
  if (m.building == MenuBuild::table) {
    MenuTableEntry& e = m.table[size_t(m.number)];
    e.used = true;
    e.descriptor = m.descriptor;
    e.rect = r;
    e.items = items;
    e.window_slot = slot;
  }
  m.building = MenuBuild::none;
  m.items.clear();
  m.store_bytes = 0;
  return StatementResult::continue_line;
}

// `.wmenu(` [placement] row, column: a pop-up menu of the text lines that
// follow, shown as a framed list at the place by the next `.askn`/`.asks`.
StatementResult wmenu(Runtime& rt) {
  MenuState& m = menu_state(rt);
  ConsoleHost& c = console_of(rt);
  if (m.building != MenuBuild::none) fail_statement(rt, errors::menu_already_built);
  Placement p = read_placement(rt.line);
  NumberArg row = read_number_arg(rt);
  expect_comma(rt);
  NumberArg column = read_number_arg(rt);
  expect_close(rt);
  start_building(rt, m, MenuBuild::popup);
  const console::Screen& s = c.screen();
  m.placement = p;
  m.requested.row = cells_of(row, s.text_cell_height());
  m.requested.column = cells_of(column, s.text_cell_width());
  m.requested.row_pixels = row.pixels;
  m.requested.column_pixels = column.pixels;
  m.descriptor = ListDescriptor{};
  m.descriptor[list_byte::frame] = 0x4F;
  m.descriptor[list_byte::remove_window] = 1;
  return StatementResult::continue_line;
}

StatementResult exmenu(Runtime& rt) {
  MenuState& m = menu_state(rt);
  m.building = MenuBuild::none;
  m.items.clear();
  m.store_bytes = 0;
  m.walking = false;
  return StatementResult::continue_line;
}

// `.askmn(`/`.askms(` style, row, column, height, width, variable: the rows
// of a rectangle of the screen are the items.
StatementResult ask_screen_menu(Runtime& rt) {
  const bool want_text = rt.regs.is(kw::askms);
  MenuState& m = menu_state(rt);
  ConsoleHost& c = console_of(rt);
  console::Screen& scr = c.screen();
  ListDescriptor d = read_style(rt, scr.graphic_text());
  NumberArg a[4];
  for (NumberArg& x : a) {
    expect_comma(rt);
    x = read_number_arg(rt);
  }
  expect_comma(rt);
  std::string name = read_name(rt);
  expect_close(rt);
  if (scr.graphic_text()) fail_statement(rt, errors::mode_not_for_graphic_text);
  const int fr = d.has_frame() ? 1 : 0;
  int top = cells_of(a[0], scr.text_cell_height()) - 1 + fr, left = cells_of(a[1], scr.text_cell_width()) - 1 + fr;
  int rows = console::apply_size_rule(cells_of(a[2], scr.text_cell_height()), scr.text_rows()) - 2 * fr;
  int cols = console::apply_size_rule(cells_of(a[3], scr.text_cell_width()), scr.text_columns()) - 2 * fr;
  if (top < 0 || left < 0 || rows < 1 || cols < 1 || top + rows > scr.text_rows() || left + cols > scr.text_columns())
    fail_statement(rt, errors::missing_separator);
  TextItems provider(screen_rows(scr, top, left, rows, cols));
  ListSettings s = base_settings(rt, m);
  s.descriptor = d;
  s.descriptor[list_byte::text_flags] |= console::list_text::return_text;
  s.colours = apply_menu_fonts(rt, colours_of(rt));
  s.row = top, s.column = left, s.rows = rows, s.columns = cols;
  ListResult r = console::run_list(c, s, provider);
  console::store_list_result(rt, r);
  store_value(rt, name, want_text ? text_value(r.chosen > 0 ? r.text : std::string()) : number_value(r.chosen));
  return StatementResult::continue_line;
}

// Reads statement arguments from a text that is not the line being run
// (the arguments a menu over a relation takes from the lines after its
// statement); the line is put back however the reading ends.
class ArgumentLine {
 public:
  ArgumentLine(Runtime& rt, const std::string& text) : rt_(rt), saved_(std::move(rt.line)) {
    rt_.line = Line{};
    rt_.line.text = text;
  }
  ~ArgumentLine() { rt_.line = std::move(saved_); }
  ArgumentLine(const ArgumentLine&) = delete;
  ArgumentLine& operator=(const ArgumentLine&) = delete;

 private:
  Runtime& rt_;
  Line saved_;
};

// Items that are not texts of the menu store, shown as a `.bigmen(` menu
// with the given arguments and kept in the table like one.
ListResult show_provided_menu(Runtime& rt, const std::string& arguments, std::shared_ptr<console::ItemProvider> items) {
  MenuState& m = menu_state(rt);
  {
    ArgumentLine reading(rt, arguments);
    start_table_menu(rt, false);
  }
  struct Built {
    MenuState& m;
    ~Built() {
      m.building = MenuBuild::none;
      m.items.clear();
      m.store_bytes = 0;
    }
  } built{m};
  items->set_texts(m.title, m.label);
  items->show_marks(m.descriptor.markable());
  ListResult r = show_built_menu(rt, m, false, std::move(items));
  console::store_list_result(rt, r);
  return r;
}

// Reads "n, count" of the menu-table statements (count defaults to 1).
void read_menu_range(Runtime& rt, int& n, int& count, bool allow_empty) {
  n = 0;
  count = 1;
  if (allow_empty && arguments_end(rt)) {
    count = -1;
  } else {
    n = read_number_arg(rt).value;
    if (take_comma(rt)) count = read_number_arg(rt).value;
  }
  expect_close(rt);
  // Menus n .. n + count - 1 must all be in the table (n = 0 counts from
  // the top of the open-menu stack, which holds at most 20).
  if (n < 0 || n >= menu_table_size || count >= menu_table_size || (n > 0 && n + count > menu_table_size))
    fail_statement(rt, errors::missing_separator, std::to_string(n) + "," + std::to_string(count));
}

void push_open(MenuState& m, int n) {
  if (std::find(m.open_stack.begin(), m.open_stack.end(), n) == m.open_stack.end() &&
      int(m.open_stack.size()) < open_menu_stack_max)
    m.open_stack.push_back(n);
}

// Shows the windows of count menus from n again; returns the last shown.
int open_menus(ConsoleHost& c, MenuState& m, int n, int count) {
  if (n == 0) {
    // The menus last taken off the stack that are still remembered.
    int last = -1;
    for (int k : m.taken_off) {
      MenuTableEntry& e = m.table[size_t(k)];
      if (!e.used || e.window_slot < 0) break;
      c.windows().show_slot(e.window_slot);
      push_open(m, k);
      last = k;
    }
    m.taken_off.clear();
    return last;
  }
  int last = -1;
  for (int k = n; k < n + count && k < menu_table_size; ++k) {
    MenuTableEntry& e = m.table[size_t(k)];
    if (!e.used || e.window_slot < 0 || c.windows().slot(e.window_slot).state == console::WindowState::free) break;
    c.windows().show_slot(e.window_slot);
    push_open(m, k);
    last = k;
  }
  return last;
}

StatementResult opnmen(Runtime& rt) {
  int n, count;
  read_menu_range(rt, n, count, false);
  if (count < 1) return StatementResult::continue_line;
  open_menus(console_of(rt), menu_state(rt), n, count);
  return StatementResult::continue_line;
}

// `.askn(`/`.asks(` n, count) variable: as `.opnmen(`, then the last of the
// menus is run again as a list.
StatementResult ask_table_menu(Runtime& rt) {
  const bool want_text = rt.regs.is(kw::asks_fn);
  MenuState& m = menu_state(rt);
  ConsoleHost& c = console_of(rt);
  int n, count;
  read_menu_range(rt, n, count, false);
  Line& L = rt.line;
  L.skip_blanks();
  if (L.peek_statement() == '[') {
    while (!L.at_end() && L.peek_statement() != ']') L.take_statement();
    if (L.peek_statement() == ']') L.take_statement();
  }
  std::string name = read_name(rt);
  int last = count >= 1 ? open_menus(c, m, n, count) : -1;
  if (last < 0) {
    store_value(rt, name, want_text ? text_value({}) : number_value(0));
    return StatementResult::continue_line;
  }
  MenuTableEntry& e = m.table[size_t(last)];
  // The menu's window is taken down and the list opens in its place.
  if (e.window_slot >= 0) c.windows().close_slot_of(e.window_slot);
  ListSettings s = base_settings(rt, m);
  s.descriptor = e.descriptor;
  s.descriptor[list_byte::text_flags] |= console::list_text::return_text;
  s.colours = apply_menu_fonts(rt, colours_of(rt));
  const int fr = e.descriptor.has_frame() ? 1 : 0;
  s.row = e.rect.top + fr, s.column = e.rect.left + fr;
  s.rows = std::max(e.rect.height - 2 * fr, 1), s.columns = std::max(e.rect.width - 2 * fr, 1);
  s.window_number = -last;
  const bool in_file = e.descriptor[list_byte::text_flags] & console::list_text::in_file;
  if (in_file) e.items = load_from_file(rt, last);
  std::shared_ptr<console::ItemProvider> provider = e.provider;  // the entry may let go of it below
  ListResult r = console::run_list(c, s, provider ? *provider : static_cast<console::ItemProvider&>(e.items));
  // The marks go back into the file with the items.
  if (in_file) store_in_file(rt, e, last);
  e.window_slot = r.window_slot;
  if (e.window_slot < 0) {
    e.used = false;
    e.provider = nullptr;
  }
  console::store_list_result(rt, r);
  if (provider) provider->store_result(rt, r.chosen, r.by_enter);
  store_value(rt, name, want_text ? text_value(r.chosen > 0 ? r.text : std::string()) : number_value(r.chosen));
  return StatementResult::continue_line;
}

// Takes menus off the open-menu stack (their windows stay).
StatementResult clsmen(Runtime& rt) {
  MenuState& m = menu_state(rt);
  int n, count;
  read_menu_range(rt, n, count, false);
  m.taken_off.clear();
  for (int i = 0; i < std::max(count, 0); ++i) {
    int k = n == 0 ? (m.open_stack.empty() ? -1 : m.open_stack.back()) : n + i;
    if (k < 0) break;
    auto at = std::find(m.open_stack.begin(), m.open_stack.end(), k);
    if (at == m.open_stack.end()) continue;
    m.open_stack.erase(at);
    m.taken_off.insert(m.taken_off.begin(), k);
  }
  return StatementResult::continue_line;
}

void remove_menu(ConsoleHost* c, MenuState& m, int k) {
  MenuTableEntry& e = m.table[size_t(k)];
  if (c && e.window_slot >= 0 && c->windows().slot(e.window_slot).state != console::WindowState::free &&
      c->windows().slot(e.window_slot).number == -k)
    c->windows().close_slot_of(e.window_slot);
  e = MenuTableEntry{};
  m.open_stack.erase(std::remove(m.open_stack.begin(), m.open_stack.end(), k), m.open_stack.end());
  m.taken_off.erase(std::remove(m.taken_off.begin(), m.taken_off.end(), k), m.taken_off.end());
}

StatementResult remmen(Runtime& rt) {
  MenuState& m = menu_state(rt);
  ConsoleHost& c = console_of(rt);
  int n, count;
  read_menu_range(rt, n, count, true);
  if (count < 0) {
    // From the topmost menu window down: every kept menu.
    for (int s = c.windows().top_slot(); s >= 0;) {
      const int prev = c.windows().slot(s).prev;
      const int number = c.windows().slot(s).number;
      if (number < 0 && -number < menu_table_size) remove_menu(&c, m, -number);
      s = prev;
    }
    for (int k = 1; k < menu_table_size; ++k) remove_menu(&c, m, k);
    return StatementResult::continue_line;
  }
  for (int k = n; k < n + count && k < menu_table_size; ++k) remove_menu(&c, m, k);
  return StatementResult::continue_line;
}

StatementResult stpmen(Runtime& rt) {
  MenuState& m = menu_state(rt);
  ConsoleHost* c = console::console_of(rt.host);
  for (int k = 0; k < menu_table_size; ++k) remove_menu(c, m, k);
  m.open_stack.clear();
  m.taken_off.clear();
  return StatementResult::continue_line;
}

// A reset of the command level drops the menu being built and the marked
// items still to be handed out; menus of the table close with their
// windows.
void drop_menus_at_reset(Runtime& rt) {
  MenuSlot* slot = rt.slots.find<MenuSlot>();
  if (!slot) return;
  MenuState& m = slot->state;
  m.building = MenuBuild::none;
  m.items.clear();
  m.store_bytes = 0;
  m.walking = false;
  m.marked.clear();
  ConsoleHost* c = console::console_of(rt.host);
  for (int k = 0; k < menu_table_size; ++k) remove_menu(c, m, k);
}

// The providers kept with menus of the table (the records of a relation)
// let go of their files while the file table still stands.
void release_providers_at_end(Runtime& rt) {
  if (MenuSlot* slot = rt.slots.find<MenuSlot>())
    for (MenuTableEntry& e : slot->state.table) e.provider = nullptr;
}

}  // namespace

MenuState& menu_state(Runtime& rt) { return rt.slots.get<MenuSlot>().state; }

console::ListColours apply_menu_fonts(Runtime& rt, console::ListColours c) { return console::with_menu_fonts(rt, c); }

void register_menu_statements(Runtime& rt) {
  StatementTable& t = rt.statements;
  MenuState& m = menu_state(rt);
  m.plain_text_line = t.get(kw::text_line);
  m.plain_askn = t.get(kw::askn);
  m.plain_asks = t.get(kw::asks);
  t.add(kw::text_line, text_line);
  t.add(kw::askn, askn_menu);
  t.add(kw::asks, asks_menu);
  t.add(kw::menu, menu);
  t.add(kw::bigmen, bigmen);
  t.add(kw::txtmen, txtmen);
  t.add(kw::setmen, setmen);
  t.add(kw::endmen, endmen);
  t.add(kw::exmenu, exmenu);
  t.add(kw::wmenu, wmenu);
  t.add(kw::askmn, ask_screen_menu);
  t.add(kw::askms, ask_screen_menu);
  t.add(kw::opnmen, opnmen);
  t.add(kw::askn_fn, ask_table_menu);
  t.add(kw::asks_fn, ask_table_menu);
  t.add(kw::clsmen, clsmen);
  t.add(kw::remmen, remmen);
  t.add(kw::stpmen, stpmen);
  rt.hooks.at_reset.push_back(drop_menus_at_reset);
  console::table_menu_hook(rt).show = show_provided_menu;
  rt.hooks.at_end.push_back(release_providers_at_end);
  register_pull_down_statements(rt);
  register_program_menu_statements(rt);
}

}  // namespace sestava
