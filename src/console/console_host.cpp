/*
 * Joins the screen, key input, mouse, windows, line editor and code pages into one console and
 * offers the text, prompt and dialog calls built on them. The constructor links the parts by
 * callbacks, so each wait for a key also runs the idle hooks, the hot keys and the mouse handling.
 * Text goes to the current window, or to the message line when there is none. The message line is
 * remembered in message_, so prompts may draw over its row and put it back afterwards. Dialogs are
 * windows of their own that wait for keys and then close.
 */
#include "console/console_host.h"

#include <sys/stat.h>

#include "platform/paths.h"

#include <algorithm>

#include "console/console_setup.h"
#include "console/frame_drawing.h"
#include "console/position_ruler.h"
#include "console/window_list.h"
#include "base/text_codec.h"

namespace sestava::console {

// Entries not named here stay at 0x07. The four highlight entries must stay adjacent: colour
// classes 2 to 5 index them as highlight + class - 2.
const std::array<uint16_t, colour_entry_count> default_colour_entries = [] {
  std::array<uint16_t, colour_entry_count> a{};
  a.fill(0x07);
  a[colour_entry::text] = 0x07;
  a[colour_entry::message] = 0x1F;
  a[colour_entry::status] = 0x30;
  a[colour_entry::prompt] = 0x1E;
  a[colour_entry::input] = 0x70;
  a[colour_entry::frame] = 0x0F;
  a[colour_entry::box] = 0x70;
  a[colour_entry::box_frame] = 0x74;
  a[colour_entry::highlight] = 0x0F;
  a[colour_entry::highlight + 1] = 0x0E;
  a[colour_entry::highlight + 2] = 0x0C;
  a[colour_entry::highlight + 3] = 0x0A;
  return a;
}();

namespace {
// Message 151, shown while the line editor runs.
constexpr const char* editor_hint_utf8 =
    "Editování: pohyb-End Home šipky, vlož/přepiš-Ins, mazání-Del BS, konec-Enter Esc";

// The lines of a message box text: broken at each LF and at each byte 18,
// every CR left out.
std::vector<std::string> box_text_lines(std::string_view text) {
  // Starting with one line means an empty text still gives one empty line. "a", CR, LF, "b" gives
  // two lines, and a trailing LF adds an empty one.
  std::vector<std::string> lines(1);
  for (char c : text) {
    if (c == '\n' || c == 18) lines.emplace_back();
    else if (c != '\r') lines.back() += c;
  }
  return lines;
}
}  // namespace

std::string installed_font_dir() {
  // An installed program finds its fonts beside it (PREFIX/share/sestava/
  // fonts for PREFIX/bin/sestava); a program run from its build tree finds
  // the ones the build generated.
  const std::string exe = executable_directory();
  // The file vga16.fnt marks a usable directory, and the installed place is tried before the build
  // tree. When neither has it, the directory set at build time is returned unchecked, or an empty
  // string if none was set.
  for (const std::string& d : {exe + "/../share/sestava/fonts", exe + "/fonts"}) {
    struct stat st {};
    if (::stat((d + "/vga16.fnt").c_str(), &st) == 0) return d;
  }
#ifdef SESTAVA_FONT_DIR
  return SESTAVA_FONT_DIR;
#else
  return {};
#endif
}

// Without a source the host makes its own key ring, which is also the sink if none was given.
// Members are initialised in the order the class declares them, so own_ring_ must stay declared
// before source_ and sink_, and source_ before input_. The callbacks set below hold `this`, so the
// host must stay at one address while they can run.
ConsoleHost::ConsoleHost(const ConsoleOptions& options, KeySource* source, KeySink* sink)
    : screen_(options.limits),
      own_ring_(source ? nullptr : std::make_unique<KeyRing>()),
      source_(source ? source : own_ring_.get()),
      sink_(sink ? sink : own_ring_.get()),
      input_(*source_),
      windows_(screen_),
      editor_(screen_, input_, own_clipboard_) {
  screen_.set_font_dir(options.font_dir.empty() ? installed_font_dir() : options.font_dir);
  screen_.set_painting(options.paint);
  screen_.set_mode(options.mode);
  screen_.clear(colours_[colour_entry::text]);
  editor_.set_beep([this] { beep(); });
  input_.set_idle([this] { run_idle_hooks(); });
  input_.set_hot_keys([this](KeyCode k) { return hot_key(k); });
  // Handles a mouse event that the current wait for a key does not take itself. Scroll bars get it
  // first, then a wheel turn becomes an arrow key put back into the input, and the rest goes to
  // the watcher if one is set.
  input_.set_skipped_mouse([this] {
    std::optional<MouseEvent> e = mouse_.pop();
    if (!e || scroll_bars_take(*e)) return;
    // A wheel turn that no page took is the arrow key to such a wait.
    if (e->action == MouseAction::wheel_up || e->action == MouseAction::wheel_down)
      input_.unget(e->action == MouseAction::wheel_up ? key::up : key::down);
    else if (mouse_watcher_)
      mouse_watcher_(*e);
  });
  screen_.set_converter([this](uint16_t c, int from, int to) { return code_pages_.convert(c, from, to); });
  std::string saved;
  // The lambda keeps its own `saved` from the on call to the off call. It is needed because
  // message_line replaces message_ with the hint.
  editor_.set_hint([this, saved](bool on) mutable {
    if (on) {
      saved = message_;
      message_line(from_utf8(editor_hint_utf8));
    } else {
      message_line(saved);
    }
  });
}

// Passing arrows_ along ties this to run_idle_hooks, whose tick uses the same state while a mouse
// button is held.
bool ConsoleHost::scroll_bars_take(const MouseEvent& e) { return take_scroll_bar_event(windows_, e, &arrows_); }

void ConsoleHost::set_internal_page(int page) {
  code_pages_.set_internal_page(page);
  // Takes the page back from code_pages_ instead of passing on the argument, so that screen and
  // conversions agree on the page in force.
  screen_.set_internal_page(code_pages_.internal_page());
}

std::string ConsoleHost::to_utf8(std::string_view internal) const {
  return page_to_utf8(code_pages_.internal_page(), internal);
}

std::string ConsoleHost::from_utf8(std::string_view utf8) const {
  return page_from_utf8(code_pages_.internal_page(), utf8);
}

char32_t ConsoleHost::unicode_of(uint8_t c) const { return page_unicode(code_pages_.internal_page(), c); }

uint8_t ConsoleHost::byte_of(char32_t u) const { return page_from_unicode(code_pages_.internal_page(), u); }

// Pads the text to the full width, so a shorter text wipes out a longer one before it. Text beyond
// the width is cut and a negative row is ignored.
void ConsoleHost::draw_line(int row, std::string_view text, uint16_t attr) {
  if (row < 0) return;
  std::string line(text.substr(0, size_t(screen_.text_columns())));
  line.resize(size_t(screen_.text_columns()), ' ');
  screen_.write_text(row * screen_.text_cell_height(), 0, line, attr);
}

void ConsoleHost::window_text(std::string_view text, int colour_class) {
  const TextWindow* w = windows_.current_window();
  if (!w) {
    // Without a window, pieces of text collect in message_ until window_newline empties it. That
    // call does not redraw, so the old line stays visible until the next text arrives.
    message_ += std::string(text);
    message_line(std::string(message_));
    return;
  }
  uint16_t attr = w->attr;
  if (colour_class >= 2 && colour_class <= 5) {
    // A colour class keeps the window's background.
    uint16_t c = colours_[colour_entry::highlight + colour_class - 2];
    // Only the low four bits change. Class 3 takes highlight + 1, by default 0x0E, so a window of
    // 0x1F writes in 0x1E.
    attr = uint16_t((w->attr & 0xFFF0) | (c & 0x0F));
  }
  windows_.write(text, attr);
}

void ConsoleHost::window_newline() {
  if (!windows_.current_window()) {
    message_.clear();
    return;
  }
  windows_.newline();
}

// Positioned text (the `.xy` family) goes straight into the screen cells in
// the attribute of the current window (or the default text colour), and the
// caret follows it.
void ConsoleHost::place_text(int row, int column, std::string_view text, int colour_class) {
  const TextWindow* w = windows_.current_window();
  uint16_t attr = w ? w->attr : colours_[colour_entry::text];
  if (colour_class >= 2 && colour_class <= 5) {
    uint16_t c = colours_[colour_entry::highlight + colour_class - 2];
    attr = uint16_t((attr & 0xFFF0) | (c & 0x0F));
  }
  // A position outside the screen is ignored altogether, and the caret stays where it was. An
  // empty text at a valid position still moves the caret.
  if (row < 0 || row >= screen_.rows() || column < 0 || column >= screen_.columns()) return;
  std::string shown(text.substr(0, size_t(screen_.columns() - column)));
  if (!shown.empty()) screen_.write_text(row * screen_.cell_height(), column * screen_.cell_width(), shown, attr);
  // Text that reaches the edge leaves the caret on the last column: with 80 columns, "abc" at
  // column 78 shows "ab" and the caret goes to 79, not 80.
  screen_.set_caret(row, std::min(screen_.columns() - 1, column + int(shown.size())), screen_.caret_shape());
}

void ConsoleHost::frame_box(int row, int column, int height, int width, int colour) {
  // A frame needs two rows and two columns for its corners; anything smaller is ignored.
  if (height < 2 || width < 2) return;
  const TextWindow* w = windows_.current_window();
  const uint16_t base = w ? w->attr : colours_[colour_entry::text];
  // The given colour replaces the low byte, while the high byte stays that of the window or the
  // default text.
  const uint16_t attr = uint16_t((base & 0xFF00) | (colour & 0xFF));
  FrameDrawing drawing(screen_);
  drawing.box(row, column, height, width, LineKind::single, LineKind::single, LineKind::single, LineKind::single, attr);
  drawing.commit();
}

void ConsoleHost::show_field(int row, int column, std::string_view text, int width, int cursor) {
  if (row < 0 || row >= screen_.rows() || column < 0 || column >= screen_.columns()) return;
  std::string shown(text.substr(0, size_t(std::max(0, width))));
  // The field is padded with blanks to its width, or to the screen's edge if that comes first, so
  // the rest of a longer earlier value disappears. A negative width counts as 0.
  shown.resize(size_t(std::max(0, std::min(width, screen_.columns() - column))), ' ');
  screen_.write_text(row * screen_.cell_height(), column * screen_.cell_width(), shown,
                     colours_[colour_entry::input]);
  screen_.set_caret(row, std::min(screen_.columns() - 1, column + cursor), screen_.caret_shape());
}

void ConsoleHost::screen_size(int& rows, int& columns) const {
  rows = screen_.rows();
  columns = screen_.columns();
}

// Positioned text counts in positioning cells, windows in text positions.
bool ConsoleHost::window_area(int& top, int& left, int& bottom, int& right) const {
  if (!windows_.current_window()) return false;
  windows_.output_area(top, left, bottom, right);
  const int sy = screen_.text_row_span(), sx = screen_.text_column_span();
  top *= sy, bottom *= sy, left *= sx, right *= sx;
  return true;
}

// Unlike draw_line, this also remembers the text. Whatever borrows the row for a moment has to use
// draw_line, as ask_line does, or the message is lost.
void ConsoleHost::message_line(std::string_view text) {
  message_ = std::string(text);
  draw_line(message_row(), message_, colours_[colour_entry::message]);
}

void ConsoleHost::status_line(std::string_view text) {
  status_ = std::string(text);
  draw_line(status_row(), status_, colours_[colour_entry::status]);
}

void ConsoleHost::message_box(std::string_view text, std::string_view title) {
  std::vector<std::string> lines = box_text_lines(text);
  const int max_width = screen_.text_columns() - 6;
  size_t width = title.size() + 2;
  for (auto& l : lines) {
    if (int(l.size()) > max_width) l.resize(size_t(max_width));
    width = std::max(width, l.size());
  }
  // The two extra columns are for the frame. A box with the text "Hello" and no title would need 5
  // + 2 = 7 and gets the minimum of 10.
  width = std::max<size_t>(width + 2, 10);
  // Two rows go to the frame and four stay free on the screen. On 25 rows the box has at most 21,
  // and lines after the 19th are not shown.
  const int rows = std::min(int(lines.size()) + 2, screen_.text_rows() - 4);
  WindowSpec spec;
  spec.number = -1000;  // never a number of the directives
  spec.rows = rows;
  spec.columns = int(width);
  spec.row = (screen_.text_rows() - rows) / 2;
  spec.column = (screen_.text_columns() - int(width)) / 2;
  spec.frame = FrameStyle::dbl;
  spec.shadow = true;
  spec.attr = colours_[colour_entry::box];
  spec.frame_attr = colours_[colour_entry::box_frame];
  spec.top_text = title.empty() ? std::string() : " " + std::string(title) + " ";
  spec.bottom_text = " OK ";
  int slot = windows_.open(spec);
  const TextWindow& w = windows_.slot(slot);
  for (int i = 0; i < int(lines.size()) && i < rows - 2; ++i) {
    int col = w.left + (int(width) - int(lines[size_t(i)].size())) / 2;
    screen_.write_text((w.top + 1 + i) * screen_.text_cell_height(), col * screen_.text_cell_width(),
                       lines[size_t(i)], spec.attr);
  }
  // Once the input is exhausted no key can end the box, so it closes at once instead of waiting
  // forever.
  if (!input_exhausted()) {
    for (;;) {
      KeyCode k = input_.wait_key();
      if (k == key::enter || k == key::escape || k == ' ' || k == key::ctrl_c) break;
    }
  }
  windows_.close_slot_of(slot);
  // Keys typed while the box was open are discarded.
  input_.flush();
}

// The count goes up even when no beeper is set.
void ConsoleHost::beep() {
  ++beeps_;
  if (beeper_) beeper_();
}

void ConsoleHost::run_idle_hooks() {
  arrows_.tick(windows_, mouse_.buttons(), ArrowRepeat::Clock::now());
  for (auto& hook : idle_hooks_) hook();
}

// The hooks run before the wait, so they get their turn on every call, even with a timeout of 0.
void ConsoleHost::idle_wait(int timeout_ms) {
  run_idle_hooks();
  source_->wait(timeout_ms);
}

bool ConsoleHost::input_exhausted() const { return source_->exhausted(); }

// Returns nothing when the editor reports a negative length, which is different from an empty
// answer. A length of 0 or less allows as many characters as the field is wide.
std::optional<std::string> ConsoleHost::ask_line(std::string_view prompt, std::string_view proposal,
                                                 int length) {
  // Cutting the prompt two short of the width leaves room for a field. On 80 columns a prompt of
  // 12 characters gives a field at column 12 that is 68 wide.
  std::string p(prompt.substr(0, size_t(std::max(screen_.text_columns() - 2, 0))));
  draw_line(message_row(), p, colours_[colour_entry::prompt]);
  EditField field;
  field.row = message_row();
  field.column = int(p.size());
  field.width = screen_.text_columns() - field.column;
  field.length = length > 0 ? length : field.width;
  field.attr = colours_[colour_entry::input];
  EditOptions options;
  options.silent = true;
  EditResult r = editor_.edit(field, std::string(proposal), 0, options);
  // The prompt was drawn without changing message_, so the former message can be put back from it.
  draw_line(message_row(), message_, colours_[colour_entry::message]);
  if (r.length < 0) return std::nullopt;
  return r.text;
}

// The answers a and y both come back as 'y', so callers compare with 'y' and 'n' only. An empty
// answer takes the default, and a cancelled prompt gives nothing.
std::optional<char> ConsoleHost::ask_yes_no(std::string_view prompt, bool default_yes) {
  const std::string full = std::string(prompt) + (default_yes ? "? [a/n]: " : "? [n/a]: ");
  for (;;) {
    auto answer = ask_line(full, {}, 1);
    if (!answer) return std::nullopt;
    if (answer->empty()) return default_yes ? 'y' : 'n';
    // The cast matters: tolower is undefined for negative values, which a byte above 127 may have
    // as a plain char.
    char c = char(std::tolower(uint8_t((*answer)[0])));
    if (c == 'a' || c == 'y') return 'y';
    if (c == 'n') return 'n';
    // Any other answer repeats the question.
  }
}

// The answer comes back as typed, so the caller has to check that it is a number.
std::optional<std::string> ConsoleHost::ask_number(std::string_view prompt) {
  return ask_line(std::string(prompt) + "? [d]: ");
}

std::optional<std::string> ConsoleHost::ask_string(std::string_view prompt) {
  return ask_line(std::string(prompt) + "? [s]: ");
}

}  // namespace sestava::console

namespace sestava::console {

// Leaves layouts_ alone, so the next successful Ctrl+F2 replaces this layout with one of the set.
void ConsoleHost::set_key_layout(const KeyLayout* layout) { input_.set_layout(layout); }

// The set is kept as a plain pointer and used again at each Ctrl+F2, so it must outlive its use
// here. Null removes the layout and turns Ctrl+F2 off.
void ConsoleHost::set_layouts(LayoutSet* layouts) {
  layouts_ = layouts;
  input_.set_layout(layouts ? layouts->layout() : nullptr);
}

bool ConsoleHost::hot_key(KeyCode k) {
  // While a hot key runs (the ruler, a list, the calculator), its own
  // waits take every key as it is: F10 in the calculator starts no second
  // one.
  if (in_hot_key_ || browsing_) return false;
  // Ctrl+A ends a key recording first (the key input returns it as Enter).
  if (k == key::ctrl_a && input_.recording()) return false;
  // Clears the flag on every way out, exceptions included. If it stayed set, no hot key would work
  // again.
  struct Running {
    bool& flag;
    explicit Running(bool& f) : flag(f) { flag = true; }
    ~Running() { flag = false; }
  } running{in_hot_key_};
  // The installed handler is asked first, so it can take over the keys handled below.
  if (hot_key_handler_ && hot_key_handler_(k)) return true;
  switch (k) {
    case key::ctrl_f2:
      if (!layouts_) return false;
      // With no further layout the key still counts as handled; the beep is the whole answer.
      if (!layouts_->next()) {
        beep();
        return true;
      }
      input_.set_layout(layouts_->layout());
      status_line(std::string(1, layouts_->letter()));
      return true;
    case key::f9:
      browse_windows();
      return true;
    case key::f11:
      switch_recent_window();
      return true;
    case key::ctrl_a:
      run_position_ruler(*this);
      return true;
    case key::ctrl_w:
      choose_window(*this);
      return true;
    case key::ctrl_f6:
      fit_window_to_raster();
      return true;
    case key::f10:
      if (!calculator_) return false;
      calculator_();
      return true;
    default:
      return false;
  }
}

// Each F9 hides the top window and the first other key ends the browsing. That key is consumed and
// not passed on.
void ConsoleHost::browse_windows() {
  // Hidden in turn from the top, so that the windows below show one by one.
  browsing_ = true;
  std::vector<int> hidden;
  const std::string hint = from_utf8("F9-odkryj");
  const int n = std::min(int(hint.size()), screen_.text_columns());
  // The cells under the hint: one text row of positioning cells.
  const int cells = n * screen_.text_column_span(), rows = screen_.text_row_span();
  std::vector<Cell> under(size_t(cells) * rows, Cell{});
  // The hint stands over whatever is at the top-left corner; that is put
  // back before any window moves, so that no save area takes the hint.
  auto show_hint = [&] {
    for (int r = 0; r < rows; ++r)
      for (int i = 0; i < cells; ++i) under[size_t(r * cells + i)] = screen_.cell_at(r, i);
    screen_.write_text(0, 0, hint.substr(0, size_t(n)), colours_[colour_entry::message]);
  };
  auto remove_hint = [&] {
    for (int r = 0; r < rows; ++r)
      screen_.write_cell_pairs(r * screen_.cell_height(), 0, &under[size_t(r * cells)], cells);
  };
  while (windows_.top_slot() >= 0) {
    show_hint();
    KeyCode k = input_.wait_key();
    // Must come before hide_slot: a redraw under the hint would be overwritten by the old cells if
    // they were put back later.
    remove_hint();
    if (k != key::f9) break;
    int top = windows_.top_slot();
    hidden.push_back(top);
    windows_.hide_slot(top);
  }
  // Shown again in reverse, so the stacking order is kept: if A was hidden and then B, B returns
  // first and A ends on top of it.
  for (auto it = hidden.rbegin(); it != hidden.rend(); ++it) windows_.show_slot(*it);
  browsing_ = false;
}

// Works only with at most one window shown; otherwise it beeps. Without a window control nothing
// happens.
void ConsoleHost::fit_window_to_raster() {
  if (windows_.shown_count() > 1) {
    beep();
    return;
  }
  if (window_control_) window_control_->show(WindowShow::fit);
}

// False means that no runner is set and the program was not started, so the caller has to deal
// with that.
bool ConsoleHost::run_outside(const std::function<void()>& program) {
  if (!outside_runner_) return false;
  outside_runner_(program);
  return true;
}

void ConsoleHost::switch_recent_window() {
  int top = windows_.top_slot();
  if (top < 0) return;
  // prev leads to the window beneath, and a negative value means there is none to switch to.
  int below = windows_.slot(top).prev;
  if (below < 0) return;
  // The window below comes to the top.
  windows_.hide_slot(below);
  windows_.show_slot(below);
}

}  // namespace sestava::console

namespace sestava::console {

namespace {
// result[i] is what message_box_buttons returns for label[i]. Entries from count on are zero and
// null and must not be read. Labels are UTF-8 and have to be converted before they are measured or
// drawn.
struct ButtonSet {
  int count;
  int result[3];
  const char* label[3];
};
// ORDER MESSAGE BOX BUTTONS: by the button number of `.messagebox`.
constexpr ButtonSet button_sets[6] = {
    {1, {1}, {"OK"}},
    {2, {1, 2}, {"OK", "Zrušit"}},
    {2, {4, 2}, {"Opakovat", "Zrušit"}},
    {2, {6, 7}, {"Ano", "Ne"}},
    {3, {6, 7, 2}, {"Ano", "Ne", "Zrušit"}},
    {3, {3, 4, 5}, {"Přerušit", "Opakovat", "Ignorovat"}},
};
constexpr const char* icon_captions[4] = {"i", "!", "?", "X"};
}  // namespace

int ConsoleHost::message_box_buttons(std::string_view text, std::string_view caption, int icon, int buttons,
                                     int default_button) {
  // Numbers outside 1 to 6 are moved to the nearest set, so the index stays in the table.
  const ButtonSet& set = button_sets[std::clamp(buttons, 1, 6) - 1];
  // A default_button of 100 preselects the first button and also keeps keys typed ahead, by
  // leaving out the flush at the end.
  const bool keep_keys = default_button == 100;
  int chosen = keep_keys ? 0 : std::clamp(default_button, 1, 4) - 1;
  // A default beyond the set falls back to the first button: default 3 with two buttons gives
  // chosen 2, which becomes 0.
  if (chosen >= set.count) chosen = 0;
  icon = std::clamp(icon, 1, 4);
  // Caption at most 80 and text at most 4096 characters; a byte 18 breaks
  // the line.
  std::vector<std::string> lines = box_text_lines(text.substr(0, 4096));
  std::string title = std::string(icon_captions[icon - 1]) + " " + std::string(caption.substr(0, 80));
  std::vector<std::string> labels;
  size_t buttons_width = 0;
  for (int i = 0; i < set.count; ++i) {
    labels.push_back(from_utf8(set.label[i]));
    // The 4 is for "[ " and " ]" around the label, so "OK" takes 6 columns. It must match the text
    // built in draw_buttons.
    buttons_width += labels.back().size() + 4;
  }
  const int max_width = screen_.text_columns() - 6;
  size_t width = std::max(title.size() + 2, buttons_width + 2);
  for (auto& l : lines) {
    if (int(l.size()) > max_width) l.resize(size_t(max_width));
    width = std::max(width, l.size() + 2);
  }
  width = std::min<size_t>(width, size_t(max_width));
  const int text_rows = std::min(int(lines.size()), screen_.text_rows() - 8);
  WindowSpec spec;
  spec.number = -1001;
  // Three rows beside the text: two for the frame and one for the buttons.
  spec.rows = text_rows + 3;
  spec.columns = int(width);
  spec.row = (screen_.text_rows() - spec.rows) / 2;
  spec.column = (screen_.text_columns() - spec.columns) / 2;
  spec.frame = FrameStyle::dbl;
  spec.shadow = true;
  spec.attr = colours_[colour_entry::box];
  spec.frame_attr = colours_[colour_entry::box_frame];
  spec.top_text = " " + title + " ";
  int slot = windows_.open(spec);
  const TextWindow& w = windows_.slot(slot);
  for (int i = 0; i < text_rows; ++i)
    screen_.write_text((w.top + 1 + i) * screen_.text_cell_height(),
                       (w.left + (int(width) - int(lines[size_t(i)].size())) / 2) * screen_.text_cell_width(),
                       lines[size_t(i)], spec.attr);
  auto draw_buttons = [&] {
    int col = w.left + (int(width) - int(buttons_width)) / 2;
    for (int i = 0; i < set.count; ++i) {
      std::string b = "[ " + labels[size_t(i)] + " ]";
      // The chosen button is shown with foreground and background swapped: 0x70 becomes 0x07.
      uint16_t a = i == chosen ? uint16_t(((spec.attr & 0x0F) << 4) | ((spec.attr >> 4) & 0x0F)) : spec.attr;
      screen_.write_text((w.bottom - 1) * screen_.text_cell_height(), col * screen_.text_cell_width(), b, a);
      col += int(b.size());
    }
  };
  draw_buttons();
  // This stands as the answer when the input is exhausted and the loop is skipped.
  int result = set.result[chosen];
  if (!input_exhausted()) {
    for (;;) {
      KeyCode k = input_.wait_key();
      if (k == key::enter || k == ' ') { result = set.result[chosen]; break; }
      if (k == key::escape) {
        // Esc is Cancel where there is one, else the preselected button.
        result = set.result[chosen];
        for (int i = 0; i < set.count; ++i)
          if (set.result[i] == 2) result = 2;
        break;
      }
      // Adding count before the modulo keeps the value from going negative, so left from button 0
      // of three wraps to 2.
      if (k == key::left || k == key::shift_tab) chosen = (chosen + set.count - 1) % set.count;
      else if (k == key::right || k == key::tab) chosen = (chosen + 1) % set.count;
      draw_buttons();
    }
  }
  windows_.close_slot_of(slot);
  if (!keep_keys) input_.flush();
  return result;
}

}  // namespace sestava::console
