// The multi-column block: column sizes from its attributes, and placement laying out once.
#include <gtest/gtest.h>

#include "pagepane/htmmulticol.h"

namespace {

TEST(MultiColumn, ColumnSizes) {
  struct Case {
    int32_t width;
    uint32_t widthUnit;
    int32_t cols, gutter;
    bool vertical;
    int32_t colHeightPixels;
    SIZE expected;
  } cases[] = {
      {50, 1, 3, 10, false, 0, {160, 600}},    // (500 - 2 x 10) / 3
      {-1, 0, 1, -1, false, 0, {1000, 600}},   // no COLS: one column, the whole width
      {-1, 0, 0, -1, false, 0, {1000, 600}},   // COLS=0 counts as one
      {400, 3, 2, 10, false, 0, {195, 600}},   // absolute width
      {-1, 0, 3, 30, true, 0, {1000, 180}},    // vertical: the gutters come from the height
      {-1, 0, -7, 5, false, 0, {1000, 600}},
      {-1, 0, 4, 1000, false, 0, {-500, 600}},  // gutters wider than the width: toward zero
  };
  for (const Case& c : cases) {
    CHtmMultiColumn m;
    m.width = {c.width, c.widthUnit};
    m.columns = c.cols;
    m.gutter = c.gutter;
    m.vertical = c.vertical;
    const SIZE s = m.ColumnSize(1000, 600);
    EXPECT_EQ(s.cx, c.expected.cx) << c.width << " " << c.cols;
    EXPECT_EQ(s.cy, c.expected.cy);
  }
  // A column height given in pixels fixes the column size and marks the block automatic.
  CHtmMultiColumn fixed;
  fixed.columns = 2;
  fixed.gutter = 0;
  fixed.colHeight = {300, 0x100000};
  EXPECT_EQ(fixed.ColumnSize(1000, 600).cy, 300);
  EXPECT_TRUE(fixed.automatic);
}

TEST(MultiColumn, PlacingTwiceAtOnePointLaysOutOnce) {
  CHtmMultiColumn m;
  m.columns = 2;
  m.gutter = 0;
  SIZE laid{0, 0};
  m.m_layout = [&](CHtmMultiColumn&, SIZE s) { laid = s; };
  CHtmNode* changed = nullptr;
  EXPECT_EQ(m.Place({0, 0}, {800, 100}, &changed), 1);  // the first placement at the origin counts
  EXPECT_EQ(changed, &m);
  EXPECT_EQ(laid.cx, 400);
  EXPECT_EQ(m.Place({0, 0}, {800, 100}, nullptr), 0);
  EXPECT_EQ(m.m_nLayouts, 1);
  m.Relayout(false);
  EXPECT_EQ(m.Place({0, 0}, {800, 100}, nullptr), 1);
  EXPECT_EQ(m.Place({5, 0}, {800, 100}, nullptr), 1);
  EXPECT_EQ(m.m_nLayouts, 3);
  // A recursive relayout reaches a nested block of the content.
  auto* inner = new CHtmMultiColumn;
  m.AppendToContent(inner);
  EXPECT_EQ(inner->Place({1, 1}, {100, 100}, nullptr), 1);
  m.Relayout(true);
  EXPECT_EQ(inner->Place({1, 1}, {100, 100}, nullptr), 1);
}

TEST(MultiColumn, PixelSizesBecomeLayoutUnits) {
  CHtmMultiColumn m;
  EXPECT_EQ(m.ToLayoutUnits(6773, 6773), -1);  // no gutter given
  m.widthPixels = 96;
  m.width = {96, 0x100000};
  m.SetGutter(10, 0);
  EXPECT_EQ(m.GetGutter(), -1);  // not converted yet
  EXPECT_EQ(m.ToLayoutUnits(6773, 6773), 264);
  EXPECT_EQ(m.GetGutter(), 264);
  EXPECT_EQ(m.width.value, 2539);
  EXPECT_EQ(m.width.unit & 0xffff, 3u);
  m.SetGutter(50, 3);
  EXPECT_EQ(m.GetGutter(), 50);
}

}  // namespace
