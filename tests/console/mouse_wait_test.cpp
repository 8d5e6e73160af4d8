#include "console/mouse_wait.h"

#include <gtest/gtest.h>

#include "base/key_codes.h"

namespace sestava::console {
namespace {

MouseEvent event(MouseAction a, uint8_t button = mouse_button::left) {
  MouseEvent e;
  e.action = a;
  e.button = button;
  return e;
}

TEST(WaitConditions, EventsFireTheirPlaceInTheList) {
  const WaitList list = {{WaitCondition::key}, {WaitCondition::right_up}, {WaitCondition::left_down},
                         {WaitCondition::moved}};
  EXPECT_EQ(place_fired_by(list, event(MouseAction::press)), 3);
  EXPECT_EQ(place_fired_by(list, event(MouseAction::release)), 0);  // "lu" not listed
  EXPECT_EQ(place_fired_by(list, event(MouseAction::release, mouse_button::right)), 2);
  EXPECT_EQ(place_fired_by(list, event(MouseAction::press, mouse_button::middle)), 0);
  EXPECT_EQ(place_fired_by(list, event(MouseAction::move, 0)), 4);
  EXPECT_EQ(place_fired_by(list, event(MouseAction::wheel_up, 0)), 0);  // the wheel comes as keys
  EXPECT_FALSE(wait_condition_of("xx"));
  EXPECT_EQ(wait_condition_of("kl"), WaitCondition::modifiers);
}

TEST(WaitConditions, OnlyMouseCodesLoseTheirHighBits) {
  EXPECT_EQ(key_without_mouse_code(mouse_code_bit | 0x200), 0u);  // a bare mouse code
  EXPECT_EQ(key_without_mouse_code(mouse_code_bit | 0x148), 0x148u);
  // Ctrl + wheel and the other program codes stay what they are.
  for (KeyCode k : {KeyCode(750), KeyCode(755), KeyCode(0x150), KeyCode('a')}) EXPECT_EQ(key_without_mouse_code(k), k);
}

TEST(ButtonRepeatTest, HeldButtonFiresAfterTheDelayThenEveryInterval) {
  using Clock = ButtonRepeat::Clock;
  ButtonRepeat r;
  const WaitItem item{WaitCondition::left_down, 10, 2};
  const Clock::time_point t0{};
  EXPECT_FALSE(r.due(item));  // nothing held
  r.pressed(mouse_button::left, t0);
  ASSERT_TRUE(r.due(item));
  EXPECT_EQ(*r.due(item), t0 + wait_tick * 10);
  r.fired(item);
  EXPECT_EQ(*r.due(item), t0 + wait_tick * 12);
  r.fired(item);
  EXPECT_EQ(*r.due(item), t0 + wait_tick * 14);
  // Without a delay, or for the other button, nothing repeats.
  EXPECT_FALSE(r.due(WaitItem{WaitCondition::left_down, 0, 0}));
  EXPECT_FALSE(r.due(WaitItem{WaitCondition::right_down, 10, 2}));
  // A release another reader took still ends the repeat.
  r.follow(0);
  EXPECT_FALSE(r.due(item));
}

}  // namespace
}  // namespace sestava::console
