// State of quote substitution, the macro store, the include slots and the
// own-key list. Plain data kept in the Runtime, so that a test can build a
// fresh one.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace sestava {

struct SubstitutionState {
  bool double_substitution = false;    // `.esdouble`: produced text is scanned again
  bool argument_substitution = false;  // `.estxt`: operation argument lines are substituted
  int nesting = 0;                     // substitutions in progress (expressions inside quotes)
};

// The macro store: a directory of at most 999 macros and their bodies in a
// store of fixed size, as `.macro` builds it.
constexpr size_t macro_store_bytes = 266000;
constexpr size_t macro_directory_bytes = 16000;  // 1,000 entries of 16 bytes
constexpr size_t macro_entry_bytes = 16;
constexpr size_t macro_count_max = 999;          // entry 0 is not used
constexpr size_t macro_name_max = 8;
constexpr size_t macro_body_bytes = macro_store_bytes - macro_directory_bytes;

struct Macro {
  std::string name;        // lower case, at most 8 characters
  std::string parameters;  // the text after the name on the `.macro` line
  std::string body;        // the lines, each ended by a line feed
};

class MacroStore {
 public:
  enum class Added { ok, directory_full, store_full };
  bool created() const { return created_; }
  void create() { created_ = true; }
  // Releases everything (`.macro #`).
  void release();
  // Adds or replaces a macro; the bytes counted are those of the stored body
  // (parameter list, its line feed and the lines).
  Added add(Macro m);
  const Macro* find(const std::string& name) const;
  size_t count() const { return macros_.size(); }
  size_t bytes_used() const { return used_; }

 private:
  static size_t stored_size(const Macro& m) { return m.parameters.size() + 1 + m.body.size(); }
  bool created_ = false;
  std::vector<Macro> macros_;
  size_t used_ = 0;
};

// Include slots: `.eitxt` creates 10 of them; every "/i," inclusion and
// every macro call holds one while its text is read.
constexpr int include_slot_count = 10;

struct IncludeSlots {
  bool created = false;
  int in_use = 0;
};

// Keys that end dialogues, menus and entry forms besides their own.
constexpr size_t own_keys_max = 29;

// Positions of `.find` in memory files, by variable name.
using FindPositions = std::map<std::string, size_t>;

}  // namespace sestava
