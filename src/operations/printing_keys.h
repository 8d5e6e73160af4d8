// The keyboard checked while an operation prints or shows lines: Esc or C
// stops, S or Ctrl+S pauses until Q or Ctrl+Q. Other keys stay in the ring
// for the questions that follow. A pause that nobody can end (a finished
// key file, a closed terminal) ends as a stop instead of waiting forever.
#pragma once

namespace sestava {
class Runtime;
}

namespace sestava::operations {

// The completion state of an operation stopped by its user while printing.
constexpr int stopped_by_key = 88;

// True when the user asked to stop.
bool stop_requested(Runtime& rt);

}  // namespace sestava::operations
