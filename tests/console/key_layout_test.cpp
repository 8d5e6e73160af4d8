/*
 * Feeds layout text to KeyLayout::parse, where a line names a key and its replacement, as
 * characters or as codes in angle brackets, and checks which keys are remapped. A bad line throws
 * Unwind with number 62 and leaves the lines before it in force.
 */
#include "console/key_layout.h"

#include <gtest/gtest.h>

#include "base/error.h"

namespace sestava::console {
namespace {

TEST(KeyLayout, ParsesCharactersAndCodes) {
  KeyLayout l;
  l.parse("2 \xC5\r\n<315> <316>x\n; ;;\n<600> ignored\n");
  EXPECT_EQ(l.replacement('2'), std::vector<KeyCode>{0xC5});
  EXPECT_EQ(l.replacement(315), (std::vector<KeyCode>{316, 'x'}));
  EXPECT_EQ(l.replacement(';'), (std::vector<KeyCode>{';', ';'}));
  EXPECT_FALSE(l.remapped(600)) << "codes of 512 and above are never remapped";
  EXPECT_FALSE(l.remapped('3'));
}

TEST(KeyLayout, BadLinesAreError62AndKeepEarlierLines) {
  for (const char* bad : {"2 x\n3\n", "2 x\n3x\n", "2 x\n<31 y\n", "2 x\n3 <12\n", "2 x\n<> y\n"}) {
    KeyLayout l;
    try {
      l.parse(bad);
      // Reached only when parse does not throw.
      ADD_FAILURE() << "accepted: " << bad;
    } catch (const Unwind& u) {
      EXPECT_EQ(u.number, 62) << bad;
    }
    EXPECT_TRUE(l.remapped('2')) << bad;
  }
}

TEST(KeyLayout, ReplacementRoomIsLimited) {
  KeyLayout l;
  std::string text;
  // Keys 32 to 71 ask for 100 codes each, 4000 in all; the first must survive the error.
  for (int k = 32; k < 32 + 40; ++k) text += std::string(1, char(k)) + " " + std::string(100, 'a') + "\n";
  try {
    l.parse(text);
    ADD_FAILURE() << "more than the room accepted";
  } catch (const Unwind& u) {
    EXPECT_EQ(u.number, 62);
  }
  EXPECT_TRUE(l.remapped(32));
  EXPECT_FALSE(l.remapped(32 + 39));
}

}  // namespace
}  // namespace sestava::console
