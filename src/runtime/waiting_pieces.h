// What waits for a piece of the program that is not built yet: statements
// that answer with error 442 naming the piece, statements and option words
// whose setting is kept until the piece that reads it comes, and the hot keys
// the console passes by with the same message. One table, so that the
// statements, the console and the keyword coverage table say the same.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "base/key_codes.h"
#include "runtime/keyword_ids.h"

namespace sestava {

class Runtime;

// `piece` is what the user is told (UTF-8, converted when shown); `part` is
// the developers' name of what is missing, for the coverage table.
struct WaitingStatement {
  KeywordId word;
  std::string_view piece;
  std::string_view part;
};

// Statements that fail with error 442 until their piece exists.
inline constexpr WaitingStatement waiting_statements[] = {
    {kw::db_sqlexec, "ODBC", "ODBC and SQL"},
    {kw::db_sethlp, "nápověda", "the help system"},
    {kw::db_pictsize, "obrázky", "graphic commands"},
    {kw::db_getlibrary, "volání knihoven", "external library calls"},
    {kw::db_connect, "spojení se serverem", "client/server execution"},
    {kw::db_openc, "spojení se serverem", "client/server execution"},
    {kw::db_closec, "spojení se serverem", "client/server execution"},
    {kw::db_listc, "spojení se serverem", "client/server execution"},
    // Named by the keyword table only: nothing says what they do.
    {kw::db_show, "bez popisu", "a description of its effect"},
    {kw::db_pro, "bez popisu", "a description of its effect"},
    {kw::db_getattrib, "bez popisu", "a description of its effect"},
    {kw::setmemo, "bez popisu", "a description of its effect"},
};

// Statements that work (they keep their setting) but whose setting only a
// piece not built yet reads.
inline constexpr WaitingStatement kept_settings[] = {
    {kw::xy, "grafický textový režim", "graphic text mode (alignment characters and anchor letters)"},
    {kw::setdir, "výběr souborů", "file and disk pickers"},
    {kw::hlp, "nápověda", "the help system and the text editor"},
    {kw::nohlp, "nápověda", "the help system and the text editor"},
    {kw::newari, "formulář vstupu dat", "the data entry form"},
    {kw::oldari, "formulář vstupu dat", "the data entry form"},
    {kw::oldrda, "bez popisu", "a description of its effect"},
    {kw::newrda, "bez popisu", "a description of its effect"},
    {kw::oldifdf, "bez popisu", "a description of its effect"},
    {kw::db_mode2, "bez popisu", "a description of its effect"},
    {kw::db_mode3, "bez popisu", "a description of its effect"},
    {kw::db_mode4, "bez popisu", "a description of its effect"},
    {kw::db_mode6, "bez popisu", "a description of its effect"},
};

// Option words kept (and shown in $flg where it has their letters) until
// what reads them is built.
inline constexpr WaitingStatement kept_options[] = {
    {opt::f8, "editor", "the text editor"},
    {opt::insert, "editor", "the text editor"},
    {opt::long_name, "výběr souborů", "file and disk pickers"},
    {opt::display, "bez popisu", "a description of its effect"},
    {opt::binary_search, "bez popisu", "a description of its effect"},
    {opt::asterisk, "bez popisu", "a description of its effect"},
    {opt::esc, "bez popisu", "a description of its effect"},
    {opt::minus, "bez popisu", "a description of its effect"},
    {opt::key, "bez popisu", "a description of its effect"},
    {opt::cache, "bez popisu", "a description of its effect"},
    {opt::movewin, "bez popisu", "a description of its effect"},
};

// Operations of the catalogue whose runner waits for a piece: they answer
// error 442 naming it, after their answers are read (so that "%" lines and
// "@" files are not run as statements).
inline constexpr WaitingStatement waiting_operations[] = {
    {op::cob, "definice cizích souborů", "foreign file definitions (.rdf from .rsc or .dbf)"},
    {op::cpo, "definice cizích souborů", "foreign file definitions (relations from .rsd)"},
    {op::pip, "příkazy pro soubory", "the file commands of pip"},
    {op::grf, "grafy", "the graph operation"},
    // Named by the catalogue with their questions only.
    {op::dat, "informace o relaci", "a description of the record viewers"},
    {op::inf, "informace o relaci", "a description of the record viewers"},
    {op::inv, "informace o relaci", "a description of the record viewers"},
    {op::tst, "informace o relaci", "a description of the record viewers"},
    {op::ded, "tabulkové prohlížení", "a description of the table browsers"},
    {op::grd, "tabulkové prohlížení", "a description of the table browsers"},
    {op::spr, "tabulkové prohlížení", "a description of the table browsers"},
    {op::nak, "tisk textového souboru", "a description of printing a text file"},
};

struct WaitingHotKey {
  KeyCode key;
  std::string_view name;  // as the key names write it
  std::string_view piece;
  std::string_view part;
};

// Hot keys that show error 442's text on the message line and are used up.
inline constexpr WaitingHotKey waiting_hot_keys[] = {
    {console::key::f1, "F1", "nápověda", "the help system"},
    {console::key::ctrl_f1, "Ctrl+F1", "nápověda", "the help system"},
    {console::key::alt_f1, "Alt+F1", "nápověda", "the help system"},
    {console::key::f12, "F12", "nápověda", "the help system"},
};

// The entry of `word` in one of the statement tables, or null.
const WaitingStatement* waiting_statement(KeywordId word);
const WaitingStatement* kept_setting(KeywordId word);
const WaitingStatement* kept_option(uint8_t code);
// By the operation's code (the same for its "%" form).
const WaitingStatement* waiting_operation(uint8_t code);
const WaitingHotKey* waiting_hot_key(KeyCode key);

// The text of error 442 with the name and the piece it waits for (KOI8-ČS).
std::string waiting_text(Runtime& rt, std::string_view name, std::string_view piece_utf8);

// Gives every waiting statement its handler (the layers that own a statement
// register theirs later and take over).
void register_waiting_statements(Runtime& rt);

}  // namespace sestava
