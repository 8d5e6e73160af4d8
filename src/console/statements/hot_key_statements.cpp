/*
 * Installs one console key handler that runs four fixed keys directly and tries any other key as a
 * waiting piece, returning true only when it acted on the key.
 */
#include "console/statements/hot_key_statements.h"

#include "base/key_codes.h"
#include "console/console_host.h"
#include "console/statements/command_shell.h"
#include "console/statements/debug_window.h"
#include "console/statements/recorded_keys.h"
#include "runtime/runtime.h"
#include "runtime/waiting_pieces.h"

namespace sestava {

void register_hot_keys(Runtime& rt) {
  console::ConsoleHost* c = console::console_of(rt.host);
  // A host without a console gets no handler, and registration ends silently.
  if (!c) return;
  // The closure holds a reference and a raw pointer, so runtime and console must both outlive its
  // last call.
  c->set_hot_key_handler([&rt, c](KeyCode k) {
    switch (k) {
      case console::key::ctrl_f3:
        run_command_shell(rt, *c);
        return true;
      case console::key::ctrl_f4:
        open_debug_window(rt, *c);
        return true;
      case console::key::alt_f10:
        start_key_recording(rt, *c);
        return true;
      case console::key::ctrl_f10:
        replay_recorded_keys(rt, *c);
        return true;
      default:
        break;
    }
    // Reached only through the default branch, so a key with its own case above never shows a
    // waiting message.
    const WaitingHotKey* h = waiting_hot_key(k);
    if (!h) return false;
    c->message_line(waiting_text(rt, h->name, h->piece));
    return true;
  });
}

}  // namespace sestava
