// Button tables: panels of clickable buttons that a command file defines
// between `.btb` and `.etb`. Each button has a place (pixels), a caption
// or a picture, the command line it runs (or a key script it plays), a
// hint, and optionally a key code that triggers it as well. The tables are
// drawn into the text cells: a button is a raised face with a shadow,
// pressed it sinks into the shadow's place.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/key_codes.h"
#include "console/screen.h"

namespace sestava::console {

constexpr int button_tables_max = 30;
constexpr size_t button_block_bytes = 20000;  // the item block of one table
constexpr size_t button_table_name_max = 6;
constexpr size_t button_hint_shown = 99;
constexpr int button_style_default = 128;

enum class ButtonKind : uint8_t {
  text,         // "!caption": a text button of the table's grid
  wide_text,    // "+caption": the same with a wider border
  placed_text,  // "#caption(x,y,w,h)": text in a rectangle of its own
  picture,      // "file(x,y,w,h)": a picture drawn in the rectangle
};
enum class ButtonLook : uint8_t { normal, highlighted, pressed };

struct Button {
  ButtonKind kind = ButtonKind::text;
  std::string caption;              // the text shown, or the picture file's name
  int x = 0, y = 0, width = 0, height = 0;  // pixels; 0 size: fitted to the caption
  std::optional<KeyCode> key;       // a key that triggers the button too
  bool plays_keys = false;          // the command line was "(...)": a key script
  std::string command;              // the command line
  std::vector<KeyCode> script;      // the keys of a key script
  std::string hint;
};

// The line after `.btb`: x, y [, step x, step y [, width, height [, style
// [, "title"]]]]. Text buttons are put one after another from (x, y),
// each the step further on.
struct ButtonPlacement {
  int x = 0, y = 0;
  int step_x = 0, step_y = 0;       // 0, 0: one below the other, one cell apart
  int width = 0, height = 0;        // of a text button; 0: fitted to its caption
  int style = button_style_default;
  std::string title;
};

// A button's rectangle in text cells (bottom and right exclusive), the
// shadow not included.
struct ButtonCells {
  int top = 0, left = 0, bottom = 0, right = 0;
  bool contains(int row, int column) const { return row >= top && row < bottom && column >= left && column < right; }
};

struct ButtonTable {
  std::string name;
  ButtonPlacement place;
  std::vector<Button> buttons;
  bool enabled = false;
  bool shown = false;
  int pressed = -1;       // the button held down, -1 none
  int highlighted = -1;   // the button under the resting pointer, -1 none
  // The screen under the table while it is shown (cells of `area`).
  ButtonCells area;
  std::vector<Cell> saved;
};

// The reasons a definition is refused, with the number of the error.
struct ButtonTableError {
  int number = 0;
  std::string detail;
};

// Builds a table from the lines between `.btb` and `.etb` (placement line
// first). `picture_opens` says whether a picture file can be read.
// Returns the table or why it was refused (nothing is built then).
struct ButtonTableParse {
  std::optional<ButtonTable> table;
  ButtonTableError error;
};
ButtonTableParse parse_button_table(std::string name, const std::vector<std::string>& lines,
                                    const std::function<bool(const std::string&)>& picture_opens);

// The keys of a key script: characters as they are, "<NAM>" a key by its
// three-letter name, "<<" the character "<". Nothing when a name is
// unknown (`bad` receives it).
std::optional<std::vector<KeyCode>> parse_button_script(std::string_view text, std::string& bad);

// Where the buttons lie in cells of this screen.
ButtonCells button_cells(const ButtonTable& t, size_t index, const Screen& screen);
// The button at the cell, -1 none.
int button_at(const ButtonTable& t, int row, int column, const Screen& screen);
// The whole table with the shadows, in cells.
ButtonCells table_cells(const ButtonTable& t, const Screen& screen);

// The hint of a button in a bubble beside it: right of its shadow, or
// below the button when it does not fit there, at most 99 characters. At
// most one is shown; the screen under it comes back when it goes.
struct HintBubble {
  bool shown = false;
  ButtonCells area;
  std::vector<Cell> saved;
};
void show_hint_bubble(const ButtonTable& t, size_t index, HintBubble& bubble, Screen& screen);
void hide_hint_bubble(HintBubble& bubble, Screen& screen);

// Drawing: a shown table saves the screen under it first; hiding puts it
// back.
void show_button_table(ButtonTable& t, Screen& screen);
void hide_button_table(ButtonTable& t, Screen& screen);
void draw_button(const ButtonTable& t, size_t index, ButtonLook look, Screen& screen);

}  // namespace sestava::console
