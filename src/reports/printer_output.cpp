#include "reports/printer_output.h"

#include "reports/attributed_line.h"

namespace sestava::reports {

namespace {

constexpr int sequence_init_1 = 3;
constexpr int sequence_init_2 = 4;
constexpr int sequence_alternative = 5;
constexpr int sequence_normal = 6;  // also the reset sequence
constexpr uint8_t no_equivalent = '.';

void append_attribute_sequences(const PrinterDriver& d, uint8_t from, uint8_t to, std::string& out) {
  const int digits_to[3] = {to & 7, (to >> 3) & 7, (to >> 6) & 3};
  const int digits_from[3] = {from & 7, (from >> 3) & 7, (from >> 6) & 3};
  for (int g = 0; g < 3; ++g) {
    if (digits_to[g] == digits_from[g]) continue;
    const auto& group = d.attribute_sequences[size_t(g)];
    if (size_t(digits_to[g]) < group.size()) out += group[size_t(digits_to[g])];
  }
}

}  // namespace

std::string printer_start_bytes(const PrinterDriver& d, bool reset) {
  std::string out;
  if (!d.loaded() || d.windows_type()) return out;
  if (reset) out += d.control[sequence_normal];
  out += d.control[sequence_init_1];
  out += d.control[sequence_init_2];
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
        if (r.colour < drawing_colour_first) {
          append_attribute_sequences(d, state.attribute, r.attribute, out);
          state.attribute = r.attribute;
        }
        break;
      case LineRun::Kind::control: out += char(r.byte); break;
      case LineRun::Kind::text:
        for (char ch : r.text) {
          uint8_t c = uint8_t(ch);
          if (c >= 128 && state.czech_unchanged) {
            out += ch;
            continue;
          }
          const CharacterEntry& e = d.table[c];
          uint8_t code = e.code ? e.code : (c < 128 ? c : no_equivalent);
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
