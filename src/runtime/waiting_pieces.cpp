/*
 * Finds words, operation codes and hot keys in the constant tables by linear search, with null for
 * anything not listed, and supplies the one handler that the waiting statements share.
 * Registration puts that handler under each word of the first table. When it runs it is not told
 * which statement it serves, so it reads the word back from rt.regs, which must still hold it.
 */
#include "runtime/waiting_pieces.h"

#include "base/error.h"
#include "base/error_numbers.h"
#include "base/koi8.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"

namespace sestava {
namespace {

template <size_t N>
const WaitingStatement* find_in(const WaitingStatement (&table)[N], KeywordId word) {
  for (const WaitingStatement& w : table)
    if (w.word == word) return &w;
  return nullptr;
}

StatementResult waits_for_piece(Runtime& rt) {
  const KeywordId word{rt.regs.group, rt.regs.code};
  // Without an entry the piece stays empty and the message ends in "()".
  const WaitingStatement* w = waiting_statement(word);
  const std::string piece = w ? koi8::from_utf8(w->piece) : std::string();
  fail_statement(rt, errors::not_available_here, rt.statement_name(word.group, word.code) + " (" + piece + ")");
}

}  // namespace

const WaitingStatement* waiting_statement(KeywordId word) { return find_in(waiting_statements, word); }
const WaitingStatement* kept_setting(KeywordId word) { return find_in(kept_settings, word); }
const WaitingStatement* kept_option(uint8_t code) {
  return find_in(kept_options, KeywordId{kw_group::option_words, code});
}

const WaitingStatement* waiting_operation(uint8_t code) {
  return find_in(waiting_operations, KeywordId{kw_group::operations, code});
}

const WaitingHotKey* waiting_hot_key(KeyCode key) {
  for (const WaitingHotKey& h : waiting_hot_keys)
    if (h.key == key) return &h;
  return nullptr;
}

// Only the piece is converted; `name` is joined as it comes, so it must already be in KOI8.
std::string waiting_text(Runtime& rt, std::string_view name, std::string_view piece_utf8) {
  return error_text(rt, errors::not_available_here) + " " + std::string(name) + " (" + koi8::from_utf8(piece_utf8) +
         ")";
}

void register_waiting_statements(Runtime& rt) {
  for (const WaitingStatement& w : waiting_statements) rt.statements.add(w.word, waits_for_piece);
}

}  // namespace sestava
