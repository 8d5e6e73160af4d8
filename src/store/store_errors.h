// Error numbers raised by the relation store. Each is thrown through
// sestava::fail with the file name (or the offending text) as detail.
#pragma once

namespace sestava::store {

constexpr int error_field_line_too_long = 12;    // field line goes on after 7 numbers
constexpr int error_bad_structure_line = 13;     // neither a field line nor the end line
constexpr int error_plus_not_string = 15;        // '+' key mark on a non-string field
constexpr int error_name_malformed = 23;         // malformed structure library name
constexpr int error_file_locked = 28;            // lock not obtained in the allowed time
constexpr int error_work_area_full = 32;         // virtual structure does not fit
constexpr int error_record_changed = 42;         // another user changed the record
constexpr int error_header_unreadable = 43;      // header cannot be read / is damaged
constexpr int error_cannot_open = 44;            // file cannot be opened
constexpr int error_cannot_open_write = 45;      // relation cannot be opened for writing
constexpr int error_write_failed = 47;           // write failed or no space for a value
constexpr int error_cannot_create = 48;          // file cannot be created
constexpr int error_count_unknown = 52;          // record count cannot be determined
constexpr int error_read_past_end = 58;          // read past the end or short read
constexpr int error_seek_failed = 59;            // offset outside the file
constexpr int error_not_found = 69;              // "Nenalezen!"
constexpr int error_no_arguments = 75;           // opening function without arguments
constexpr int error_unknown_type_key = 76;       // unknown two-letter type key
constexpr int error_rename_pair = 81;            // rename pair without '/'
constexpr int error_key_list_character = 82;     // bad character in a key list
constexpr int error_join_key_count = 93;         // join key lists of different length
constexpr int error_name_too_long = 102;         // new name too long
constexpr int error_library_unreadable = 111;    // structure library cannot be read
constexpr int error_partial_key_type = 115;      // partial key on a type without parts
constexpr int error_number_too_long = 118;       // numeric field too long
constexpr int error_qualifier_too_long = 151;    // relation prefix longer than 8
constexpr int error_alias_length = 150;          // alias empty or longer than 8
constexpr int error_record_length_differs = 176; // record length differs from structure
constexpr int error_partial_last_record = 180;   // headerless file without summary record
constexpr int error_bad_inline_structure = 181;  // inline structure malformed
constexpr int error_not_reference_field = 184;   // big value on a non-reference field
constexpr int error_user_key_missing = 197;      // enciphered with a user key, none set
constexpr int error_reference_index_key = 200;   // reference field as an index key
constexpr int error_reference_key = 203;         // reference field as a key
constexpr int error_volume_header = 253;         // bad volume header
constexpr int error_volume_number = 254;         // volume number outside the file
constexpr int error_lock_twice = 306;            // cursor locked twice
constexpr int error_index_volume_mix = 311;      // index of a multi-volume file mixed
constexpr int error_disk_read = 325;             // disk read error
constexpr int error_lock_table_full = 331;       // no free lock-table entry
constexpr int error_not_locked = 332;            // unlock of a range that is not locked
constexpr int error_checksum = 339;              // record checksum mismatch
constexpr int error_volume_too_short = 345;      // volume file of 4 bytes or less
constexpr int error_computed_join_key = 390;     // computed field as a join key

}  // namespace sestava::store
