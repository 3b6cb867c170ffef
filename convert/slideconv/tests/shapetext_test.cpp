// The text rectangle of presentation shapes and the text ruler.
#include <gtest/gtest.h>

#include "builders.h"
#include "figbuild/shapereader.h"
#include "shapetext.h"

using namespace slideconv;
using figbuild::kAdjustAbsent;
using Bounds = figbuild::CFigureBuilder::Bounds;

TEST(ShapeText, TextRectangleByShapeType) {
  struct Case {
    const char* name;
    uint32_t type;
    int32_t a, b;
    Bounds box, want;
  } cases[] = {
      {"ellipse", 3, kAdjustAbsent, kAdjustAbsent, {0, 0, 800, 400}, {100, 50, 700, 350}},
      {"round rectangle default", 2, kAdjustAbsent, kAdjustAbsent, {0, 0, 21600, 100}, {700, 3, 20900, 97}},
      {"wave without a left or right inset", 64, 0, 10800, {0, 0, 21600, 21600}, {0, 0, 21600, 21600}},
      {"wave of second value 2160", 64, 0, 2160, {0, 0, 21600, 21600}, {17280, 0, 21600 - 17280, 21600}},
      {"seal4 default: two insets", 187, kAdjustAbsent, kAdjustAbsent, {0, 0, 21600, 21600}, {9800, 9800, 11800, 11800}},
      {"text box keeps its box", 202, kAdjustAbsent, kAdjustAbsent, {10, 20, 30, 40}, {10, 20, 30, 40}},
      {"rectangle keeps its box", 1, 5, 5, {10, 20, 30, 40}, {10, 20, 30, 40}},
      {"triangle: no bottom inset", 5, kAdjustAbsent, kAdjustAbsent, {0, 0, 100, 100}, {25, 50, 75, 100}},
      {"offset box", 4, kAdjustAbsent, kAdjustAbsent, {-100, 100, 300, 500}, {0, 200, 200, 400}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bounds box = c.box;
    ComputeTextRect(c.type, c.a, c.b, &box);
    EXPECT_EQ(box.left, c.want.left);
    EXPECT_EQ(box.top, c.want.top);
    EXPECT_EQ(box.right, c.want.right);
    EXPECT_EQ(box.bottom, c.want.bottom);
  }
  // Extreme boxes do not overflow.
  Bounds huge{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
  ComputeTextRect(187, INT32_MAX - 1, 0, &huge);
  SUCCEED();
}

TEST(ShapeText, RulerTakesItsValuesInStoredOrder) {
  int32_t r[10];
  ReadRuler(nullptr, 0, r);
  EXPECT_EQ(r[2], 466);
  EXPECT_EQ(r[9], 1136);
  std::string data = test::Le32(0x108) + test::Le16(7) + test::Le16(uint16_t(-5));
  ReadRuler(reinterpret_cast<const uint8_t*>(data.data()), uint32_t(data.size()), r);
  EXPECT_EQ(r[1], 7);   // 0x100 comes first
  EXPECT_EQ(r[0], -5);  // then 0x8, sign-extended
  EXPECT_EQ(r[2], 466);
  // A record that stops early keeps the defaults of what it does not hold.
  std::string cut = test::Le32(0x1F8) + test::Le16(1);
  ReadRuler(reinterpret_cast<const uint8_t*>(cut.data()), uint32_t(cut.size()), r);
  EXPECT_EQ(r[1], 1);
  EXPECT_EQ(r[0], 0);
  EXPECT_EQ(r[3], 306);
}

#include "arcs.h"

TEST(ArcAngles, StoredAsTheArcEmitterTakesThem) {
  struct Case {
    const char* name;
    int32_t start, sweep;
    uint16_t wantStart, wantEnd;
  } cases[] = {
      {"quarter turn from 0", 0, 1440, 17280, 23040},
      {"-90 and 90 degrees: start and end exchanged", -90 * 16, 90 * 16, 0, 5760},
      {"no sweep", 0, 0, 0, 23040},
      {"half turn from 180", 180 * 16, 180 * 16, 0, 11520},
      {"negative sweep keeps the order", 90 * 16, -90 * 16, 17280, 23040},
      {"full start wraps to 0", 360 * 16, 1440, 17280, 23040},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArcAngles a = StoreArcAngles(c.start, c.sweep, false, 0);
    EXPECT_EQ(a.start, c.wantStart);
    EXPECT_EQ(a.end, c.wantEnd);
    EXPECT_EQ(a.rotation, 0);
  }
  EXPECT_EQ(StoreArcAngles(0, 1440, true, -160).rotation, 5600);
  EXPECT_EQ(StoreArcAngles(0, 1440, true, 160).rotation, 160);
}
