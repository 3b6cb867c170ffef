#include <gtest/gtest.h>

#include "framelayout.h"

namespace boxkeeper {
namespace {

TEST(FrameLayout, SplitterKeepsMinimaAndSnapsShut) {
  // Client 800, bar 6, both minima 200, border 2: the snap zone starts 10 pixels from the edge.
  struct Case {
    int client, left, tracked;
  } cases[] = {
      {800, 50, 200},   // not left of the left minimum
      {800, 400, 400},  // free
      {800, 700, 594},  // the right column keeps its 200
      {800, 784, 794},  // within five borders of the edge: snaps, closing the right column
      {800, 783, 594},
      {300, 10, 10},    // too narrow for both minima: no limits
  };
  for (const Case& c : cases)
    EXPECT_EQ(TrackSplitterBar(c.client, 6, kMinColumnWidth, kMinColumnWidth, 2, c.left), c.tracked)
        << c.client << " " << c.left;
}

TEST(FrameLayout, SourceViewButtonsStandInTheStrip) {
  RECT view = {0, 0, 400, 300}, display = {2, 24, 398, 298};
  SourceViewRects r = LayOutSourceView(view, display, 1, 3);
  EXPECT_EQ(r.tab.left, 56);
  EXPECT_EQ(r.tab.right, 400);
  EXPECT_EQ(r.content.left, 58);
  EXPECT_EQ(r.content.top, 26);
  EXPECT_EQ(r.content.right, 397);
  EXPECT_EQ(r.content.bottom, 297);
  // (8 - 2 - 3) / 2 = 1; Add ends 3 above the middle, Delete starts 3 below it.
  EXPECT_EQ(r.add.left, 1);
  EXPECT_EQ(r.add.right, 49);
  EXPECT_EQ(r.add.top, 105);
  EXPECT_EQ(r.add.bottom, 147);
  EXPECT_EQ(r.remove.top, 153);
  EXPECT_EQ(r.remove.bottom, 195);
}

TEST(FrameLayout, PlacementAndSourceColumn) {
  bool maximized = true;
  RECT work = {0, 0, 1024, 768};
  RECT r = FramePlacement({}, work, &maximized);
  EXPECT_EQ(r.left, 128);
  EXPECT_EQ(r.top, 96);
  EXPECT_EQ(r.right - r.left, 768);
  EXPECT_FALSE(maximized);
  RECT small = {0, 0, 640, 480};
  r = FramePlacement({}, small, &maximized);
  EXPECT_EQ(r.right, 640);
  StoredFrame s{true, true, true, 10, 20, 500, 400, 1};
  r = FramePlacement(s, work, &maximized);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.bottom, 420);
  EXPECT_TRUE(maximized);
  s.hasMaximized = false;  // a missing value: the default placement
  r = FramePlacement(s, work, &maximized);
  EXPECT_EQ(r.left, 128);

  int remembered = -1;
  EXPECT_EQ(ShowSourceColumn(900, remembered), 450);
  EXPECT_EQ(HideSourceColumn(300, 900, &remembered), 900);
  EXPECT_EQ(remembered, 300);
  EXPECT_EQ(ShowSourceColumn(900, remembered), 300);
}

}  // namespace
}  // namespace boxkeeper
