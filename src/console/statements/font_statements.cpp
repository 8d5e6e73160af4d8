// Screen modes, fonts and code pages chosen by command files.
#include "console/statements/font_statements.h"

#include <algorithm>

#include "base/code_pages.h"
#include "base/error_numbers.h"
#include "console/console_host.h"
#include "console/statements/console_state.h"
#include "console/statements/statement_args.h"
#include "base/text_codec.h"
#include "platform/files.h"
#include "base/koi8.h"
#include "base/decimal.h"
#include "runtime/expressions.h"
#include "runtime/keywords.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"
#include "runtime/variables.h"

namespace sestava {
namespace {

using console::ConsoleHost;


// `.video` numbers.
constexpr int video_first_register = 1, video_last_register = 16;
constexpr int video_border = 19;
constexpr int video_first_entry = 20, video_last_entry = 39;
constexpr int video_caret = 40;

// `.codepage` numbers beyond the plain pages: they need a desktop keyboard
// layout of their own, which this system does not have.
struct LayoutPage {
  int number;
  const char* layout;
};
constexpr LayoutPage layout_pages[] = {{20, "00000419"}, {21, "00000415"}, {22, "0000040C"}};

template <class A>
bool contains(const A& a, int v) {
  return std::find(a.begin(), a.end(), v) != a.end();
}

// Up to four numbers separated by commas: mode, rows, columns, flag.
struct ModeArgs {
  std::array<int, 4> v{};
  int count = 0;
};
ModeArgs read_mode_args(Runtime& rt) {
  ModeArgs a;
  if (arguments_end(rt)) fail_statement(rt, errors::invalid_number);
  for (; a.count < 4; ++a.count) {
    if (a.count > 0 && !take_comma(rt)) break;
    a.v[size_t(a.count)] = read_number_arg(rt).value;
  }
  return a;
}

const console::ScreenModeInfo& mode_info(int mode) {
  for (const auto& m : console::screen_modes)
    if (m.number == mode) return m;
  return console::screen_modes[std::size(console::screen_modes) - 1];
}

// The screen starts again empty: no window stays open.
void reinitialise_screen(ConsoleHost& c) {
  c.windows().close_all();
  c.screen().clear(c.colour_entries()[console::colour_entry::text]);
  c.screen().set_caret(0, 0, c.screen().caret_shape());
}

// The screen draws from the font set for as long as it shows the
// graphic-text mode, which can outlast the runtime (a headless run paints
// its picture after the interpreter ended): the console keeps a share.
void keep_fonts_with(ConsoleHost& c, FontStatementState& st) {
  if (st.fonts_kept_by == &c) return;
  c.add_idle_hook([keep = st.fonts] {});
  st.fonts_kept_by = &c;
}

// Through the runtime's host, which may show the console's message line
// elsewhere as well (a headless run prints it).
void show_missing_faces(Runtime& rt, const console::FontSet& fonts) {
  for (const std::string& face : fonts.missing_faces())
    rt.host.message_line(console::from_utf8("Font neexistuje ") + face);
}

void set_text_mode(Runtime& rt, ConsoleHost& c, int mode) {
  if (c.screen().set_mode(mode)) return;
  c.message_box(console::from_utf8("Neúspěch při instalaci fontů\nNenalezen: ") +
                    koi8::from_utf8(c.screen().last_missing_font()),
                console::from_utf8("Fatální chyba"));
  fail_statement(rt, errors::font_not_loaded, koi8::from_utf8(c.screen().last_missing_font()));
}

void record_mode(FontStatementState& st, const ModeArgs& a) {
  st.mode = a.v[0];
  st.rows = a.count > 1 ? a.v[1] : 0;
  st.columns = a.count > 2 ? a.v[2] : 0;
  st.flag = a.count > 3 ? a.v[3] : 0;
}

StatementResult setfnt(Runtime& rt) {
  FontStatementState& st = font_state(rt);
  ModeArgs a = read_mode_args(rt);
  const int mode = a.v[0];
  if (contains(recorded_only_modes, mode)) {
    st.mode = mode;
    return StatementResult::continue_line;
  }
  if (contains(modes_with_font_height, mode) && a.count == 2) {
    st.mode_font_heights[mode] = a.v[1];
    return StatementResult::continue_line;
  }
  ConsoleHost& c = console_of(rt);
  record_mode(st, a);
  set_text_mode(rt, c, mode);
  st.graphic = GraphicText::off;
  reinitialise_screen(c);
  return StatementResult::continue_line;
}

// Every font that an attribute of the colour table names must be there; 0
// names the default font. Font numbers above 90 have no slot at all.
void check_attribute_fonts(Runtime& rt, ConsoleHost& c, const console::FontSet& fonts) {
  if (!fonts.font(0)) fail_statement(rt, errors::font_not_loaded, "0");
  for (uint16_t attr : c.colour_entries()) {
    const int n = (attr & console::attr_bits::font_mask) >> 8;
    if (n == 0) continue;
    if (n > console::font_slot_count || !fonts.slot(n)) fail_statement(rt, errors::font_not_loaded, std::to_string(n));
  }
}

StatementResult setfntw(Runtime& rt) {
  FontStatementState& st = font_state(rt);
  ModeArgs a = read_mode_args(rt);
  if (!contains(graphic_text_modes, a.v[0]))
    fail_statement(rt, errors::mode_not_for_graphic_text, std::to_string(a.v[0]));
  ConsoleHost& c = console_of(rt);
  load_font_list(rt, c, st);
  check_attribute_fonts(rt, c, *st.fonts);
  record_mode(st, a);
  const console::ScreenModeInfo& m = mode_info(a.v[0]);
  const console::BitmapFont& f = *st.fonts->font(0);
  // The mode's rows and the asked-for columns are text positions: glyphs of
  // the default font on the positioning grid.
  int text_w, text_h;
  console::Screen::text_cell_for_glyph(f.width, f.height, text_w, text_h);
  const int rows = st.rows > 0 ? st.rows : m.rows;
  const int width = st.columns > 0 ? st.columns * text_w / 10 : m.raster_width;
  keep_fonts_with(c, st);
  reinitialise_screen(c);
  if (!c.screen().set_graphic_text(*st.fonts, width, rows * text_h / 10))
    fail_statement(rt, errors::font_not_loaded, "0");
  st.graphic = rt.regs.is(kw::setfnts) ? GraphicText::second_variant : GraphicText::first_variant;
  return StatementResult::continue_line;
}

// The rest of the statement up to a ";" outside double quotes.
std::string take_font_line(Runtime& rt) {
  Line& L = rt.line;
  L.skip_blanks();
  std::string text;
  bool quoted = false;
  while (!L.at_end()) {
    const char ch = char(L.peek_statement());
    if (ch == '"') quoted = !quoted;
    if (ch == ';' && !quoted) break;
    text.push_back(char(L.take_statement()));
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
  return text;
}

StatementResult font(Runtime& rt) {
  FontStatementState& st = font_state(rt);
  const std::string text = take_font_line(rt);
  ConsoleHost& c = console_of(rt);
  load_font_list(rt, c, st);
  auto line = console::parse_font_line(text);
  if (!line) fail_statement(rt, errors::bad_font_line, text);
  st.fonts->clear_missing_faces();
  // A font file is looked for beside the font list, then among the
  // screen's own fonts.
  std::string dir = c.screen().font_dir();
  if (!st.list_path.empty()) {
    const std::string list_dir = st.list_path.substr(0, st.list_path.find_last_of('/') + 1);
    if (line->file.empty() || platform::file_exists(list_dir + line->file)) dir = list_dir;
  }
  if (!st.fonts->install(*line, dir)) {
    if (!st.fonts->missing_faces().empty())
      fail_statement(rt, errors::bad_font_line, console::from_utf8("Font neexistuje ") + line->face);
    fail_statement(rt, errors::bad_font_line, text);
  }
  if (c.screen().graphic_text()) c.screen().repaint_all();
  return StatementResult::continue_line;
}

StatementResult video(Runtime& rt) {
  FontStatementState& st = font_state(rt);
  ConsoleHost& c = console_of(rt);
  console::Screen& s = c.screen();
  if (arguments_end(rt)) {
    // The mode `.setfnt` chose, with the screen kept as it is.
    set_text_mode(rt, c, st.mode);
    st.graphic = GraphicText::off;
    return StatementResult::continue_line;
  }
  do {
    const int n = read_number_arg(rt).value;
    expect_comma(rt);
    const int v = read_number_arg(rt).value;
    if (n >= video_first_register && n <= video_last_register) s.set_palette_register(n - 1, v);
    else if (n == video_border) st.border_colour = v;
    else if (n >= video_first_entry && n <= video_last_entry)
      c.colour_entries()[size_t(n - video_first_entry)] = uint16_t(v);
    else if (n == video_caret) s.set_caret(s.caret_row(), s.caret_column(), v);
    // Other numbers change nothing.
  } while (take_comma(rt));
  return StatementResult::continue_line;
}

// `.vgapal n, v`: palette register n (0..15) shows colour-list entry v.
StatementResult vgapal(Runtime& rt) {
  const int n = read_number_arg(rt).value;
  expect_comma(rt);
  const int v = read_number_arg(rt).value;
  if (n < 0 || n > 15 || v < 0 || v > 255) fail_statement(rt, errors::bad_window_arguments, ".vgapal");
  console_of(rt).screen().set_palette_register(n, v);
  return StatementResult::continue_line;
}

// `.vgacol n:r:g:b [, ...]`: colour-list entries, components 0..63. The
// whole list is read and checked before any entry changes, and the screen
// is recoloured once at its end.
constexpr int colour_list_entries = 256;
constexpr int colour_component_max = 63;

StatementResult vgacol(Runtime& rt) {
  std::vector<console::Screen::ListColour> entries;
  Line& L = rt.line;
  do {
    L.skip_blanks();
    std::string item;
    while (!L.at_end() && L.peek_statement() != ',' && L.peek_statement() != ';')
      item.push_back(char(L.take_statement()));
    std::array<int, 4> v{};
    size_t at = 0;
    for (size_t k = 0; k < v.size(); ++k) {
      while (at < item.size() && item[at] == ' ') ++at;
      size_t start = at;
      while (at < item.size() && item[at] >= '0' && item[at] <= '9' && at - start < 4) v[k] = v[k] * 10 + (item[at++] - '0');
      while (at < item.size() && item[at] == ' ') ++at;
      const bool last = k + 1 == v.size();
      if (at == start || (last ? at != item.size() : (at >= item.size() || item[at++] != ':')))
        fail_statement(rt, errors::bad_window_arguments, ".vgacol " + item);
    }
    if (v[0] >= colour_list_entries || v[1] > colour_component_max || v[2] > colour_component_max ||
        v[3] > colour_component_max)
      fail_statement(rt, errors::bad_window_arguments, ".vgacol " + item);
    entries.push_back({v[0], v[1], v[2], v[3]});
  } while (take_comma(rt));
  console_of(rt).screen().set_list_colours(entries);
  return StatementResult::continue_line;
}

StatementResult codepage(Runtime& rt) {
  const int n = int(to_int64(eval_number(rt)));
  for (const LayoutPage& p : layout_pages)
    if (n == p.number)
      fail_statement(rt, errors::not_available_here,
                     ".codepage " + std::to_string(n) + console::from_utf8(": rozložení klávesnice ") + p.layout);
  const auto page = internal_page_for_directive(n);
  if (!page) fail_statement(rt, errors::invalid_number, std::to_string(n));
  ConsoleHost& c = console_of(rt);
  CodePageState& pages = c.code_pages();
  const int old = pages.internal_page();
  if (*page == old) return StatementResult::continue_line;
  // What is left of the line was read in the old page.
  Line& L = rt.line;
  if (L.stmt < L.text.size()) {
    std::string rest = L.text.substr(L.stmt);
    pages.convert_text(rest, old, *page);
    L.text.replace(L.stmt, std::string::npos, rest);
  }
  c.set_internal_page(*page);
  rt.lower = code_page_fold(*page);
  FontStatementState& st = font_state(rt);
  st.fonts->set_code_page(*page);
  if (c.screen().graphic_text()) c.screen().repaint_all();
  return StatementResult::continue_line;
}

StatementResult keepcolor(Runtime& rt) {
  font_state(rt).keep_colours = rt.regs.is(kw::keepcolor);
  return StatementResult::continue_line;
}

StatementResult refresh(Runtime&) { return StatementResult::continue_line; }

void set_sys(Runtime& rt, SysVar v, int64_t n) { rt.vars.set_system_number(v, to_bytes(from_int64(n).value)); }

// `$video`: the mode `.setfnt` chose in `$strlen`, how the screen is shown
// (0 text, 1 graphic text, 2 its second variant) in `$filerr`.
StatementResult video_value(Runtime& rt) {
  FontStatementState& st = font_state(rt);
  set_sys(rt, SysVar::strlen_, st.mode);
  set_sys(rt, SysVar::filerr, int(st.graphic));
  return StatementResult::continue_line;
}

template <int Page>
uint8_t fold_of_page(uint8_t c) {
  static const std::array<uint8_t, 256> folded = [] {
    const CharacterClassTable t = build_class_table(Page);
    std::array<uint8_t, 256> a{};
    for (int i = 0; i < 256; ++i) a[size_t(i)] = uint8_t(to_lower(t, uint16_t(i)));
    return a;
  }();
  return folded[c];
}

// ORDER CODE PAGES. Pages 0 and 6 fold as the keyword table was written.
constexpr std::array<uint8_t (*)(uint8_t), code_page_count> page_folds = {
    keyword_lower_koi8, fold_of_page<1>, fold_of_page<2>, fold_of_page<3>,
    fold_of_page<4>,    fold_of_page<5>, keyword_lower_koi8, fold_of_page<7>};

}  // namespace

FontStatementState& font_state(Runtime& rt) {
  return rt.slots.get<FontStatementState>();
}

uint8_t (*code_page_fold(int page))(uint8_t) {
  return is_code_page(page) ? page_folds[size_t(page)] : keyword_lower_koi8;
}

int load_font_list(Runtime& rt, ConsoleHost& c, FontStatementState& st) {
  if (st.list_loaded) return 0;
  st.list_loaded = true;
  st.fonts->set_code_page(c.code_pages().internal_page());
  for (const char* name : font_list_names) {
    if (auto found = rt.find_system_file(name)) {
      st.list_path = *found;
      break;
    }
    const std::string in_font_dir = c.screen().font_dir().empty() ? name : c.screen().font_dir() + "/" + name;
    if (platform::file_exists(in_font_dir)) {
      st.list_path = in_font_dir;
      break;
    }
  }
  if (st.list_path.empty()) return 0;
  const size_t slash = st.list_path.find_last_of('/');
  const std::string dir = slash == std::string::npos ? std::string() : st.list_path.substr(0, slash);
  const int n = st.fonts->load_list(st.list_path, dir);
  show_missing_faces(rt, *st.fonts);
  return n;
}

void register_font_statements(Runtime& rt) {
  StatementTable& t = rt.statements;
  t.add(kw::setfnt, setfnt);
  t.add(kw::setfntw, setfntw);
  // The command loop runs the dialogue words `.codepage` and `.setfnts` as
  // directives.
  t.add(slot::setfnts_directive, setfntw);
  t.add(kw::font, font);
  t.add(kw::video, video);
  t.add(kw::vgapal, vgapal);
  t.add(kw::vgacol, vgacol);
  t.add(slot::codepage_directive, codepage);
  t.add(kw::keepcolor, keepcolor);
  t.add(kw::freecolor, keepcolor);
  t.add(kw::refresh, refresh);
  t.add(kw::sys_video, video_value);
}

}  // namespace sestava
