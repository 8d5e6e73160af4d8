/*
 * Cuts a text into lines in one pass from LF to LF, handing out views and copying nothing.
 */
#include "base/text_lines.h"

namespace sestava {

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    // After an unended last line this is size + 1, which ends the loop.
    pos = end + 1;
  }
  return lines;
}

}  // namespace sestava
