// The statements that choose screen modes, fonts and code pages: `.setfnt`,
// `.setfntw`, `.setfnts`, `.font`, `.video`, `.codepage`, `.keepcolor`,
// `.freecolor`, `.refresh` and the system value `$video`.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "console/font.h"

namespace sestava {

class Runtime;
namespace console {
class ConsoleHost;
}

// Modes whose font height `.setfnt` records when one number follows them.
constexpr std::array<int, 5> modes_with_font_height = {17, 18, 19, 20, 28};
// Modes that are only recorded by `.setfnt`.
constexpr std::array<int, 2> recorded_only_modes = {2, 4};
// The text modes the graphic-text mode runs on.
constexpr std::array<int, 4> graphic_text_modes = {13, 15, 25, 99};
// Font list files, the first found wins.
constexpr std::array<const char*, 2> font_list_names = {"font5w", "font4w"};

// ORDER GRAPHIC TEXT: how the screen is shown; also `$video`'s `$filerr`.
enum class GraphicText : int { off = 0, first_variant = 1, second_variant = 2 };

// What the font and mode statements keep for one runtime.
struct FontStatementState {
  // The font list of the graphic-text mode, read on first use. The console
  // host keeps a share of it while its screen may draw from it.
  std::shared_ptr<console::FontSet> fonts = std::make_shared<console::FontSet>();
  bool list_loaded = false;
  std::string list_path;                       // the file read, empty when none was found
  console::ConsoleHost* fonts_kept_by = nullptr;
  // `.setfnt` arguments.
  int mode = 13;
  int rows = 0, columns = 0, flag = 0;         // 0: not given
  std::map<int, int> mode_font_heights;        // modes 17..20, 28
  GraphicText graphic = GraphicText::off;
  // `.video`.
  int border_colour = 0;
  // `.keepcolor` / `.freecolor`.
  bool keep_colours = false;
};

// The state of the runtime, made on first use.
FontStatementState& font_state(Runtime& rt);

// Reads the font list (once): `font_list_names` along the system path, then
// in the screen's font directory. The faces its lines name that the system
// does not have are shown as "Font neexistuje" and the name on the message
// line. Returns the number of lines installed by this call.
int load_font_list(Runtime& rt, console::ConsoleHost& c, FontStatementState& st);

// The keyword fold (`Runtime::lower`) for internal code page `page`: plain
// function pointers, one per page, so that the lexer needs no context.
uint8_t (*code_page_fold(int page))(uint8_t);

void register_font_statements(Runtime& rt);

}  // namespace sestava
