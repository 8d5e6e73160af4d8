// The console behind the interpreter: one screen buffer with its text
// windows, message line, status line, message boxes and prompts, the key
// input and the line editor. Front ends (terminal, window, headless) are
// adapters that feed its key ring and show its screen.
#pragma once
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/clipboard.h"
#include "base/code_pages.h"
#include "console/key_input.h"
#include "console/key_layout.h"
#include "console/line_editor.h"
#include "console/list_engine.h"
#include "console/menu_bar.h"
#include "console/program_menu.h"
#include "console/mouse_events.h"
#include "console/screen.h"
#include "console/scroll_bars.h"
#include "console/text_windows.h"
#include "runtime/host.h"
#include "platform/sound.h"

namespace sestava::console {

// Where the screen fonts are: beside an installed program, else the build's.
std::string installed_font_dir();

constexpr int colour_entry_count = 100;

// ORDER COLOUR ENTRIES: what the entries of the colour table are used for.
namespace colour_entry {
constexpr int text = 0;        // default text attribute
constexpr int message = 1;     // message line
constexpr int status = 2;      // status line
constexpr int prompt = 3;      // questions on the message line
constexpr int input = 4;       // the edited answer
constexpr int frame = 5;       // window frames
constexpr int box = 6;         // message box inside
constexpr int box_frame = 7;   // message box frame
constexpr int highlight = 8;   // colour classes 2..5 take 8..11
}  // namespace colour_entry
extern const std::array<uint16_t, colour_entry_count> default_colour_entries;

// What the interpreter may ask of the desktop window that shows the console:
// its title, its state, its place, the mouse cursor. The window front end
// carries each request out on its own thread and returns when it is done;
// consoles without a window (terminal, headless) have none.
enum class WindowShow {
  minimised,  // `.gomin`
  normal,     // `.gomid`: restored
  maximised,  // `.gomax`
  hidden,     // `.gonone`: out of the way (the desktop has no notification area here: minimised)
  fit,        // `.gowin`: restored and sized to the whole raster
};
// ORDER MOUSE CURSORS: the cursor table of the window (request index 0..12).
namespace mouse_cursor {
constexpr int arrow = 0, move = 1, copy = 2, hourglass = 3, hand = 4, empty = 5, size_we = 6, cross = 7,
              size_nesw = 8, size_nwse = 9, size_ns = 10, spread = 11, split = 12;
constexpr int count = 13;
}  // namespace mouse_cursor

class WindowControl {
 public:
  virtual ~WindowControl() = default;
  virtual void set_title(const std::string& utf8) = 0;
  virtual std::string title() = 0;
  virtual void show(WindowShow how) = 0;
  // Moves the window keeping its size: -1 centres, -2 puts it against the
  // right (x) or bottom (y) edge of the desktop; pixels otherwise.
  virtual void move_to(int x, int y) = 0;
  // One of the mouse_cursor indexes; others are ignored.
  virtual void set_cursor(int index) = 0;
  // Makes the window the active one with the keyboard focus.
  virtual void activate() = 0;
  // The desktop: its size in pixels and colour depth in bits per pixel.
  virtual void desktop(int& width, int& height, int& bits_per_pixel) = 0;
  // The window's large icon: RGBA rows, top row first.
  virtual void set_icon(int width, int height, const std::vector<uint8_t>& rgba) {
    (void)width, (void)height, (void)rgba;
  }
};

struct ConsoleOptions {
  ScreenLimits limits;         // the largest screen
  int mode = 13;               // the first text mode
  std::string font_dir;        // where the screen fonts are (empty: built-in place)
  // The window's menu bar strip above the character cells (the window
  // front end only; the menu-less frame has none).
  bool menu_bar = true;
  // False: the screen's cells are kept but nothing is painted into its
  // raster (a headless run that makes no picture of it).
  bool paint = true;
};

class ConsoleHost : public Host {
 public:
  // Uses its own key ring unless `source` is given; front ends push keys
  // into `sink` (the own ring when none is given).
  explicit ConsoleHost(const ConsoleOptions& options = {}, KeySource* source = nullptr,
                       KeySink* sink = nullptr);

  // --- Host ---------------------------------------------------------------
  void window_text(std::string_view text, int colour_class) override;
  void window_newline() override;
  void message_line(std::string_view text) override;
  void status_line(std::string_view text) override;
  void message_box(std::string_view text, std::string_view title) override;
  void beep() override;
  void idle_wait(int timeout_ms) override;
  bool input_exhausted() const override;
  // Positioned text of the `.xy` family, drawn straight into the screen.
  void place_text(int row, int column, std::string_view text, int colour_class) override;
  void show_field(int row, int column, std::string_view text, int width, int cursor) override;
  void screen_size(int& rows, int& columns) const override;
  bool window_area(int& top, int& left, int& bottom, int& right) const override;
  Host* screen_host() override { return this; }
  void frame_box(int row, int column, int height, int width, int colour) override;

  // The program message box of `.messagebox`: icon 1..4 (information,
  // warning, question, error), buttons 1..6 (OK; OK Cancel; Retry Cancel;
  // Yes No; Yes No Cancel; Abort Retry Ignore), the preselected button
  // 1..4 (100: button 1, and typed keys are kept). Returns the pressed
  // button: 1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No.
  // Without anybody to answer, the preselected button is taken.
  int message_box_buttons(std::string_view text, std::string_view caption, int icon, int buttons,
                          int default_button);

  // --- prompts --------------------------------------------------------------
  // Reads a line on the message line after `prompt` through the line
  // editor; nothing when the user abandoned it with Esc.
  std::optional<std::string> ask_line(std::string_view prompt, std::string_view proposal = {},
                                      int length = 0);
  // A yes/no question: the prompt gets "? [n/a]: " (default no) or
  // "? [a/n]: " (default yes). Returns 'y' or 'n'; nothing on Esc.
  std::optional<char> ask_yes_no(std::string_view prompt, bool default_yes);
  // A number ("? [d]: ") or a string ("? [s]: ").
  std::optional<std::string> ask_number(std::string_view prompt);
  std::optional<std::string> ask_string(std::string_view prompt);

  // --- hot keys -------------------------------------------------------------
  // Keys the console handles itself while any wait runs: F9 window
  // browsing, F11 the two most recent windows, Ctrl+F2 the next keyboard
  // layout (when layouts are attached), Ctrl+A the position ruler, Ctrl+W
  // the window list, Ctrl+F6 the window fitted to the raster, F10 the
  // calculator. `handler` is asked first for the
  // keys that belong to others (help, calculator, command shell); it
  // returns true for a key it handled.
  void set_hot_key_handler(std::function<bool(KeyCode)> handler) { hot_key_handler_ = std::move(handler); }
  void set_layouts(class LayoutSet* layouts);
  // A layout of its own (`.setkey`) in place of the chosen one; null: none.
  void set_key_layout(const KeyLayout* layout);
  // Shows each window alone in turn from the top: F9 goes on, any other
  // key puts the windows back.
  void browse_windows();
  // Makes the most recent window below the current one current (F11).
  void switch_recent_window();
  // Ctrl+F6: sizes the desktop window to the whole raster, unless more than
  // one text window is open (their places were chosen for this size).
  void fit_window_to_raster();
  // F10: the calculator, which the operations offer (none: F10 is an
  // ordinary key).
  void set_calculator(std::function<void()> run) { calculator_ = std::move(run); }
  // Runs `program` with the terminal handed back to it (the screen left,
  // the terminal restored) and comes back repainting. False when this
  // console has no terminal to hand over (the window, headless).
  using OutsideRunner = std::function<void(const std::function<void()>& program)>;
  void set_outside_runner(OutsideRunner runner) { outside_runner_ = std::move(runner); }
  bool run_outside(const std::function<void()>& program);

  // --- code pages -----------------------------------------------------------
  // The internal code page; screen writes with a conversion go through it.
  CodePageState& code_pages() { return code_pages_; }
  const CodePageState& code_pages() const { return code_pages_; }
  // Changes the internal code page of the console: conversions, the screen
  // and every boundary follow it.
  void set_internal_page(int page);
  // The boundary of the console: internal text of the active page to UTF-8
  // and back (the terminal, the clipboard, window titles, printed output).
  std::string to_utf8(std::string_view internal) const;
  std::string from_utf8(std::string_view utf8) const;
  char32_t unicode_of(uint8_t c) const;
  uint8_t byte_of(char32_t u) const;  // 0 when the page has none

  // --- parts ----------------------------------------------------------------
  Screen& screen() { return screen_; }
  WindowTable& windows() { return windows_; }
  KeyInput& keys() { return input_; }
  KeySource& key_source() { return *source_; }
  // The own key ring (null when an outside source was given).
  KeyRing* key_ring() { return own_ring_.get(); }
  // Where front ends put the keys they translate (null: no keyboard).
  KeySink* key_sink() { return sink_; }
  LineEditor& editor() { return editor_; }
  Clipboard& clipboard() { return *clipboard_; }
  void set_clipboard(Clipboard* c) { clipboard_ = c ? c : &own_clipboard_; }
  std::array<uint16_t, colour_entry_count>& colour_entries() { return colours_; }
  // Run whenever the interpreter is about to wait for input: a front end
  // that paints lazily shows the screen here.
  void add_idle_hook(std::function<void()> hook) { idle_hooks_.push_back(std::move(hook)); }
  void run_idle_hooks();
  // Called for the warning sound (terminal bell, ...).
  void set_beeper(std::function<void()> beeper) { beeper_ = std::move(beeper); }
  int beeps() const { return beeps_; }
  // Sound and window requests: the front end that has a sound device and a
  // desktop window attaches them (null: none, requests do nothing visible).
  void set_sound_output(SoundOutput* out) { sound_output_ = out; }
  SoundOutput* sound_output() const { return sound_output_; }
  void set_window_control(WindowControl* w) { window_control_ = w; }
  WindowControl* window_control() const { return window_control_; }
  // Menu bar: the toolbar flags and the menu's requests, shared with the
  // window front end that draws the strip (consoles without one keep the
  // flags all the same, for the directives that set them).
  MenuBarState& menu_bar() { return menu_bar_; }
  // The program menu bar of `.winmenu`, which the window front end shows
  // in its strip, and the choices made there.
  ProgramMenuBar& program_menu() { return program_menu_; }
  // The mouse events between two reads and the mouse state (front ends
  // push, the interpreter pops).
  MouseQueue& mouse() { return mouse_; }
  // A key wait that knows nothing of the mouse passes over its events: the
  // scroll bars of windows with pages take theirs first, then `watcher`
  // (the button tables of a program) sees the rest.
  void set_mouse_watcher(std::function<void(const MouseEvent&)> watcher) { mouse_watcher_ = std::move(watcher); }
  // Offers an event to the scroll bars; true when they took it.
  bool scroll_bars_take(const MouseEvent& e);
  // The 20 keys of the list commands (the "menu" section of the key
  // settings file replaces the defaults).
  ListKeys& list_keys() { return list_keys_; }
  const std::string& message_text() const { return message_; }
  const std::string& status_text() const { return status_; }
  // The two bottom text rows (text positions, see Screen).
  int message_row() const { return screen_.text_rows() - 1; }
  int status_row() const { return screen_.text_rows() - 2; }

 private:
  void draw_line(int row, std::string_view text, uint16_t attr);
  bool hot_key(KeyCode k);

  Screen screen_;
  std::unique_ptr<KeyRing> own_ring_;
  KeySource* source_;
  KeySink* sink_;
  KeyInput input_;
  Clipboard own_clipboard_;
  Clipboard* clipboard_ = &own_clipboard_;
  WindowTable windows_;
  LineEditor editor_;
  std::array<uint16_t, colour_entry_count> colours_ = default_colour_entries;
  std::string message_, status_;   // what the two lines show
  std::function<void()> beeper_;
  SoundOutput* sound_output_ = nullptr;        // the window's sound device
  WindowControl* window_control_ = nullptr;    // the desktop window
  // Menu bar (see menu_bar()).
  MenuBarState menu_bar_;
  ProgramMenuBar program_menu_;
  MouseQueue mouse_;
  std::function<void(const MouseEvent&)> mouse_watcher_;
  ArrowRepeat arrows_;  // a scroll bar arrow held down
  ListKeys list_keys_ = default_list_keys;
  std::vector<std::function<void()>> idle_hooks_;
  std::function<bool(KeyCode)> hot_key_handler_;
  class LayoutSet* layouts_ = nullptr;
  CodePageState code_pages_;
  bool browsing_ = false;
  bool in_hot_key_ = false;  // a hot key's own waits see hot keys as keys
  std::function<void()> calculator_;
  OutsideRunner outside_runner_;
  std::atomic<int> beeps_{0};
};

// The console that shows a host's screen (see Host::screen_host()), or null
// when the host has none.
inline ConsoleHost* console_of(Host& host) { return dynamic_cast<ConsoleHost*>(host.screen_host()); }

}  // namespace sestava::console
