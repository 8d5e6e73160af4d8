/*
 * Matches mouse events against a wait list and times the repeats of a held button. place_fired_by
 * turns an event into a place in the list. ButtonRepeat is told of presses and releases, due gives
 * the time of the next repeat, and fired must follow each one served, or due keeps returning the
 * same time.
 */
#include "console/mouse_wait.h"

namespace sestava::console {

std::optional<WaitCondition> wait_condition_of(std::string_view code) {
  // The index in the table is the enum value: "rd" is at 3, right_down.
  for (size_t i = 0; i < std::size(wait_condition_codes); ++i)
    if (wait_condition_codes[i] == code) return WaitCondition(i);
  return std::nullopt;
}

int place_of(const WaitList& list, WaitCondition c) {
  // With duplicates the first one counts.
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].condition == c) return int(i) + 1;
  return 0;
}

int place_fired_by(const WaitList& list, const MouseEvent& e) {
  switch (e.action) {
    case MouseAction::press:
      if (e.button == mouse_button::left) return place_of(list, WaitCondition::left_down);
      if (e.button == mouse_button::right) return place_of(list, WaitCondition::right_down);
      return 0;
    case MouseAction::release:
      if (e.button == mouse_button::left) return place_of(list, WaitCondition::left_up);
      if (e.button == mouse_button::right) return place_of(list, WaitCondition::right_up);
      return 0;
    case MouseAction::move: return place_of(list, WaitCondition::moved);
    default: return 0;  // the wheel comes as keys
  }
}

std::optional<uint8_t> ButtonRepeat::button_of(WaitCondition c) {
  if (c == WaitCondition::left_down) return mouse_button::left;
  if (c == WaitCondition::right_down) return mouse_button::right;
  return std::nullopt;
}

void ButtonRepeat::pressed(uint8_t button, Clock::time_point at) {
  if (button != mouse_button::left && button != mouse_button::right) return;
  const int i = index_of(button);
  held_[size_t(i)] = true;
  pressed_at_[size_t(i)] = at;
  // A new press starts over from the first delay.
  repeats_[size_t(i)] = 0;
}

void ButtonRepeat::released(uint8_t button) {
  if (button == mouse_button::left || button == mouse_button::right) held_[size_t(index_of(button))] = false;
}

// Only ever releases: a held bit alone does not tell when the button went down, so it starts no
// repeat.
void ButtonRepeat::follow(uint8_t buttons_held) {
  if (!(buttons_held & mouse_button::left)) held_[0] = false;
  if (!(buttons_held & mouse_button::right)) held_[1] = false;
}

std::optional<ButtonRepeat::Clock::time_point> ButtonRepeat::due(const WaitItem& item) const {
  const std::optional<uint8_t> b = button_of(item.condition);
  if (!b || item.first_ticks <= 0) return std::nullopt;
  const auto i = size_t(index_of(*b));
  if (!held_[i]) return std::nullopt;
  const int repeat = item.repeat_ticks > 0 ? item.repeat_ticks : item.first_ticks;
  // Counted from the press, so a repeat served late does not shift the later ones. With first 10,
  // repeat 2 and 3 repeats fired: 550 + 330 = 880 ms after the press.
  return pressed_at_[i] + wait_tick * item.first_ticks + wait_tick * (int64_t(repeat) * repeats_[i]);
}

void ButtonRepeat::fired(const WaitItem& item) {
  if (const std::optional<uint8_t> b = button_of(item.condition)) ++repeats_[size_t(index_of(*b))];
}

}  // namespace sestava::console
