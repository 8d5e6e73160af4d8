// Keyboard layout files (".kla"): which key codes are replaced by which
// characters or key sequences, one remapped key per line.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/key_codes.h"

namespace sestava::console {

constexpr int layout_key_limit = 512;          // codes 512 and above are never remapped
constexpr int layout_replacement_bytes = 3974; // room for all replacements of one layout

class KeyLayout {
 public:
  // Parses a layout file's text (KOI8-ČS). A line without a blank after
  // its key, an unterminated "<", or replacements beyond the room throw
  // error 62; the lines before it stay loaded.
  void parse(std::string_view text);
  // Reads a layout file; false when it cannot be opened.
  bool load(const std::string& path);
  // The replacement of a code (each element a key code), empty when the
  // code is not remapped.
  std::vector<KeyCode> replacement(KeyCode code) const;
  bool remapped(KeyCode code) const;
  bool empty() const { return used_ == 0; }
  void clear();

 private:
  std::array<uint16_t, layout_key_limit> offsets_{};  // into area_, 0 = not remapped
  std::vector<uint8_t> area_ = std::vector<uint8_t>(1, 0);  // length byte + bytes per entry
  int used_ = 0;                                      // bytes of replacements
};

// The three layouts and their status-line letters.
struct LayoutFile {
  const char* file;
  char letter;
};
constexpr LayoutFile layout_files[3] = {{"angl.kla", 'A'}, {"ceska.kla", 'C'}, {"slov.kla", 'S'}};

}  // namespace sestava::console
