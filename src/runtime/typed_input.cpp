#include "runtime/typed_input.h"

#include "runtime/line.h"
#include "runtime/runtime.h"
#include "runtime/text_files.h"

namespace sestava {

KeyCode read_answer_key(Runtime& rt) {
  // While the program waits for the user another program may read the
  // files it writes: they hold every line written so far.
  flush_text_output_quietly(rt);
  for (;;) {
    if (KeyCode k = rt.keys.read()) return k;
    if (rt.host.input_exhausted()) return key_escape;
    rt.host.idle_wait(100);
  }
}

std::optional<std::string> read_typed_line(Runtime& rt, const std::string& prompt) {
  flush_text_output_quietly(rt);  // as for read_answer_key
  if (!prompt.empty()) rt.host.window_text(prompt, 5);
  std::string text;
  for (;;) {
    KeyCode k = rt.keys.read();
    if (!k) {
      if (rt.host.input_exhausted()) {
        if (!text.empty()) {
          rt.host.window_newline();
          return text;
        }
        return std::nullopt;
      }
      rt.host.idle_wait(100);
      continue;
    }
    k &= 0xFFFF;
    if (k == key_enter) {
      rt.host.window_newline();
      return text;
    }
    if (k == key_escape) {
      rt.host.window_newline();
      return std::string();
    }
    if (k == 8) {
      if (!text.empty()) text.pop_back();
      continue;
    }
    if (k >= ' ' && k < 256 && k != 127 && text.size() < line_max_chars) {
      text.push_back(char(k));
      rt.host.window_text(std::string(1, char(k)), 5);
    }
  }
}

}  // namespace sestava
