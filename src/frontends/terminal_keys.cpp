/*
 * Reads from the terminfo database which byte sequences a terminal's special keys send and how
 * many colours it has. Both readers go through with_entry(), which loads the entry for a name,
 * runs the given function on it and then puts the former global terminal back.
 */
#include "frontends/terminal_keys.h"

#include <array>
#include <mutex>

#include "console/key_table.h"

namespace sestava {
namespace {

using namespace console;

struct KeyCapability {
  const char* name;
  uint8_t virtual_key;
  uint32_t modifiers;
};

// The capabilities read, and the key each one is. xterm-like entries give
// Shift+F1..F12 as F13..F24.
constexpr std::array<KeyCapability, 39> key_capabilities = {{
    {"kf1", vk::f1, 0},           {"kf2", vk::f1 + 1, 0},       {"kf3", vk::f1 + 2, 0},
    {"kf4", vk::f1 + 3, 0},       {"kf5", vk::f1 + 4, 0},       {"kf6", vk::f1 + 5, 0},
    {"kf7", vk::f1 + 6, 0},       {"kf8", vk::f1 + 7, 0},       {"kf9", vk::f1 + 8, 0},
    {"kf10", vk::f1 + 9, 0},      {"kf11", vk::f1 + 10, 0},     {"kf12", vk::f1 + 11, 0},
    {"kf13", vk::f1, modifier::shift},      {"kf14", vk::f1 + 1, modifier::shift},
    {"kf15", vk::f1 + 2, modifier::shift},  {"kf16", vk::f1 + 3, modifier::shift},
    {"kf17", vk::f1 + 4, modifier::shift},  {"kf18", vk::f1 + 5, modifier::shift},
    {"kf19", vk::f1 + 6, modifier::shift},  {"kf20", vk::f1 + 7, modifier::shift},
    {"kf21", vk::f1 + 8, modifier::shift},  {"kf22", vk::f1 + 9, modifier::shift},
    {"kf23", vk::f1 + 10, modifier::shift}, {"kf24", vk::f1 + 11, modifier::shift},
    {"kcuu1", vk::up, 0},         {"kcud1", vk::down, 0},       {"kcuf1", vk::right, 0},
    {"kcub1", vk::left, 0},       {"khome", vk::home, 0},       {"kend", vk::end, 0},
    {"kich1", vk::insert, 0},     {"kdch1", vk::del, 0},        {"kpp", vk::page_up, 0},
    {"knp", vk::page_down, 0},    {"kcbt", vk::tab, modifier::shift},
    {"kbs", vk::backspace, 0},    {"kent", vk::enter, 0},       {"kb2", vk::pad0 + 5, 0},
    {"ka1", vk::home, 0},
}};

}  // namespace
}  // namespace sestava

// Last: term.h defines macros named after capabilities (tab, key_enter,
// lines...), which would clash with the key names above.
#include <curses.h>
#include <term.h>

namespace sestava {
namespace {

// setupterm works on one global terminal: the readers take turns.
std::mutex terminfo_mutex;

// Calls `read` with the entry as the current terminal. For a null, empty or unknown name it is not
// called, and the caller keeps its defaults.
template <class F>
void with_entry(const char* term, F&& read) {
  if (!term || !*term) return;
  std::lock_guard lock(terminfo_mutex);
  // Given a place for the error, setupterm() returns on failure; with a null pointer it would end
  // the process.
  int err = 0;
  TERMINAL* saved = cur_term;
  if (setupterm(term, -1, &err) != OK) {
    set_curterm(saved);
    return;
  }
  TERMINAL* mine = cur_term;
  read();
  // The former terminal must be current again before ours is deleted, or cur_term would point to
  // freed memory.
  set_curterm(saved);
  del_curterm(mine);
}

}  // namespace

std::vector<TerminalKeySequence> terminfo_key_sequences(const char* term) {
  std::vector<TerminalKeySequence> out;
  with_entry(term, [&] {
    for (const KeyCapability& k : key_capabilities) {
      char* s = tigetstr(const_cast<char*>(k.name));
      // tigetstr() returns -1 for a name that is no string capability and null for an absent one.
      // A Backspace sent as a single control byte is skipped here; the input parser knows it
      // already.
      if (s == nullptr || s == reinterpret_cast<char*>(-1) || s[0] != '\x1b') continue;  // only escape sequences
      out.push_back({s, k.virtual_key, k.modifiers});
    }
  });
  return out;
}

TerminfoColours terminfo_colours(const char* term) {
  TerminfoColours c;
  with_entry(term, [&] {
    const int n = tigetnum(const_cast<char*>("colors"));
    // Absent numbers come back negative and become 0, which callers read as unknown.
    c.colours = n > 0 ? n : 0;
    // tigetflag() returns -1 for a name that is no flag, hence the comparison with 0.
    c.direct = tigetflag(const_cast<char*>("RGB")) > 0 || tigetflag(const_cast<char*>("Tc")) > 0;
  });
  return c;
}

}  // namespace sestava
