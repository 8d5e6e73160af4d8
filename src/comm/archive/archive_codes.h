// Error and message numbers of compressed files and archives, in one place
// so that the front end shows them with the runtime's own tables.
#pragma once

namespace sestava::archive_codes {

// Built-in messages (texts in the message table).
constexpr int msg_no_file_on_disk = 187;     // "Tato disketa soubor neobsahuje!"
constexpr int msg_continue_expanding = 188;  // "Pokračuji v dekompresi ..."
constexpr int msg_insert_next_disk = 189;    // "Vložte další disketu a stiskni cokoliv ..."
constexpr int msg_data_destroyed = 190;      // "Původní data budou zničena!!"
constexpr int msg_wiping_disk = 191;         // "Čistím disketu"
constexpr int msg_cannot_create = 192;       // " nejde vytvořit!"
constexpr int msg_compressing = 193;         // " kompresuji ..."
constexpr int msg_last_part_first = 194;     // "Na disketě je poslední část souboru, ne první!"
constexpr int msg_disk_number = 195;         // "Disketa číslo "
constexpr int msg_insert_right_disk = 196;   // "Vložte správnou disketu a stiskni cokoliv nebo ESC konec!"
constexpr int msg_expanding = 197;           // " dekompresuji ..."
constexpr int msg_expanded_with_error = 198; // "Rozpakovaní s chybou"
constexpr int msg_insert_disk_number = 262;  // "Vložte disketu číslo: "
constexpr int msg_this_disk_number = 263;    // "Tato disketa má číslo: "
constexpr int msg_continue_compressing = 264;  // "Pokračuji v kompresi ..."

}  // namespace sestava::archive_codes
