// The drop list's width and its place on the screen.
#include <gtest/gtest.h>

#include "qvkit/qvdropplace.h"

namespace {

TEST(DropPlace, WidthFollowsWidestItemAndScrollBar) {
  const int bar = 16;
  struct Case {
    int client, widest, count, limit, expected;
  } cases[] = {
      {80, 120, 10, 7, 120 + bar}, {80, 120, 5, 7, 120},   {80, 120, 7, 7, 120},
      {200, 120, 10, 7, 200},      {130, 120, 10, 7, 136}, {130, 120, 3, 7, 130},
      {80, 0, 0, 7, 80},
  };
  for (const Case& c : cases)
    EXPECT_EQ(QvDropListWidth(c.client, c.widest, c.count, c.limit, bar), c.expected)
        << c.client << " " << c.widest << " " << c.count;
}

TEST(DropPlace, OpensUpwardsOnlyWithMoreRoomAbove) {
  const RECT screen{0, 0, 640, 480};
  // 30 pixels above the bottom with 300 free above: upwards, the list's bottom one pixel into
  // the control.
  RECT control{100, 300, 200, 450};
  RECT r = QvPlaceDropList(screen, control, 100, 100);
  EXPECT_EQ(r.bottom, control.top + 1);
  EXPECT_EQ(r.top, control.top - 99);
  // 20 free above: downwards although the list runs off the screen.
  control = {100, 20, 200, 450};
  r = QvPlaceDropList(screen, control, 100, 100);
  EXPECT_EQ(r.top, 450);
  // Room enough below.
  control = {100, 300, 200, 320};
  EXPECT_EQ(QvPlaceDropList(screen, control, 100, 100).top, 320);
  // Kept on the screen sideways, and no wider than it.
  control = {600, 10, 700, 30};
  r = QvPlaceDropList(screen, control, 100, 50);
  EXPECT_EQ(r.left, 540);
  EXPECT_EQ(r.right, 640);
  control = {-50, 10, 50, 30};
  EXPECT_EQ(QvPlaceDropList(screen, control, 100, 50).left, 0);
  r = QvPlaceDropList(screen, {10, 10, 50, 30}, 900, 50);
  EXPECT_EQ(r.right - r.left, 640);
  EXPECT_EQ(r.left, 0);
}

}  // namespace
