/*
 * Checks the arithmetic that places windows on a text screen. A placement character is read from
 * the line into a code, which place_rect combines with the requested size and offsets; roll
 * rectangles and side switches are resolved separately.
 */
#include "console/statements/window_geometry.h"

#include <gtest/gtest.h>

#include "runtime/line.h"

namespace sestava {
namespace {

// Frame characters encode as 64 * line style + 8 * vertical + horizontal, with 0, 1, 2 running
// from top or left to bottom or right. Double bottom-right is 128 + 16 + 2 = 146. Text that is
// really a number, such as ".2" or "+5", gives code 0 and leaves the position alone.
TEST(WindowGeometry, PlacementCharactersAndNumbersThatLookLikeThem) {
  struct Case {
    std::string text;
    int code;
    size_t rest;  // statement position after reading
  } cases[] = {
      {"[2,3", placement_left, 1}, {".2,3", 0, 0},        {". 2", placement_centre, 1},
      {"]0,0", placement_right, 1}, {"!1,1", placement_window, 1}, {"+5,1", 0, 0},
      {"+[1,1", placement_left, 2}, {"%+]1", placement_right, 3},
      {"\xC0" "1,1", 64 * 2 + 0, 1},  // double top-left corner
      {"\xFC" "1,1", 64 * 2 + 8 * 2 + 2, 1},  // double bottom-right corner
      {"\xAE" "0,0", 64 * 1, 1},      // single top-left corner
  };
  for (const auto& c : cases) {
    Line L;
    L.set(c.text);
    Placement p = read_placement(L);
    EXPECT_EQ(p.code, c.code) << c.text;
    EXPECT_EQ(L.stmt, c.rest) << c.text;
  }
}

TEST(WindowGeometry, PlaceRectAlignsInwardsFromTheNamedPoint) {
  PlacedArea area;  // 25 x 80, no window
  RequestedRect q;
  q.height = 5;
  q.width = 20;
  OuterRect r;
  q.row = 3, q.column = 4;
  ASSERT_TRUE(place_rect({}, q, area, r));
  // Rows and columns count from 1 in the request and from 0 in the result.
  EXPECT_EQ(r.top, 2);
  EXPECT_EQ(r.left, 3);
  q.row = 0;
  EXPECT_FALSE(place_rect({}, q, area, r)) << "row 0 lies before the screen";
  // The double bottom-right corner: offsets count inwards from the corner.
  q.row = 1, q.column = 2;
  ASSERT_TRUE(place_rect({64 * 2 + 8 * 2 + 2, 0}, q, area, r));
  EXPECT_EQ(r.top, 25 - 5 - 1);
  EXPECT_EQ(r.left, 80 - 20 - 2);
  // The cross centres; a double one centres in the current window.
  q.row = 0, q.column = 0;
  ASSERT_TRUE(place_rect({64 * 1 + 8 + 1, 0}, q, area, r));
  EXPECT_EQ(r.top, 10);
  EXPECT_EQ(r.left, 30);
  area.has_window = true;
  area.window = {4, 10, 11, 40};
  // Centred in the window: (11 - 5) / 2 is 3 rows and (40 - 20) / 2 is 10 columns.
  ASSERT_TRUE(place_rect({64 * 2 + 8 + 1, 0}, q, area, r));
  EXPECT_EQ(r.top, 4 + 3);
  EXPECT_EQ(r.left, 10 + 10);
  // A window larger than the area is kept on the screen.
  q.height = 30;
  ASSERT_TRUE(place_rect({64 * 1 + 8 + 1, 0}, q, area, r));
  EXPECT_EQ(r.top, 0);
}

// All zeros mean the current window.
TEST(WindowGeometry, RollRectangle) {
  OuterRect window{3, 5, 10, 30}, r;
  ASSERT_TRUE(resolve_roll({0, 0, 0, 0}, window, 25, 80, r));
  EXPECT_EQ(r.top, 3);
  EXPECT_EQ(r.left, 5);
  EXPECT_EQ(r.height, 10);
  EXPECT_EQ(r.width, 30);
  ASSERT_TRUE(resolve_roll({20, 70, 10, 30}, window, 25, 80, r));
  // Rows 20 to 25 are 6, columns 70 to 80 are 11.
  EXPECT_EQ(r.height, 6) << "clipped to the screen";
  EXPECT_EQ(r.width, 11);
  EXPECT_FALSE(resolve_roll({-1, 1, 1, 1}, window, 25, 80, r));
  EXPECT_FALSE(resolve_roll({26, 1, 1, 1}, window, 25, 80, r));
}

TEST(WindowGeometry, SideSwitches) {
  SideSwitches s = parse_side_switches("bR31");
  EXPECT_FALSE(s.top);
  EXPECT_EQ(s.place, 'R');
  EXPECT_EQ(s.attr, 31);
  s = parse_side_switches("");
  // With no switches the defaults hold; -1 means no attribute was given.
  EXPECT_TRUE(s.top);
  EXPECT_EQ(s.place, 'C');
  EXPECT_EQ(s.attr, -1);
}

}  // namespace
}  // namespace sestava
