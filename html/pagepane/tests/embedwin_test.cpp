// Plug-in windows in the view on real pages: an EMBED's window stands in its block and follows
// the scroll position, leaves the screen hidden, and a plug-in page's window fills the view,
// follows its size and hands the focus on.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "daemons.h"
#include "gdi/gdi.h"
#include "loadhelpers.h"
#include "plugininstall.h"
#include "pagepane/htmframe.h"
#include "pagepane/htmobject.h"
#include "pagepane/htmplugin.h"
#include "pagepane/htmpaint.h"
#include "pagepane/htmview.h"
#include "pel/canvas.h"
#include "support.h"

namespace {

class EmbedWindows : public Loading {
 protected:
  void SetUp() override {
    if (access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "python3 is missing";
    Loading::SetUp();
    InstallTestPlugin(&log_);
  }
  void TearDown() override {
    Loading::TearDown();
    HtmPluginRegistry().Reset();
  }
  // Python's file server: a file of an unknown extension is application/octet-stream.
  std::string Serve(const std::string& page) {
    pel::testing::WriteFile(www_ / "page.html", page);
    pel::testing::WriteFile(www_ / "clip.tst", std::string(3000, 'c'));
    const int port = adtest::FreePort();
    server_ = std::make_unique<adtest::Daemon>(
        std::vector<std::string>{"/usr/bin/python3", "-m", "http.server", "--bind", "127.0.0.1", "--directory",
                                 www_.path(), std::to_string(port)},
        www_ / "server.out",
        [port] { return adtest::Greeting(port, "HEAD / HTTP/1.0\r\n\r\n").rfind("HTTP", 0) == 0; });
    EXPECT_EQ(server_->Problem(), "");
    return "http://127.0.0.1:" + std::to_string(port) + "/";
  }
  CHtmView& View() { return Top().View(); }
  HWND ViewHwnd() { return Top().GetViewHwnd(); }
  // The running plug-in of the page, its window painted in a colour of its own.
  CHtmEmbedElement* Running() {
    CHtmEmbedElement* embed = nullptr;
    const bool ran = PumpUntil(
        [&] {
          embed = View().FindEmbedElement();
          return embed && embed->m_nState == CHtmEmbedElement::kRunning && embed->m_pInstance &&
                 embed->m_pInstance->m_hWnd;
        },
        10000);
    if (!ran) return nullptr;
    embed->m_pInstance->SetBackColor(0x00C000);
    return embed;
  }
  void Repaint() {
    InvalidateRect(ViewHwnd(), nullptr, TRUE);
    UpdateWindow(ViewHwnd());
    PumpFor(50);
  }
  // The plug-in window's rectangle in the view's client coordinates.
  RECT WindowInView(CHtmEmbedElement* embed) {
    RECT r{};
    GetWindowRect(embed->m_pInstance->m_hWnd, &r);
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    ScreenToClient(ViewHwnd(), &a);
    ScreenToClient(ViewHwnd(), &b);
    return RECT{a.x, a.y, b.x, b.y};
  }
  // Where the element's block puts its window: the block less its spaces.
  RECT BlockInView(CHtmEmbedElement* embed) {
    HtmBlockEntry e;
    EXPECT_TRUE(Top().m_document.m_store.ReadBlockEntry(embed->m_nBlock, &e));
    return Top().Painter()->InsideSpaces(e);
  }
  void Dump(const char* name) {
    if (const char* dir = std::getenv("PAGEPANE_PAINT_DUMP"))
      pel::gdi::SaveWindowPng(ViewHwnd(), std::string(dir) + "/" + name + ".png");
  }

  std::string log_;
  pel::testing::ScratchDir www_{"www"};
  std::unique_ptr<adtest::Daemon> server_;
};

std::string TallPage(const std::string& embed) {
  std::string page = "<html><body><p>Above the plug-in stands a line that wraps</p>" + embed + "<p>";
  for (int i = 0; i < 120; ++i) page += "Line " + std::to_string(i) + "<br>";
  return page + "</body></html>";
}

TEST_F(EmbedWindows, TheWindowStandsInItsBlockFollowsTheScrollAndLeavesHidden) {
  const std::string base =
      Serve(TallPage("<embed src=\"clip.tst\" type=\"application/x-pel-test\" width=160 height=90 hspace=7 vspace=4>"));
  ASSERT_TRUE(Load(base + "page.html"));
  CHtmEmbedElement* embed = Running();
  ASSERT_NE(embed, nullptr);
  ASSERT_NE(embed->m_nBlock, kHtmNone);
  EXPECT_EQ(Top().m_bFullWindowPlugin, 0);
  Repaint();
  HWND window = embed->m_pInstance->m_hWnd;
  EXPECT_TRUE(IsWindowVisible(window));
  const RECT at = WindowInView(embed);
  const RECT block = BlockInView(embed);
  EXPECT_EQ(at.left, block.left);
  EXPECT_EQ(at.top, block.top);
  EXPECT_EQ(at.right - at.left, 160);
  EXPECT_EQ(at.bottom - at.top, 90);
  EXPECT_GT(at.top, 4) << "below the first paragraph, not at the view's corner";
  EXPECT_GE(at.left, 7) << "inside its space";
  Dump("embed-window");

  // Scrolled a little: the window moves up by as much.
  CHtmPainter& p = *Top().Painter();
  p.ScrollToPoint(0, 30);
  PumpFor(50);
  ASSERT_EQ(p.ScrollY(), 30);
  const RECT moved = WindowInView(embed);
  EXPECT_EQ(moved.top, at.top - 30);
  EXPECT_EQ(moved.left, at.left);
  EXPECT_TRUE(IsWindowVisible(window));
  Dump("embed-window-scrolled");

  // Scrolled past it: hidden; back: shown in its place again.
  p.ScrollToPoint(0, at.bottom + 200);
  PumpFor(50);
  EXPECT_FALSE(IsWindowVisible(window));
  Dump("embed-window-out");
  p.ScrollToPoint(0, 0);
  PumpFor(50);
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_EQ(WindowInView(embed).top, at.top);

  // A narrower view wraps the line above: laid out again, the block and its window move down.
  MoveWindow(Top().GetSafeHwnd(), 0, 0, 200, 400, TRUE);
  PumpFor(100);
  UpdateWindow(ViewHwnd());
  const RECT wrapped = WindowInView(embed);
  EXPECT_GT(wrapped.top, at.top);
  EXPECT_EQ(wrapped.top, BlockInView(embed).top);
  EXPECT_EQ(wrapped.left, BlockInView(embed).left);
  Dump("embed-window-narrow");
}

TEST_F(EmbedWindows, AWaitingOrFailedPlugInShowsItsFrameAndIcon) {
  // No plug-in takes ".none": the element fails and its place shows the failure icon in a frame.
  const std::string base = Serve(TallPage("<embed src=\"clip.none\" width=60 height=40>"));
  ASSERT_TRUE(Load(base + "page.html"));
  CHtmEmbedElement* embed = View().FindEmbedElement();
  ASSERT_NE(embed, nullptr);
  EXPECT_EQ(embed->m_nState, CHtmEmbedElement::kFailed);
  EXPECT_EQ(embed->m_pInstance, nullptr);
  Repaint();
  Dump("embed-failed");
  const RECT r = BlockInView(embed);
  HDC shot = GetWindowDC(ViewHwnd());
  // The frame's dark bottom edge and, inside it, the icon's pixels differ from the white page.
  EXPECT_NE(GetPixel(shot, r.left + 5, r.bottom - 2) & 0xFFFFFF, 0xFFFFFFu);
  int marked = 0;
  for (int y = r.top + 1; y < r.top + 17; ++y)
    for (int x = r.left + 1; x < r.left + 17; ++x) marked += (GetPixel(shot, x, y) & 0xFFFFFF) != 0xFFFFFF;
  ReleaseDC(ViewHwnd(), shot);
  EXPECT_GT(marked, 20) << "the failure icon";
}

TEST_F(EmbedWindows, APlugInPageFillsTheViewFollowsItsSizeAndTakesTheFocus) {
  const std::string base = Serve("<html></html>");
  ASSERT_TRUE(Load(base + "clip.tst"));
  CHtmEmbedElement* embed = Running();
  ASSERT_NE(embed, nullptr);
  EXPECT_EQ(embed->m_bFullPage, 1);
  EXPECT_EQ(Top().m_bFullWindowPlugin, 1);
  Repaint();
  HWND window = embed->m_pInstance->m_hWnd;
  RECT client{};
  GetClientRect(ViewHwnd(), &client);
  RECT at = WindowInView(embed);
  EXPECT_EQ(at.left, 0);
  EXPECT_EQ(at.top, 0);
  EXPECT_EQ(at.right, client.right);
  EXPECT_EQ(at.bottom, client.bottom);
  EXPECT_TRUE(IsWindowVisible(window));
  Dump("plugin-page");

  // The frame resized: the view follows and the plug-in window with it.
  MoveWindow(Top().GetSafeHwnd(), 0, 0, 320, 240, TRUE);
  PumpFor(50);
  GetClientRect(ViewHwnd(), &client);
  GetClientRect(window, &at);
  EXPECT_EQ(at.right, client.right);
  EXPECT_EQ(at.bottom, client.bottom);
  EXPECT_LE(client.right, 320);
  Dump("plugin-page-resized");

  // The view's focus goes on to the plug-in's own child window.
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "EmbedWinChild";
  RegisterClassA(&wc);
  HWND child = CreateWindowExA(0, "EmbedWinChild", "", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, window, nullptr, nullptr,
                               nullptr);
  ASSERT_NE(child, nullptr);
  SetFocus(Top().GetSafeHwnd());
  SetFocus(ViewHwnd());
  EXPECT_EQ(GetFocus(), child);
  DestroyWindow(child);

  // The next page is no plug-in page.
  ASSERT_TRUE(Load(base + "page.html"));
  EXPECT_EQ(Top().m_bFullWindowPlugin, 0);
}

// Without its stream an element marks its place; a plug-in element does so only on a view,
// an object element on any device (a probe's canvas too).
TEST(EmbedPlaceholders, AnObjectIsFramedOnAnyDeviceAPlugInOnAView) {
  CHtmBlockStore store;
  ASSERT_TRUE(store.Open());
  CHtmPainter painter(store);
  const int32_t px = std::max(1, store.OnePixelX());
  auto marks = [&](DWORD kind, int state) {
    CHtmEmbedElement element(kind);
    element.m_nState = state;
    HtmBlockEntry e;
    HtmBlockEntryInit(&e);
    e.kind = 2;
    e.node = &element;
    e.outer = e.placed = {10 * px, 10 * px, 70 * px, 50 * px};
    e.margins = {0, 0, 0, 0};
    pel::testing::Canvas c(100, 60);
    EXPECT_EQ(painter.DrawObjectBlock(c.dc, 1, e, 0), 1) << "no lines under an element's block";
    int n = 0;
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) n += (GetPixel(c.dc, x, y) & 0xFFFFFF) != 0xFFFFFF;
    return n;
  };
  EXPECT_GT(marks(HTM_KIND_OBJECT, CHtmEmbedElement::kFailed), 0);
  EXPECT_EQ(marks(HTM_KIND_PLUGIN, CHtmEmbedElement::kFailed), 0);
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "EmbedWinView";
  RegisterClassA(&wc);
  painter.m_hView = CreateWindowExA(0, "EmbedWinView", "", WS_OVERLAPPED, 0, 0, 100, 60, nullptr, nullptr, nullptr,
                                    nullptr);
  ASSERT_NE(painter.m_hView, nullptr);
  const int failed = marks(HTM_KIND_PLUGIN, CHtmEmbedElement::kFailed);
  const int waiting = marks(HTM_KIND_PLUGIN, CHtmEmbedElement::kFound);
  EXPECT_GT(failed, 0);
  EXPECT_GT(waiting, 0);
  EXPECT_NE(failed, waiting) << "each state shows its own icon";
  DestroyWindow(painter.m_hView);
}

}  // namespace
