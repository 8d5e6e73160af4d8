/*
 * Carries parsed settings into a running console, manages three switchable keyboard layouts, and
 * builds a console whose keys come from a prepared list. The two apply functions overwrite host
 * state only where a setting was given. A layout must have been loaded before it can be selected
 * or reached by cycling.
 */
#include "console/console_setup.h"

#include <algorithm>

#include "base/error.h"

namespace sestava::console {

void apply_init_settings(ConsoleHost& host, const InitSettings& s) {
  auto& entries = host.colour_entries();
  for (int i = 0; i < initx_colour_entries && i < colour_entry_count; ++i)
    if (s.colour_given[size_t(i)]) entries[size_t(i)] = s.colours[size_t(i)];
  Screen& screen = host.screen();
  screen.apply_colour_scheme(ColourScheme(std::clamp(s.colour_scheme, 0, 3)), s.user_colours, s.user_colour_count);
  for (size_t i = 0; i < s.user_pairs.size() && i < 14; ++i) screen.set_user_pair(int(i), s.user_pairs[i].fg, s.user_pairs[i].bg);
  // Comes after the table copy, so an explicit default attribute wins over a given entry 0.
  if (s.default_attribute) entries[colour_entry::text] = *s.default_attribute;
  // Any other mode, or a nonzero graphics value, leaves the current mode alone.
  if (s.graphics == 0 && (s.screen_mode == 13 || s.screen_mode == 15 || s.screen_mode == 25 || s.screen_mode == 99))
    screen.set_mode(s.screen_mode);
}

void apply_key_settings(ConsoleHost& host, const KeySettings& k) {
  if (k.list) {
    // Starts from the defaults, not the host's present keys: a list of 5 replaces the first 5 and
    // resets the rest. Without a list the present keys stay.
    ListKeys keys = default_list_keys;
    for (size_t i = 0; i < k.list->size() && i < keys.size(); ++i) keys[i] = (*k.list)[i];
    host.list_keys() = keys;
  }
  if (!k.line_editor) return;
  EditorKeys keys = default_editor_keys;
  for (size_t i = 0; i < k.line_editor->size() && i < keys.size(); ++i) keys[i] = (*k.line_editor)[i];
  host.editor().set_keys(keys);
}

int LayoutSet::load(const std::string& dir) {
  int n = 0;
  for (int i = 0; i < 3; ++i) {
    std::string path = dir.empty() ? layout_files[i].file : dir + "/" + layout_files[i].file;
    try {
      loaded_[size_t(i)] = layouts_[size_t(i)].load(path);
    } catch (const Unwind&) {
      // A bad line leaves the layout partly loaded, as it stands.
      loaded_[size_t(i)] = true;
    }
    n += loaded_[size_t(i)];
  }
  return n;
}

bool LayoutSet::select(int n) {
  if (n < 0 || n > 2 || !loaded_[size_t(n)]) return false;
  active_ = n;
  return true;
}

bool LayoutSet::next() {
  for (int k = 1; k <= 3; ++k) {
    // With nothing active (-1), k = 1 gives 3 % 3 = 0, the first layout. From 1 the order is 2, 0,
    // 1, so a sole loaded layout selects itself again.
    int n = ((active_ < 0 ? -1 : active_) + k + 3) % 3;
    if (loaded_[size_t(n)]) {
      active_ = n;
      return true;
    }
  }
  return false;
}

void enable_layout_switching(ConsoleHost& host, LayoutSet& layouts) { host.set_layouts(&layouts); }

HeadlessConsole::HeadlessConsole(const ConsoleOptions& options, const std::vector<KeyCode>& keys)
    : HeadlessConsole(Owned{}, options, keys) {}

// The base class is built before queue_, so the queue arrives in `owned`; moving the pointer
// afterwards leaves the queue at the address the base received.
HeadlessConsole::HeadlessConsole(Owned owned, const ConsoleOptions& options, const std::vector<KeyCode>& keys)
    : ConsoleHost(options, owned.q.get(), nullptr), queue_(std::move(owned.q)) {
  for (KeyCode k : keys) {
    if (k == key::ctrl_c) queue_->push_break();
    else queue_->push(k);
  }
}

std::unique_ptr<HeadlessConsole> make_headless_host(const ConsoleOptions& options, std::string_view key_file_utf8) {
  return std::make_unique<HeadlessConsole>(options, parse_key_script(key_file_utf8));
}

}  // namespace sestava::console
