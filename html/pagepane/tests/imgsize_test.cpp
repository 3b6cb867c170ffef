// Image element sizes from attributes and the natural size, and the USEMAP name rule.
#include <gtest/gtest.h>

#include "pagepane/htmimgsize.h"

namespace {

struct Sides {
  HtmImageSide w, h;
};

Sides Given(const char* width, const char* height) {
  Sides s;
  if (width) HtmSetGivenSide(&s.w, width);
  if (height) HtmSetGivenSide(&s.h, height);
  return s;
}

TEST(ImageSize, DisplaySizeFollowsTheGivenSide) {
  struct Case {
    const char* width;
    const char* height;
    int natW, natH;
    bool imageDocument;
    int32_t w, h;
    uint32_t wUnit, hUnit;
  } cases[] = {
      {"100", nullptr, 200, 50, false, 100, 25, 0x100000, 0x120000},  // height computed
      {nullptr, "100", 200, 50, false, 400, 100, 0x120000, 0x100000},  // width computed
      {"50%", nullptr, 200, 50, false, 50, 50, 0x100001, 0x110000},  // height left natural, marked
      {nullptr, nullptr, 200, 50, false, 200, 50, 0x20000, 0x20000},  // natural
      {"30", "40", 200, 50, false, 30, 40, 0x100000, 0x100000},  // both given: kept
      {"50%", nullptr, 200, 50, true, 200, 50, 0x20000, 0x20000},  // image alone: percent dropped
      {"100", nullptr, 0, 0, false, 100, 0, 0x100000, 0x20000},  // no natural width: no division
      {" 7px", "x", 10, 20, false, 7, 14, 0x100000, 0x120000},  // "x" is no number: not given
  };
  for (const Case& c : cases) {
    Sides s = Given(c.width, c.height);
    HtmApplyNaturalSize(&s.w, &s.h, c.natW, c.natH, c.imageDocument);
    EXPECT_EQ(s.w.value, c.w) << (c.width ? c.width : "-") << " " << (c.height ? c.height : "-");
    EXPECT_EQ(s.h.value, c.h) << (c.width ? c.width : "-") << " " << (c.height ? c.height : "-");
    EXPECT_EQ(s.w.unit, c.wUnit) << (c.width ? c.width : "-");
    EXPECT_EQ(s.h.unit, c.hUnit) << (c.height ? c.height : "-");
  }
  // A second WIDTH does not replace the first.
  Sides twice = Given("10", nullptr);
  HtmSetGivenSide(&twice.w, "20");
  EXPECT_EQ(twice.w.value, 10);
}

TEST(ImageSize, PlaceholderAndRestart) {
  // A failed image: 64 x 32 where nothing was given; a given side stays.
  Sides none, width = Given("120", nullptr);
  HtmApplyPlaceholderSize(&none.w, &none.h);
  EXPECT_EQ(none.w.value, 64);
  EXPECT_EQ(none.h.value, 32);
  EXPECT_EQ(none.w.unit, 0x50000u);
  HtmApplyPlaceholderSize(&width.w, &width.h);
  EXPECT_EQ(width.w.value, 120);
  EXPECT_EQ(width.h.value, 32);
  // Starting again keeps fixed sides (given or computed) and forgets natural and placeholder ones.
  Sides computed = Given("100", nullptr);
  HtmApplyNaturalSize(&computed.w, &computed.h, 200, 50, false);
  HtmResetUnfixedSides(&computed.w, &computed.h);
  EXPECT_EQ(computed.h.value, 25);
  HtmResetUnfixedSides(&none.w, &none.h);
  EXPECT_EQ(none.w.value, -1);
  EXPECT_EQ(none.w.unit, 0u);
  // The placeholder gives way to the natural size once the picture is there.
  Sides later;
  HtmApplyPlaceholderSize(&later.w, &later.h);
  HtmApplyNaturalSize(&later.w, &later.h, 64, 10, false);
  EXPECT_EQ(later.w.unit, 0x20000u);
  EXPECT_EQ(later.h.value, 10);
}

TEST(ImageSize, UseMapNamesAMapOfThisPageOnly) {
  struct Case {
    const char* text;
    int answer;
    const char* name;
  } cases[] = {
      {"#m", 1, "m"}, {"#m  ", 1, "m"}, {"f.html#m", 2, "m"}, {"m", 0, ""},
      {"", 0, ""},    {"#", 1, ""},     {"a#b#c", 2, "b#c"},  {nullptr, 0, ""},
  };
  for (const Case& c : cases) {
    CString name("old");
    EXPECT_EQ(HtmSplitUseMap(c.text, name), c.answer) << (c.text ? c.text : "null");
    EXPECT_STREQ(static_cast<LPCSTR>(name), c.name) << (c.text ? c.text : "null");
  }
}

}  // namespace
