// Fuzz target: any line of text through the expression evaluator and the
// condition evaluator. Wrong input must end as a numbered error.
#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/host.h"
#include "base/error.h"
#include "runtime/expressions.h"
#include "runtime/runtime.h"

namespace {

class QuietHost : public sestava::Host {
 public:
  void window_text(std::string_view, int) override {}
  void window_newline() override {}
  void message_line(std::string_view) override {}
  void status_line(std::string_view) override {}
  void message_box(std::string_view, std::string_view) override {}
  void beep() override {}
  void idle_wait(int) override {}
  bool input_exhausted() const override { return true; }
};

}  // namespace

// The fuzz entry; the unit tests replay the seed corpus through it under
// another name, so that two replayed targets can share one test binary.
#ifdef SESTAVA_FUZZ_REPLAY
static int expression_fuzz_one(const uint8_t* data, size_t size) {
#else
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
#endif
  if (size > 2000) return 0;
  static QuietHost host;
  static sestava::KeyRing ring;
  sestava::Settings settings;
  settings.batch = true;
  static sestava::Runtime rt(host, ring, settings);
  rt.vars.reset();
  rt.vars.set_number("n", sestava::to_bytes(sestava::from_int(7)));
  rt.vars.set_string("s", "text");
  rt.vars.set_logical("b", true);
  std::string text(reinterpret_cast<const char*>(data), size);
  bool condition = !text.empty() && (uint8_t(text[0]) & 1);
  rt.line.set(text.empty() ? text : text.substr(1));
  rt.regs.abort_state = 0;
  try {
    if (condition)
      sestava::eval_condition(rt);
    else
      sestava::eval_value(rt);
  } catch (const sestava::Unwind&) {
  }
  return 0;
}
