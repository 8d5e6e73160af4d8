// The key recorder's keys: Alt+F10 starts recording the keys typed (Ctrl+A
// ends it), Ctrl+F10 plays the last recording back. A recording is a key
// script (names as byte 1 and three letters, characters as they are), kept
// for the run and written to "keys.rec" in the log directory, where the
// next run finds it again and a command file can play it like any script.
#pragma once
#include <string>

namespace sestava {

class Runtime;
namespace console {
class ConsoleHost;
}

constexpr const char* recorded_keys_file = "keys.rec";

struct RecordedKeys {
  std::string last;      // the last recording, complete or in progress
  bool have = false;     // `last` holds a recording of this run
};

// The file of the recordings (empty when there is no log directory).
std::string recorded_keys_path(const Runtime& rt);
void start_key_recording(Runtime& rt, console::ConsoleHost& console);
// Plays the last recording; the warning sound when there is none.
void replay_recorded_keys(Runtime& rt, console::ConsoleHost& console);

}  // namespace sestava
