// Putting a console together: the init file's settings applied to it, the
// keyboard layouts and their hot key, and the headless console whose keys
// come from a key file.
#pragma once
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "console/console_host.h"
#include "console/init_file.h"
#include "console/key_layout.h"
#include "console/queued_keys.h"

namespace sestava::console {

// Colour entries, colour scheme and user colours, user colour pairs, the
// text mode and the default attribute of an init file.
void apply_init_settings(ConsoleHost& host, const InitSettings& settings);
// The line editor's keys of a key settings file (the other tables belong
// to the editors that own them).
void apply_key_settings(ConsoleHost& host, const KeySettings& settings);

// The three keyboard layouts; Ctrl+F2 switches to the next one that could
// be read and shows its letter on the status line.
class LayoutSet {
 public:
  // Reads "angl.kla", "ceska.kla" and "slov.kla" from `dir`; a file that
  // is missing leaves its layout out. Returns how many were read.
  int load(const std::string& dir);
  // Chooses layout 0..2 (English, Czech, Slovak); false when not loaded.
  bool select(int n);
  // The next loaded layout after the active one; false when none.
  bool next();
  int active() const { return active_; }
  char letter() const { return active_ >= 0 ? layout_files[active_].letter : ' '; }
  const KeyLayout* layout() const { return active_ >= 0 ? &layouts_[size_t(active_)] : nullptr; }

 private:
  std::array<KeyLayout, 3> layouts_{};
  std::array<bool, 3> loaded_{};
  int active_ = -1;
};

// Hooks Ctrl+F2 to the layouts: it switches, or beeps when none is there.
void enable_layout_switching(ConsoleHost& host, LayoutSet& layouts);

// A console whose keys come from a key file: when they are used up, input
// is exhausted (waits answer Esc, message boxes do not wait).
class HeadlessConsole : public ConsoleHost {
 public:
  explicit HeadlessConsole(const ConsoleOptions& options = {}, const std::vector<KeyCode>& keys = {});
  QueuedKeys& queue() { return *queue_; }

 private:
  // Owned ahead of the host that reads it.
  struct Owned {
    std::unique_ptr<QueuedKeys> q = std::make_unique<QueuedKeys>();
  };
  HeadlessConsole(Owned owned, const ConsoleOptions& options, const std::vector<KeyCode>& keys);
  std::unique_ptr<QueuedKeys> queue_;
};
// The headless console with the keys of a key file's text (error 191 for a
// name that is not in the key-name table). Ctrl+C in it raises the break
// flag, as the keyboard would.
std::unique_ptr<HeadlessConsole> make_headless_host(const ConsoleOptions& options, std::string_view key_file_utf8);

}  // namespace sestava::console
