// Printer driver files ("prn5w", then "prn4w", or the file named to
// `.setprn`): the printer type, the printer settings line, the character
// table, the attribute and control sequences and the font area. A driver
// file comes from outside and may be anything: every count, size and index
// is checked against what was allocated for it, and a file that does not
// hold together gives no driver at all (type 0) with the numbered load
// result, never a partial one.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sestava::reports {

constexpr int sequence_area_extra = 1700;  // added to the size the first line gives
constexpr int laser_font_area = 4520;
constexpr int character_table_lines = 26;
constexpr int attribute_group_sizes[3] = {8, 8, 5};
constexpr int control_sequence_first = 3;
constexpr int control_sequence_last = 14;
constexpr int sequence_area_max = 1 << 20;  // no driver needs more; a bigger count is a damaged file

enum class PrinterKind : uint8_t { none = 0, needle1 = 1, needle2 = 2, laser = 3, windows = 4, windows_alt = 5 };

struct CharacterEntry {
  uint8_t code = 0;
  uint8_t kind = 0;  // 0 normal set, 1 alternative set, 2-3 two steps, 10-13 line spacing
};

struct FontRecord {
  std::vector<int> numbers;  // length, height, pitch, pitch mode, weights, flags (Windows types)
  std::string face;
  std::string bytes;         // laser and needle records: the record's bytes
};

struct PrinterDriver {
  int type_code = 0;           // H T U digits
  PrinterKind kind = PrinterKind::none;
  int graphic_class = 0;       // T
  bool spooled_raw = false;    // H = 1
  int sequence_area = 0;       // bytes allocated for the sequences
  int third = 0;               // resolution, graphics flag or font area size
  int port = 0;                // 0 = LPT1
  int status_mask = 255;
  // The settings line.
  bool has_settings = false;
  bool single_sheets = false;
  uint8_t attribute = 0x11;
  int lines_per_page = 65;
  int line_width = 80;
  bool progress_dialog = false;
  int timeout_seconds = 5000;
  int default_font = 0;
  std::string printer_font;
  std::array<CharacterEntry, 256> table{};
  std::array<std::vector<std::string>, 3> attribute_sequences;  // groups 0, 1, 2
  std::array<std::string, control_sequence_last + 1> control{};  // 3..14 used
  int font_header[3] = {0, 0, 0};
  std::vector<FontRecord> fonts;
  int laser_font_files = 0;

  bool loaded() const { return kind != PrinterKind::none; }
  bool windows_type() const { return kind == PrinterKind::windows || kind == PrinterKind::windows_alt; }
  bool needle() const { return kind == PrinterKind::needle1 || kind == PrinterKind::needle2; }
};

// The load result: a driver, or the error number that tells why none was
// loaded (141 first line, 142 settings line or character table, 147
// sequences or font area, 148 no file or an empty one).
struct DriverLoad {
  std::optional<PrinterDriver> driver;
  int error = 0;
  std::string detail;
};

DriverLoad parse_printer_driver(std::string_view text);

// Decimal digits of a laser font id: "\e*c<id>D" with the id in full, so
// that the ninth font gets "10", not the character after '9'.
std::string laser_font_id_sequence(int font_index);

}  // namespace sestava::reports
