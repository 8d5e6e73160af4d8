// Attributed lines turned into the byte stream of a needle or laser printer
// through its driver: attribute sequences, the character table, the
// switches between the normal and the alternative character set.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "reports/printer_driver.h"

namespace sestava::reports {

struct TranslationState {
  uint8_t attribute = 0x11;
  bool alternative_set = false;
  bool czech_unchanged = false;  // `.lpczech`: characters >= 128 go out unchanged
};

// The bytes that start printing: the reset sequence (with `.lpreset`), the
// initialisation sequences 3 and 4, a type 1 printer's font area when it
// needs one, and sequence 5.
// `needle_page_length` (the `ra` switch, -1: none) replaces the count byte
// of an ESC 'C' n page-length sequence among the initialisation sequences.
std::string printer_start_bytes(const PrinterDriver& d, bool reset, int needle_page_length = -1);

// An attribute's sequences: group 0, 1 and 2 by the octal digits that
// changed; an attribute with high hex digit 3 (condensed pitch) sends
// control sequence 6 + its low digit instead.
std::string attribute_sequences(const PrinterDriver& d, uint8_t from, uint8_t to);

// One line's bytes. `state` carries the attribute and character set from
// one line to the next.
std::string translate_line(const PrinterDriver& d, std::string_view line, TranslationState& state);
// The same with a fresh state but for the attribute.
std::string translate_line(const PrinterDriver& d, std::string_view line, uint8_t& attribute);

}  // namespace sestava::reports
