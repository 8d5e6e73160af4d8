#include "runtime/output.h"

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

void emit(Runtime& rt, int channel, std::string_view text, bool end_line) {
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
void put_line(Runtime& rt, int channel, std::string_view text) { emit(rt, channel, text, true); }
void put_message(Runtime& rt, int channel, int n) { put_line(rt, channel, message(n)); }

}  // namespace sestava
