#include "runtime/subsystem_slots.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sestava {
namespace {

// Each slot type writes its name into the log when it goes.
template <int N>
struct Logged {
  explicit Logged(std::vector<std::string>* log) : log(log) {}
  ~Logged() { log->push_back("slot " + std::to_string(N)); }
  std::vector<std::string>* log;
};

TEST(SubsystemSlots, SlotsAreMadeOncePerTypeAndGoInReverseOrderOfMaking) {
  std::vector<std::string> log;
  {
    SubsystemSlots slots;
    EXPECT_EQ(slots.find<Logged<1>>(), nullptr);
    Logged<2>& two = slots.make<Logged<2>>(&log);
    Logged<1>& one = slots.make<Logged<1>>(&log);
    slots.make<Logged<3>>(&log);
    EXPECT_EQ(slots.find<Logged<2>>(), &two);
    EXPECT_EQ(slots.find<Logged<1>>(), &one);
    // A slot made later may refer to one made before it: it goes first.
  }
  EXPECT_EQ(log, (std::vector<std::string>{"slot 3", "slot 1", "slot 2"}));
}

TEST(SubsystemSlots, ADroppedSlotIsGoneAndCanBeMadeAgain) {
  std::vector<std::string> log;
  SubsystemSlots slots;
  slots.make<Logged<1>>(&log);
  slots.make<Logged<2>>(&log);
  slots.drop<Logged<1>>();
  EXPECT_EQ(log, std::vector<std::string>{"slot 1"});
  EXPECT_EQ(slots.find<Logged<1>>(), nullptr);
  EXPECT_NE(slots.find<Logged<2>>(), nullptr);
  slots.drop<Logged<1>>();  // nothing to drop
  Logged<1>& again = slots.make<Logged<1>>(&log);
  EXPECT_EQ(slots.find<Logged<1>>(), &again);
  slots.clear();
  EXPECT_EQ(log, (std::vector<std::string>{"slot 1", "slot 1", "slot 2"}));
  EXPECT_EQ(slots.find<Logged<2>>(), nullptr);
}

TEST(SubsystemSlots, GetMakesADefaultSlotOnce) {
  SubsystemSlots slots;
  int& n = slots.get<int>();
  n = 7;
  EXPECT_EQ(slots.get<int>(), 7);
  EXPECT_EQ(&slots.get<int>(), &n);
}

}  // namespace
}  // namespace sestava
