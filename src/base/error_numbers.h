// Error numbers with a meaning of their own in the program. Their texts are
// in the error file "chb.", the installation's to word.
#pragma once

namespace sestava::errors {

constexpr int bad_handle = 4;                  // file error detail: bad handle
constexpr int no_frame = 6;                    // .return or .end_call with no frame
constexpr int missing_parenthesis = 23;
constexpr int fatal = 32;
constexpr int command_file_reopen = 44;
constexpr int invalid_number = 63;
constexpr int unknown_operation = 68;
constexpr int out_of_place = 75;
constexpr int no_such_field = 100;
constexpr int missing_name = 101;
constexpr int too_complex = 108;                 // an expression too large for its tree
constexpr int cannot_open = 111;
constexpr int paren_out_of_place = 121;
constexpr int macro_store_full = 212;          // 999 macros, or their bodies fill the store
constexpr int macro_name_missing = 213;
constexpr int operation_args_on_line = 133;
constexpr int if_without_begin = 170;
constexpr int end_while_skipping = 171;
constexpr int block_out_of_place = 173;
constexpr int too_many_frames = 226;
constexpr int bad_name = 229;
constexpr int missing_angle = 230;
constexpr int scaling_overflow = 244;
constexpr int field_type_not_shown = 270;      // a field type substitution cannot show
constexpr int condition_in_parentheses = 256;
constexpr int after_condition = 268;
constexpr int overflow = 275;
constexpr int gt_not_number = 277;
constexpr int open_file_target = 310;          // an open-file variable given as a target
constexpr int includes_nested_too_deep = 318;  // more than 10 inclusions and macro calls
constexpr int end_do_outside_loop = 286;
constexpr int end_while_skipping_loop = 287;
constexpr int too_many_loops = 289;
constexpr int bad_break_count = 290;
constexpr int not_in_any_scope = 321;
constexpr int return_without_caller = 350;
constexpr int slot_in_use = 364;
constexpr int bad_conditional = 366;
constexpr int bad_index = 370;
constexpr int access_denied = 371;
constexpr int macro_not_stored = 372;
// Options, directives and tracing.
constexpr int missing_comma = 26;              // `.set_attr` without ","
constexpr int not_a_string = 57;               // `.lower`/`.upper`/`.uplow` of a variable that is no string
constexpr int position_outside = 63;           // `.xy` family: a position outside the screen or window
constexpr int missing_separator = 64;          // `.xyz` family: no separator after the width
constexpr int not_an_option = 234;             // `.enable`/`.disable` of a word that is no option word
constexpr int path_too_long = 258;             // `.path` of 520 characters or more
constexpr int comment_not_closed = 273;        // the source ended inside a "<*" comment
constexpr int attributes_failed = 300;         // `.set_attr` could not change the attributes
constexpr int switch_slots_full = 351;         // `.saveflg` with all 10 slots in use
// Added by this program.
constexpr int too_many_levels = 398;           // more than 49 input levels
constexpr int variable_file = 399;             // a saved-variable file that cannot be restored
constexpr int not_available = 401;             // a statement this program does not have (yet)
constexpr int not_a_keyword = 402;             // a statement that is no keyword and no assignment
constexpr int undefined_variable = 403;        // reading a variable that does not exist
constexpr int separator_in_value = 411;        // a statement stopped inside substituted data

}  // namespace sestava::errors
