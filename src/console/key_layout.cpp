/*
 * Parses layout text into a byte area and a table of offsets, and reads replacements back from
 * them. Parsing checks a line completely before storing it, so a failing line leaves nothing of
 * itself behind. An entry is a length byte followed by its bytes, and a key's offset points at
 * that length.
 */
#include "console/key_layout.h"

#include <fstream>
#include <iterator>

#include "base/text_lines.h"
#include "base/error.h"
#include "base/error_numbers.h"

namespace sestava::console {

namespace {

// Reads "<" number ">" at `i` (which points at "<").
KeyCode read_code(std::string_view line, size_t& i) {
  size_t end = line.find('>', i + 1);
  if (end == std::string_view::npos || end == i + 1) fail(errors::bad_layout_line, std::string(line));
  KeyCode v = 0;
  for (size_t k = i + 1; k < end; ++k) {
    if (line[k] < '0' || line[k] > '9' || v > 100000) fail(errors::bad_layout_line, std::string(line));
    v = v * 10 + KeyCode(line[k] - '0');
  }
  i = end + 1;
  return v;
}
}  // namespace

void KeyLayout::clear() {
  offsets_.fill(0);
  // Byte 0 is a filler that keeps real entries off offset 0, the mark for a key without a
  // replacement.
  area_.assign(1, 0);
  used_ = 0;
}

void KeyLayout::parse(std::string_view text) {
  for (std::string_view line : split_lines(text)) {
    if (line.empty()) continue;
    size_t i = 0;
    KeyCode key;
    // A "<" followed by a blank is the key "<" itself, not the start of a code.
    if (line[0] == '<' && line.size() > 1 && line[1] != ' ') {
      key = read_code(line, i);
    } else {
      key = uint8_t(line[0]);
      i = 1;
    }
    if (i >= line.size() || line[i] != ' ') fail(errors::bad_layout_line, std::string(line));
    ++i;
    std::vector<uint8_t> bytes;
    while (i < line.size()) {
      if (line[i] == '<' && i + 1 < line.size() && line[i + 1] >= '0' && line[i + 1] <= '9') {
        KeyCode c = read_code(line, i);
        if (c > 255) {
          // Extended keys are stored as a zero byte and the scan code.
          bytes.push_back(0);
          bytes.push_back(uint8_t(c - 256));
        } else {
          bytes.push_back(uint8_t(c));
        }
      } else {
        bytes.push_back(uint8_t(line[i++]));
      }
    }
    if (bytes.size() > 255 || used_ + int(bytes.size()) + 1 > layout_replacement_bytes)
      fail(errors::bad_layout_line, std::string(line));
    if (key >= layout_key_limit) continue;  // such codes cannot be remapped
    // In an empty layout "<65> ab" stores offset 1 and the area 0, 2, 'a', 'b', with used_ at 3. A
    // repeated key takes the newer entry, while the older one still counts against the room.
    offsets_[key] = uint16_t(area_.size());
    area_.push_back(uint8_t(bytes.size()));
    area_.insert(area_.end(), bytes.begin(), bytes.end());
    used_ += int(bytes.size()) + 1;
  }
}

bool KeyLayout::load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  clear();
  parse(text);
  return true;
}

bool KeyLayout::remapped(KeyCode code) const {
  code = code_of(code);
  return code < layout_key_limit && offsets_[code] != 0;
}

std::vector<KeyCode> KeyLayout::replacement(KeyCode code) const {
  std::vector<KeyCode> out;
  if (!remapped(code)) return out;
  size_t at = offsets_[code_of(code)];
  int len = area_[at++];
  for (int k = 0; k < len; ++k) {
    uint8_t b = area_[at + k];
    // A zero byte with a byte after it is an extended key: 0, 75 reads back as 331.
    if (b == 0 && k + 1 < len) out.push_back(256 + area_[at + ++k]);
    else out.push_back(b);
  }
  return out;
}

}  // namespace sestava::console
