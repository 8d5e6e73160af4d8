// The variable listings `.showall`, `.showlog`, `.shownum`, `.showstr` and
// `.show name`: every scope from the global one to the current one, on the
// trace-echoed window channel, stopped by a key press.
#include "runtime/directives.h"
#include "base/error_numbers.h"
#include "runtime/expressions.h"
#include "runtime/messages.h"
#include "runtime/output.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"

namespace sestava {
namespace {

constexpr int listing_channel = -5;
constexpr int message_global_scope = 173;  // ". úroveň globálu"
constexpr int message_local_scope = 174;   // "Lokální proměnné"

enum class Kind { all, logicals, numbers, strings };

// Tells the four listing keywords apart by the code in the registers, because one handler,
// show_list, is registered for them all; .showall has no case of its own and takes the default.
Kind kind_of_listing(uint8_t code) {
  switch (code) {
    case kw::showlog.code: return Kind::logicals;
    case kw::shownum.code: return Kind::numbers;
    case kw::showstr.code: return Kind::strings;
    default: return Kind::all;
  }
}

// Array, block and file records match none of the three narrower kinds, so they appear under
// Kind::all alone.
bool selected(VarType t, Kind k) {
  switch (k) {
    case Kind::logicals: return t == VarType::logical;
    case Kind::numbers: return t == VarType::number;
    case Kind::strings: return t == VarType::string;
    default: return true;
  }
}

// A key pressed while the listing runs stops it (the key is used up).
bool stopped_by_key(Runtime& rt) {
  // The peek keeps the listing from waiting: a key is read only once one is known to be there.
  if (!rt.keys.peek()) return false;
  rt.keys.read();
  return true;
}

StatementResult show_list(Runtime& rt) {
  const Kind kind = kind_of_listing(rt.regs.code);
  const int current = rt.vars.scope_depth();
  // Runs from the outermost scope to the innermost, both included. At depth 2 the headings are
  // those of scopes 0 and 1, with their numbers, and then the one for local variables.
  for (int scope = 0; scope <= current; ++scope) {
    if (scope < current)
      put_line(rt, listing_channel, std::to_string(scope) + message(message_global_scope));
    else
      put_message(rt, listing_channel, message_local_scope);
    for (size_t off : rt.vars.scope_records(scope)) {
      if (!selected(rt.vars.type_at(off), kind)) continue;
      // Asked after the filter, so a key takes effect at the next record that would be printed,
      // and that record is left out.
      if (stopped_by_key(rt)) return StatementResult::continue_line;
      put_line(rt, listing_channel, variable_listing_line(rt, off));
    }
  }
  return StatementResult::continue_line;
}

StatementResult show_one(Runtime& rt) {
  std::string name = read_name(rt);
  // The record itself is looked up, not the value, since the listing line is built from an offset
  // and must also show the type of arrays and blocks.
  auto found = rt.vars.find(name);
  if (!found) {
    variable_value(rt, name);  // reports the undefined variable
    return StatementResult::unwind;
  }
  put_line(rt, listing_channel, variable_listing_line(rt, found->offset));
  return StatementResult::continue_line;
}

}  // namespace

// Builds the line from the record at the offset, which must come from the current variable area. A
// logical gives "b = y", and an array with bounds 2 and 3 gives "a (pole 2:3)".
std::string variable_listing_line(Runtime& rt, size_t offset) {
  VariableArea& v = rt.vars;
  std::string line(v.name_at(offset));
  switch (v.type_at(offset)) {
    case VarType::logical: line += v.logical_at(offset) ? " = y" : " = n"; break;
    case VarType::string: line += " = \"" + v.string_at(offset) + "\""; break;
    case VarType::number: {
      NumberBytes b = v.number_at(offset);
      line += " = " + to_string(from_bytes(b.data()), rt.decimal_point);
      break;
    }
    case VarType::file: line += " (soubor)"; break;
    case VarType::block:
    case VarType::short_block:
    case VarType::memory_file: line += " (blok)"; break;
    default: {
      line += " (pole";
      if (auto info = v.array_info(offset)) {
        const char* sep = " ";
        for (uint32_t b : info->bounds) {
          // The first bound follows a blank and the later ones a colon, the same separator
          // array_index expects between indices.
          line += sep + std::to_string(b);
          sep = ":";
        }
      }
      line += ")";
      break;
    }
  }
  return line;
}

void register_variable_listings(Runtime& rt) {
  for (KeywordId k : {kw::showall, kw::showlog, kw::shownum, kw::showstr}) rt.statements.add(k, show_list);
  rt.statements.add(kw::show, show_one);
}

}  // namespace sestava
