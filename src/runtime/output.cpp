#include "runtime/output.h"

#include "base/text_file_encoding.h"

#include <cstdio>

#include "base/koi8.h"
#include "runtime/messages.h"
#include "runtime/options.h"
#include "runtime/runtime.h"
#include "runtime/tracing.h"

namespace sestava {
namespace {

void trace_echo(Runtime& rt, std::string_view text) {
  if (!rt.tracing) return;
  // The trace window or the trace file of `.et`, passwords masked (tracing.cpp).
  write_trace(rt, text);
}

// The file output goes to while `_putscreen` redirects it.
struct OutputRedirect {
  std::FILE* file = nullptr;
  ~OutputRedirect() {
    if (file) std::fclose(file);
  }
};

// Errors (written on negative channels) stay on the screen.
bool redirected_channel(int channel) {
  return channel == 1 || channel == 3 || channel == 4 || channel == 5 || channel == channel_message_line;
}

void emit(Runtime& rt, int channel, std::string_view text, bool end_line) {
  if (OutputRedirect* r = rt.slots.find<OutputRedirect>(); r && r->file && redirected_channel(channel)) {
    // Trailing zero bytes of a text are not written.
    while (!text.empty() && text.back() == '\0') text.remove_suffix(1);
    // Written as the program's text files are (UTF-8 with LF by default).
    const std::string bytes = end_line ? encode_text_file_line(rt.settings.text_files, text)
                                       : encode_text_file_text(rt.settings.text_files, text);
    std::fwrite(bytes.data(), 1, bytes.size(), r->file);
    return;
  }
  // Quiet mode keeps everything but errors (written on negative channels)
  // and the trace off the screen.
  if (channel > 0 && channel != channel_trace && option_on(rt, option::quiet)) return;
  if (channel < 0) {
    trace_echo(rt, text);
    channel = -channel;
  }
  switch (channel) {
    case channel_none:
    case 10:
      return;
    case channel_message_line:
      rt.host.message_line(text);
      return;
    case channel_trace:
      trace_echo(rt, text);
      return;
    case channel_log:
      return;
    case channel_report:
    default:
      if (channel >= 1 && channel <= 6) {
        int colour_class = channel == channel_report ? 5 : channel;
        if (!text.empty()) rt.host.window_text(text, colour_class);
        if (end_line) rt.host.window_newline();
      }
      return;
  }
}

}  // namespace

void put_text(Runtime& rt, int channel, std::string_view text) { emit(rt, channel, text, false); }

bool redirect_output(Runtime& rt, const std::string& path) {
  end_output_redirect(rt);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  rt.slots.get<OutputRedirect>().file = f;
  return true;
}

bool end_output_redirect(Runtime& rt) {
  OutputRedirect* r = rt.slots.find<OutputRedirect>();
  if (!r || !r->file) return true;
  bool ok = std::fclose(r->file) == 0;
  r->file = nullptr;
  return ok;
}

bool output_redirected(Runtime& rt) {
  OutputRedirect* r = rt.slots.find<OutputRedirect>();
  return r && r->file;
}
void put_line(Runtime& rt, int channel, std::string_view text) { emit(rt, channel, text, true); }
void put_message(Runtime& rt, int channel, int n) { put_line(rt, channel, message(n)); }

}  // namespace sestava
