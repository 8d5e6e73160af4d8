/*
 * Builds printer bytes as plain strings; nothing is sent from here. The start bytes come first,
 * then each attributed line is decoded into runs, and attribute changes and characters are looked
 * up in the driver's tables. TranslationState remembers what the printer was last told, so a
 * sequence goes out on a change, and lines of one report must be translated in printing order with
 * the same state.
 */
#include "reports/printer_output.h"

#include "reports/attributed_line.h"

namespace sestava::reports {

namespace {

constexpr int sequence_init_1 = 3;
constexpr int sequence_init_2 = 4;
constexpr int sequence_alternative = 5;
constexpr int sequence_normal = 6;  // also the reset sequence
constexpr uint8_t no_equivalent = '.';

// An attribute whose high digit is 3 (condensed pitch at 8 lines per
// inch) is one control sequence of its own: 6 + its low digit.
constexpr int condensed_high_digit = 3;

// The attribute byte is read as octal digits, and a group sends its sequence when its digit
// differs. From 0x11 to 0x12 the digits go from 1, 2, 0 to 2, 2, 0, so just entry 2 of group 0 is
// sent. A digit beyond the group's size sends nothing.
void append_attribute_sequences(const PrinterDriver& d, uint8_t from, uint8_t to, std::string& out) {
  if ((to >> 4) == condensed_high_digit) {
    // 0x32 gives 6 + 2, control sequence 8; a number past control_sequence_last is dropped.
    size_t n = size_t(sequence_normal + (to & 15));
    if (n <= size_t(control_sequence_last)) out += d.control[n];
    return;
  }
  // The complement differs from `to` in every bit, hence in all three digits, so no group is
  // skipped below.
  if ((from >> 4) == condensed_high_digit) from = uint8_t(~to);  // every group is chosen again
  const int digits_to[3] = {to & 7, (to >> 3) & 7, (to >> 6) & 3};
  const int digits_from[3] = {from & 7, (from >> 3) & 7, (from >> 6) & 3};
  for (int g = 0; g < 3; ++g) {
    if (digits_to[g] == digits_from[g]) continue;
    const auto& group = d.attribute_sequences[size_t(g)];
    if (size_t(digits_to[g]) < group.size()) out += group[size_t(digits_to[g])];
  }
}

// A zero third byte is left alone: in ESC/P, ESC C NUL announces a length in inches in the byte
// after it.
std::string with_page_length(const PrinterDriver& d, const std::string& sequence, int page_length) {
  // ra:n: a needle printer's page length in lines is the count byte of
  // its ESC 'C' n sequence.
  if (page_length < 0 || !d.needle() || sequence.size() < 3 || sequence[0] != '\x1b' || sequence[1] != 'C' ||
      sequence[2] == '\0')
    return sequence;
  std::string s = sequence;
  s[2] = char(uint8_t(page_length));
  return s;
}

}  // namespace

std::string printer_start_bytes(const PrinterDriver& d, bool reset, int needle_page_length) {
  std::string out;
  if (!d.loaded() || d.windows_type()) return out;
  if (reset) out += d.control[sequence_normal];
  out += with_page_length(d, d.control[sequence_init_1], needle_page_length);
  out += with_page_length(d, d.control[sequence_init_2], needle_page_length);
  bool uses_alternative = false;
  for (const CharacterEntry& e : d.table) uses_alternative |= e.kind == 1;
  if (d.kind == PrinterKind::needle1 && (uses_alternative || d.third != 0))
    for (const FontRecord& f : d.fonts) out += f.bytes;
  out += d.control[sequence_alternative];
  return out;
}

std::string translate_line(const PrinterDriver& d, std::string_view line, TranslationState& state) {
  std::string out;
  out.reserve(line.size() + 8);
  for (const LineRun& r : decode_line(line)) {
    switch (r.kind) {
      case LineRun::Kind::attribute:
        // Runs with drawing colours leave the state untouched, so the next attribute is still
        // compared with what was really sent.
        if (r.colour < drawing_colour_first) {
          append_attribute_sequences(d, state.attribute, r.attribute, out);
          state.attribute = r.attribute;
        }
        break;
      case LineRun::Kind::control: out += char(r.byte); break;
      case LineRun::Kind::text:
        for (char ch : r.text) {
          uint8_t c = uint8_t(ch);
          // This test precedes the table lookup, so such a character never switches the character
          // set.
          if (c >= 128 && state.czech_unchanged) {
            out += ch;
            continue;
          }
          const CharacterEntry& e = d.table[c];
          // Code 0 means no table entry: 0x41 then goes out as itself, 0xE1 as a dot.
          uint8_t code = e.code ? e.code : (c < 128 ? c : no_equivalent);
          // Kinds 0, 1, 1, 0 cost two switches, not four; the flag outlives the line.
          if (e.kind == 1 && !state.alternative_set) {
            out += d.control[sequence_alternative];
            state.alternative_set = true;
          } else if (e.kind == 0 && state.alternative_set) {
            out += d.control[sequence_normal];
            state.alternative_set = false;
          }
          out += char(code);
        }
        break;
      default: break;  // table markers and embedded objects do not reach a port printer
    }
  }
  return out;
}

std::string translate_line(const PrinterDriver& d, std::string_view line, uint8_t& attribute) {
  TranslationState s;
  s.attribute = attribute;
  std::string out = translate_line(d, line, s);
  attribute = s.attribute;
  return out;
}

}  // namespace sestava::reports

namespace sestava::reports {

std::string attribute_sequences(const PrinterDriver& d, uint8_t from, uint8_t to) {
  std::string out;
  append_attribute_sequences(d, from, to, out);
  return out;
}

}  // namespace sestava::reports
