#include "operations/parameter_table.h"

#include <cstddef>
using std::size_t;

namespace sestava::operations {
namespace {

// Index = parameter number; entry 0 is unused.
constexpr std::array<Parameter, parameter_count + 1> parameter_table = [] {
  std::array<Parameter, parameter_count + 1> t{};
  auto set = [&t](int p, uint16_t prompt, uint16_t usage, uint8_t help) { t[size_t(p)] = {prompt, usage, help}; };
  set(1, 1, 1, topic::structure);             // Rvs?
  set(2, 57, 13, topic::relation);            // Soubor? (after a structure name with '*')
  set(3, 58, 0, topic::plain);                // Jak?
  set(4, 59, 0, topic::selection);            // Provést?
  set(5, 60, 0, topic::plain);                // Zapsat?
  set(6, 5, 8, topic::file_name);             // Úplné jméno cizího souboru?
  set(7, 14, 11, topic::file_name);           // Data?
  set(8, 3, 12, topic::full_relation);        // Relace?
  set(9, 9, 7, topic::selection);             // Co?
  set(10, 58, 0, topic::plain);               // Jak?
  set(11, 59, 0, topic::plain);               // Provést?
  set(12, 3, 13, topic::relation);            // Relace?
  set(15, 9, 7, topic::selection);            // Co?
  set(16, 45, 54, topic::virtual_relation);   // Podrelace?
  set(17, 32, 55, topic::key_list);           // Spojit dle?
  set(18, 33, 56, topic::key_list);           // Druhá sada?
  set(19, 1, 19, topic::structure);           // Rvs?
  set(20, 17, 21, topic::file_name);          // Ze souboru?
  set(21, 9, 7, topic::selection);            // Co?
  set(22, 18, 20, topic::file_name);          // Do souboru?
  set(25, 3, 29, topic::structure);           // Relace?
  set(26, 27, 13, topic::relation);           // K souboru?
  set(27, 28, 30, topic::file_name);          // Přidat soubor?
  set(28, 29, 23, topic::virtual_relation);   // Rozšiřovaná?
  set(29, 30, 23, topic::virtual_relation);   // Rozšiřující?
  set(30, 31, 62, topic::full_relation);      // Rozšířená?
  set(31, 34, 35, topic::field_list);         // Doplnit?
  set(32, 35, 36, topic::field_list);         // Při chybě tisknout?
  set(33, 36, 37, topic::plain);              // Nadpis?
  set(34, 37, 38, topic::selection);          // Co t1?
  set(35, 38, 39, topic::selection);          // Co t2?
  set(36, 4, 3, topic::arithmetic_block);     // Operace?
  set(37, 39, 40, topic::selection);          // Co t3?
  set(38, 51, 23, topic::virtual_relation);   // Sčítaná?
  set(39, 52, 32, topic::full_relation);      // Součtová?
  set(40, 53, 41, topic::key_list);           // Rozlišení?
  set(41, 54, 42, topic::field_list);         // Sčítat položky?
  set(42, 55, 43, topic::field_list);         // Do položek?
  set(43, 56, 44, topic::field_list);         // Čítač?
  set(44, 9, 7, topic::selection);            // Co?
  set(45, 46, 3, topic::arithmetic_block);    // Modifikace vstupní věty?
  set(46, 25, 3, topic::arithmetic_block);    // Průběžná modifikace virtuální věty?
  set(47, 10, 3, topic::arithmetic_block);    // Závěrečná modifikace součtové věty?
  set(48, 14, 47, topic::vsd_data);           // Data?
  set(49, 1, 48, topic::structure);           // Rvs?
  set(50, 57, 13, topic::relation);           // Soubor?
  set(51, 60, 0, topic::plain);               // Zapsat?
  set(56, 18, 20, topic::file_name);          // Do souboru?
  set(57, 42, 50, topic::plain);              // Délka výstupní věty?
  set(58, 3, 23, topic::virtual_relation);    // Relace?
  set(59, 4, 3, topic::arithmetic_block);     // Operace?
  set(60, 9, 7, topic::selection);            // Co?
  set(61, 43, 51, topic::print_block);        // Podmíněný tiskový blok?
  set(62, 5, 20, topic::file_name);           // Úplné jméno cizího souboru?
  set(63, 44, 52, topic::virtual_relation);   // Zužovaná?
  set(64, 13, 5, topic::definition);          // Jméno RDF vzniklého z RSC?
  set(65, 7, 53, topic::full_relation);       // Zúžená? (after a source with '+')
  set(66, 8, 3, topic::arithmetic_block);     // Operace nad zdrojem?
  set(67, 9, 57, topic::selection);           // Co?
  set(68, 4, 3, topic::arithmetic_block);     // Operace?
  set(69, 3, 2, topic::virtual_relation);     // Relace?
  set(70, 4, 3, topic::arithmetic_block);     // Operace?
  set(71, 12, 9, topic::definition);          // Rsd?
  set(73, 3, 12, topic::full_relation);       // Relace?
  set(74, 15, 14, topic::index_name);         // Index?
  set(75, 16, 24, topic::key_list);           // Pro klíče?
  set(76, 9, 7, topic::selection);            // Co?
  set(78, 4, 3, topic::arithmetic_block);     // Operace?
  set(79, 20, 21, topic::file_name);          // Zdrojový soubor:
  set(80, 47, 21, topic::file_name);          // Text v souboru?
  set(81, 48, 58, topic::plain);              // První stránka, kterou tisknout:
  set(82, 128, 59, topic::plain);             // Počet opakování výpisu?
  set(83, 21, 22, topic::plain);              // Maximální šířka výpisu bez okraje?
  set(84, 3, 23, topic::virtual_relation);    // Relace?
  set(85, 4, 3, topic::arithmetic_block);     // Operace?
  set(86, 22, 24, topic::key_list);           // Součtovat dle?
  set(87, 23, 25, topic::print_items);        // Tisknout?
  set(88, 24, 26, topic::print_items);        // Tisknout nebo en?
  set(89, 26, 28, topic::plain);              // Záhlaví?
  set(90, 9, 7, topic::selection);            // Co?
  set(91, 3, 12, topic::full_relation);       // Relace?
  set(92, 50, 15, topic::key_list);           // Třídit dle?
  set(93, 20, 46, topic::file_name);          // Zdrojový soubor:
  set(94, 112, 51, topic::print_block);        // Oprava:
  set(97, 3, 23, topic::virtual_relation);    // Relace?
  set(98, 118, 0, topic::plain);              // Řádků na stránce?
  set(99, 36, 28, topic::plain);              // Nadpis?
  set(100, 120, 0, topic::plain);             // Okraj?
  set(101, 21, 22, topic::plain);             // Maximální šířka výpisu bez okraje?
  set(102, 122, 58, topic::plain);            // Tisknout od stránky?
  set(103, 123, 0, topic::plain);             // Datum M.R?
  set(104, 124, 0, topic::plain);             // Vedlejší nadpis?
  set(105, 125, 0, topic::plain);             // Tisknout každou větu?
  set(106, 126, 0, topic::plain);             // Počet agregačních klíčů?
  set(107, 127, 0, topic::plain);             // Počet pomocných proměnných?
  set(108, 128, 59, topic::plain);            // Počet opakování výpisu?
  set(109, 54, 42, topic::field_list);        // Sčítat položky?
  set(110, 130, 41, topic::key_list);         // Agregační klíče?
  set(111, 131, 0, topic::print_block);       // NTB před výběrovým výrazem?
  set(112, 9, 17, topic::selection);          // Co?
  set(113, 132, 3, topic::arithmetic_block);  // PAB nad řádkem?
  set(114, 129, 3, topic::arithmetic_block);  // PAB před tiskem?
  set(115, 119, 51, topic::print_block);      // PTB pro nadpis stránky?
  set(116, 0, 51, topic::print_block);        // print block
  set(118, 0, 0, topic::plain);               // a field's value, asked by its name
  set(119, 7, 62, topic::full_relation);      // Zúžená?
  set(120, 0, 27, topic::plain);              // column heading
  set(121, 3, 23, topic::virtual_relation);   // Relace?
  set(122, 9, 7, topic::selection);           // Co?
  set(123, 44, 0, topic::virtual_relation);   // Zužovaná? (after a switch list)
  set(124, 7, 0, topic::full_relation);       // Zúžená? (after a switch list)
  set(switch_list_parameter, 2, 60, topic::switch_list);  // Zvolte režim:
  return t;
}();

constexpr Parameter no_parameter{};

}  // namespace

const Parameter& parameter(int p) {
  return p >= 1 && p <= parameter_count ? parameter_table[size_t(p)] : no_parameter;
}

}  // namespace sestava::operations
