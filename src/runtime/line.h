// The current line and the lexer's positions in it.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace sestava {

constexpr size_t line_max_chars = 1023;  // a 1,024-byte buffer with its zero

struct Line {
  std::string text;          // the line, KOI8-ČS, at most line_max_chars
  size_t stmt = 0;           // statement position: first character not yet consumed
  size_t scan = 0;           // the lexer's scan position
  size_t token_start = 0;    // start of the current token
  size_t token_length = 0;   // its length
  long source_offset = 0;    // where the line starts in its source (error pointers, jumps)
  bool compiled = false;     // the line came from a compiled file (may start with a token)
  // Text produced by substitution, [begin, end): data, whose ";", "," and
  // quotes end or start nothing.
  std::vector<std::pair<size_t, size_t>> data_spans;
  // The current statement was substituted in the line before its handler
  // ran: texts the handler takes from this line are not substituted again.
  bool substituted = false;

  void forget_substitution() {
    data_spans.clear();
    substituted = false;
  }
  bool in_data(size_t i) const {
    for (const auto& s : data_spans)
      if (i >= s.first && i < s.second) return true;
    return false;
  }

  uint8_t at(size_t i) const { return i < text.size() ? uint8_t(text[i]) : 0; }
  uint8_t peek_statement() const { return at(stmt); }
  uint8_t take_statement() { return at(stmt) ? at(stmt++) : 0; }
  bool at_end() const { return stmt >= text.size() || text[stmt] == '\0'; }
  void skip_blanks() {
    while (stmt < text.size() && uint8_t(text[stmt]) <= ' ' && text[stmt] != '\0') ++stmt;
  }
  // The statement position begins a scan.
  void begin_scan() {
    token_length = 0;
    scan = stmt;
  }
  // Next character at the scan position; a tab reads as a blank, the end as 0.
  uint8_t next_char() {
    uint8_t c = at(scan);
    if (!c) return 0;
    ++scan;
    return c == '\t' ? ' ' : c;
  }
  uint8_t next_token_char() {
    uint8_t c = next_char();
    if (c) ++token_length;
    return c;
  }
  uint8_t peek() const { return at(scan); }
  uint8_t peek_second() const { return at(scan) ? at(scan + 1) : 0; }
  void set(std::string t) {
    if (t.size() > line_max_chars) t.resize(line_max_chars);
    text = std::move(t);
    data_spans.clear();  // a text derived from a substituted line keeps `substituted`
    stmt = scan = token_start = token_length = 0;
  }
  // The rest of the current statement's text from the statement position.
  std::string rest() const { return stmt < text.size() ? text.substr(stmt) : std::string(); }
};

}  // namespace sestava
