/*
 * Looks at the next key and takes it from the ring only when it stops or pauses; a pause then
 * reads keys until one resumes or stops.
 */
#include "operations/printing_keys.h"

#include "base/key_codes.h"
#include "runtime/runtime.h"
#include "runtime/typed_input.h"

namespace sestava::operations {

namespace {
constexpr KeyCode ctrl_q = 17, ctrl_s = 19;

bool stops(KeyCode k) { return k == key_escape || k == 'c' || k == 'C'; }
bool pauses(KeyCode k) { return k == 's' || k == 'S' || k == ctrl_s; }
bool resumes(KeyCode k) { return k == 'q' || k == 'Q' || k == ctrl_q; }
}  // namespace

bool stop_requested(Runtime& rt) {
  if (rt.keys.size() == 0) rt.host.idle_wait(0);
  KeyCode k = rt.keys.peek();
  if (!stops(k) && !pauses(k)) return false;
  rt.keys.read();
  if (stops(k)) return true;
  // Keys that neither resume nor stop are consumed here and lost.
  for (;;) {
    KeyCode next = read_answer_key(rt);
    if (resumes(next)) return false;
    if (stops(next)) return true;
  }
}

}  // namespace sestava::operations
