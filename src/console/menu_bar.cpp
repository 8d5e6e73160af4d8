/*
 * Keeps the enabled state of the toolbar and pop-up menu in atomics and turns clicks into keys or
 * requests. A toolbar click is resolved by action_of against the flags of that moment, then click
 * raises the request or pushes the key. A pop-up choice takes another way: it waits as a pending
 * command until serve_menu_command takes it and shows its box on the interpreter thread.
 */
#include "console/menu_bar.h"

#include "console/console_host.h"
#include "console/key_table.h"
#include "console/about_boxes.h"
#include "base/koi8.h"

namespace sestava::console {

MenuLabel menu_label(const char* utf8_text) {
  MenuLabel out;
  const std::string koi = koi8::from_utf8(utf8_text);
  for (size_t i = 0; i < koi.size(); ++i) {
    // "&&" stands for the character itself.
    if (koi[i] == '&' && i + 1 < koi.size()) {
      ++i;
      // Taken before the letter is appended, the length is that letter's index: "&Konec" gives
      // "Konec" and 0. Only the first marked letter counts, and a lone "&" at the very end stays
      // in the text.
      if (koi[i] != '&' && !out.marked) out.marked = out.text.size();
    }
    out.text += koi[i];
  }
  return out;
}

void MenuBarState::set_flag(int n, bool on) {
  // Flag n lives in bit n, so this check keeps the shift in range and the unused bit 0 clear.
  if (n < 1 || n > toolbar_flag_count) return;
  if (on) flags_.fetch_or(1u << n);
  else flags_.fetch_and(~(1u << n));
}

void MenuBarState::set_all_flags(bool on) { flags_.store(on ? all_flags : 0); }

bool MenuBarState::item_enabled(const ToolbarItem& item) const {
  if (item.effect == ToolbarEffect::spacer) return false;
  if (!flag(item.enable_flag)) return false;
  if (item.second_flag && !flag(item.second_flag)) return false;
  return true;
}

bool MenuBarState::menu_item_enabled(int id) const {
  // Command ids 1 to 3 equal the printer item numbers, so the id is passed on unchanged.
  if (id >= menu_command::print_setup && id <= menu_command::print_test) return printer_item_enabled(id);
  if (id == menu_command::end) return !(immediate_close_.load() && close_grey_depth_.load() > 0);
  return id == menu_command::about || id == menu_command::version;
}

void MenuBarState::apply_menu_state(int n) {
  if (n == -1) {
    set_all_flags(true);
    printer_items_.store(all_printer_items);
    close_grey_depth_.store(0);
  } else if (n == 0) {
    // Leaving more sections than were entered leaves the item enabled.
    int d = close_grey_depth_.load();
    // A failed exchange reloads d, so the loop retries with the current depth and stops at 0
    // instead of going below it.
    while (d > 0 && !close_grey_depth_.compare_exchange_weak(d, d - 1)) {
    }
  } else if (n == 1) {
    close_grey_depth_.fetch_add(1);
  } else if (n >= 2 && n <= 4) {
    printer_items_.fetch_or(1u << (n - 1));
  } else if (n >= 5 && n <= 7) {
    // Both printer ranges end at bits 1 to 3: 2 sets bit 1 (2 - 1) and 5 clears it (5 - 4).
    printer_items_.fetch_and(~(1u << (n - 4)));
  } else if (n >= 11 && n <= 10 + toolbar_flag_count) {
    set_flag(n - 10, true);
  } else if (n >= 31 && n <= 30 + toolbar_flag_count) {
    set_flag(n - 30, false);
  } else if (n == 50 || n == 51) {
    set_all_flags(n == 50);
  } else if (n == 98 || n == 99) {
    immediate_close_.store(n == 98);
  }
}

ToolbarAction MenuBarState::action_of(size_t index) const {
  ToolbarAction a;
  if (index >= toolbar_items.size()) return a;
  const ToolbarItem& item = toolbar_items[index];
  // An empty action means that nothing happens, which also covers an index out of range and the
  // editor items while no editor runs.
  if (!item_enabled(item)) return a;
  switch (item.effect) {
    case ToolbarEffect::spacer: break;
    case ToolbarEffect::key: a.key = item.key; break;
    case ToolbarEffect::help_key:
      a.key = item.key;
      a.help_key = true;
      break;
    case ToolbarEffect::print_screen: a.print_screen = int(item.key); break;
    case ToolbarEffect::editor_key:
      if (editor_running()) a.key = item.key;
      break;
    case ToolbarEffect::editor_search:
      if (editor_running()) {
        a.key = item.key;
        a.editor_search = true;
      }
      break;
  }
  return a;
}

bool MenuBarState::click(size_t index, KeySink& keys) {
  const ToolbarAction a = action_of(index);
  // A print-screen item ends here: it leaves a request to be taken and puts no key into the ring.
  if (a.print_screen) {
    print_screen_.store(a.print_screen);
    return true;
  }
  if (!a.key) return false;
  // The flags go up before the key, so that the interpreter that wakes for
  // the key finds them.
  if (a.help_key) menu_keys_.fetch_add(1);
  if (a.editor_search) editor_search_.store(true);
  keys.push(a.key);
  return true;
}

namespace {
constexpr const char* printing_unavailable = "Tisk zatím není k dispozici.";
constexpr int information_icon = 1, warning_icon = 2, ok_button = 1;  // of ConsoleHost::message_box_buttons
}  // namespace

bool serve_menu_command(ConsoleHost& console, MenuBarState& state) {
  // The boxes wait for keys, and every wait runs this again: one box at a
  // time, the next choice stays pending until the box is closed.
  if (state.serving() || !state.pending_command()) return false;
  const int id = state.take_command();
  state.set_serving(true);
  // Clears the serving flag on every way out, exceptions included; left set, it would block all
  // later choices.
  struct Reset {
    MenuBarState& s;
    ~Reset() { s.set_serving(false); }
  } reset{state};
  switch (id) {
    case menu_command::print_setup:
    case menu_command::print_parameters:
    case menu_command::print_test: {
      if (state.printing_service())
        if (std::optional<MenuBarState::Box> box = state.printing_service()(id)) {
          console.message_box_buttons(box->text, box->title, information_icon, ok_button, 1);
          return true;
        }
      // Reached without a service or when it returned no box. The index id - 1 holds because the
      // printer items are the first three rows of popup_menu_items.
      MenuLabel caption = menu_label(popup_menu_items[size_t(id - 1)].text);
      console.message_box_buttons(koi8::from_utf8(printing_unavailable), caption.text, warning_icon, ok_button, 1);
      return true;
    }
    case menu_command::about: show_about_box(console); return true;
    case menu_command::version: show_version_box(console); return true;
    default: return false;
  }
}

}  // namespace sestava::console
