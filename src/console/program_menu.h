// The program menu bar a command file builds with `.winmenu`, and the
// item lines of `.pdmenw`: one item per line, two leading blanks per level
// below the bar (a line goes down at most one level at a time), lines
// beginning with ".;" skipped. A program menu line is a caption (a part
// between two "~" is the item's tooltip), then optionally a comma and the
// command that choosing the item runs, and a comma and the three-letter
// name of the key it delivers instead. A `.pdmenw` line is its caption
// only, commas included.
#pragma once
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/key_codes.h"
#include "console/pull_down_menu.h"

namespace sestava::console {

// Room the window's menu bar has for a program menu: 36-byte item records
// and their texts.
constexpr size_t program_menu_record_size = 36;
constexpr size_t program_menu_records_max = 180000;
constexpr size_t program_menu_texts_max = 500000;
// The window's menu bar tells program items from its own by their command
// ids: item i (from 0) is 20 + i.
constexpr int program_menu_first_id = 20;

struct ProgramMenuItem {
  int level = 0;            // 0: the menu bar
  std::string caption;      // KOI8-ČS, "&" marks kept
  std::string tooltip;
  std::string command;      // run when chosen (empty: the key, or nothing)
  KeyCode key = 0;          // delivered as typed when there is no command
  bool greyed = false;
  std::vector<int> children;
};

struct ProgramMenu {
  std::vector<ProgramMenuItem> items;  // in definition order
  std::vector<int> bar;                // the items of the menu bar
};

struct ProgramMenuError {
  int number = 0;  // an error number of base/errors.def
  int line = 0;    // from 1
};

// Which kind of line the definition holds.
enum class MenuLineKind : uint8_t { program, caption_only };

// Reads the definition lines (without the "$" end line). Nothing, and the
// error with its line, when a line is wrong.
std::optional<ProgramMenu> parse_program_menu(const std::vector<std::string>& lines, MenuLineKind kind,
                                              ProgramMenuError& error);

// A caption as the user reads it: "&" marks left out ("&&" is one "&").
std::string caption_text(const std::string& caption);

// The menu as a pull-down menu of the list engine's runner (items in the
// same order), its submenus framed and walking to their neighbours.
PullDownMenu as_pull_down(const ProgramMenu& menu);

// The program menu the window's menu bar shows, published by the
// interpreter thread and read by the window thread, and the choices made
// there for the interpreter.
class ProgramMenuBar {
 public:
  using Shared = std::shared_ptr<const ProgramMenu>;
  void publish(Shared menu) { menu_.store(std::move(menu)); }
  Shared menu() const { return menu_.load(); }
  // A choice made in the window: the item's index; a newer one replaces
  // one not yet taken.
  void post_choice(int item) { choice_.store(item + 1); }
  std::optional<int> take_choice() {
    const int c = choice_.exchange(0);
    if (c <= 0) return std::nullopt;
    return c - 1;
  }
  // The interpreter waits in `.waitwinmenu` (its text menu is up): a
  // choice in the window ends that menu.
  bool has_choice() const { return choice_.load() > 0; }
  void set_waiting(bool on) { waiting_.store(on); }
  bool waiting() const { return waiting_.load(); }

 private:
  std::atomic<Shared> menu_;
  std::atomic<int> choice_{0};
  std::atomic<bool> waiting_{false};
};

}  // namespace sestava::console
