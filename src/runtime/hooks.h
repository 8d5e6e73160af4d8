// Where subsystems above the runtime attach to it. The runtime calls these
// lists at fixed moments and never knows who registered; several subsystems
// may register on one list, and they run in the order they registered.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sestava {

class Runtime;
struct Value;

// Variables of the form "owner.part" that a subsystem keeps outside the
// variable area (the fields of an open relation's record: "cursor.field",
// "cursor.alias.field").
// What `.test` reports of a field of an open relation.
struct FieldDescription {
  int type = 0;           // the field type key number (1..35); 0: the owner itself
  int length = 0;         // the field length
  int decimals = 0;
  int second_length = 0;  // the display width
};

struct FieldVariableSource {
  // True when the name (lower case) is an owner of such variables.
  bool (*is_owner)(Runtime&, const std::string& name);
  // True when "owner.part.field" is a name: `part` is a part of the owner.
  bool (*is_owner_part)(Runtime&, const std::string& owner, const std::string& part);
  // The value of "owner.part": nullopt when the owner is none of this source's.
  std::optional<Value> (*value)(Runtime&, const std::string& name);
  // Stores into "owner.part"; false when the owner is none of this source's.
  bool (*store)(Runtime&, const std::string& name, const Value& v);
  // The value of "owner.part" as substitution shows it: the field formatter's
  // text where a plain number would not do (dates, times, periods, list
  // texts, an empty number), else the value; nullopt as for `value`.
  std::optional<Value> (*shown)(Runtime&, const std::string& name) = nullptr;
  // What `.test owner.part` reports of a field; nullopt as for `value`.
  std::optional<FieldDescription> (*describe)(Runtime&, const std::string& name) = nullptr;
  // The text of the value list entry `code` of the list field "owner.part"
  // (`slib`): "" when the list has no such entry; nullopt as for `value`.
  std::optional<std::string> (*list_text)(Runtime&, const std::string& name, int64_t code) = nullptr;
};

// A hook that carries the state it works on, so that it costs no lookup.
struct StatementHook {
  void (*run)(Runtime&, void* context) = nullptr;
  void* context = nullptr;
};

struct RuntimeHooks {
  // Runs before each statement is classified (the console: a pending close
  // ends the program, the clock keeps time; the store: appends held too
  // long are written). One hook, not a list: it runs before every statement
  // of every loop, so it is kept as cheap as one pointer test; a subsystem
  // that registers one keeps the one it replaces and calls it after its own.
  StatementHook before_statement;
  // A command level is reset (after an error, at a new start): what command
  // files opened is closed (relations flushed and unlocked).
  std::vector<void (*)(Runtime&)> at_reset;
  // The runtime is going away: run while all of its state still stands.
  std::vector<void (*)(Runtime&)> at_end;
  // Names with a dot that are no variables of the variable area.
  std::vector<FieldVariableSource> field_variables;
  // `.termnum n`: takes terminal number n for this copy (the program holds
  // the number with a lock, so that two copies never share one), giving
  // the old one back; false when another running copy holds n. Unset (a
  // test's runtime): the number is only recorded.
  std::function<bool(int number)> claim_terminal_number;
  // The warning sound of the front end; null: the host's plain beep. Only
  // one sound plays, so the last one registered wins.
  void (*warning_sound)(Runtime&) = nullptr;
  // Built-in functions that work only where a subsystem runs them (the form
  // functions inside the data entry form): by function number, nullopt when
  // the subsystem does not answer it now.
  std::vector<std::optional<Value> (*)(Runtime&, int number, const std::vector<Value>& args)> functions;
  // Signing of PDF files, set by the cryptography: the bytes a signature
  // takes now (0: signing is off), and the signature (hex digits) of bytes
  // [0, a) and [b, length) of an open file; a failure raises its error.
  std::size_t (*pdf_signature_bytes)(Runtime&) = nullptr;
  std::string (*sign_pdf_ranges)(Runtime&, int fd, std::uint64_t a, std::uint64_t b, std::uint64_t length) = nullptr;
};

}  // namespace sestava
