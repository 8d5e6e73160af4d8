/*
 * Keeps the constant table that ties each operation code to its name, its ordered questions and a
 * short Czech meaning. A positive question item is a parameter number, a negative one a special
 * item from namespace question, and for three of those structure_prompt supplies the prompt text.
 * Places left unfilled in a question list are zero, which equals question::end, so each list ends
 * itself. The longest, tbn, has 20 questions in 21 places and so keeps its ending zero.
 */
#include "operations/operation_catalogue.h"

namespace sestava::operations {
namespace {

using namespace question;

// ORDER OPERATION CODES: entry n - 1 is operation n.
constexpr std::array<OperationEntry, operation_count> operation_catalogue{{
    {1, "akk", {rvs_structure, switch_list, 3, 4, 5}, "opravy a doplnění relace dle klíče"},
    {2, "ari", {69, switch_list, 70}, "aritmetika nad relací"},
    {3, "cmt", {switch_list, 62, 64, same_as_zuz}, "zúžení do cizího souboru"},
    {4, "cob", {6}, "definice cizího souboru"},
    {5, "cpo", {71}, "relace z definice"},
    {6, "dat", {structure_or_virtual, 12, 15}, "informace o relaci"},
    {7, "edd", {7, switch_list}, "opravy dle souboru edičních příkazů"},
    {8, "edk", {8, 9, 10, 11}, "opravy vybraných vět"},
    {9, "inf", {structure_or_virtual, 12, 15}, "informace z relace"},
    {10, "inv", {structure_or_virtual, 12, 15}, "informace o relaci"},
    {11, "kal", {78}, "kalkulátor"},
    {12, "kon", {19, 20, 21, 22}, "převod relace do textu"},
    {13, "lst", {79, switch_list}, "výpis textového souboru"},
    {14, "opt", {83, 84, 85, 86, 87, 120, 89, 90}, "tabulkový výpis"},
    {15, "sje", {25, 26, 27}, "sjednocení souborů"},
    {16, "spo", {28, 29, 30, 31, 32, 33, 34, 35, 36, 37}, "rozšíření relace"},
    {17, "sum", {switch_list, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47}, "součty"},
    {18, "tbn", {97, 98, 99, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116},
     "tabulková sestava"},
    {19, "tri", {91, 92}, "třídění"},
    {20, "typ", {93}, "zobrazení textového souboru"},
    {21, "vsd", {48, rvs_structure, switch_list}, "vstup dat ze souboru"},
    {22, "vsk", {49, 50, switch_list, 118, 51}, "konverzační vstup"},
    {23, "vst", {rvf_structure, switch_list}, "formulářový vstup"},
    {24, "zmt", {56, 57, 58, 59, 60, 61}, "zápis vět dané délky"},
    {25, "zuz", {switch_list, 63, 65, 66, 67, 68}, "zúžení"},
    {26, "nak", {80, 81, 82}, "tisk textového souboru"},
    {27, "pip", {}, "operace se soubory"},
    {28, "vss", {rvf_structure, switch_list}, "formulářový vstup"},
    {29, "pro", {}, "příkazová procedura"},
    {30, "grf", {}, "graf"},
    {31, "ind", {73, 74, 75, 76}, "tvorba indexu"},
    {32, "ded", {121, 15, 122}, "opravy v tabulce"},
    {33, "roz", {66, 67, 119, 68}, "rozdělení relace"},
    {34, "grd", {121, 15}, "tabulka"},
    {35, "spr", {121, 15}, "tabulkový procesor"},
    {36, "tst", {structure_or_virtual, 12, 15}, "informace o relaci"},
}};

}  // namespace

// The range is checked before the code becomes an index: code 25 gives entry 24, zuz, while 0 and
// 37 give null. The entry's own code field is not consulted, so its place in the table decides.
const OperationEntry* catalogue_entry(int code) {
  return code >= 1 && code <= operation_count ? &operation_catalogue[size_t(code - 1)] : nullptr;
}

// The reference is to a static constant, so it stays valid for the whole run.
const std::array<OperationEntry, operation_count>& catalogue() { return operation_catalogue; }

// Parameter numbers and the remaining special items give an empty view. That includes
// structure_or_virtual, which stands for two prompts, so one must be chosen before asking here.
std::string_view structure_prompt(int16_t item) {
  switch (item) {
    case rvs_structure: return ".Rvs? ";
    case vir_structure: return ".Vir? ";
    case rvf_structure: return ".Rvf? ";
    default: return {};
  }
}

}  // namespace sestava::operations
