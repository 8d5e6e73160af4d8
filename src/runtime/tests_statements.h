// The statements of group 8 that inspect and take texts apart: `.test`,
// `.testa`, the `.left`/`.right` scans, `.parse`, `.find`, `.size`,
// `.test_path`, `.my_key` and the group 8 switches.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sestava {

class Runtime;

// A target of `.parse`: a name with "#" (number) or "?" (logical) behind it.
struct ParseTarget {
  std::string name;
  char kind = 0;  // 0 string, '#' number, '?' logical
};

// The fields `.parse` gives its targets: the i-th field ends at the i-th
// separator character (the last one serves for all further fields); the last
// target takes the rest of the text unless `last_gets_field`. With a blank
// separator, a field's leading blanks are skipped.
std::vector<std::string> split_fields(std::string_view text, std::string_view separators, size_t targets,
                                      bool last_gets_field);

// Splits `text` into the targets and stores them; `$strlen` counts the
// non-empty fields. Number fields are number (or date) literals, never
// expressions: data cannot call anything.
void parse_into(Runtime& rt, std::string_view text, std::string_view separators,
                const std::vector<ParseTarget>& targets, bool last_gets_field);

// Reads "a, b#, c?" from the current line; `last_gets_field` is set when the
// list ends with ",".
std::vector<ParseTarget> read_parse_targets(Runtime& rt, bool& last_gets_field);

// The scans of `.left+`, `.left-`, `.right+`, `.right-`: the 1-based position
// where the scan stopped (0 when it ran through) and the 1-based position of
// the stopping character in the set (0 when it is not in the set).
struct ScanStop {
  size_t position = 0;
  size_t in_set = 0;
};
ScanStop scan_characters(std::string_view value, std::string_view set, bool from_left, bool stop_in_set);

// `.find` over the lines of a memory file's text from byte `from`: the byte
// position of the hit, its position in the line (1-based, 0 without a hit)
// and the number of the line reached.
struct FindHit {
  size_t byte_position = 0;
  size_t in_line = 0;
  size_t line_number = 0;
  size_t next_from = 0;  // where the next search starts
};
FindHit find_in_lines(std::string_view content, size_t from, std::string_view text);

// The layout `.size` reports: a text broken into lines of at most `width`
// characters at blanks (0: no limit).
struct TextExtent {
  size_t lines = 0;
  size_t longest = 0;
};
TextExtent measure_text(std::string_view text, size_t width);

void register_tests_statements(Runtime& rt);

}  // namespace sestava
