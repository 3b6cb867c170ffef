// Marquees of real pages: parsed, placed by the layout, their control made in the view, and
// what the outside marquee control (outside-programs/marqueectl) received.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "com/com.h"
#include "com/dispatch.h"
#include "gdi/gdi.h"
#include "loadhelpers.h"
#include "pagepane/htmmarquee.h"
#include "pagepane/htmpaint.h"
#include "pel/pngread.h"
#include "pel/testing.h"
#include "support.h"
#include "win32/codepage.h"

namespace {

// What the stand-in received, one call a line.
std::vector<std::string> Received(CHtmOleControlWnd* control) {
  std::vector<std::string> lines;
  if (!control || !control->GetDispatch()) return lines;
  pel::com::Variant v;
  if (FAILED(pel::com::InvokeByDispid(control->GetDispatch(), 1000, DISPATCH_PROPERTYGET, nullptr, 0, &v)) ||
      v.vt != VT_BSTR)
    return lines;
  const std::string text = pel::cp932::FromUtf16(pel::com::BstrView(v.bstrVal)).value_or("?");
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

std::vector<CHtmMarqueeElement*> Marquees(CHtmNode* n) {
  std::vector<CHtmMarqueeElement*> out;
  for (; n; n = n->m_pNext)
    if (auto* m = dynamic_cast<CHtmMarqueeElement*>(n)) out.push_back(m);
  return out;
}

void Register(const char* module) {
  ASSERT_EQ(pel::testing::RunProgram({pel::testing::BinPath("regsvr"), "/s", pel::testing::BinPath(module)}), 0);
}

class MarqueePage : public Loading {
 protected:
  void SetUp() override {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    Loading::SetUp();
  }
  // The page shown by the control at a 12-point view, its layout and painting done.
  void Open(Nginx& server, const std::string& page) {
    LONG size = 0;
    std::string wabun, oubun, fixed;
    control.GetFontSettings(&size, &wabun, &oubun, &fixed);
    ASSERT_TRUE(control.SetFontSettings(120, wabun.c_str(), oubun.c_str(), fixed.c_str()));
    ASSERT_TRUE(server.Serve({{"m.html", page}}));
    ASSERT_TRUE(Load(server.Url("/m.html")));
    PumpUntil([&] { return Top().m_bLayoutDone; });
    UpdateWindow(Top().GetViewHwnd());
    PumpFor(100);
  }
  std::vector<CHtmMarqueeElement*> Shown() { return Marquees(Top().m_document.FirstNode()); }
};

// The control gets the properties in its order with the page's values brought into its range,
// then the font at the view's size scaled by the element's font size, then one start.
TEST_F(MarqueePage, TheControlReceivesThePropertiesInOrderAndTheScaledFont) {
  NEED_NGINX();
  Register("marqueectl.so");
  Open(server,
       "<html><body text=#102030 bgcolor=#fff8e0><p>Before\r\n"
       "<font size=4 face=\"IPAPGothic\"><b><marquee scrolldelay=10 loop=-1 bgcolor=#ffff80 behavior=alternate "
       "direction=right scrollamount=7>News of the day</marquee></b></font>\r\n<p>After\r\n"
       "<marquee width=100%>Full width</marquee><font color=#00c000><marquee valign=middle>緑の見出し</marquee></font>"
       "</body></html>\r\n");
  auto marquees = Shown();
  ASSERT_EQ(marquees.size(), 3u);
  CHtmMarqueeElement* m = marquees[0];
  ASSERT_NE(m->GetControl(), nullptr) << "the layout made the control in the view";
  EXPECT_STREQ(m->GetControl()->GetRuntimeClass()->m_lpszClassName, "CPlMaq");
  EXPECT_EQ(GetParent(m->GetControl()->GetSafeHwnd()), Top().GetViewHwnd());
  EXPECT_EQ(GetWindowLongPtrA(m->GetControl()->GetSafeHwnd(), GWLP_ID), m->GetControlId());
  EXPECT_EQ(HtmControlOfId(Top().m_document.GetMainDocument(), m->GetControlId()), m);
  const std::vector<std::string> expected = {
      "1=2",                                                  // alternate
      "-517=News of the day",                                 // the text
      "3=1",                                                  // right
      "4=0",                                                  // LOOP -1: without end
      "-501=" + std::to_string(0x02000000 | 0x80FFFF),        // BGCOLOR, palette-relative
      "-513=" + std::to_string(0x302010),                     // the document's text colour
      "5=7",
      "2=50",                                                 // SCROLLDELAY 10 is raised to 50
      "7=-1",                                                 // no VALIGN: top
      "-512=IPAPGothic 1600 bold",                            // size 4 of 12 points: 16 points
      "call 8",                                               // shown once
  };
  EXPECT_EQ(Received(m->GetControl()), expected);
  EXPECT_TRUE(m->IsShown());
  EXPECT_TRUE(IsWindowVisible(m->GetControl()->GetSafeHwnd()));
  RECT r{};
  GetWindowRect(m->GetControl()->GetSafeHwnd(), &r);
  RECT full{};
  ASSERT_NE(marquees[1]->GetControl(), nullptr);
  GetWindowRect(marquees[1]->GetControl()->GetSafeHwnd(), &full);
  EXPECT_EQ(r.right - r.left, full.right - full.left - 20) << "without WIDTH: 20 pixels narrower than the room";
  EXPECT_EQ(r.bottom - r.top, m->m_nMinHeight) << "without HEIGHT: one line of its font";
  EXPECT_GT(m->m_nMinHeight, 20) << "a 16-point font";

  // Without COLOR the font's colour; VALIGN=middle sends 0.
  const auto green = Received(marquees[2]->GetControl());
  ASSERT_EQ(green.size(), 11u);
  EXPECT_EQ(green[5], "-513=" + std::to_string(0x00C000));
  EXPECT_EQ(green[8], "7=0");
  EXPECT_EQ(green[1], "-517=緑の見出し") << "Japanese text reaches the control whole";

  // A move by one pixel at the same size stays where it is; two pixels move.
  HWND hwnd = m->GetControl()->GetSafeHwnd();
  POINT at{r.left, r.top};
  ScreenToClient(Top().GetViewHwnd(), &at);
  const SIZE size{r.right - r.left, r.bottom - r.top};
  m->Move({at.x + 1, at.y - 1}, TRUE, size);
  RECT now{};
  GetWindowRect(hwnd, &now);
  EXPECT_EQ(now.left, r.left);
  EXPECT_EQ(now.top, r.top);
  m->Move({at.x + 2, at.y}, TRUE, size);
  GetWindowRect(hwnd, &now);
  EXPECT_EQ(now.left, r.left + 2);

  // Showing again starts nothing; hiding stops once, a second hide does nothing.
  m->ShowControl();
  m->HideControl();
  m->HideControl();
  auto seen = Received(m->GetControl());
  ASSERT_EQ(seen.size(), expected.size() + 1);
  EXPECT_EQ(seen.back(), "call 9");
  EXPECT_FALSE(IsWindowVisible(m->GetControl()->GetSafeHwnd()));

  // The view's font size changes: the control hears the new size (hidden for it).
  m->ShowControl();
  EXPECT_EQ(m->SetControlFont(150, nullptr, Top().GetViewHwnd()), 1);
  EXPECT_EQ(m->SetControlFont(150, nullptr, Top().GetViewHwnd()), 0) << "the same size changes nothing";
  seen = Received(m->GetControl());
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(seen.end() - 3, seen.end()),
            (std::vector<std::string>{"call 8", "call 9", "-512=IPAPGothic 2000 bold"}));
}

// The picture: the marquee stands between the two paragraphs in its colours.
TEST_F(MarqueePage, APageWithAMarqueeIsDrawnWithTheControlInIt) {
  NEED_NGINX();
  Register("marqueectl.so");
  Open(server,
       "<html><body bgcolor=#ffffff><p>Above the marquee\r\n"
       "<font face=\"IPAPGothic\" size=5 color=#c00000><marquee behavior=slide direction=right scrollamount=400 "
       "scrolldelay=60 bgcolor=#ffe080 height=40 valign=middle>Sliding headline</marquee></font>\r\n"
       "<p>Below the marquee</body></html>\r\n");
  auto marquees = Shown();
  ASSERT_EQ(marquees.size(), 1u);
  ASSERT_NE(marquees[0]->GetControl(), nullptr);
  PumpFor(600);  // the slide reaches the far side
  const std::string png = pel::testing::TempFolder() + "/marquee-page.png";
  ASSERT_TRUE(pel::gdi::SaveWindowPng(Top().GetViewHwnd(), png));
  if (const char* dir = std::getenv("PAGEPANE_PAINT_DUMP"))
    pel::testing::WriteFile(std::string(dir) + "/marquee-page.png", pel::testing::ReadFile(png));
  pel::testing::Picture image;
  ASSERT_TRUE(pel::testing::ReadPng(png, &image));
  std::remove(png.c_str());
  RECT r{};
  GetWindowRect(marquees[0]->GetControl()->GetSafeHwnd(), &r);
  POINT at{r.left, r.top};
  ScreenToClient(Top().GetViewHwnd(), &at);
  EXPECT_EQ(r.bottom - r.top, 40);
  // The marquee's ground where the control stands; red text on it; white page around it.
  int ground = 0, red = 0;
  for (int y = at.y; y < at.y + 40; ++y)
    for (int x = at.x; x < at.x + (r.right - r.left); ++x) {
      if (x < 0 || y < 0 || x >= image.width || y >= image.height) continue;
      const COLORREF p = image.At(x, y);
      if (p == RGB(0xff, 0xe0, 0x80)) ++ground;
      if (GetRValue(p) > 150 && GetGValue(p) < 90 && GetBValue(p) < 90) ++red;
    }
  EXPECT_GT(ground, (r.right - r.left) * 20);
  EXPECT_GT(red, 30) << "the text slid into the window";
  EXPECT_EQ(image.At(at.x + 5, at.y - 3), RGB(255, 255, 255));
}

// Scrolled out of the view the marquee is hidden and stopped; scrolled back it runs again.
TEST_F(MarqueePage, AMarqueeScrolledOutOfTheViewStops) {
  NEED_NGINX();
  Register("marqueectl.so");
  std::string page = "<html><body><marquee>On top</marquee>\r\n";
  for (int i = 0; i < 80; ++i) page += "<p>Paragraph " + std::to_string(i) + "\r\n";
  Open(server, page + "</body></html>\r\n");
  auto marquees = Shown();
  ASSERT_EQ(marquees.size(), 1u);
  CHtmMarqueeElement* m = marquees[0];
  ASSERT_TRUE(m->IsShown());
  CHtmPainter* painter = Top().m_document.m_pPainter.get();
  ASSERT_NE(painter, nullptr);
  painter->ScrollToPoint(0, 100000);
  PumpFor(50);
  EXPECT_FALSE(m->IsShown());
  EXPECT_FALSE(IsWindowVisible(m->GetControl()->GetSafeHwnd()));
  painter->ScrollToPoint(0, 0);
  PumpFor(50);
  EXPECT_TRUE(m->IsShown());
  const auto seen = Received(m->GetControl());
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(seen.end() - 3, seen.end()),
            (std::vector<std::string>{"call 8", "call 9", "call 8"}));
}

// A marquee in a table cell is the page's too: its control stands in the view.
TEST_F(MarqueePage, AMarqueeInATableCellGetsItsControl) {
  NEED_NGINX();
  Register("marqueectl.so");
  Open(server, "<html><body><table border=1><tr><td>Cell<td><marquee width=120>In the cell</marquee>"
               "</table></body></html>");
  std::vector<CHtmMarqueeElement*> found;
  for (CHtmNode* n = Top().m_document.FirstNode(); n; n = n->m_pNext)
    if (auto* t = dynamic_cast<CHtmTable*>(n))
      for (const auto& cell : t->Cells())
        if (cell->content)
          for (CHtmMarqueeElement* m : Marquees(cell->content->m_pFirstChild)) found.push_back(m);
  ASSERT_EQ(found.size(), 1u);
  ASSERT_NE(found[0]->GetControl(), nullptr);
  EXPECT_TRUE(found[0]->IsShown());
  EXPECT_EQ(GetParent(found[0]->GetControl()->GetSafeHwnd()), Top().GetViewHwnd());
  SIZE size{};
  found[0]->GetMarqueeSize(&size, {40, 40});
  EXPECT_EQ(size.cx, 120) << "WIDTH in pixels whatever the room";
  if (const char* dir = std::getenv("PAGEPANE_PAINT_DUMP"))
    pel::gdi::SaveWindowPng(Top().GetViewHwnd(), std::string(dir) + "/marquee-cell.png");
}

// A MARQUEE whose control is not installed stays without control: it takes its room, and
// showing, hiding and moving do nothing.
TEST_F(MarqueePage, WithoutTheControlTheMarqueeKeepsItsRoomOnly) {
  NEED_NGINX();
  Open(server, "<html><body><marquee width=50% height=10>x</marquee>Tail</body></html>");
  auto marquees = Shown();
  ASSERT_EQ(marquees.size(), 1u);
  EXPECT_EQ(marquees[0]->GetControl(), nullptr);
  EXPECT_EQ(marquees[0]->CreateControl(Top().GetViewHwnd()), 0);
  marquees[0]->ShowControl();
  marquees[0]->Move({1, 1}, TRUE, {5, 5});
  EXPECT_FALSE(marquees[0]->IsShown());
  EXPECT_NE(marquees[0]->m_nBlock, HTM_NONE) << "the layout placed it";
}

// ---- the element by itself

TEST(Marquee, ControlIdsRunFrom10001To20000AndStartAgain) {
  CHtmMarqueeElement first;
  first.Init(nullptr);
  int last = first.GetControlId();
  ASSERT_GE(last, 10001);
  ASSERT_LE(last, 20000);
  for (int i = 0; i < 10001 && last != 20000; ++i) {
    CHtmMarqueeElement m;
    m.Init(nullptr);
    ASSERT_EQ(m.GetControlId(), last + 1);
    last = m.GetControlId();
  }
  ASSERT_EQ(last, 20000);
  CHtmMarqueeElement wrapped;
  wrapped.Init(nullptr);
  EXPECT_EQ(wrapped.GetControlId(), 10001);
}

TEST(Marquee, FontSizesScaleByTheFontSizeNumber) {
  const struct {
    DWORD number;
    int points;
  } cases[] = {{0, 120}, {1, 72}, {2, 96}, {3, 120}, {4, 160}, {5, 200}, {6, 240}, {7, 360}, {9, 120}};
  for (const auto& c : cases) EXPECT_EQ(CHtmMarqueeElement::ScalePointSize(120, c.number), c.points) << c.number;
  EXPECT_EQ(CHtmMarqueeElement::ScalePointSize(100, 4), 133) << "truncated";
}

TEST(Marquee, TheSizeComesFromWidthHeightAndTheFontLine) {
  struct Case {
    int width;
    DWORD widthUnit;
    int height;
    DWORD heightUnit;
    LONG cx, cy;
  } cases[] = {
      {-1, 0, -1, 0, 380, 20},                  // no sides: 20 narrower, one line (20 before a font)
      {150, 0x100000, 60, 0x100000, 150, 60},   // pixels
      {50, 0x100001, 50, 0x100001, 200, 100},   // percentages of the room
      {30, 3, 10, 0x100000, 30, 20},            // unit 3 is absolute; HEIGHT below the line: the line
      {-7, 0x100000, -1, 0, 0, 20},             // a negative width is no width
  };
  for (const Case& c : cases) {
    CHtmMarqueeElement m;
    m.m_nWidth = c.width;
    m.m_dwWidthUnit = c.widthUnit;
    m.m_nHeight = c.height;
    m.m_dwHeightUnit = c.heightUnit;
    SIZE s{};
    EXPECT_EQ(m.GetMarqueeSize(&s, {400, 200}), 1);
    EXPECT_EQ(s.cx, c.cx) << c.width;
    EXPECT_EQ(s.cy, c.cy) << c.height;
  }
}

// The parser hands the attributes over in the element's terms.
TEST(Marquee, TheParserFillsTheElement) {
  struct Keep : RecordingSink {
    void AppendNode(CHtmNode* node) override {
      if (auto* m = dynamic_cast<CHtmMarqueeElement*>(node)) {
        marquees.emplace_back(m);
        return;
      }
      RecordingSink::AppendNode(node);
    }
    std::vector<std::unique_ptr<CHtmMarqueeElement>> marquees;
  } sink;
  ParseNow("<marquee loop=INFINITE behavior=slide direction=left scrolldelay=7 scrollamount=3 valign=middle "
           "align=right width=50% width=20 height=30 hspace=4 vspace=2 color=#ff0000>a</marquee>"
           "<marquee loop=3 behavior=odd>b</marquee>",
           sink);
  ASSERT_EQ(sink.marquees.size(), 2u);
  const CHtmMarqueeElement& a = *sink.marquees[0];
  EXPECT_EQ(a.m_nLoop, 0);
  EXPECT_EQ(a.m_nBehavior, 1);
  EXPECT_EQ(a.m_nDirection, -1);
  EXPECT_EQ(a.m_nScrollDelay, 7) << "raised only when sent";
  EXPECT_EQ(a.m_nScrollAmount, 3);
  EXPECT_EQ(a.m_nVAlign, 3);
  EXPECT_EQ(a.m_nAlign, 6);
  EXPECT_EQ(a.m_nWidth, 50);
  EXPECT_EQ(a.m_dwWidthUnit, 0x100001u) << "the first WIDTH wins";
  EXPECT_EQ(a.m_nHeight, 30);
  EXPECT_EQ(a.m_nHSpace, 4);
  EXPECT_EQ(a.m_nVSpace, 2);
  EXPECT_EQ(a.m_color, 0x020000FFu);
  const CHtmMarqueeElement& b = *sink.marquees[1];
  EXPECT_EQ(b.m_nLoop, 3);
  EXPECT_EQ(b.m_nBehavior, 0) << "an unknown behaviour keeps scrolling";
  EXPECT_NE(a.GetControlId(), b.GetControlId());
}

}  // namespace
