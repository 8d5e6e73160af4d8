// Error and message numbers of compressed files and archives, in one place
// so that the front end shows them with the runtime's own tables.
#pragma once

namespace sestava::archive_codes {

// Numbered errors (texts in the error file).
constexpr int error_source_unreadable = 44;  // a source file cannot be opened
constexpr int error_write_failed = 120;      // disk full off a diskette drive, or a write error
constexpr int error_no_zip_directory = 391;  // no end record of a ZIP central directory
constexpr int error_size_mismatch = 392;     // decompressed size differs from the stored one
constexpr int error_no_such_entry = 393;     // no archive entry matches the target
constexpr int error_damaged_stream = 394;    // compressed data that do not decode
constexpr int error_damaged_header = 395;    // a header or directory whose lengths do not fit
constexpr int error_unsafe_name = 396;       // a stored name that would leave the target directory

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
