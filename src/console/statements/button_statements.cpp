// The button tables of a command file: `.btb` name ... `.etb` defines one,
// `.entb` enables and shows it, `.dstb` disables it, `.ertb` removes it.
// While a table is enabled its buttons answer the mouse in every key wait:
// pressed they sink, released over them they fire.
#include <algorithm>
#include <cstdio>

#include "base/error_numbers.h"
#include "base/koi8.h"
#include "console/console_host.h"
#include "console/statements/console_state.h"
#include "console/statements/mouse_state.h"
#include "platform/paths.h"
#include "runtime/command_loop.h"
#include "runtime/keywords.h"
#include "runtime/reporting.h"
#include "runtime/runtime.h"

namespace sestava {
namespace {

using console::ButtonLook;
using console::ButtonTable;

// Takes the next word of the statement, up to a blank, a ";" or the end. An empty result means
// that no name was given, which the statements other than `.btb` read as all tables.
std::string statement_word(Runtime& rt) {
  Line& L = rt.line;
  L.skip_blanks();
  std::string word;
  while (!L.at_end() && L.peek_statement() != ';' && L.peek_statement() != ' ' && L.peek_statement() != '\t')
    word.push_back(char(L.take_statement()));
  return word;
}

// Ignores case by folding both sides with koi8::lower, byte by byte. The lengths are compared
// first, so a name never matches its own beginning.
bool same_name(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (koi8::lower(uint8_t(a[i])) != koi8::lower(uint8_t(b[i]))) return false;
  return true;
}

// Accepts `.etb` in either case after leading blanks, but only as a whole word: "  .ETB ; end"
// closes the table, ".etbx" is still a line of the definition.
bool is_table_end(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (text.size() - i < 4 || text[i] != '.') return false;
  for (size_t k = 1; k < 4; ++k)
    if (koi8::lower(uint8_t(text[i + k])) != uint8_t("etb"[k - 1])) return false;
  const size_t e = i + 4;
  return e == text.size() || text[e] == ' ' || text[e] == '\t' || text[e] == ';' || text[e] == '\r';
}

bool any_enabled(const MouseStatementsState& st) {
  return std::any_of(st.tables.begin(), st.tables.end(), [](const ButtonTable& t) { return t.enabled; });
}

// The tables named by a statement: one by name, or all without a name.
template <class F>
void for_named(Runtime& rt, const std::string& name, F&& act) {
  // A name that matches nothing fails the statement, while an empty name with no tables defined
  // passes quietly.
  MouseStatementsState& st = mouse_state(rt);
  bool found = false;
  for (ButtonTable& t : st.tables)
    if (name.empty() || same_name(t.name, name)) {
      act(t);
      found = true;
    }
  if (!found && !name.empty()) fail_statement(rt, errors::unknown_code, name);
}

// Brings the mouse handling in line with the tables. It has to run after each change to the list
// or to an enabled flag, or else the watcher would stay set with no table to serve, or be missing
// when one needs it.
void follow_enabled(Runtime& rt) {
  MouseStatementsState& st = mouse_state(rt);
  console::ConsoleHost* c = console::console_of(rt.host);
  if (!c) return;
  if (any_enabled(st)) {
    // Kept while any table is enabled, so a second `.entb` reuses the same reader. The watcher
    // below holds a reference to rt, which must outlive it.
    if (!st.tables_reader) st.tables_reader = std::make_unique<console::MouseReader>(c->mouse());
    c->set_mouse_watcher([&rt](const console::MouseEvent& e) { (void)offer_mouse_to_buttons(rt, e); });
  } else {
    st.tables_reader.reset();
    c->set_mouse_watcher(nullptr);
  }
  update_move_reports(rt);
}

void show_hint(Runtime& rt, console::ConsoleHost& c, const ButtonTable& t, int index) {
  console::show_hint_bubble(t, size_t(index), mouse_state(rt).hint, c.screen());
}

void hide_hint(Runtime& rt, console::ConsoleHost& c) { console::hide_hint_bubble(mouse_state(rt).hint, c.screen()); }

// Carries out a button in one of two ways: its keys are put back into the console's key source, or
// its command is left for take_button_command to collect. The caller gets no result; the command
// does not run here.
void fire(Runtime& rt, console::ConsoleHost& c, const console::Button& b) {
  if (b.plays_keys) {
    // The whole script goes in front of the waiting keys: the key ring's
    // 32 slots would drop the end of a longer one.
    for (auto it = b.script.rbegin(); it != b.script.rend(); ++it) c.keys().unget(*it);
    return;
  }
  // There is room for one command: a second one fired before the first is taken replaces it.
  mouse_state(rt).pending_command = b.command;
}

// `.btb` name: the lines up to `.etb` are the definition; they are read
// whole before anything is checked, so that a refused definition never
// runs its lines as statements.
StatementResult btb(Runtime& rt) {
  // The name must be copied out before next_line replaces the text of the line.
  std::string name = statement_word(rt);
  // Moves the statement position to the end, so that nothing else on the `.btb` line is executed.
  rt.line.stmt = rt.line.text.size();
  std::vector<std::string> lines;
  for (;;) {
    // Input that ends before `.etb` fails the statement here, with no table changed yet.
    if (next_line(rt) != 1) fail_statement(rt, errors::end_while_skipping, ".btb " + name);
    if (is_table_end(rt.line.text)) break;
    lines.push_back(rt.line.text);
  }
  // The current line is now the `.etb` line; whatever follows the word there is skipped too.
  rt.line.stmt = rt.line.text.size();
  MouseStatementsState& st = mouse_state(rt);
  // The name is cut to the length limit before comparing, so an overlong name finds the table
  // stored under its first characters. The iterator stays valid below, because nothing is added to
  // the list before its last use.
  auto same = std::find_if(st.tables.begin(), st.tables.end(), [&](const ButtonTable& t) {
    return same_name(t.name, name.substr(0, console::button_table_name_max));
  });
  // Redefining a table takes no new place, so the limit counts only for a new name.
  if (same == st.tables.end() && int(st.tables.size()) >= console::button_tables_max)
    fail_statement(rt, errors::too_many_button_tables, name);
  // The parser asks this callback whether a file exists: the name must resolve against the drive
  // settings and the file must open for reading.
  console::ButtonTableParse parsed = console::parse_button_table(name, lines, [&](const std::string& file) {
    std::optional<std::string> path = resolve_existing(file, rt.settings.drives);
    if (!path) return false;
    std::FILE* f = std::fopen(path->c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
  });
  if (!parsed.table) fail_statement(rt, parsed.error.number, parsed.error.detail);
  if (same != st.tables.end()) {
    // The old table has to leave the screen before it is overwritten, since its own data is needed
    // to hide it. The bubble goes first because it was drawn over the buttons.
    if (console::ConsoleHost* c = console::console_of(rt.host)) {
      hide_hint(rt, *c);
      console::hide_button_table(*same, c->screen());
    }
    *same = std::move(*parsed.table);
  } else {
    st.tables.push_back(std::move(*parsed.table));
  }
  // The replaced table may have been the only enabled one, so the watcher is checked again.
  follow_enabled(rt);
  return StatementResult::next_line;
}

StatementResult entb(Runtime& rt) {
  const std::string name = statement_word(rt);
  // Unlike console::console_of, which may return null, this one fails the statement when there is
  // no console.
  console::ConsoleHost& c = console_of(rt);
  for_named(rt, name, [&](ButtonTable& t) {
    t.enabled = true;
    console::show_button_table(t, c.screen());
  });
  follow_enabled(rt);
  return StatementResult::continue_line;
}

// Disabling does not take the table off the screen: its buttons are only drawn back in their
// normal look. `.ertb` is the statement that hides it.
StatementResult dstb(Runtime& rt) {
  const std::string name = statement_word(rt);
  console::ConsoleHost& c = console_of(rt);
  hide_hint(rt, c);
  for_named(rt, name, [&](ButtonTable& t) {
    if (t.enabled && t.shown) {
      if (t.pressed >= 0) console::draw_button(t, size_t(t.pressed), ButtonLook::normal, c.screen());
      if (t.highlighted >= 0) console::draw_button(t, size_t(t.highlighted), ButtonLook::normal, c.screen());
    }
    t.enabled = false;
    // Forgetting the pressed button keeps a later release from firing it if the table is enabled
    // again meanwhile.
    t.pressed = t.highlighted = -1;
  });
  follow_enabled(rt);
  return StatementResult::continue_line;
}

StatementResult ertb(Runtime& rt) {
  const std::string name = statement_word(rt);
  console::ConsoleHost& c = console_of(rt);
  MouseStatementsState& st = mouse_state(rt);
  hide_hint(rt, c);
  bool found = false;
  // Removed from the top down, so that each puts back what it covered.
  for (size_t i = st.tables.size(); i-- > 0;) {
    // Going downwards also keeps the indexes right: an erase shifts only the entries already
    // visited.
    if (!name.empty() && !same_name(st.tables[i].name, name)) continue;
    console::hide_button_table(st.tables[i], c.screen());
    st.tables.erase(st.tables.begin() + std::ptrdiff_t(i));
    found = true;
  }
  if (!found && !name.empty()) fail_statement(rt, errors::unknown_code, name);
  follow_enabled(rt);
  return StatementResult::continue_line;
}

}  // namespace

MouseStatementsState& mouse_state(Runtime& rt) { return rt.slots.get<MouseStatementsState>(); }

void update_move_reports(Runtime& rt) {
  console::ConsoleHost* c = console::console_of(rt.host);
  MouseStatementsState* st = rt.slots.find<MouseStatementsState>();
  if (!c || !st) return;
  // Moves are needed for highlighting, but a program may have asked for them as well; disabling
  // the last table must not switch them off for it.
  c->mouse().set_listening_for_moves(st->moves_asked || any_enabled(*st));
}

// Runs the press, release and move cycle over the enabled and shown tables. The result tells the
// caller whether the event was not for a button, was used up, or fired one.
ButtonOffer offer_mouse_to_buttons(Runtime& rt, const console::MouseEvent& e) {
  MouseStatementsState* st = rt.slots.find<MouseStatementsState>();
  console::ConsoleHost* c = console::console_of(rt.host);
  if (!st || !c || !any_enabled(*st)) return ButtonOffer::passed;
  console::Screen& s = c->screen();
  // The table defined last lies on top.
  for (auto it = st->tables.rbegin(); it != st->tables.rend(); ++it) {
    ButtonTable& t = *it;
    if (!t.enabled || !t.shown) continue;
    const int at = console::button_at(t, e.row, e.column, s);
    using console::MouseAction;
    // The bubble goes before a button is drawn anew, so that what it
    // covered comes back as it was.
    if (e.action == MouseAction::press && e.button == console::mouse_button::left && at >= 0) {
      hide_hint(rt, *c);
      t.pressed = at;
      console::draw_button(t, size_t(at), ButtonLook::pressed, s);
      show_hint(rt, *c, t, at);
      return ButtonOffer::taken;
    }
    // The release goes to the table that holds the pressed button, wherever the mouse is now.
    // Button 2 released over button 3 returns to normal and does not fire, yet the event is taken.
    if (e.action == MouseAction::release && e.button == console::mouse_button::left && t.pressed >= 0) {
      const int was = t.pressed;
      t.pressed = -1;
      hide_hint(rt, *c);
      console::draw_button(t, size_t(was), at == was ? ButtonLook::highlighted : ButtonLook::normal, s);
      t.highlighted = at == was ? was : -1;
      if (at != was) return ButtonOffer::taken;
      show_hint(rt, *c, t, was);
      fire(rt, *c, t.buttons[size_t(was)]);
      return ButtonOffer::fired;
    }
    // While a button is held, moves change nothing in its table. Leaving a button clears its
    // highlight but does not end the loop, so a table further down can still light up its own.
    if (e.action == MouseAction::move && t.pressed < 0 && at != t.highlighted) {
      hide_hint(rt, *c);
      if (t.highlighted >= 0) console::draw_button(t, size_t(t.highlighted), ButtonLook::normal, s);
      t.highlighted = at;
      if (at >= 0) {
        console::draw_button(t, size_t(at), ButtonLook::highlighted, s);
        show_hint(rt, *c, t, at);
        return ButtonOffer::taken;
      }
    }
  }
  return ButtonOffer::passed;
}

// The last defined enabled table wins, and within it the first button with that key. Key 0 stands
// for no key and is passed on.
ButtonOffer offer_key_to_buttons(Runtime& rt, KeyCode k) {
  MouseStatementsState* st = rt.slots.find<MouseStatementsState>();
  console::ConsoleHost* c = console::console_of(rt.host);
  if (!st || !c || k == 0) return ButtonOffer::passed;
  for (auto it = st->tables.rbegin(); it != st->tables.rend(); ++it) {
    if (!it->enabled) continue;
    for (const console::Button& b : it->buttons)
      if (b.key && *b.key == console::code_of(k)) {
        fire(rt, *c, b);
        return ButtonOffer::fired;
      }
  }
  return ButtonOffer::passed;
}

std::optional<std::string> take_button_command(Runtime& rt) {
  MouseStatementsState* st = rt.slots.find<MouseStatementsState>();
  if (!st || !st->pending_command) return std::nullopt;
  // Moving from an optional leaves it engaged with a spent string, so it is reset; otherwise the
  // next call would return a command again.
  std::optional<std::string> command = std::move(st->pending_command);
  st->pending_command.reset();
  return command;
}

void register_button_statements(Runtime& rt) {
  StatementTable& t = rt.statements;
  t.add(kw::btb, btb);
  t.add(kw::entb, entb);
  t.add(kw::dstb, dstb);
  t.add(kw::ertb, ertb);
}

}  // namespace sestava
