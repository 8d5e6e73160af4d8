// Output channels: small signed numbers naming where a text goes. 1..5 the
// current text window in colour classes 1..5, 6 the report output, 7 the
// message line, 8 the trace output, 100 the output log; a negative channel
// also echoes to the trace output while tracing is on.
#pragma once
#include <string>
#include <string_view>

namespace sestava {

class Runtime;

constexpr int channel_none = 0;
constexpr int channel_report = 6;
constexpr int channel_message_line = 7;
constexpr int channel_trace = 8;
constexpr int channel_log = 100;

// Writes text (KOI8-ČS) on a channel; put_line ends the line.
void put_text(Runtime& rt, int channel, std::string_view text);
void put_line(Runtime& rt, int channel, std::string_view text);

// A numbered message of the built-in table on a channel, as a line.
void put_message(Runtime& rt, int channel, int message_number);

// `_putscreen`: the text of every channel but 2, the report channel 6, the
// trace and the log goes to a file instead of the screen until the
// redirection ends; errors stay on the screen. False when the file cannot
// be created.
bool redirect_output(Runtime& rt, const std::string& path);
// Ends a redirection (the file is closed); false when writing it failed.
bool end_output_redirect(Runtime& rt);
bool output_redirected(Runtime& rt);

}  // namespace sestava
