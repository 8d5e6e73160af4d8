/*
 * Writes and reads report lines in which escapes stand among the text. Two functions append to a
 * line; `decode_line` cuts a line into runs, and the plain and tagged forms are both built from
 * those runs, so the rules about escape lengths stand in one place. Positions move by whole
 * escapes, which keeps their data bytes from being read as text or as further escapes.
 */
#include "reports/attributed_line.h"

#include <cstdio>

namespace sestava::reports {

void append_attribute(std::string& line, uint8_t attribute, uint8_t colour) {
  // Attribute and colour go in unchanged, even as 1 or 2: the decoder takes them by position.
  line += char(attribute_escape);
  line += char(attribute);
  line += char(colour);
}

void append_text(std::string& line, std::string_view text) {
  // One blank for one byte keeps the text's length, and so the columns.
  for (char c : text) line += (uint8_t(c) == attribute_escape || uint8_t(c) == object_escape) ? ' ' : c;
}

namespace {

// Bytes an embedded object of the given letter takes after the letter:
// 'L' a line or box record, 'S' and 'H' skipped records, 'O' nothing (it
// ends the line); any other letter a picture reference ended by a zero.
size_t object_length(uint8_t letter, std::string_view rest) {
  switch (letter) {
    case 'L': return 36;
    case 'S':
    case 'H': return 65;
    case 'O': return 0;
    default: {
      // The closing zero counts as part of the object; without one the object takes the rest of
      // the line.
      size_t end = rest.find('\0');
      return end == std::string_view::npos ? rest.size() : end + 1;
    }
  }
}

}  // namespace

std::vector<LineRun> decode_line(std::string_view line) {
  std::vector<LineRun> runs;
  auto text_run = [&]() -> std::string& {
    // Neighbouring characters join one run; a new one starts after any other kind.
    if (runs.empty() || runs.back().kind != LineRun::Kind::text) runs.push_back({});
    return runs.back().text;
  };
  for (size_t i = 0; i < line.size(); ++i) {
    uint8_t c = uint8_t(line[i]);
    if (c == attribute_escape) {
      if (i + 2 >= line.size()) break;
      LineRun r;
      r.kind = LineRun::Kind::attribute;
      r.attribute = uint8_t(line[i + 1]);
      r.colour = uint8_t(line[i + 2]);
      runs.push_back(r);
      i += 2;
    } else if (c == object_escape) {
      if (i + 1 >= line.size()) break;
      uint8_t letter = uint8_t(line[i + 1]);
      size_t n = object_length(letter, line.substr(i + 2));
      if (i + 2 + n > line.size()) break;
      LineRun r;
      r.kind = LineRun::Kind::object;
      // The run holds the letter and its n bytes without the escape. For 'L' that is 37 bytes, and
      // `i` moves on by 37 to the last of them.
      r.text = std::string(line.substr(i + 1, n + 1));
      runs.push_back(r);
      i += 1 + n;
      if (letter == 'O') break;
    } else if (is_table_marker(c)) {
      LineRun r;
      r.kind = LineRun::Kind::table_marker;
      r.byte = c;
      runs.push_back(r);
    } else if (c >= 10 && c <= 13) {
      LineRun r;
      r.kind = LineRun::Kind::control;
      r.byte = c;
      runs.push_back(r);
    } else {
      text_run() += char(c);
    }
  }
  return runs;
}

std::string plain_text(std::string_view line, bool markers_as_tabs) {
  std::string out;
  out.reserve(line.size());
  for (const LineRun& r : decode_line(line)) {
    switch (r.kind) {
      case LineRun::Kind::text: out += r.text; break;
      case LineRun::Kind::table_marker:
        if (markers_as_tabs) out += '\t';
        break;
      case LineRun::Kind::control: out += char(r.byte); break;
      default: break;
    }
  }
  return out;
}

std::string tagged_text(std::string_view line) {
  std::string out;
  out.reserve(line.size() + 8);
  for (const LineRun& r : decode_line(line)) {
    switch (r.kind) {
      case LineRun::Kind::text: out += r.text; break;
      case LineRun::Kind::control: out += char(r.byte); break;
      case LineRun::Kind::attribute: {
        if (r.attribute == 192 || (r.attribute == 0 && r.colour == 0)) break;
        // Attribute 129 with colour 7 becomes "<52907>", without colour "<529>".
        int a = r.attribute & 0x80 ? r.attribute + 400 : r.attribute;
        char tag[16];
        if (r.colour) std::snprintf(tag, sizeof tag, "<%03d%02d>", a, r.colour % 100);
        else std::snprintf(tag, sizeof tag, "<%03d>", a);
        out += tag;
        break;
      }
      default: break;
    }
  }
  return out;
}

}  // namespace sestava::reports
