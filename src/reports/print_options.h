// The print options of a text that the editor or the viewer prints: a
// check menu of seven items, then the own heading and the margin when they
// are chosen; the text is then printed on the printer channel with the
// chosen width, lines, heading and numbering.
#pragma once
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "reports/line_stream.h"
#include "reports/report_settings.h"

namespace sestava {
class Runtime;
}

namespace sestava::reports {

// ORDER PRINT OPTIONS: the items of the check menu (UTF-8).
enum PrintOption : size_t { small_print, own_heading, numbering, fanfold, eject_at_end, margin, header, option_count };
inline constexpr std::array<const char*, option_count> print_option_items = {
    " Drobné písmo",          " Zadání vlastního nadpisu", " Číslování stránek", " Tisk na skládaný papír",
    " Na konci odjet na novou stránku", " Zadání okraje",  " Tisk záhlaví",
};
// What the menu offers before the user changes it.
inline constexpr std::array<bool, option_count> print_options_preset = {false, false, true, true, true, false, true};

using PrintOptionChoices = std::array<bool, option_count>;

// The questions: the check menu (nothing: Esc) and a typed answer with its
// preset (nothing: Esc). Texts are KOI8-ČS.
struct PrintOptionQuestions {
  std::function<std::optional<PrintOptionChoices>(const std::array<std::string, option_count>& items,
                                                  const PrintOptionChoices& preset)>
      check_menu;
  std::function<std::optional<std::string>(const std::string& prompt, const std::string& preset)> ask;
};

struct PrintOptions {
  ReportStart start;       // printer channel, width, lines, heading, numbering
  int left_margin = 0;
  uint8_t attribute = 0x11;
  bool eject_at_end = true;
};

// The options that the choices give. `wide_viewer`: the viewer mode whose
// configured width is 200. The heading and the margin are the answers to
// " Nadpis sestavy " and "ok:" (used only when chosen).
PrintOptions print_options_for(const PrintOptionChoices& choices, const ReportSettings::PrinterDefaults& printer,
                               const std::string& file_name, bool wide_viewer, const std::string& heading,
                               int margin_answer);

// Asks the menu and what it chose; nothing when the user left with Esc.
std::optional<PrintOptions> ask_print_options(const PrintOptionQuestions& q,
                                              const ReportSettings::PrinterDefaults& printer,
                                              const std::string& file_name, bool wide_viewer);

// Prints `lines` (KOI8-ČS) as a report with the options; false when it was
// abandoned.
bool print_text(Runtime& rt, const std::vector<std::string>& lines, const PrintOptions& options);

}  // namespace sestava::reports
