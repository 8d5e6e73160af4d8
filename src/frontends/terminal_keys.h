// What the terminal in use sends for its special keys and how many colours
// it shows, from its terminfo entry (TERM): the Linux console sends
// "\e[[A" for F1, xterm "\eOP", others again something else.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace sestava {

struct TerminalKeySequence {
  std::string bytes;
  uint8_t virtual_key;
  uint32_t modifiers;
};

// The key sequences of the terminfo entry `term` (empty when there is none).
std::vector<TerminalKeySequence> terminfo_key_sequences(const char* term);
// The entry's number of colours (0 when unknown) and whether it says it
// takes direct (24-bit) colours.
struct TerminfoColours {
  int colours = 0;
  bool direct = false;
};
TerminfoColours terminfo_colours(const char* term);

}  // namespace sestava
