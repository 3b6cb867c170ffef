// Pictures that are not there on pages from nginx: the loading and failed icons and where a
// click on them loads the picture, the status handlers run once on draw, two elements of one
// window sharing an image, and a script file request queued when its page is replaced.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "com/com.h"
#include "loadhelpers.h"
#include "paintdump.h"
#include "pagepane/htmimgelem.h"
#include "pagepane/htmrequest.h"
#include "pagepane/htmscript.h"
#include "pagepane/htmsettings.h"
#include "pagepane/htmview.h"
#include "pel/canvas.h"

namespace {

constexpr COLORREF kWaitBlue = RGB(0, 0, 192), kFailRed = RGB(208, 0, 0);

std::string Gif(int w, int h) {
  pel::testing::ScratchDir dir{"gif"};
  const std::string path = dir / "i.gif";
  const std::string cmd = "convert -size " + std::to_string(w) + "x" + std::to_string(h) + " xc:lime " + path + " 2>/dev/null";
  if (std::system(cmd.c_str()) != 0) return {};
  return pel::testing::ReadFile(path);
}

int32_t StateOf(CHtmImageElement* e) {
  CHtmImageData* d = e->GetImage();
  if (!d) return -1;
  EnterCriticalSection(&d->m_lock);
  const int32_t s = d->m_state;
  LeaveCriticalSection(&d->m_lock);
  return s;
}

class Icons : public Loading {
 protected:
  void TearDown() override {
    HtmModule().delay = 0;
    Loading::TearDown();
  }
  std::vector<CHtmImageElement*> Images() {
    std::vector<CHtmImageElement*> out;
    for (CHtmImageElement* e : Top().m_document.ImageElements())
      if (e->GetSourceLink()) out.push_back(e);
    return out;
  }
  // The picture inside the element's spaces and border, in view pixels.
  RECT PictureOf(CHtmImageElement* e) {
    HtmBlockEntry b;
    EXPECT_TRUE(Top().m_document.m_store.ReadBlockEntry(e->m_nBlock, &b));
    return Top().View().Painter().InsideSpaces(b);
  }
  void Repaint() {
    HWND v = Top().View().GetSafeHwnd();
    InvalidateRect(v, nullptr, TRUE);
    UpdateWindow(v);
  }
  // Pixels of the colour inside the rectangle of the view.
  int Count(const RECT& r, COLORREF colour) {
    HWND v = Top().View().GetSafeHwnd();
    HDC dc = GetDC(v);
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += (GetPixel(dc, x, y) & 0xFFFFFF) == colour;
    ReleaseDC(v, dc);
    return n;
  }
  void Dump(const char* name) {
    HWND v = Top().View().GetSafeHwnd();
    HDC dc = GetDC(v);
    pel::testing::Canvas c(420, 160);
    BitBlt(c.dc, 0, 0, c.w, c.h, dc, 0, 0, SRCCOPY);
    ReleaseDC(v, dc);
    DumpCanvasPng(c, name);
  }
};

// Held back, every picture shows the loading icon at its corner, inside its spaces and border;
// one with alternative text shows its text instead. A click in the icon's room (not in the
// spaces before it) loads the picture; the server has none, and the failed icon replaces it.
TEST_F(Icons, LoadingAndFailedIconsAndTheirClickRoom) {
  NEED_NGINX();
  ASSERT_TRUE(server.Serve({{"p.html", "<p><img src=\"gone.gif\" width=80 height=50 hspace=20 border=2>"
                                       "<img src=\"a.gif\" width=80 height=50>"
                                       "<img src=\"c.gif\" alt=\"a cat\" width=120 height=40></p>"},
                            {"a.gif", Gif(80, 50)}, {"c.gif", Gif(10, 10)}}));
  HtmModule().delay = 1;
  ASSERT_TRUE(Load(server.Url("/p.html")));
  const std::vector<CHtmImageElement*> images = Images();
  ASSERT_EQ(images.size(), 3u);
  CHtmImageElement *gone = images[0], *held = images[1], *alt = images[2];
  Repaint();
  Dump("image-icons-loading");
  const RECT g = PictureOf(gone), h = PictureOf(held), a = PictureOf(alt);
  EXPECT_EQ(g.right - g.left, 80);
  EXPECT_GT(Count({g.left + 2, g.top + 2, g.left + 18, g.top + 18}, kWaitBlue), 20) << "loading icon";
  EXPECT_EQ(Count({g.left + 18, g.top, g.right, g.bottom}, kWaitBlue), 0) << "only at the corner";
  EXPECT_GT(Count({h.left + 2, h.top + 2, h.left + 18, h.top + 18}, kWaitBlue), 20);
  EXPECT_EQ(Count(a, kWaitBlue), 0) << "the text stands for it";
  for (int32_t s : {StateOf(gone), StateOf(held), StateOf(alt)}) EXPECT_EQ(s, -1) << "nothing asked yet";

  // The block starts at the space: its first 20 pixels are not the icon's.
  EXPECT_EQ(ActivateImageAt(gone, {5, 5}), 0);
  PumpFor(200);
  EXPECT_EQ(server.Requests("/gone.gif"), 0);
  EXPECT_EQ(ActivateImageAt(gone, {20 + 2 + 6, 2 + 6}), 1);
  ASSERT_TRUE(PumpUntil([&] { return StateOf(gone) >= 0 && (StateOf(gone) & 8); }));
  PumpFor(200);
  Repaint();
  Dump("image-icons-failed");
  EXPECT_GT(Count({g.left + 2, g.top + 2, g.left + 18, g.top + 18}, kFailRed), 8) << "failed icon";
  EXPECT_EQ(Count({g.left + 2, g.top + 2, g.left + 18, g.top + 18}, kWaitBlue), 0);
  EXPECT_GT(Count({h.left + 2, h.top + 2, h.left + 18, h.top + 18}, kWaitBlue), 20) << "still held back";
  EXPECT_EQ(server.Requests("/a.gif"), 0);
}

// A picture too small for the icon shows none; a shown picture no icon either.
TEST_F(Icons, NoIconWhereItDoesNotFitOrThePictureIsShown) {
  NEED_NGINX();
  ASSERT_TRUE(server.Serve({{"p.html", "<p><img src=\"gone.gif\" width=20 height=20> <img src=\"a.gif\"></p>"},
                            {"a.gif", Gif(40, 30)}}));
  ASSERT_TRUE(Load(server.Url("/p.html")));
  const std::vector<CHtmImageElement*> images = Images();
  ASSERT_EQ(images.size(), 2u);
  ASSERT_TRUE(PumpUntil([&] { return (StateOf(images[0]) & 8) && StateOf(images[1]) == kHtmImageDecoded; }));
  PumpFor(200);
  Repaint();
  Dump("image-icons-small");
  EXPECT_EQ(Count(PictureOf(images[0]), kFailRed), 0) << "20 pixels leave no room for 16 + 4";
  EXPECT_EQ(Count(PictureOf(images[1]), kWaitBlue) + Count(PictureOf(images[1]), kFailRed), 0);
  EXPECT_EQ(Count(PictureOf(images[1]), RGB(0, 255, 0)), 40 * 30);
}

// Each element's handler for its image's end runs once, on its first draw after it: ONLOAD for a
// decoded picture, ONERROR for a failed one; more paints run nothing again.
TEST_F(Icons, StatusHandlersRunOnceOnDraw) {
  NEED_NGINX();
  HtmSetScripting(true);
  control.m_scriptHost.m_nWindowId = 702;
  ASSERT_TRUE(server.Serve({{"p.html", "<script>var seen = '';</script><p>"
                                       "<img src=\"a.gif\" onload=\"seen += 'L'\" onerror=\"seen += 'x'\" width=30 height=30>"
                                       "<img src=\"gone.gif\" onload=\"seen += 'y'\" onerror=\"seen += 'E'\" width=30 height=30></p>"},
                            {"a.gif", Gif(30, 30)}}));
  ASSERT_TRUE(Load(server.Url("/p.html")));
  const std::vector<CHtmImageElement*> images = Images();
  ASSERT_EQ(images.size(), 2u);
  ASSERT_TRUE(PumpUntil([&] { return StateOf(images[0]) == kHtmImageDecoded && (StateOf(images[1]) & 8); }));
  for (int i = 0; i < 3; ++i) {
    PumpFor(100);
    Repaint();
  }
  std::string seen = Top().m_document.EvalScriptText("seen");
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, "EL");
}

// Two IMG tags of one SRC in one window: both are the image's users; when a script gives one
// of them another SRC, the other still is, and the image still reaches the window.
TEST_F(Icons, TwoElementsOfOneWindowShareTheirImage) {
  NEED_NGINX();
  ASSERT_TRUE(server.Serve({{"p.html", "<p><img src=\"a.gif\"><img src=\"a.gif\"></p>"},
                            {"a.gif", Gif(30, 20)}, {"b.gif", Gif(12, 12)}}));
  ASSERT_TRUE(Load(server.Url("/p.html")));
  const std::vector<CHtmImageElement*> images = Images();
  ASSERT_EQ(images.size(), 2u);
  ASSERT_TRUE(PumpUntil([&] { return StateOf(images[0]) == kHtmImageDecoded && StateOf(images[1]) == kHtmImageDecoded; }));
  CHtmImageData* shared = images[0]->GetImage();
  ASSERT_EQ(images[1]->GetImage(), shared);
  EXPECT_EQ(shared->UserCount(), 2u);

  ASSERT_EQ(images[1]->SetSource(server.Url("/b.gif").c_str()), 1);
  ASSERT_TRUE(PumpUntil([&] { return StateOf(images[1]) == kHtmImageDecoded; }));
  EXPECT_NE(images[1]->GetImage(), shared);
  EXPECT_EQ(images[0]->GetImage(), shared);
  EXPECT_EQ(shared->UserCount(), 1u) << "the first element still shows it";
  EnterCriticalSection(&shared->m_lock);
  const std::vector<HWND> windows = shared->Windows();
  LeaveCriticalSection(&shared->m_lock);
  EXPECT_EQ(windows, std::vector<HWND>{Top().GetSafeHwnd()});
  // Its element is drawn still: the picture, no icon.
  PumpFor(100);
  Repaint();
  EXPECT_EQ(Count(PictureOf(images[0]), RGB(0, 255, 0)), 30 * 20);
}

// A page replaced while its script file request is still queued: the parser goes on at once
// (no wait for its limit) and the request's objects are freed (LeakSanitizer watches).
TEST_F(Icons, AQueuedScriptFileRequestEndsWithItsPage) {
  NEED_NGINX();
  HtmSetScripting(true);
  control.m_scriptHost.m_nWindowId = 703;
  ASSERT_TRUE(server.Serve({{"s.html", "<p>a<script src=\"s.js\"></script>z</p>"}, {"s.js", "var x = 1;"},
                            {"q.html", "<p>next</p>"}}));
  HtmNavigation nav;
  nav.url = server.Url("/s.html");
  control.DrawData(nav);
  // Everything but the frame's own request message, which stays queued.
  const HWND frame = Top().GetSafeHwnd();
  MSG m;
  const DWORD start = GetTickCount();
  bool queued = false;
  while (!queued && GetTickCount() - start < 10000) {
    queued = PeekMessageA(&m, frame, HTM_WM_WINDOW_REQUEST, HTM_WM_WINDOW_REQUEST, PM_NOREMOVE);
    if (queued) break;
    if (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.hwnd == frame && m.message == HTM_WM_WINDOW_REQUEST) {
        queued = true;  // taken off the queue: never handled
        break;
      }
      DispatchMessageA(&m);
    } else {
      usleep(1000);
    }
  }
  ASSERT_TRUE(queued) << "the parser asked for its file";
  const DWORD before = GetTickCount();
  Top().ResetContent(nullptr);
  EXPECT_LT(GetTickCount() - before, 5000u) << "the parser waited for a file nobody fills";
  ASSERT_TRUE(Load(server.Url("/q.html")));
  EXPECT_EQ(PageText(), "next");
  EXPECT_EQ(server.Requests("/s.js"), 0);
}

}  // namespace

namespace {

// A movie whose data file cannot be made (the temporary folder takes no files): its holder
// goes, on the window thread, and the element stays a plain image.
TEST_F(Icons, AMovieWithoutADataFileLetsGoOfItsHolder) {
  NEED_NGINX();
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  // With a player at hand nothing but the missing file keeps the movie from being made.
  ASSERT_EQ(pel::testing::RunProgram({pel::testing::BinPath("regsvr"), "/s", pel::testing::BinPath("aviplayer.so")}),
            0);
  ASSERT_TRUE(server.Serve({{"m.html", "<p>Clip<br><img dynsrc=\"clip.avi\" src=\"poster.gif\" width=40 height=30></p>"},
                            {"clip.avi", std::string(4096, 'a')}, {"poster.gif", Gif(40, 30)}}));
  const char* old = std::getenv("TMP");
  const std::string kept = old ? old : "";
  // Owned by this process and shut to writers: "private", yet no file can be made in it.
  setenv("TMP", "/proc/self/fd", 1);
  const bool loaded = Load(server.Url("/m.html"));
  std::vector<CHtmImageElement*> images;
  for (CHtmNode* n = Top().m_document.FirstNode(); n; n = n->m_pNext)
    if (auto* i = dynamic_cast<CHtmImageElement*>(n)) images.push_back(i);
  const bool gone = images.size() == 1 && PumpUntil([&] { return images[0]->m_pMovie == nullptr; }, 5000);
  if (old)
    setenv("TMP", kept.c_str(), 1);
  else
    unsetenv("TMP");
  ASSERT_TRUE(loaded);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_TRUE(gone) << "the failed holder is kept";
  EXPECT_EQ(images[0]->GetMovieControlId(), 0);
  EXPECT_EQ(images[0]->GetMovieDataFile(), nullptr);
  CoUninitialize();
}

}  // namespace
