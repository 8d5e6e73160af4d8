// The console window's menu bar: the program's pop-up menu (printing,
// the about and version boxes, the end) and the toolbar after it, whose
// items put keys into the key ring. This file holds the tables and the
// state both threads share; the layout and the painting of the strip are in
// menu_bar_layout.h and menu_bar_paint.h, the window front end draws it.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "runtime/host.h"

namespace sestava::console {

class KeySink;

// What a toolbar item does when it is clicked.
enum class ToolbarEffect : uint8_t {
  spacer,        // a gap between groups, no effect
  key,           // puts its key into the key ring
  help_key,      // the same, and counts one more toolbar key for the help
  print_screen,  // sets the pending print-screen request
  editor_key,    // only while the text editor runs: puts its key
  editor_search, // the same, and tells the editor the search came from here
};

struct ToolbarItem {
  const char* bitmap;      // the item's name (its picture)
  int id;                  // command id (0 for spacers)
  int enable_flag;         // 1..14, 0 for spacers
  int second_flag;         // a further flag the item needs, 0 for none
  ToolbarEffect effect;
  KeyCode key;             // the key it puts, or the print-screen request
  const char* label;       // UTF-8: the short text drawn on the button
  const char* tooltip;     // UTF-8 with "\r\n" line breaks
};

constexpr int toolbar_flag_count = 14;
constexpr int print_screen_text = 1, print_screen_graphic = 6;

// ORDER TOOLBAR: the items left to right as the strip shows them.
inline constexpr std::array<ToolbarItem, 17> toolbar_items = {{
    {"SPACE", 0, 0, 0, ToolbarEffect::spacer, 0, "", ""},
    {"HELP", 7, 1, 0, ToolbarEffect::help_key, 0x13B, "F1",
     " <F1> nápověda\r\n - příkazů\r\n - EDI,PRO,NAK\r\n - uživatelská"},
    {"HELPA", 8, 2, 0, ToolbarEffect::help_key, 0x168, "aF1", " <Alt F1> příručka"},
    {"HELPC", 9, 3, 0, ToolbarEffect::help_key, 0x15E, "cF1", " <Ctrl F1> nápověda\r\n - příkazů\r\n - uživatelská"},
    {"SPACE", 0, 0, 0, ToolbarEffect::spacer, 0, "", ""},
    {"F2", 10, 4, 0, ToolbarEffect::key, 0x13C, "F2", " <F2> uložit"},
    {"CUT", 11, 5, 0, ToolbarEffect::key, 0x18, "Vyj", " <Ctrl X> vyjmout"},
    {"COPY", 12, 6, 0, ToolbarEffect::key, 0x0F, "Kop", " <Ctrl O> kopírovat"},
    {"PASTE", 13, 7, 0, ToolbarEffect::key, 0x16, "Vlož", " <Ctrl V> vložit"},
    {"SPACE", 0, 0, 0, ToolbarEffect::spacer, 0, "", ""},
    // The text print screen also needs the graphic one's flag.
    {"TPSCR", 14, 8, 9, ToolbarEffect::print_screen, print_screen_text, "TPS",
     " <Scroll Lock>\r\n textový Print Screen"},
    {"GPSCR", 15, 9, 0, ToolbarEffect::print_screen, print_screen_graphic, "GPS",
     " <Scroll Lock> <6>\r\n grafický Print Screen"},
    {"KALK", 16, 10, 0, ToolbarEffect::key, 0x144, "Kalk", " <F10> kalkulačka"},
    // The search shares the calculator's flag; flag 14 governs no item.
    {"HLEDEJ", 18, 10, 0, ToolbarEffect::editor_search, 0x120, "Hled", " Najít"},
    {"DALSI", 19, 11, 0, ToolbarEffect::editor_key, 0x126, "Dal", " Najít další vpřed"},
    {"ZPET", 20, 12, 0, ToolbarEffect::editor_key, 0x0C, "Zpět", " Najít další vzad"},
    {"UNIK", 17, 13, 0, ToolbarEffect::key, 0x1B, "Esc", " <Esc>"},
}};

// The pop-up menu's caption: the program's name, and its tooltip.
inline constexpr const char* menu_caption_label = "Sestava";
inline constexpr const char* menu_caption_tooltip = "Informace o programu a tiskárnách";

// ORDER MENU COMMANDS: the ids of the pop-up menu's items.
namespace menu_command {
constexpr int print_setup = 1, print_parameters = 2, print_test = 3, about = 4, version = 5, end = 6;
}
struct MenuItem {
  int id;            // 0: a separator
  const char* text;  // UTF-8; "&" marks the letter that chooses the item
};
inline constexpr std::array<MenuItem, 8> popup_menu_items = {{
    {menu_command::print_setup, "&Nastavení tisku"},
    {menu_command::print_parameters, "&Parametry tisku"},
    {menu_command::print_test, "&Zkouška tisku"},
    {0, ""},
    {menu_command::about, "&O aplikaci Bexol"},
    {menu_command::version, "&Verze systému"},
    {0, ""},
    {menu_command::end, "&Konec"},
}};

// A menu text in KOI8-ČS without its "&", and the position of the marked
// letter in it (nothing when unmarked).
struct MenuLabel {
  std::string text;
  std::optional<size_t> marked;
};
MenuLabel menu_label(const char* utf8_text);

// What clicking a toolbar item asks for; nothing when the item is a
// spacer or disabled.
struct ToolbarAction {
  KeyCode key = 0;          // the key to put into the ring (0: none)
  int print_screen = 0;     // the print-screen request to set (0: none)
  bool help_key = false;    // one more toolbar key for the help
  bool editor_search = false;
};

// The state the menu bar shares between the window thread (which reads the
// flags and reports clicks) and the interpreter thread (which sets the
// flags through the menu-state directives and takes the requests). Every
// field is one atomic value with one writer at a time.
class MenuBarState {
 public:
  // Toolbar flags 1..14, all set at start-up.
  bool flag(int n) const { return n >= 1 && n <= toolbar_flag_count && (flags_.load() >> n & 1); }
  void set_flag(int n, bool on);
  void set_all_flags(bool on);
  // An item's flags allow it (spacers are never enabled).
  bool item_enabled(const ToolbarItem& item) const;
  // Printer items 1..3 of the pop-up menu; the end item.
  bool printer_item_enabled(int n) const { return n >= 1 && n <= 3 && (printer_items_.load() >> n & 1); }
  bool menu_item_enabled(int id) const;
  bool immediate_close() const { return immediate_close_.load(); }

  // The menu-state routine: 0/1 leave/enter a section in which the end
  // item is greyed (nested; only while immediate close is on), 2..4 enable
  // and 5..7 grey the printer items 1..3, 10+n sets and 30+n clears
  // toolbar flag n, 50 sets and 51 clears them all, 98/99 switch immediate
  // close on/off, -1 enables everything. Other numbers do nothing.
  void apply_menu_state(int n);

  // The text editor runs: the search items are live only then.
  void set_editor_running(bool on) { editor_running_.store(on); }
  bool editor_running() const { return editor_running_.load(); }

  // What clicking toolbar item `index` (into toolbar_items) does now.
  ToolbarAction action_of(size_t index) const;
  // Carries out a click on a toolbar item: the key goes into `keys`, the
  // counters and requests are raised. False when the item did nothing.
  bool click(size_t index, KeySink& keys);

  // Requests the interpreter thread takes.
  int take_menu_keys() { return menu_keys_.exchange(0); }       // toolbar help keys not yet used
  int take_print_screen() { return print_screen_.exchange(0); } // 0 none, 1 text, 6 graphic
  bool take_editor_search() { return editor_search_.exchange(false); }
  // A pop-up menu choice for the interpreter thread (ids 1..5; the end is
  // the window's own business). A newer choice replaces one not yet served.
  void post_command(int id) { command_.store(id); }
  int take_command() { return command_.exchange(0); }
  int pending_command() const { return command_.load(); }
  // A box of a choice is up (its key wait must not show another).
  bool serving() const { return serving_.load(); }
  void set_serving(bool on) { serving_.store(on); }
  // Who answers the printer items (ids 1..3) with a box: the printing
  // subsystem, set before the interpreter runs and cleared before it ends.
  // Without one, or when it has no answer, the items tell that printing is
  // not available.
  struct Box {
    std::string text, title;  // KOI8-ČS
  };
  using PrintingService = std::function<std::optional<Box>(int id)>;
  void set_printing_service(PrintingService service) { printing_ = std::move(service); }
  const PrintingService& printing_service() const { return printing_; }

 private:
  static constexpr uint32_t all_flags = ((1u << (toolbar_flag_count + 1)) - 1) & ~1u;
  static constexpr uint32_t all_printer_items = 0b1110;
  std::atomic<uint32_t> flags_{all_flags};      // bit n: flag n
  std::atomic<uint32_t> printer_items_{all_printer_items};
  std::atomic<int> close_grey_depth_{0};
  std::atomic<bool> immediate_close_{false};
  std::atomic<bool> editor_running_{false};
  std::atomic<int> menu_keys_{0};
  std::atomic<int> print_screen_{0};
  std::atomic<bool> editor_search_{false};
  std::atomic<int> command_{0};
  std::atomic<bool> serving_{false};
  PrintingService printing_;  // interpreter thread only
};

class ConsoleHost;
// Interpreter thread (the console's idle wait): shows the box of a pending
// pop-up menu choice. The printer items show the printing service's box
// (or tell that printing is not available without one); 4 the about box, 5 the version box. A choice made while a
// box of this kind is up waits until it is closed. True when one was shown.
bool serve_menu_command(ConsoleHost& console, MenuBarState& state);

}  // namespace sestava::console
