// Image maps: COORDS tokens, the shapes' hit tests, NOHREF, default areas and document order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pagepane/htmimagemap.h"

namespace {

class ImageMap : public ::testing::Test {
 protected:
  // Areas of a map; each link made keeps its address for the checks.
  void Area(const std::string& attributes, int expected = 1) {
    std::string copy = attributes;
    EXPECT_EQ(map.AddArea(copy.c_str(), [](const char* href, const char*) { return new CHtmLink(href); }), expected)
        << attributes;
  }
  std::string At(int x, int y) {
    CHtmLink* l = map.FindLink({x, y});
    return l ? l->GetURL() : "-";
  }
  CHtmImageMap map{"m"};
};

TEST(ImageMapCoords, Tokens) {
  struct Case {
    const char* text;
    std::vector<int32_t> numbers;
  } cases[] = {
      {"10,20", {10, 20}},
      {"10 , 20", {10, 20}},
      {"10 20", {10, 20}},
      {" 10,\t20 \r\n", {10, 20}},
      {"10,,20", {10, 0, 20}},
      {"50%,x,-3", {50, 0, -3}},
      {"99999999999,-99999999999", {INT32_MAX, INT32_MIN}},
      {"", {}},
      {"   ", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(HtmParseCoords(c.text), c.numbers) << c.text;
  // Counted before they are kept: a list past the bound is cut, not grown without end.
  std::string many;
  for (int i = 0; i < 100000; ++i) many += "1,";
  EXPECT_EQ(HtmParseCoords(many.c_str()).size(), 2u * 4096);
}

TEST_F(ImageMap, ShapesAndTheirEdges) {
  Area("shape=circle coords=\"50,50,10\" href=c");
  Area("coords=\"0, 0 ,10,10\" href=r");  // no SHAPE: a rectangle
  Area("shape=poly coords=\"100,0,120,0,100,20,7\" href=p");  // the seventh number is dropped
  EXPECT_EQ(At(59, 50), "c");
  EXPECT_EQ(At(60, 50), "-");
  EXPECT_EQ(At(9, 9), "r");
  EXPECT_EQ(At(10, 10), "-");
  EXPECT_EQ(At(102, 2), "p");
  EXPECT_EQ(At(119, 19), "-");
  EXPECT_EQ(map.RegionCount(), 3u);
  Area("shape=polygon coords=\"0,0,10,0\" href=x", 0);  // two pairs make no area
  Area("shape=rect coords=\"1,2,3\" href=x", 0);
  Area("shape=circle href=x", 0);  // no COORDS
  Area("shape=rect coords=\"0,0,5,5\" href=\"  \"", 0);  // an empty HREF without NOHREF
  Area("shape=rect coords=\"20,20,10,10\" href=back");  // corners not reordered: holds nothing
  EXPECT_EQ(At(15, 15), "-");
  EXPECT_EQ(map.RegionCount(), 4u);
}

TEST_F(ImageMap, OrderNoHrefAndDefault) {
  EXPECT_EQ(At(1, 1), "-");  // no areas, no default: nothing
  Area("shape=rect coords=\"0,0,5,5\" nohref");
  Area("shape=rect coords=\"0,0,20,20\" href=big");
  Area("shape=rect coords=\"0,0,30,30\" href=later");
  Area("shape=default href=first");
  Area("shape=default href=fallback");  // a later default replaces the earlier
  EXPECT_EQ(At(2, 2), "-");  // the NOHREF area blocks its part
  EXPECT_EQ(At(10, 10), "big");  // the first area in document order wins
  EXPECT_EQ(At(25, 25), "later");
  EXPECT_EQ(At(100, 100), "fallback");
  Area("shape=default nohref");
  EXPECT_EQ(At(100, 100), "-");
}

TEST(ImageMapCircle, HugeRadiiAndPoints) {
  CHtmImageMap map;
  std::string a = "shape=circle coords=\"0,0,2147483647\" href=h";
  ASSERT_EQ(map.AddArea(a.c_str(), [](const char* h, const char*) { return new CHtmLink(h); }), 1);
  EXPECT_NE(map.FindLink({2147483646, 0}), nullptr);
  EXPECT_EQ(map.FindLink({2147483647, 2147483647}), nullptr);
  EXPECT_NE(map.FindLink({-2147483646, 0}), nullptr);
  EXPECT_EQ(map.FindLink({-2147483647, 0}), nullptr);  // on the circle: not strictly inside
  // Differences beyond 32 bits from a far centre.
  CHtmImageMap far;
  std::string b = "shape=circle coords=\"-2147483648,-2147483648,5\" href=f";
  ASSERT_EQ(far.AddArea(b.c_str(), [](const char* h, const char*) { return new CHtmLink(h); }), 1);
  EXPECT_EQ(far.FindLink({2147483647, 2147483647}), nullptr);
}

}  // namespace
