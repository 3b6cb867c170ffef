// Frame behaviour between pages: the restored scroll position of a page from the history, the
// reload of pages that cannot be asked for again, and the frame's commands from other windows.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "framerecords.h"
#include "loadhelpers.h"
#include "pagekit/genfunc.h"
#include "pagekit/genshared.h"
#include "pagepane/htmview.h"
#include "trailbook/history.h"

namespace {

class FrameGaps : public Loading {
 protected:
  CHtmView& View() { return Top().View(); }
  // Loads the address with a history position (device pixels turned into document units).
  int Open(const std::string& url, LONG yPixels, const char* anchor = nullptr) {
    const int before = host.finishes.load();
    HtmNavigation nav;
    nav.url = url;
    nav.posY = yPixels * View().Painter().m_nHimetric100 / 100;
    if (anchor) nav.anchor = anchor;
    control.DrawData(nav);
    return before;
  }
};

// A page restored from the history goes back to its position once the content reaches it; a
// position past the end stops at the last screen; a user's scroll keeps the user's place.
TEST_F(FrameGaps, HistoryPositionIsAppliedAsThePageArrives) {
  NEED_NGINX();
  std::string page = Paragraphs(40000);
  page.insert(page.find("</body>"), "<a name=\"end\">the end</a><p>after</p>");
  const std::string shortPage = "<html><body><p>short</p>" + Paragraphs(3000).substr(12);
  ASSERT_TRUE(server.Serve({{"page.html", page}, {"slow/page.html", page}, {"short.html", shortPage}}));
  CHtmPainter& painter = View().Painter();

  int before = Open(server.Url("/slow/page.html"), 1500, "end");
  ASSERT_TRUE(PumpUntil([&] { return host.finishes.load() > before; }));
  EXPECT_EQ(painter.ToDevice(painter.m_scroll.y), 1500) << "the position, not the anchor";
  EXPECT_TRUE(Top().m_bPendingPoint);

  // Past the end: the last screen of the content.
  before = Open(server.Url("/short.html"), 100000);
  ASSERT_TRUE(PumpUntil([&] { return host.finishes.load() > before; }));
  RECT client{};
  GetClientRect(View().GetSafeHwnd(), &client);
  const int32_t extent = painter.ToDevice(Top().m_document.m_store.GetContentSize().cy);
  const int32_t last = std::max<int32_t>(0, extent - client.bottom);
  EXPECT_NEAR(painter.ToDevice(painter.m_scroll.y), last, 1);

  // No position: the anchor is the target again.
  before = Open(server.Url("/page.html"), 0, "end");
  ASSERT_TRUE(PumpUntil([&] { return host.finishes.load() > before; }));
  EXPECT_FALSE(Top().m_bPendingPoint);
  EXPECT_GT(painter.ToDevice(painter.m_scroll.y), 2000);

  // The user scrolled: the page's end leaves the user's place.
  before = Open(server.Url("/slow/page.html"), 1500);
  ASSERT_TRUE(PumpUntil([&] { return painter.ToDevice(Top().m_document.m_store.GetContentSize().cy) > 2000; }));
  ASSERT_EQ(host.finishes.load(), before) << "the slow page ended before the user could scroll";
  View().m_bSuppressJump = 1;
  const int32_t user = 400 * painter.m_nHimetric100 / 100;
  painter.m_scroll.y = user;
  ASSERT_TRUE(PumpUntil([&] { return host.finishes.load() > before; }));
  EXPECT_EQ(painter.m_scroll.y, user);
  View().m_bSuppressJump = 0;
}

// A page that answered a POST is not asked for again: the host reloads it (command 303); a
// page got with GET is requested again for its own address and frame.
TEST_F(FrameGaps, ReloadAsksTheHostForPostedPages) {
  NEED_NGINX();
  ASSERT_TRUE(server.Serve({{"page.html", "<html><body><p>A page.</body></html>"}}));
  std::vector<std::string> requested;
  host.onDrawRequest = [&](const char* url, const char* target, LONG frameId) {
    requested.push_back(std::string(url) + " " + target + " " + std::to_string(frameId));
  };
  const std::string url = server.Url("/page.html");
  ASSERT_TRUE(Load(url));
  Top().Reload(0);
  ASSERT_EQ(requested.size(), 1u);
  EXPECT_EQ(requested[0], url + " _top " + std::to_string(Top().m_node.m_nFrameId));

  const int before = host.finishes.load();
  HtmNavigation nav;
  nav.url = url;
  nav.post = "a=1";
  control.DrawData(nav);
  ASSERT_TRUE(PumpUntil([&] { return host.finishes.load() > before; }));
  auto reloads = [&] {
    const std::vector<std::string> events = host.Events();
    return std::count(events.begin(), events.end(), std::string("exec 303"));
  };
  const auto earlier = reloads();
  Top().Reload(0);
  EXPECT_EQ(requested.size(), 1u) << "a posted page was asked for again";
  EXPECT_EQ(reloads(), earlier + 1);

  // The next page got with GET is reloadable again; a forced reload always goes to the host.
  ASSERT_TRUE(Load(url));
  Top().Reload(0);
  EXPECT_EQ(requested.size(), 2u);
  Top().Reload(1);
  EXPECT_EQ(requested.size(), 2u);
  EXPECT_EQ(reloads(), earlier + 2);
  host.onDrawRequest = nullptr;
}

// The control's base size and faces hold on every page of every frame, not only on the page
// shown when they were set: each page opens the block store afresh.
TEST_F(FrameGaps, FontSettingsHoldInNewPagesAndChildFrames) {
  NEED_NGINX();
  ASSERT_TRUE(server.Serve({{"page.html", Paragraphs(2000)},
                            {"set.html", "<frameset cols=\"50%,*\"><frame src=\"page.html\"><frame src=\"page.html\"></frameset>"}}));
  LONG size = 0;
  std::string wabun, oubun, fixed;
  control.GetFontSettings(&size, &wabun, &oubun, &fixed);
  ASSERT_TRUE(control.SetFontSettings(150, wabun.c_str(), "Courier New", fixed.c_str()));
  const bool loaded = Load(server.Url("/page.html"));
  const int32_t pageSize = Top().m_document.m_store.BaseFontSize();
  const int32_t pageHeight = Top().m_document.m_store.GetContentSize().cy;
  HtmNavigation nav;
  nav.url = server.Url("/set.html");
  control.DrawData(nav);
  std::vector<int32_t> childSizes;
  auto done = [&] {
    if (!Top().m_bFrameSet) return false;
    childSizes.clear();
    for (CHtmFrameWnd* c = Top().m_frameSet.GetFirstChildFrame(); c; c = Top().m_frameSet.GetNextChildFrame()) {
      if (!c->m_bLayoutDone) return false;
      childSizes.push_back(c->m_document.m_store.BaseFontSize());
    }
    return childSizes.size() == 2;
  };
  const bool framed = PumpUntil(done);
  control.SetFontSettings(size, wabun.c_str(), oubun.c_str(), fixed.c_str());
  ASSERT_TRUE(loaded);
  EXPECT_EQ(pageSize, 150);
  ASSERT_TRUE(framed);
  EXPECT_EQ(childSizes, (std::vector<int32_t>{150, 150}));

  // The same page at the old size is shorter: the size reached the layout.
  ASSERT_TRUE(Load(server.Url("/page.html")));
  EXPECT_EQ(Top().m_document.m_store.BaseFontSize(), size);
  EXPECT_LT(Top().m_document.m_store.GetContentSize().cy, pageHeight);
}

// The gap between frames takes the 3D face colour, the user's background while "B_Back" is on,
// and a frameset's own BORDERCOLOR over both.
TEST_F(FrameGaps, BorderGapsFollowTheBackgroundSwitch) {
  NEED_NGINX();
  ASSERT_TRUE(server.Serve({{"page.html", "<html><body><p>A page.</body></html>"},
                            {"set.html", "<frameset cols=\"100,*\" border=6><frame src=\"page.html\"><frame src=\"page.html\"></frameset>"},
                            {"own.html", "<frameset cols=\"100,*\" border=6 bordercolor=\"#0000FF\"><frame src=\"page.html\">"
                                         "<frame src=\"page.html\"></frameset>"}}));
  auto gapColour = [&](const char* path) -> COLORREF {
    HtmNavigation nav;
    nav.url = server.Url(path);
    control.DrawData(nav);
    if (!PumpUntil([&] {
          if (!Top().m_bFrameSet) return false;
          for (CHtmFrameWnd* c = Top().m_frameSet.GetFirstChildFrame(); c; c = Top().m_frameSet.GetNextChildFrame())
            if (!c->m_bLayoutDone) return false;
          return true;
        }))
      return CLR_INVALID;
    const HtmFrameCell* first = Top().m_frameSet.Cell(1);
    if (!first) return CLR_INVALID;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 640, 480);
    HGDIOBJ old = SelectObject(dc, bitmap);
    Top().m_frameSet.PaintBorders(dc);
    // The middle of the gap, clear of the 3D edges.
    const COLORREF c = GetPixel(dc, first->x + first->width + 3, 200);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return c & 0x00FFFFFF;
  };
  const HtmColorSettings saved = control.Settings().color;
  const COLORREF face = gapColour("/set.html");
  HtmColorSettings user = saved;
  user.bBack = 1;
  user.back = RGB(10, 200, 30);
  control.SetColorSettings(user);
  const COLORREF switched = gapColour("/set.html");
  const COLORREF own = gapColour("/own.html");
  control.SetColorSettings(saved);
  EXPECT_EQ(face, GetSysColor(COLOR_BTNFACE) & 0x00FFFFFF);
  EXPECT_EQ(switched, RGB(10, 200, 30));
  EXPECT_EQ(own, RGB(0, 0, 255));
}

// An 8 x 8 BMP, its left half red and its right half blue.
std::string HalvesBmp() {
  std::string b;
  auto u16 = [&](uint32_t v) { b.push_back(char(v & 255)), b.push_back(char(v >> 8 & 255)); };
  auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
  b += "BM";
  u32(14 + 40 + 8 * 24), u32(0), u32(14 + 40);
  u32(40), u32(8), u32(8), u16(1), u16(24), u32(0), u32(8 * 24), u32(2835), u32(2835), u32(0), u32(0);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) b += x < 4 ? std::string("\x00\x00\xff", 3) : std::string("\xff\x00\x00", 3);
  return b;
}

// BODY's BACKGROUND picture is tiled where the view erases, from the scroll origin; with
// "NonDocColor" on, or on the next page without one, the colour fills again.
TEST_F(FrameGaps, BodyBackgroundIsTiledWhereTheViewErases) {
  NEED_NGINX();
  ASSERT_TRUE(server.Serve({{"tile.bmp", HalvesBmp()},
                            {"page.html", "<html><body background=\" tile.bmp\" bgcolor=\"#00FF00\"><p>x</p></body></html>"},
                            {"plain.html", "<html><body><p>x</p></body></html>"}}));
  auto pixels = [&](int y) {
    HWND view = View().GetSafeHwnd();
    InvalidateRect(view, nullptr, TRUE);
    UpdateWindow(view);
    HDC dc = GetDC(view);
    std::vector<COLORREF> out;
    for (int x : {1, 5, 9, 13}) out.push_back(GetPixel(dc, x, y) & 0x00FFFFFF);
    ReleaseDC(view, dc);
    return out;
  };
  const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255);
  ASSERT_TRUE(Load(server.Url("/page.html")));
  ASSERT_TRUE(PumpUntil([&] { return Top().m_document.ReadyBackground() != nullptr; }, 5000));
  PumpFor(100);
  EXPECT_TRUE(View().m_bBackgroundLoaded);
  if (const char* dir = std::getenv("FRAMES_DUMP")) {
    // The view as drawn, for a look.
    const std::string ppm = std::string(dir) + "/background.ppm";
    if (FILE* f = std::fopen(ppm.c_str(), "wb")) {
      HDC dc = GetDC(View().GetSafeHwnd());
      std::fprintf(f, "P6\n200 100\n255\n");
      for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) {
          const COLORREF v = GetPixel(dc, x, y);
          const unsigned char rgb[3] = {GetRValue(v), GetGValue(v), GetBValue(v)};
          std::fwrite(rgb, 1, 3, f);
        }
      ReleaseDC(View().GetSafeHwnd(), dc);
      std::fclose(f);
      if (std::system(("convert " + ppm + " " + dir + "/background.png").c_str()) != 0) ADD_FAILURE() << "convert";
    }
  }
  EXPECT_EQ(pixels(300), (std::vector<COLORREF>{red, blue, red, blue}));
  // The frame's own erase tiles the same way (its view covers it, but not while it moves).
  {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 640, 480);
    HGDIOBJ old = SelectObject(dc, bitmap);
    SendMessageA(Top().GetSafeHwnd(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    EXPECT_EQ(GetPixel(dc, 1, 300) & 0x00FFFFFF, red);
    EXPECT_EQ(GetPixel(dc, 5, 300) & 0x00FFFFFF, blue);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
  }

  HtmColorSettings settings = control.Settings().color;
  const HtmColorSettings saved = settings;
  settings.nonDocColor = 1;
  control.SetColorSettings(settings);
  const std::vector<COLORREF> ignored = pixels(300);
  control.SetColorSettings(saved);
  EXPECT_EQ(ignored, (std::vector<COLORREF>(4, RGB(255, 255, 255)))) << "the page's colours are ignored";
  EXPECT_EQ(pixels(300), (std::vector<COLORREF>{red, blue, red, blue}));

  ASSERT_TRUE(Load(server.Url("/plain.html")));
  EXPECT_EQ(Top().m_document.ReadyBackground(), nullptr);
  EXPECT_EQ(pixels(300), (std::vector<COLORREF>(4, RGB(255, 255, 255))));
}

// Restoring from the frame records: a record marked as kept leaves its frame alone even with
// another address, unless its reload bit asks for the page again.
TEST_F(FrameGaps, KeptFrameRecordsAreNotLoadedAgain) {
  NEED_NGINX();
  ASSERT_TRUE(server.Serve(TwoFramePages()));
  HtmNavigation nav;
  nav.url = server.Url("/two.html");
  control.DrawData(nav);
  std::vector<CHtmFrameWnd*> kids;
  ASSERT_TRUE(PumpUntil([&] {
    kids.clear();
    if (!Top().m_bFrameSet) return false;
    for (CHtmFrameWnd* c = Top().m_frameSet.GetFirstChildFrame(); c; c = Top().m_frameSet.GetNextChildFrame()) {
      if (!c->m_bLayoutDone) return false;
      kids.push_back(c);
    }
    return kids.size() == 2;
  }));
  CMarkRecord* first = PointFrameRecordAt(control, *kids[0], server.Url("/c.html"));
  ASSERT_NE(first, nullptr);
  CMarkRecordList* records = control.GetFrameRecords();
  first->m_nTail[3] = 1;
  EXPECT_EQ(Top().RestoreHistory(records), 0) << "a kept frame was loaded again";
  EXPECT_EQ(kids[0]->m_document.m_strAddress, server.Url("/a.html"));
  first->m_nHead[0] |= 1;
  EXPECT_EQ(Top().RestoreHistory(records), 1) << "the reload bit wins over the mark";
  EXPECT_EQ(kids[0]->m_strURL, server.Url("/c.html"));
  EXPECT_NE(kids[0]->m_dwFlags & 32u, 0u) << "marked as restored";
  PumpUntil([&] { return Top().m_node.CountLoadsRecursive() == 0; }, 5000);
}

// Commands of another browser window through the exchange's shared text and event: get
// commands reply, set commands answer at once with nothing and then act.
class WindowCommands : public FrameGaps {
 protected:
  std::string Send(DWORD code, const std::string& text, LONG id) {
    char name[48];
    std::snprintf(name, sizeof name, "_plCmdEvent%ld", static_cast<long>(id));
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, name);
    std::snprintf(name, sizeof name, "_plCmdParam%ld", static_cast<long>(id));
    CGenSharedString shared(name, 0x10000);
    shared.Lock();
    shared.SetString(text.c_str());
    shared.Unlock();
    EXPECT_TRUE(PostMessageA(Top().GetSafeHwnd(), WM_USER + 202, code, id));
    bool signalled = false;
    PumpUntil([&] { return signalled = WaitForSingleObject(event, 0) == WAIT_OBJECT_0; }, 5000);
    EXPECT_TRUE(signalled) << "no answer to command " << code;
    PumpFor(50);
    std::vector<char> reply(0x10001, 0);
    shared.Lock();
    shared.GetString(reply.data(), static_cast<unsigned long>(reply.size()));
    shared.Unlock();
    CloseHandle(event);
    return reply.data();
  }
};

TEST_F(WindowCommands, GetAndSetCommandsOfAnotherWindow) {
  NEED_NGINX();
  ASSERT_TRUE(server.Serve({{"page.html", "<html><body text=\"#102030\"><p>A page.</body></html>"}}));
  const std::string url = server.Url("/page.html");
  ASSERT_TRUE(Load(url));
  std::vector<std::string> requested;
  host.onDrawRequest = [&](const char* u, const char* target, LONG) { requested.push_back(std::string(u) + " " + target); };

  EXPECT_EQ(Send(0x80000006, "", 7001), url);
  EXPECT_EQ(Send(0x80000001, "", 7002), "#FFFFFF") << "no colour of its own, B_Back off";
  EXPECT_EQ(Send(0x80000002, "", 7003), "#102030");
  EXPECT_EQ(Send(1, "#00FF80", 7004), "") << "a set command has no reply";
  EXPECT_EQ(Send(0x80000001, "", 7005), "#00FF80");

  // Location: the same address does nothing, another one goes to the host.
  Send(6, url, 7006);
  EXPECT_TRUE(requested.empty());
  Send(6, server.Url("/other.html"), 7007);
  EXPECT_EQ(requested, (std::vector<std::string>{server.Url("/other.html") + " _top"}));

  // History: 0 repaints only, -2 asks the host two steps back; reload 0 requests the page.
  const size_t events = host.Events().size();
  Send(202, "0", 7008);
  EXPECT_EQ(host.Events().size(), events);
  Send(202, "-2", 7009);
  ASSERT_GT(host.Events().size(), events);
  EXPECT_EQ(host.Events().back(), "exec 350");
  Send(203, "0", 7010);
  EXPECT_EQ(requested.size(), 2u);
  EXPECT_EQ(requested.back(), url + " _top");
  // An empty set text and an unknown code are ignored.
  Send(6, "", 7011);
  EXPECT_EQ(Send(0x80000999, "", 7012), "");
  EXPECT_EQ(requested.size(), 2u);
  host.onDrawRequest = nullptr;
}

// A close request from another window stops the control and closes the viewer window it lives
// in; a control hosted in any other window only stops.
TEST_F(WindowCommands, CloseRequestClosesTheViewerWindow) {
  static int closes = 0;
  WNDCLASSA wc{};
  wc.lpfnWndProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == WM_CLOSE) {
      ++closes;
      return 0;
    }
    return DefWindowProcA(w, m, wp, lp);
  };
  wc.lpszClassName = "Lookwell32Class";
  RegisterClassA(&wc);
  HWND viewer = CreateWindowExA(0, "Lookwell32Class", "viewer", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(viewer, nullptr);
  RecordingHost otherHost;
  {
    CRURUrizareCtrl hosted(&otherHost);
    ASSERT_TRUE(hosted.Create(viewer, {0, 0, 400, 300}));
    closes = 0;
    PostMessageA(hosted.GetTopFrame()->GetSafeHwnd(), WM_USER + 201,
                 reinterpret_cast<WPARAM>(hosted.GetTopFrame()->GetSafeHwnd()), 0);
    EXPECT_TRUE(PumpUntil([] { return closes > 0; }, 3000));
    EXPECT_EQ(closes, 1);
  }
  closes = 0;
  PostMessageA(Top().GetSafeHwnd(), WM_USER + 201, reinterpret_cast<WPARAM>(Top().GetSafeHwnd()), 0);
  PumpFor(300);
  EXPECT_EQ(closes, 0) << "a control outside a viewer window closed somebody's window";
  DestroyWindow(viewer);
}

}  // namespace
