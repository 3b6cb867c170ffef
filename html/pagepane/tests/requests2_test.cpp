// What elements and other threads ask of the frame window, on real pages from nginx: a DYNSRC
// movie fetched by the frame's resource loader into the AVI player stand-in and its block sized
// from the movie, a SCRIPT's SRC fetched into the parser's file (WM_USER+103), calls handed over
// to the top frame window (WM_USER+104), and the automation object released in mid-load.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "avihead.h"
#include "com/com.h"
#include "com/dispatch.h"
#include "dispatchsink.h"
#include "gdi/gdi.h"
#include "loadhelpers.h"
#include "pagekit/tmpfile.h"
#include "pagepane/htmctrlauto.h"
#include "pagepane/htmimgelem.h"
#include "pagepane/htmmovie.h"
#include "pagepane/htmrequest.h"

namespace {

class ElementRequests : public Loading {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    Loading::SetUp();
  }
  CHtmImageElement* OnlyImage() {
    CHtmImageElement* found = nullptr;
    int count = 0;
    for (CHtmNode* n = Top().m_document.FirstNode(); n; n = n->m_pNext)
      if (auto* i = dynamic_cast<CHtmImageElement*>(n)) found = i, ++count;
    EXPECT_EQ(count, 1);
    return found;
  }
  // The placed size of a block in pixels.
  SIZE BlockPixels(int32_t block) {
    CHtmBlockStore& store = Top().m_document.m_store;
    HtmBlockEntry e{};
    EXPECT_TRUE(store.ReadBlockEntry(block, &e)) << block;
    const int32_t px = store.OnePixelX();
    return {(e.outer.right - e.outer.left) / px, (e.outer.bottom - e.outer.top) / px};
  }
};

// The movie comes slowly: the page's end waits for it, the file holds what the server sent, the
// player opens that file, and the image's block and the player's window take the movie's size.
TEST_F(ElementRequests, ADynsrcMovieIsFetchedOpenedAndSizesItsBlock) {
  NEED_NGINX();
  ASSERT_EQ(pel::testing::RunProgram({pel::testing::BinPath("regsvr"), "/s", pel::testing::BinPath("aviplayer.so")}),
            0);
  const std::string movie = AviHead(160, 120) + std::string(24 * 1024, 'x');
  ASSERT_TRUE(server.Serve({{"m.html", "<html><body><p>Clip<br><img dynsrc=\"slow/clip.avi\"> after</body>"},
                            {"slow/clip.avi", movie}}));
  ASSERT_TRUE(Load(server.Url("/m.html")));
  CHtmImageElement* image = OnlyImage();
  ASSERT_NE(image, nullptr);
  ASSERT_NE(image->m_pMovie, nullptr);
  EXPECT_NE(image->m_pMovie->GetState(), HtmMovieHolder::kNew) << "the page ended before its movie";
  CGenTmpFile* file = image->GetMovieDataFile();
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(pel::testing::ReadFile(file->GetTmpFileName()), movie);
  EXPECT_EQ(server.Requests("/slow/clip.avi"), 1);

  ASSERT_TRUE(PumpUntil([&] { return image->m_pMovie && image->m_pMovie->GetState() == HtmMovieHolder::kControlCreated; },
                        5000));
  PumpFor(200);  // the re-placing request and the paint that moves the window
  HtmMovieHolder* holder = image->m_pMovie;
  pel::com::Variant received;
  ASSERT_EQ(pel::com::InvokeByDispid(holder->Control()->GetDispatch(), 1000, DISPATCH_PROPERTYGET, nullptr, 0, &received),
            S_OK);
  EXPECT_EQ(pel::com::Cp932FromBstr(received.bstrVal).substr(0, 7 + std::strlen(file->GetTmpFileName())),
            std::string("call 8 ") + file->GetTmpFileName());
  ASSERT_NE(image->m_nBlock, kHtmNone);
  const SIZE block = BlockPixels(image->m_nBlock);
  EXPECT_EQ(block.cx, 160);
  EXPECT_EQ(block.cy, 120);
  InvalidateRect(Top().GetViewHwnd(), nullptr, TRUE);
  UpdateWindow(Top().GetViewHwnd());
  PumpFor(50);
  // The window is placed from the block in device pixels (a few pixels may go in the rounding
  // of the layout's units).
  RECT r{};
  GetWindowRect(holder->Control()->GetSafeHwnd(), &r);
  EXPECT_NEAR(r.right - r.left, 160, 4);
  EXPECT_NEAR(r.bottom - r.top, 120, 4);
  EXPECT_TRUE(IsWindowVisible(holder->Control()->GetSafeHwnd()));
  if (const char* dir = std::getenv("PAGEPANE_PAINT_DUMP"))
    pel::gdi::SaveWindowPng(Top().GetViewHwnd(), std::string(dir) + "/movie-sized.png");

  // A click on the image plays it again.
  auto calls = [&] {
    pel::com::Variant got;
    EXPECT_EQ(pel::com::InvokeByDispid(holder->Control()->GetDispatch(), 1000, DISPATCH_PROPERTYGET, nullptr, 0, &got),
              S_OK);
    const std::string text = pel::com::Cp932FromBstr(got.bstrVal);
    size_t n = 0;
    for (size_t at = text.find("call 9"); at != std::string::npos; at = text.find("call 9", at + 1)) ++n;
    return n;
  };
  const size_t plays = calls();
  EXPECT_EQ(ActivateImageAt(image, POINT{5, 5}), 1);
  EXPECT_EQ(calls(), plays + 1);

  // Its control destroyed, the movie asks the window thread again, which fetches nothing.
  holder->DestroyControl();
  PumpFor(300);
  EXPECT_EQ(holder->GetState(), HtmMovieHolder::kDestroyed);
  EXPECT_EQ(Top().m_node.CountLoadsRecursive(), 0);
  EXPECT_EQ(server.Requests("/slow/clip.avi"), 1);
}

// A movie the server does not have plays nothing and holds nothing up; a page replaced while
// its movie still comes drops the download with the page (ASan watches the element go).
TEST_F(ElementRequests, AMissingMovieFailsAndAReplacedPageDropsItsDownload) {
  NEED_NGINX();
  ASSERT_EQ(pel::testing::RunProgram({pel::testing::BinPath("regsvr"), "/s", pel::testing::BinPath("aviplayer.so")}),
            0);
  ASSERT_TRUE(server.Serve({{"gone.html", "<html><body><img dynsrc=\"nothing.avi\" alt=x></body>"},
                            {"long.html", "<html><body><img dynsrc=\"slow/long.avi\"></body>"},
                            {"slow/long.avi", AviHead(32, 24) + std::string(200 * 1024, 'x')},
                            {"next.html", "<p>next"}}));
  ASSERT_TRUE(Load(server.Url("/gone.html")));
  CHtmImageElement* image = OnlyImage();
  ASSERT_NE(image, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return !image->m_pMovie || image->m_pMovie->GetState() == HtmMovieHolder::kFailed; }, 5000));
  EXPECT_TRUE(!image->m_pMovie || !image->m_pMovie->Control()) << "no player for an error page";
  EXPECT_EQ(HtmMovieAvailability(), 1) << "a missing file leaves movies on";

  HtmNavigation nav;
  nav.url = server.Url("/long.html");
  control.DrawData(nav);
  // The page is there, its movie still coming.
  ASSERT_TRUE(PumpUntil([&] { return Top().m_bLayoutDone && Top().m_node.CountLoadsRecursive() == 1; }, 5000));
  PumpFor(300);
  ASSERT_EQ(Top().m_node.CountLoadsRecursive(), 1);
  ASSERT_TRUE(Load(server.Url("/next.html")));
  EXPECT_EQ(PageText(), "next");
  EXPECT_EQ(Top().m_node.CountLoadsRecursive(), 0) << "the movie's loader went with its page";
  PumpFor(200);
}

// A SCRIPT's SRC reaches the parser through the window thread's loader: its text runs where the
// tag stands; a script the server does not have runs nothing and the page goes on.
TEST_F(ElementRequests, AScriptSourceIsFetchedIntoTheParsersFile) {
  NEED_NGINX();
  HtmSetScripting(true);
  control.m_scriptHost.m_nWindowId = 701;
  ASSERT_TRUE(server.Serve({{"s.html", "<p>a<script src=\"s.js\"></script>z</p>"},
                            {"s.js", "document.write('<b>w' + (1 + 1) + '</b>')"},
                            {"m.html", "<p>a<script src=\"missing.js\"></script>z</p>"}}));
  ASSERT_TRUE(Load(server.Url("/s.html")));
  EXPECT_EQ(PageText(), "aw2z");
  EXPECT_EQ(server.Requests("/s.js"), 1);
  const DWORD start = GetTickCount();
  ASSERT_TRUE(Load(server.Url("/m.html")));
  EXPECT_EQ(PageText(), "az");
  EXPECT_LT(GetTickCount() - start, 10000u) << "the parser waited out its limit";
}

// A call made on another thread runs on the window thread through the top frame window: only
// that window's messages are handled here, and the call still comes back with its answer.
TEST_F(ElementRequests, CallsOfOtherThreadsAreHandedOverThroughTheTopFrame) {
  HtmSetScripting(true);
  CHtmScriptHost& host = control.m_scriptHost;
  host.m_dwHandOverTimeout = 5000;
  host.m_nWindowId = 701;
  std::atomic<int> done{0};
  std::string out;
  const LONG window = host.OwnWindowId();
  std::thread caller([&] {
    host.RunWatch(window, window, &out, "6 * 7", &Top().m_document);
    done = 1;
  });
  MSG m;
  const DWORD start = GetTickCount();
  while (!done && GetTickCount() - start < 8000) {
    if (PeekMessageA(&m, Top().GetSafeHwnd(), 0, 0, PM_REMOVE))
      DispatchMessageA(&m);
    else
      usleep(1000);
  }
  caller.join();
  EXPECT_EQ(out, "42");
}

// A script timer the window thread is asked to remove (request 17) is gone; one asked about
// with request 16 stays.
TEST_F(ElementRequests, TimerRequestsOfTheScriptHost) {
  CHtmScriptHost& host = control.m_scriptHost;
  host.m_pCurrentDocument = &Top().m_document;
  const UINT_PTR kept = host.SetTimeout(&Top().m_document, "1", 60000);
  const UINT_PTR removed = host.SetTimeout(&Top().m_document, "2", 60000);
  host.m_pCurrentDocument = nullptr;
  ASSERT_NE(kept, 0u);
  ASSERT_NE(removed, 0u);
  Top().m_document.PostTimerRequest(kept, true);
  Top().m_document.PostTimerRequest(removed, false);
  PumpFor(100);
  EXPECT_EQ(host.KillTimer(removed), 0) << "already removed";
  EXPECT_EQ(host.KillTimer(kept), 1);
}

// The host's event sink: counts what reaches it.
class CountingSink : public TestDispatchSink {
 public:
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT*, EXCEPINFO*,
                                   UINT*) override {
    ++events;
    if (id == kHtmEvViewChanged) ++views;
    // The container commands' answers are by reference.
    if (id == kHtmEvExecContainerCmd) *p->rgvarg[0].plVal = 0;
    if (id == kHtmEvCanExecContainerCmd) *p->rgvarg[0].pboolVal = VARIANT_FALSE;
    return S_OK;
  }
  int events = 0, views = 0;
};

// The host lets the control go while the page's image still arrives: the loads stop on the way
// down, which ends the page, and no event reaches the host or the object being destroyed.
TEST(AutomationRelease, ReleasedWhileAPageLoadsFiresNothing) {
  NEED_NGINX();
  SetSilentMode(TRUE);
  ASSERT_TRUE(RegSaveDialupConnect(1));
  std::string page = Paragraphs(16 * 1024);
  page.insert(page.find("<p>"), "<img src=\"/slow/i.gif\" width=10 height=10>");
  ASSERT_TRUE(server.Serve({{"long.html", page}, {"slow/i.gif", std::string(96 * 1024, 'g')}}));
  CountingSink sink;
  auto* ctl = new CHtmControlAuto;
  ASSERT_TRUE(ctl->Create(nullptr, {0, 0, 640, 480}));
  ctl->Advise(&sink);
  HtmNavigation nav;
  nav.url = server.Url("/long.html");
  ASSERT_TRUE(ctl->Control().DrawData(nav));
  CHtmFrameWnd& top = *ctl->Control().GetTopFrame();
  ASSERT_TRUE(PumpUntil([&] { return sink.views > 0; }, 10000)) << "the page was never shown";
  PumpFor(200);
  ASSERT_GT(top.m_node.CountLoadsRecursive(), 0) << "the image came too soon for the test";
  const int before = sink.events;
  ctl->Release();
  EXPECT_EQ(sink.events, before);
  EXPECT_EQ(sink.refs, 1u) << "the object let its sink go";
  PumpFor(200);
  SetSilentMode(FALSE);
}

}  // namespace
