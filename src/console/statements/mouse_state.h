// What the mouse statements keep between statements: the button tables,
// the readers that keep mouse events coming while tables or scrolling
// pages wait for clicks, and the auto-repeat of `.wait`.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/key_codes.h"
#include "console/button_tables.h"
#include "console/mouse_events.h"
#include "console/mouse_wait.h"

namespace sestava {

class Runtime;

struct MouseStatementsState {
  std::vector<console::ButtonTable> tables;
  // Held while a table is enabled, so that the front ends queue clicks
  // for every key wait (and not only for lists).
  std::unique_ptr<console::MouseReader> tables_reader;
  // Held while a window scrolls inside a page of its own.
  std::unique_ptr<console::MouseReader> pages_reader;
  // `.setmouse(1)` asked for the moves without a button.
  bool moves_asked = false;
  // A button clicked while a wait that runs no statements (a list, a
  // question) read the keys: its command runs at the next `.wait`.
  std::optional<std::string> pending_command;
  // The hint of the button under the pointer.
  console::HintBubble hint;
  console::ButtonRepeat repeat;
  // The modifier word the last `.wait` or `.wtest` saw ("kl").
  uint32_t modifiers_seen = 0;
};

MouseStatementsState& mouse_state(Runtime& rt);

// What the button tables made of a mouse event or a key.
enum class ButtonOffer : uint8_t {
  passed,   // no enabled button there: the event goes on to the program
  taken,    // a button took it (pressed, highlighted)
  fired,    // a button fired: its keys are queued or its command pending
};
ButtonOffer offer_mouse_to_buttons(Runtime& rt, const console::MouseEvent& e);
ButtonOffer offer_key_to_buttons(Runtime& rt, KeyCode k);
// The command of a fired button, taken (nothing when none is pending).
std::optional<std::string> take_button_command(Runtime& rt);
// The terminal reports moves without a button while anybody asks for them.
void update_move_reports(Runtime& rt);

void register_button_statements(Runtime& rt);

}  // namespace sestava
