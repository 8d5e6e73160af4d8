// What `.wait` and `.wtest` wait for: a list of two-letter conditions
// (buttons pressed or released, the pointer moved, a key, the modifier
// state), which of them a mouse event fires, and the auto-repeat of a
// button that stays down.
#pragma once
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "console/mouse_events.h"

namespace sestava::console {

// ORDER WAIT CONDITIONS: the place of each code in wait_condition_codes.
enum class WaitCondition : uint8_t { left_up, left_down, right_up, right_down, moved, key, modifiers };
constexpr std::string_view wait_condition_codes[] = {"lu", "ld", "ru", "rd", "mv", "zn", "kl"};
std::optional<WaitCondition> wait_condition_of(std::string_view code);

// The repeat clock counts ticks of 55 milliseconds, as the old timer did.
constexpr std::chrono::milliseconds wait_tick{55};

struct WaitItem {
  WaitCondition condition = WaitCondition::key;
  // "ld" and "rd": the first delay and the repeat interval in ticks; 0: the
  // condition does not repeat while the button stays down.
  int first_ticks = 0;
  int repeat_ticks = 0;
};
using WaitList = std::vector<WaitItem>;

// The place (from 1) of the condition in the list, 0 when it is not there.
int place_of(const WaitList& list, WaitCondition c);
// The place of the condition a mouse event fires, 0 when it fires none.
// A press always counts: the button was up just before it.
int place_fired_by(const WaitList& list, const MouseEvent& e);

// The left and right buttons held down: when they went down and how many
// repeats have fired since, so that a wait with a delay fires again while
// the button is held (one wait after another).
class ButtonRepeat {
 public:
  using Clock = std::chrono::steady_clock;
  void pressed(uint8_t button, Clock::time_point at);
  void released(uint8_t button);
  // Buttons the mouse no longer reports as held are released here too (a
  // release that another reader took).
  void follow(uint8_t buttons_held);
  // When the item fires next for its held button; nothing when it does
  // not repeat or the button is up.
  std::optional<Clock::time_point> due(const WaitItem& item) const;
  // The item fired at its due time: the next repeat follows the interval.
  void fired(const WaitItem& item);

 private:
  static int index_of(uint8_t button) { return button == mouse_button::right ? 1 : 0; }
  static std::optional<uint8_t> button_of(WaitCondition c);
  std::array<bool, 2> held_{};
  std::array<Clock::time_point, 2> pressed_at_{};
  std::array<int, 2> repeats_{};
};

}  // namespace sestava::console
