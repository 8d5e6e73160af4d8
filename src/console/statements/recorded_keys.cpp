#include "console/statements/recorded_keys.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "console/console_host.h"
#include "runtime/runtime.h"

namespace sestava {

std::string recorded_keys_path(const Runtime& rt) {
  if (rt.settings.log_dir.empty()) return {};
  return rt.settings.log_dir + "/" + recorded_keys_file;
}

void start_key_recording(Runtime& rt, console::ConsoleHost& c) {
  if (c.keys().recording()) return;
  RecordedKeys& r = rt.slots.get<RecordedKeys>();
  r.last.clear();
  r.have = true;
  // The file is written as keys come, so that a run that ends in the middle
  // of a recording still leaves what was typed.
  auto file = std::make_shared<std::ofstream>();
  const std::string path = recorded_keys_path(rt);
  if (!path.empty()) file->open(path, std::ios::binary | std::ios::trunc);
  c.keys().record([&rt, file](std::string_view chunk) {
    rt.slots.get<RecordedKeys>().last += chunk;
    if (*file) {
      file->write(chunk.data(), std::streamsize(chunk.size()));
      file->flush();
    }
  });
  c.message_line(c.from_utf8("Záznam kláves: konec Ctrl+A, přehrání Ctrl+F10"));
}

void replay_recorded_keys(Runtime& rt, console::ConsoleHost& c) {
  // Keys played while recording would be recorded again, without end.
  if (c.keys().recording() || c.keys().playing()) return;
  RecordedKeys& r = rt.slots.get<RecordedKeys>();
  std::string script = r.last;
  if (!r.have) {
    const std::string path = recorded_keys_path(rt);
    std::ifstream in(path, std::ios::binary);
    if (in) {
      std::ostringstream all;
      all << in.rdbuf();
      script = all.str();
    }
  }
  if (script.empty()) {
    c.beep();
    return;
  }
  c.keys().play(
      std::move(script), [&c](const std::string& text) { c.message_line(text); },
      [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); });
}

}  // namespace sestava
