// The heading an operation puts over its report. Each of its lines is kept
// whole up to the report's width; a line that is wider is cut there and the
// user hears of it once (error 408), so that no part of a heading is lost
// without a word. The statement goes on after the message.
#pragma once
#include <string>

namespace sestava {
class Runtime;
}

namespace sestava::operations {

// `first_line_width` is the room of the first line when something follows
// it on the same line (the date after a tbn heading); -1: `width`.
std::string heading_within_width(Runtime& rt, const std::string& heading, int width, int first_line_width = -1);

}  // namespace sestava::operations
