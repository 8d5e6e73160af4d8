/*
 * Checks how the text of a key file becomes key codes: plain characters, key names in angle
 * brackets and mouse events. The names are taken from the console's own table, so a name added
 * there must be known to parse_key_file as well.
 */
#include <gtest/gtest.h>

#include "base/key_names.h"
#include "frontends/headless_host.h"

namespace sestava {
namespace {

TEST(HeadlessKeyFile, EveryConsoleKeyNameIsKnown) {
  for (const console::KeyNameEntry& e : console::key_names) {
    if (e.code == 0) continue;
    // Names are stored in three characters filled up with blanks; the blanks are cut off before
    // the name goes between brackets.
    std::string name(e.name, 3);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    std::vector<KeyCode> keys;
    std::string bad;
    ASSERT_TRUE(parse_key_file("<" + name + ">", keys, bad)) << name;
    ASSERT_EQ(keys.size(), 1u) << name;
    EXPECT_EQ(keys[0], e.code) << name;
  }
}

TEST(HeadlessKeyFile, MouseEvents) {
  std::vector<KeyCode> keys;
  std::string bad;
  ASSERT_TRUE(parse_key_file("a<@lc:3:7><@wd:1:1>b", keys, bad));
  // One code for a, two for the click, one for the wheel and one for b make five.
  ASSERT_EQ(keys.size(), 5u);  // a click is a press and a release
  EXPECT_EQ(keys[0], KeyCode('a'));
  for (int i = 1; i < 4; ++i) EXPECT_NE(keys[size_t(i)] & key_file_mouse_flag, 0u);
  EXPECT_NE(keys[1], keys[2]);
  EXPECT_EQ(keys[4], KeyCode('b'));
  for (const char* wrong : {"<@xx:1:1>", "<@ld:0:1>", "<@ld:1>", "<@ld:1:99999>", "<@ld:a:1>"}) {
    keys.clear();
    EXPECT_FALSE(parse_key_file(wrong, keys, bad)) << wrong;
  }
  keys.clear();
  EXPECT_FALSE(parse_key_file("<QQQ>", keys, bad));
  // The name that was not understood is handed back without its brackets.
  EXPECT_EQ(bad, "QQQ");
}

}  // namespace
}  // namespace sestava
