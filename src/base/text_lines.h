// Splitting a text into its lines.
#pragma once
#include <string_view>
#include <vector>

namespace sestava {

// The lines of `text`, ended by LF or CR LF, without their line ends. A last
// line needs no line end; a line end at the very end starts no further
// (empty) line, so an empty text has no lines. A CR anywhere but right
// before an LF, or at the very end, stays part of its line. The views point
// into `text`.
std::vector<std::string_view> split_lines(std::string_view text);

}  // namespace sestava
