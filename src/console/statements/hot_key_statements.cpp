#include "console/statements/hot_key_statements.h"

#include "base/key_codes.h"
#include "console/console_host.h"
#include "runtime/runtime.h"
#include "runtime/waiting_pieces.h"

namespace sestava {

void register_hot_keys(Runtime& rt) {
  console::ConsoleHost* c = console::console_of(rt.host);
  if (!c) return;
  c->set_hot_key_handler([&rt, c](KeyCode k) {
    // Ctrl+A first ends a key recording (the key input returns it as Enter).
    if (k == console::key::ctrl_a && c->keys().recording()) return false;
    const WaitingHotKey* h = waiting_hot_key(k);
    if (!h) return false;
    c->message_line(waiting_text(rt, h->name, h->piece));
    return true;
  });
}

}  // namespace sestava
