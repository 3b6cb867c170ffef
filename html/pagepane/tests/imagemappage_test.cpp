// Client-side image maps on pages from nginx: MAP and AREA fill the page's map table, and a
// click on an image with USEMAP follows the area under the pointer through the request road.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "loadhelpers.h"
#include "pagepane/htmimgelem.h"
#include "pagepane/htmrequest.h"
#include "pagepane/htmview.h"

namespace {

struct Asked {
  std::string url, target;
};

class ImageMapPage : public Loading {
 protected:
  void SetUp() override {
    Loading::SetUp();
    host.onDrawRequest = [this](const char* url, const char* target, LONG) {
      asked.push_back({url ? url : "", target ? target : ""});
    };
  }
  CHtmView& View() { return Top().View(); }
  CHtmImageElement* FirstImage() {
    for (CHtmNode* n = Top().m_document.FirstNode(); n; n = n->m_pNext)
      if (auto* image = dynamic_cast<CHtmImageElement*>(n)) return image;
    return nullptr;
  }
  // The client point at (x, y) of the image.
  POINT OnImage(CHtmImageElement* image, int x, int y) {
    HtmBlockEntry e;
    const int32_t block = Top().m_document.m_pLayout->NodeBlock(image);
    EXPECT_TRUE(Top().m_document.m_store.ReadBlockEntry(block, &e));
    CHtmPainter& p = *Top().Painter();
    return {p.ToDevice(e.placed.left) - p.ToDevice(p.m_scroll.x) + x, p.ToDevice(e.placed.top) - p.ToDevice(p.m_scroll.y) + y};
  }
  // What one click at (x, y) of the image asks for; empty when nothing is.
  std::vector<Asked> ClickAt(CHtmImageElement* image, int x, int y) {
    asked.clear();
    const POINT at = OnImage(image, x, y);
    HWND hwnd = View().GetSafeHwnd();
    SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    SendMessageA(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    PumpUntil([&] { return !asked.empty(); }, 300);
    PumpFor(50);
    return asked;
  }
  std::vector<Asked> asked;
};

// The map comes after the image that names it, inside a table cell, with blanks in its COORDS;
// a NOHREF area lies over the left part of the rectangle.
const char kMapPage[] =
    "<html><body><p><img src=\"i.gif\" usemap=\"#nav\" width=200 height=60 border=0></p>\r\n"
    "<table><tr><td>cell<map name=\"nav\">\r\n"
    " <area shape=rect coords=\"0,0,10,30\" nohref>\r\n"
    " <area shape=rect coords=\" 0 , 0 , 40 , 30 \" href=\"r.html\">\r\n"
    " <area shape=circle coords=\"100,25,15\" href=\"c.html\" target=\"side\">\r\n"
    " <area shape=poly coords=\"150,0 190,0 170,45 7\" href=\"sub/p.html\">\r\n"
    " <area shape=poly coords=\"0,40,30,40\" href=\"two-points.html\">\r\n"
    " <area href=\"\">\r\n"
    " %DEFAULT%"
    "</map></td></tr></table></body></html>\r\n";

std::string MapPage(const std::string& defaultArea) {
  std::string page = kMapPage;
  page.replace(page.find("%DEFAULT%"), 9, defaultArea);
  return page;
}

TEST_F(ImageMapPage, ClicksFollowTheAreaUnderThePointer) {
  NEED_NGINX();
  ASSERT_TRUE(server.Serve({{"with.html", MapPage("<area shape=default href=\"d.html\">")},
                            {"without.html", MapPage("")}}));
  ASSERT_TRUE(Load(server.Url("/with.html")));
  ASSERT_TRUE(PumpUntil([&] { return Top().m_bLayoutDone; }));
  CHtmImageElement* image = FirstImage();
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(image->m_nKind, HTM_KIND_MAP_IMAGE);
  {
    std::lock_guard<std::mutex> hold(Top().m_document.m_mapLock);
    ASSERT_EQ(Top().m_document.m_maps.count("nav"), 1u);
    // Rectangle blocker, rectangle, circle, 3-point polygon; the two-point polygon and the
    // empty HREF make nothing.
    EXPECT_EQ(Top().m_document.m_maps["nav"]->RegionCount(), 4u);
  }

  struct Case {
    int x, y;
    const char* url;  // null: nothing is asked for
    const char* target;  // the top frame's name when the area names none
  } withDefault[] = {
      {20, 10, "/r.html", "_top"},       // the rectangle
      {39, 29, "/r.html", "_top"},       // its last pixel
      {5, 10, "/d.html", "_top"},        // under the NOHREF area: blocked, not the default
      {100, 25, "/c.html", "side"},  // the circle's centre
      {114, 25, "/c.html", "side"},  // inside by one
      {170, 10, "/sub/p.html", "_top"},  // inside the triangle
      {152, 40, "/d.html", "_top"},      // beside the triangle, outside every area
      {40, 10, "/d.html", "_top"},       // the rectangle's right edge is outside
      {15, 45, "/d.html", "_top"},       // where the two-point polygon would be
  };
  for (const Case& c : withDefault) {
    const std::vector<Asked> got = ClickAt(image, c.x, c.y);
    const std::string where = std::to_string(c.x) + "," + std::to_string(c.y);
    if (c.x == 5) {
      // A NOHREF area holding the point gives no link: nothing, even with a default area.
      EXPECT_TRUE(got.empty()) << where << " asked for " << got[0].url;
      continue;
    }
    ASSERT_EQ(got.size(), 1u) << where;
    EXPECT_EQ(got[0].url, server.Url(c.url)) << where;
    EXPECT_EQ(got[0].target, c.target) << where;
  }

  // Without a default area a point outside every area follows nothing; the areas still work.
  ASSERT_TRUE(Load(server.Url("/without.html")));
  ASSERT_TRUE(PumpUntil([&] { return Top().m_bLayoutDone; }));
  image = FirstImage();
  ASSERT_NE(image, nullptr);
  EXPECT_TRUE(ClickAt(image, 152, 40).empty());
  std::vector<Asked> got = ClickAt(image, 100, 30);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].url, server.Url("/c.html"));
  // A later click outside all areas does not follow the area clicked before.
  EXPECT_TRUE(ClickAt(image, 152, 40).empty());
  EXPECT_TRUE(ClickAt(image, 115, 25).empty()) << "the circle's edge is outside";
}

// A map of a page is gone with the page: the next page's image of the same USEMAP finds none,
// and a second MAP of a name adds to the first.
TEST_F(ImageMapPage, MapsBelongToTheirPage) {
  NEED_NGINX();
  ASSERT_TRUE(server.Serve({{"a.html", MapPage("<area shape=default href=\"d.html\">")},
                            {"b.html", "<img src=\"i.gif\" usemap=\"#nav\" width=200 height=60>"
                                       "<map name=other><area coords=\"0,0,200,60\" href=\"o.html\"></map>"},
                            {"c.html", "<img src=\"i.gif\" usemap=\"#m\" width=200 height=60>"
                                       "<map name=m><area coords=\"0,0,50,50\" href=\"first.html\"></map>"
                                       "<map name=m><area coords=\"0,0,100,50\" href=\"second.html\"></map>"}}));
  ASSERT_TRUE(Load(server.Url("/a.html")));
  ASSERT_TRUE(Load(server.Url("/b.html")));
  ASSERT_TRUE(PumpUntil([&] { return Top().m_bLayoutDone; }));
  CHtmImageElement* image = FirstImage();
  ASSERT_NE(image, nullptr);
  EXPECT_TRUE(ClickAt(image, 20, 10).empty());
  ASSERT_TRUE(Load(server.Url("/c.html")));
  ASSERT_TRUE(PumpUntil([&] { return Top().m_bLayoutDone; }));
  image = FirstImage();
  ASSERT_NE(image, nullptr);
  std::vector<Asked> got = ClickAt(image, 20, 10);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].url, server.Url("/first.html"));
  got = ClickAt(image, 70, 10);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].url, server.Url("/second.html"));
}

// The areas' handlers on a page with scripts: passing over an area runs its mouse-over, leaving
// it (for another area or for a part of the image no area covers) its mouse-out; a click runs
// the area's click handler, and a handler that gives false keeps the link from being followed.
TEST_F(ImageMapPage, AreaHandlersRunAsThePointerPassesAndClicks) {
  NEED_NGINX();
  HtmSetScripting(true);
  control.m_scriptHost.m_nWindowId = 100;
  ASSERT_TRUE(server.Serve({{"s.html",
                             "<html><body><script>var log = '';</script>"
                             "<img src=\"i.gif\" usemap=\"#m\" width=200 height=60 border=0>\r\n"
                             "<map name=m>"
                             "<area shape=rect coords=\"0,0,50,60\" href=\"a.html\" onMouseOver=\"log += 'overA;'\" "
                             "onMouseOut=\"log += 'outA;'\" onClick=\"log += 'clickA;'\">"
                             "<area shape=circle coords=\"75,30,20\" href=\"b.html\" onmouseover=\"log += 'overB;'\" "
                             "onmouseout=\"log += 'outB;'\" onclick=\"log += 'clickB;'; false\">"
                             "</map></body></html>\r\n"}}));
  ASSERT_TRUE(Load(server.Url("/s.html")));
  ASSERT_TRUE(PumpUntil([&] { return Top().m_bLayoutDone; }));
  CHtmImageElement* image = FirstImage();
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(image->m_nKind, HTM_KIND_MAP_IMAGE);
  HWND hwnd = View().GetSafeHwnd();
  auto log = [&] { return Top().m_document.EvalScriptText("log"); };
  auto move = [&](int x, int y) {
    const POINT at = OnImage(image, x, y);
    SendMessageA(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y));
    PumpFor(20);
  };
  ASSERT_EQ(log(), "");
  move(20, 30);
  EXPECT_EQ(log(), "overA;");
  move(30, 30);
  EXPECT_EQ(log(), "overA;") << "a move inside the same area runs nothing";
  move(75, 30);
  EXPECT_EQ(log(), "overA;outA;overB;");
  move(150, 30);
  EXPECT_EQ(log(), "overA;outA;overB;outB;") << "a part of the image no area covers";
  std::vector<Asked> got = ClickAt(image, 20, 30);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].url, server.Url("/a.html"));
  EXPECT_NE(log().find("clickA;"), std::string::npos) << log();
  EXPECT_TRUE(ClickAt(image, 75, 30).empty()) << "the click handler gave false";
  EXPECT_NE(log().find("clickB;"), std::string::npos) << log();
  HtmSetScripting(false);
}

// The element's own click: the map's link at the point becomes its anchor link and is asked
// for; a point no area leads from clears it and asks for nothing; a map name the page does not
// have gives 0.
TEST_F(ImageMapPage, ClickAtFollowsTheMapsLinkAtThePoint) {
  NEED_NGINX();
  ASSERT_TRUE(server.Serve({{"c.html", "<img src=\"i.gif\" usemap=\"#m\" width=100 height=50>"
                                       "<map name=m><area coords=\"0,0,40,50\" href=\"left.html\">"
                                       "<area coords=\"40,0,60,50\" nohref></map>"}}));
  ASSERT_TRUE(Load(server.Url("/c.html")));
  ASSERT_TRUE(PumpUntil([&] { return Top().m_bLayoutDone; }));
  auto* image = dynamic_cast<CHtmMapImageElement*>(FirstImage());
  ASSERT_NE(image, nullptr);
  asked.clear();
  EXPECT_EQ(image->ClickAt(image, {10, 10}), 1);
  ASSERT_NE(image->GetLink(), nullptr);
  EXPECT_STREQ(image->GetLink()->GetFullURL(), server.Url("/left.html").c_str());
  ASSERT_TRUE(PumpUntil([&] { return !asked.empty(); }));
  EXPECT_EQ(asked[0].url, server.Url("/left.html"));
  asked.clear();
  EXPECT_EQ(image->ClickAt(image, {50, 10}), 0) << "the NOHREF area";
  EXPECT_EQ(image->GetLink(), nullptr);
  EXPECT_EQ(image->ClickAt(image, {90, 10}), 0) << "no area and no default";
  const CString name = image->m_strMapName;
  image->m_strMapName = "elsewhere";
  EXPECT_EQ(image->ClickAt(image, {10, 10}), 0);
  EXPECT_EQ(image->GetLink(), nullptr) << "no map: the anchor link is left as it was";
  image->m_strMapName = name;
  PumpFor(100);
  EXPECT_TRUE(asked.empty());
}

}  // namespace
