/*
 * Exercises the key ring from one thread and then from three: order, capacity, the break signal,
 * competing writers and mouse announcements. A read from an empty ring gives 0, so the tests use 0
 * to see that nothing is left.
 */
#include "base/key_ring.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace sestava {
namespace {

TEST(KeyRing, FifoAndDropWhenFull) {
  KeyRing r;
  for (KeyCode k = 1; k <= 40; ++k) r.push(k);
  // The 40 pushes have to fill the ring for this to hold. It keeps one key fewer than it has slots
  // and refuses the newest, so the reads below start at 1.
  EXPECT_EQ(r.size(), key_ring_slots - 1);
  for (KeyCode k = 1; k < key_ring_slots; ++k) EXPECT_EQ(r.read(), k);
  EXPECT_EQ(r.read(), 0u);
}

TEST(KeyRing, BreakIsSeenExactlyOnce) {
  KeyRing r;
  r.push('a');
  r.raise_break();
  // A pending break comes before keys already queued, and peeking leaves it in place. Reading it
  // also discards the 'a', so the next read finds nothing.
  EXPECT_EQ(r.peek(), key_break);
  EXPECT_EQ(r.peek(), key_break);
  EXPECT_EQ(r.read(), key_break);
  EXPECT_EQ(r.read(), 0u);
}

// Two threads write (the front end and the interpreter putting keys back)
// while one reads: every key arrives once, in each writer's order.
TEST(KeyRing, NoKeyLostOrDuplicatedUnderTwoWriters) {
  KeyRing r;
  constexpr KeyCode per_writer = 20000;
  auto writer = [&](KeyCode base) {
    for (KeyCode i = 0; i < per_writer;) {
      // The counter moves only when the push succeeds; a full ring makes the writer try the same
      // key again.
      if (r.push(base + i)) ++i;
      else std::this_thread::yield();
    }
  };
  std::thread a(writer, 0x100000), b(writer, 0x200000);
  std::vector<KeyCode> last(3, 0);
  std::vector<KeyCode> seen(3, 0);
  while (seen[1] + seen[2] < 2 * per_writer) {
    KeyCode k = r.read();
    if (!k) {
      std::this_thread::yield();
      continue;
    }
    // The bases put the writer's number above bit 20 and the count below it: 0x200005 is writer 2,
    // key 5. The 20000 keys per writer fit in the low 20 bits.
    size_t w = k >> 20;
    ASSERT_TRUE(w == 1 || w == 2);
    KeyCode n = k & 0xFFFFF;
    // Comparing with the count so far catches a lost, repeated or reordered key at once.
    ASSERT_EQ(n, seen[w]) << "writer " << w << " out of order or duplicated";
    ++seen[w];
  }
  a.join();
  b.join();
  EXPECT_EQ(r.read(), 0u);
}

}  // namespace
}  // namespace sestava

namespace sestava {
namespace {

TEST(KeyRing, MouseAnnouncementsReachOnlyTheReadersThatAskForThem) {
  KeyRing ring;
  ring.push(console::mouse_announcement);
  ring.push('a');
  ring.push(console::mouse_announcement);
  EXPECT_EQ(ring.peek(), KeyCode('a'));
  EXPECT_EQ(ring.read(), KeyCode('a'));
  EXPECT_EQ(ring.read(), 0u);  // the announcement after it is passed over too
  ring.push(console::mouse_announcement);
  ring.push('b');
  EXPECT_EQ(ring.read_with_mouse(), console::mouse_announcement);
  EXPECT_EQ(ring.read_with_mouse(), KeyCode('b'));
}

}  // namespace
}  // namespace sestava
