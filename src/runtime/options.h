// The option registry: the global switches set by the option words of
// `.enable`/`.disable`, by the compatibility level of `.ver` and by the
// directive pairs (`.edi`/`.noedi`, `.newari`/`.oldari`, ...), and the saved
// switch blocks of `.saveflg`/`.loadflg`.
//
// Ownership: a few values were Runtime members before the registry existed
// and other modules read them there (`rt.substitution_on`, `rt.tracing`,
// `rt.breaking_enabled`, `rt.sound_on`, `rt.stop_after_operation_error`,
// `rt.no_wait`, `rt.decimal_point`, `rt.century_pivot`,
// `rt.options_statement_without_separator`). Those members stay the owners of
// their values; `option_value`/`set_option` route the option codes that stand
// for them ("substitution", "trace") to the members, and the saved switch
// block captures and restores them together with the registry. Every other
// switch lives only in the registry.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/statement_result.h"

namespace sestava {

class Runtime;

// ORDER OPTION CODES: the codes of the option words of keyword group 7.
namespace option {
constexpr uint8_t control_z = 1, data = 2, display = 3, quiet = 4, snow = 5, substitution = 6,
                  trace = 7, paragraf = 8, mouse = 9, mcur = 10, mshow = 11, palette_reset = 12,
                  dialog = 13, binary_search = 14, asterisk = 15, esc = 16, graphics = 17,
                  comment = 18, radian = 19, show_bar = 20, qa = 21, txtcomment = 22, cr = 23,
                  refresh = 24, f8 = 25, transparent = 26, preview_50 = 27, preview_60 = 28, rm = 29,
                  click = 30, free = 31, prnset = 32, prnpar = 33, prntest = 34, local_lock = 35,
                  toolbar = 36, toolbar_all = 37, mcur_only = 38, full_date = 39, norton = 40,
                  leernum = 41, wincur = 42, long_name = 43, tracedos = 44, windows = 45,
                  insert = 46, minus = 47, key = 48, vst_fatal = 49, movewin = 50, macro = 51,
                  cache = 52;
constexpr uint8_t last = 52;
}  // namespace option

constexpr int paragraph_character = 246;     // "paragraf" on
constexpr int click_default = 8;             // "click" without a usable number
constexpr int full_date_value = 2;           // "full_date" on
constexpr int mcur_only_caret_shape = 32;    // "mcur_only" also sets this caret shape
constexpr int toolbar_buttons = 11;          // "toolbar n": 1..11, 99 the whole bar
constexpr int toolbar_whole = 99;
constexpr int saved_switch_slots = 10;       // `.saveflg` slots 1..10
constexpr size_t switch_block_bytes = 520;   // the byte switches of one saved block
constexpr size_t switch_block_numbers = 50;  // its numeric settings
constexpr size_t path_max = 519;             // `.path` text (520 or more is error 258)
constexpr size_t command_text_max = 519;     // `.command` text
constexpr const char* default_command_path = "\\winbexol;c:\\winbexol;\\tr;c:\\tr;";

// The compatibility switches; `.ver` sets them as a level.
struct CompatibilitySwitches {
  bool strict = true;             // unknown option words are errors, alignment letters trim
  bool backslash = true;          // a substituted value ending in "\" before '"' gets a second one
  bool third = true;              // the newer behaviours of several statements
  bool old_data_layout = false;   // `.oldrda` / `.newrda`
  int old_condition_chaining = 0; // `.oldifdf n`
};

// One flag or small value per option word, plus the directive switches that
// belong to the runtime. Invariant: values[code] for a code the Runtime owns
// (substitution, trace) is not used; read those through option_value.
struct OptionRegistry {
  std::array<int, option::last + 1> values = initial_values();
  CompatibilitySwitches compat;
  bool arithmetic_mode = false;   // `.newari` / `.oldari` ("AR" in $flg)
  bool editor_allowed = true;     // `.edi` / `.noedi`: the editor on a failing file, Ctrl+E
  bool help_hints = true;         // `.hlp` / `.nohlp`
  int caret_shape = 8;            // last caret shape an option asked for (8: hidden)
  uint16_t toolbar_disabled = 0;  // bit n-1: toolbar button n disabled
  int preselected_entry = 0;      // `.defn`: entry preselected in the next menu or chooser
  int delay_tenths = 0;           // `.delay`: a list without a key for so long chooses its current item
  std::array<int, 5> chooser_window{};  // `.setdir`: window description and four numbers
  std::string command_path = default_command_path;  // `.path`
  std::vector<std::string> startup_system_path;  // the start-up search path, kept behind `.path`
  bool startup_path_known = false;               // startup_system_path was taken
  std::string keyboard_command;   // `.command`: text for the keyboard handler

  static constexpr std::array<int, option::last + 1> initial_values() {
    std::array<int, option::last + 1> v{};
    v[option::comment] = 1;
    v[option::macro] = 1;
    // Local files are locked as network files are: two copies on one
    // machine share files exactly as two stations do, and without the
    // locks their appends would be lost.
    v[option::local_lock] = 1;
    return v;
  }
};

// A saved switch block: 520 byte switches and 50 numbers in a fixed layout
// (see options.cpp), with a check word so that a damaged block is refused.
struct SwitchBlock {
  std::array<uint8_t, switch_block_bytes> bytes{};
  std::array<int32_t, switch_block_numbers> numbers{};
};

// The saved blocks of `.saveflg`; a slot is in use while it holds a block.
struct SavedSwitches {
  std::array<bool, saved_switch_slots> used{};
  std::array<SwitchBlock, saved_switch_slots> blocks{};
};

// The value of option `code` (0 off; small values for click, full_date, paragraf).
int option_value(const Runtime& rt, uint8_t code);
bool option_on(const Runtime& rt, uint8_t code);
// Enables or disables option `code` with all the side effects the word has
// (control-z also forbids breaking and the editor, graphics also turns the
// comment blocks on, trace starts or ends tracing ...). `argument` is the
// number given after "click" or "toolbar" (-1 none).
void set_option(Runtime& rt, uint8_t code, bool enable, int argument = -1);

// `.ver n`: levels 1, 2, 3 and 6; any other value changes nothing.
void set_compatibility_level(Runtime& rt, int level);

// The switch block of the runtime now, and putting one back. restore returns
// false (and changes nothing) when the block fails its check.
SwitchBlock capture_switches(const Runtime& rt);
bool restore_switches(Runtime& rt, const SwitchBlock& block);

// The value of the system variable $flg: 21 items of a sign and two letters.
std::string flags_text(const Runtime& rt);

// Removes "<*" ... "*>" comments from the current line when the option
// "comment" is on, reading further lines of the current source while a
// comment is open. Returns false when the line became empty. The end of the
// source inside a comment is error 273.
bool strip_comment_blocks(Runtime& rt);

// Registers `.enable`, `.disable`, `.es`, `.ds`, the option words as
// statements, `.ver`, `.oldname`, `.oldifdf`, `.oldrda`, `.newrda`,
// `.newari`, `.oldari`, `.edi`, `.noedi`, `.hlp`, `.nohlp`, `.saveflg`,
// `.loadflg` (`$flg` reads flags_text through the system values).
void register_options(Runtime& rt);

}  // namespace sestava
