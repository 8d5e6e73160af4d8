// The init file of a terminal: colour entries and user colours, the screen,
// print and option lines (settings at fixed columns), the key label tables
// of the data entry form and the three directory settings. Also the key
// settings file that replaces the key tables of the editors.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/colours.h"
#include "base/key_codes.h"

namespace sestava::console {

constexpr int init_colour_entries = 50;         // at start-up and `.init`
constexpr int initx_colour_entries = 100;       // `.initx`
constexpr int user_colour_pair_limit = 80;
constexpr int option_flag_slots = 64;

struct UserColourPair {
  Rgb fg, bg;
  char attribute = 0;  // the attribute character after "-", 0 none
};

struct KeyLabelTable {
  std::vector<KeyCode> keys;      // key codes of the line
  std::vector<std::string> labels;// labels (arrows as codes 24..27)
  std::vector<bool> no_room;      // "#": a label that takes no room
  bool given = false;
};
// Keys and labels each table holds: the form line, the second, the third.
constexpr int key_label_keys[3] = {15, 10, 12};
constexpr int key_label_labels[3] = {9, 10, 9};

struct InitSettings {
  // Section 1: colour entries.
  std::array<uint16_t, initx_colour_entries> colours{};
  std::array<bool, initx_colour_entries> colour_given{};
  int colour_count = 0;                  // plain entries read
  bool too_many_colours = false;         // "Mnoho barev - nad 50!"
  std::array<Rgb, 16> user_colours{};    // components 0..63
  int user_colour_count = 0;
  std::vector<UserColourPair> user_pairs;
  // The screen line.
  std::string screen_line;
  int adapter = 0;                       // 0..6
  int colour_scheme = 0;                 // 0..3
  char graphics = 0;                     // 'G', 'W', 'S' or 0
  int screen_mode = 0;                   // 0: not given
  char layout = 0;                       // 'A', 'C', 'S', 'W' or 0 (none)
  bool start_maximised = false, start_min = false;
  int memory_units = 0;                  // 64 KB units, 0 not given (else at least 40)
  bool fixed_size = false;
  int fixed_rows = 0, fixed_columns = 0;
  bool fix_rows_later = false, fix_columns_later = false;
  bool fixed_variant = false;            // column 38 "D"
  std::optional<uint16_t> default_attribute;
  // The print line (the values become report output defaults).
  std::string print_line;
  bool print_wait_long = false;          // column 22 "-": 1800 s instead of 120
  int print_number7 = 0, print_number13 = 0, print_number19 = 0;
  std::string print_fo;                  // "FO" and two digits at 23..26
  // The option line.
  std::string option_line;               // with the "::" part blanked
  std::array<uint8_t, option_flag_slots> flags{};  // runtime switch start values 0, 1, 2
  int decimal_groups = 4;                // 4..8, 10
  int frame_style = 0;
  bool alternative_frames = false;
  int second_style = 0;
  int caret_size = -1;                   // -1 not given
  bool caret_variant = false;
  std::vector<std::string> two_letter_options;
  // Key label tables.
  std::array<KeyLabelTable, 3> key_labels{};
  // Directories (with their trailing separators).
  std::string home_dir, command_path, system_path;
  bool home_given = false, command_path_given = false, system_path_given = false;
};

// Reads init file text. `section` 0 reads everything, 1 the colours, 2..4
// one key label table, 5..7 one directory line. `max_colours` is 50 at
// start-up and 100 for `.initx`. `init_dir` is where the file was found (an
// empty home directory line keeps it).
InitSettings read_init_file(std::string_view text, int section = 0, int max_colours = init_colour_entries,
                            const std::string& init_dir = {});

// Where the init file is looked for on a screen of the given width: the
// first existing of home/init5w.NNN, ./init5w, home/init5w, home/init4w,
// and the same in the program's directory. Nothing when none exists.
std::optional<std::string> find_init_file(int screen_width, const std::string& home, const std::string& current,
                                          const std::string& program_dir,
                                          const std::function<bool(const std::string&)>& exists);
// The three-digit suffix for a screen width ("102" for 1024), empty above
// 1600 pixels.
std::string init_file_suffix(int screen_width);

// The key settings file: each table that the file holds.
struct KeySettings {
  std::optional<std::vector<KeyCode>> editor, form, table_editor, line_editor, list, grid;
};
constexpr const char* key_settings_names[3] = {"setfun5", "setfun44", "setfun4"};
KeySettings read_key_settings(std::string_view text);

}  // namespace sestava::console
