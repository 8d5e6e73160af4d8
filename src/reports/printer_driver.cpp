/*
 * Turns the text of a printer driver file into a PrinterDriver, or into an error number with a
 * short detail. Parsing runs strictly from top to bottom: the first line, an optional settings
 * line, the table lines, then a free stream of sequences that may break across lines, with the
 * fonts last. The order matters, because the kind from the first line decides how the tail is read
 * and the sequence area limits what follows. A failed check throws a Failure, which the entry
 * point turns into the result, so a half-filled driver never leaves the parser.
 */
#include "reports/printer_driver.h"

#include <cctype>
#include <cstdint>

#include "base/error_numbers.h"
#include "base/text_lines.h"

namespace sestava::reports {

namespace {

// Seconds. A settings line gives 120, or 1800 when its column 21 holds '-'; 5000 stays when the
// file has no settings line.
constexpr int timeout_with_settings = 120;
constexpr int timeout_long = 1800;
constexpr int timeout_without_settings = 5000;
constexpr int pairs_per_line = 10;
constexpr int pairs_last_line = 6;
constexpr int windows_font_numbers = 7;
constexpr int windows_fonts_max = 100;
constexpr int laser_font_files_max = 99;

struct Failure {
  int error;
  std::string detail;
};

// Numbers of one line separated by blanks or commas; nullopt when a token
// is no number or a number lies outside [lo, hi].
std::optional<std::vector<int64_t>> numbers_of(std::string_view line, int64_t lo, int64_t hi) {
  std::vector<int64_t> out;
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ' ' || c == ',' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    bool negative = false;
    if (c == '-' || c == '+') negative = c == '-', ++i;
    // A sign needs a digit directly after it, so "- 5" is refused, as is a character that is
    // neither separator nor digit.
    if (i >= line.size() || !std::isdigit(uint8_t(line[i]))) return std::nullopt;
    int64_t v = 0;
    while (i < line.size() && std::isdigit(uint8_t(line[i]))) {
      v = v * 10 + (line[i] - '0');
      // Checked after every digit, so v is at most 2^40 before the next multiplication by ten and
      // cannot overflow 64 bits, however long the run of digits is.
      if (v > (int64_t(1) << 40)) return std::nullopt;
      ++i;
    }
    if (negative) v = -v;
    if (v < lo || v > hi) return std::nullopt;
    out.push_back(v);
  }
  return out;
}

// Reads byte sequences (numbers ended by '.') from the lines after `at`.
class SequenceReader {
 public:
  // Only a reference to the lines is kept, so the vector must outlive the reader. `at` is the
  // index, from zero, of the first line to read.
  SequenceReader(const std::vector<std::string>& lines, size_t at) : lines_(lines), line_(at) {}
  bool at_end() {
    skip_space();
    return line_ >= lines_.size();
  }
  // One sequence; nullopt at the end of the file or on a bad token.
  std::optional<std::string> next() {
    std::string out;
    // "27 64." gives the two bytes 1B 40, and a lone "." gives an empty sequence, which is valid
    // and not the same as nullopt. A sequence may run over several lines, but a single number ends
    // with its line.
    for (;;) {
      skip_space();
      if (line_ >= lines_.size()) return std::nullopt;
      const std::string& l = lines_[line_];
      char c = l[pos_];
      if (c == '.') {
        ++pos_;
        return out;
      }
      if (!std::isdigit(uint8_t(c))) return std::nullopt;
      int v = 0;
      while (pos_ < l.size() && std::isdigit(uint8_t(l[pos_]))) {
        v = v * 10 + (l[pos_] - '0');
        if (v > 255) return std::nullopt;
        ++pos_;
      }
      out += char(v);
    }
  }
  // A quoted text on the current line (the face name of a font record).
  std::optional<std::string> quoted() {
    skip_space();
    // The closing quote must stand on the same line, and a quote inside the name cannot be
    // escaped.
    if (line_ >= lines_.size() || lines_[line_][pos_] != '"') return std::nullopt;
    const std::string& l = lines_[line_];
    size_t end = l.find('"', pos_ + 1);
    if (end == std::string::npos) return std::nullopt;
    std::string out = l.substr(pos_ + 1, end - pos_ - 1);
    pos_ = end + 1;
    return out;
  }

 private:
  // Stops on a character that is no separator, or past the last line. The other methods index the
  // line right after this call with only a check of line_, so that guarantee must hold.
  void skip_space() {
    while (line_ < lines_.size()) {
      const std::string& l = lines_[line_];
      while (pos_ < l.size() && (l[pos_] == ' ' || l[pos_] == ',' || l[pos_] == '\t' || l[pos_] == '\r')) ++pos_;
      if (pos_ < l.size()) return;
      ++line_;
      pos_ = 0;
    }
  }
  const std::vector<std::string>& lines_;
  size_t line_;
  size_t pos_ = 0;
};

// Reads a number from a fixed column range: leading blanks are skipped, and the first character
// that is no digit of the base ends it. "021" in base 8 gives 2 * 8 + 1 = 17, that is 0x11. The
// result is -1 when no digit was found, which callers tell apart from a real 0.
int field_number(std::string_view line, size_t column, size_t width, int base) {
  int v = 0;
  bool any = false;
  for (size_t i = column; i < column + width && i < line.size(); ++i) {
    char c = line[i];
    if (c == ' ') {
      if (any) break;
      continue;
    }
    if (c < '0' || c >= char('0' + base)) break;
    v = v * base + (c - '0');
    any = true;
  }
  return any ? v : -1;
}

// Columns count from zero, and the line must not be empty. A number field that is missing or
// unreadable keeps the preset of the struct; 0 is also ignored for lines and width, but accepted
// for the attribute and the font.
void read_settings_line(PrinterDriver& d, std::string_view s) {
  d.has_settings = true;
  d.single_sheets = s[0] == '+';
  if (int a = field_number(s, 6, 3, 8); a >= 0) d.attribute = uint8_t(a & 0xFF);
  if (int n = field_number(s, 12, 3, 10); n > 0) d.lines_per_page = n;
  if (int w = field_number(s, 18, 3, 10); w > 0) d.line_width = w;
  d.progress_dialog = s.size() > 15 && s[15] == '+';
  d.timeout_seconds = s.size() > 21 && s[21] == '-' ? timeout_long : timeout_with_settings;
  // Two layouts: with "FO" in columns 22-23 the default font follows in 24-25 and the printer name
  // starts at 27, if column 26 is '+'; otherwise the name starts at 22, directly after the sign in
  // column 21.
  if (s.size() > 25 && s[22] == 'F' && s[23] == 'O') {
    if (int f = field_number(s, 24, 2, 10); f >= 0) d.default_font = f;
    if (s.size() > 26 && s[26] == '+') d.printer_font = std::string(s.substr(27, 20));
  } else if (s.size() > 22 && (s[21] == '+' || s[21] == '-')) {
    d.printer_font = std::string(s.substr(22, 20));
  }
  while (!d.printer_font.empty() && d.printer_font.back() == ' ') d.printer_font.pop_back();
}

PrinterDriver parse(std::string_view text) {
  std::vector<std::string> lines;
  for (std::string_view l : split_lines(text)) lines.emplace_back(l);
  while (!lines.empty() && lines.back().find_first_not_of(" \t\r") == std::string::npos) lines.pop_back();
  // Trailing blank lines are already gone, so a file of nothing but blanks counts as empty too.
  if (lines.empty()) throw Failure{errors::printer_driver_missing, "empty"};
  PrinterDriver d;
  // First line: type code, sequence area, third number, port[:mask].
  std::string first = lines[0];
  std::string mask;
  if (size_t colon = first.find(':'); colon != std::string::npos) {
    mask = first.substr(colon + 1);
    first.resize(colon);
  }
  auto head = numbers_of(first, 0, sequence_area_max);
  if (!head || head->size() < 4) throw Failure{errors::printer_driver_header, "line 1"};
  d.type_code = int((*head)[0]);
  if (d.type_code > 999) throw Failure{errors::printer_driver_header, "type"};
  // The three decimal digits are taken apart: 113 gives kind 3 (laser), graphic class 1 and
  // spooled_raw true.
  int u = d.type_code % 10;
  if (u > 5) throw Failure{errors::printer_driver_header, "type"};
  d.kind = PrinterKind(u);
  d.graphic_class = d.type_code / 10 % 10;
  d.spooled_raw = d.type_code / 100 == 1;
  d.sequence_area = int((*head)[1]) + sequence_area_extra;
  d.third = int((*head)[2]);
  d.port = int((*head)[3]);
  if (d.port > 9) throw Failure{errors::printer_driver_header, "port"};
  // Without a mask after the colon status_mask keeps its preset of 255.
  if (!mask.empty()) {
    auto m = numbers_of(mask, 0, 255);
    if (!m || m->size() != 1) throw Failure{errors::printer_driver_header, "mask"};
    d.status_mask = int((*m)[0]);
  }
  // For laser types the third number of the file is still required, but its value is replaced by
  // the fixed font area size.
  if (d.kind == PrinterKind::laser) d.third = laser_font_area;
  if (d.kind == PrinterKind::none) throw Failure{errors::printer_driver_header, "type 0"};
  size_t at = 1;
  d.timeout_seconds = timeout_without_settings;
  if (at < lines.size() && !lines[at].empty() && (lines[at][0] == '+' || lines[at][0] == '-'))
    read_settings_line(d, lines[at++]);
  // Character table.
  for (int row = 0; row < character_table_lines; ++row, ++at) {
    int pairs = row == character_table_lines - 1 ? pairs_last_line : pairs_per_line;
    if (at >= lines.size()) throw Failure{errors::printer_driver_table, "line " + std::to_string(at + 1)};
    auto n = numbers_of(lines[at], 0, 255);
    if (!n || n->size() != size_t(pairs * 2)) throw Failure{errors::printer_driver_table, "line " + std::to_string(at + 1)};
    for (int p = 0; p < pairs; ++p) {
      CharacterEntry& e = d.table[size_t(row * pairs_per_line + p)];
      e.code = uint8_t((*n)[size_t(2 * p)]);
      e.kind = uint8_t((*n)[size_t(2 * p + 1)]);
    }
  }
  // Sequences, counted against the sequence area.
  SequenceReader r(lines, at);
  long used = 0;
  // Takes the next sequence and adds its length to the running total, so that all attribute and
  // control sequences together fit in the sequence area. An empty sequence costs nothing but still
  // fills its place.
  auto sequence = [&](const char* what) {
    std::optional<std::string> s = r.next();
    if (!s) throw Failure{errors::printer_driver_sequences, what};
    used += long(s->size());
    if (used > d.sequence_area) throw Failure{errors::printer_driver_sequences, "area"};
    return *s;
  };
  for (int g = 0; g < 3; ++g)
    for (int i = 0; i < attribute_group_sizes[g]; ++i) d.attribute_sequences[size_t(g)].push_back(sequence("attribute"));
  for (int i = control_sequence_first; i <= control_sequence_last; ++i) d.control[size_t(i)] = sequence("control");
  if (d.kind == PrinterKind::laser) {
    std::optional<std::string> count = r.next();
    // The count is written like a sequence: "5." gives one byte of value 5, and a lone "." means
    // no font files.
    if (!count || count->size() > 1 || (count->size() == 1 && uint8_t((*count)[0]) > laser_font_files_max))
      throw Failure{errors::printer_driver_sequences, "font count"};
    d.laser_font_files = count->empty() ? 0 : uint8_t((*count)[0]);
  }
  // Font area: a header of three bytes, then the records.
  if (r.at_end()) return d;
  std::optional<std::string> header = r.next();
  if (!header || header->size() != 3) throw Failure{errors::printer_driver_sequences, "font header"};
  for (int i = 0; i < 3; ++i) d.font_header[i] = uint8_t((*header)[size_t(i)]);
  int record_size = d.font_header[0], count = d.font_header[1];
  if (d.windows_type()) {
    if (count > windows_fonts_max) throw Failure{errors::printer_driver_sequences, "fonts"};
    for (int i = 0; i < count; ++i) {
      // A Windows record is a sequence of exactly seven numbers followed by the quoted face name;
      // the record size in the header is not used here.
      std::optional<std::string> numbers = r.next();
      if (!numbers || numbers->size() != windows_font_numbers) throw Failure{errors::printer_driver_sequences, "font"};
      std::optional<std::string> face = r.quoted();
      if (!face) throw Failure{errors::printer_driver_sequences, "face"};
      FontRecord f;
      for (char c : *numbers) f.numbers.push_back(uint8_t(c));
      f.face = *face;
      d.fonts.push_back(std::move(f));
    }
  } else {
    // Laser fonts have an area of their own, while needle fonts share what the sequences left
    // over. Size and count go up to 255 each, so the product is checked before any record is read:
    // 100 records of 50 bytes make 5000 and exceed the laser limit of 4520.
    long limit = d.kind == PrinterKind::laser ? laser_font_area : d.sequence_area - used;
    if (long(record_size) * count > limit) throw Failure{errors::printer_driver_sequences, "font area"};
    for (int i = 0; i < count; ++i) {
      std::optional<std::string> bytes = r.next();
      if (!bytes || bytes->size() != size_t(record_size)) throw Failure{errors::printer_driver_sequences, "font"};
      FontRecord f;
      f.bytes = *bytes;
      d.fonts.push_back(std::move(f));
    }
  }
  return d;
}

}  // namespace

// The driver is assigned only when parse returns, so after a Failure it stays empty and the error
// is set.
DriverLoad parse_printer_driver(std::string_view text) {
  DriverLoad load;
  try {
    load.driver = parse(text);
  } catch (const Failure& f) {
    load.error = f.error;
    load.detail = f.detail;
  }
  return load;
}

// Ids start at 2, so index 0 gives id 2.
std::string laser_font_id_sequence(int font_index) {
  return "\x1b*c" + std::to_string(2 + font_index) + "D";
}

}  // namespace sestava::reports
