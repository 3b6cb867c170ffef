// The engine in process: a crawl whose server never answers is cancelled and ends, each request
// with its final notice; a refused scheme and duplicates end at once.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "engine.h"
#include "settings.h"
#include "user/user.h"
#include "view.h"
#include "support.h"

using namespace deepskiff;
using namespace deepskiff_test;

namespace {

// Records what the engine reports, for the test to read after ticking. Only records of type 1026
// are kept, joined as text, a space and the URL: "Illegal Protocol Error." with "mailto:a@b" is
// stored as "Illegal Protocol Error. mailto:a@b".
struct Host : CrawlHost {
  bool ended = false, cancelled = false;
  std::vector<std::string> notices;
  void OnResult(const CrawlResultRecord& r) override {
    if (r.type == 1026) notices.push_back(r.text + " " + r.url);
  }
  void OnCrawlEnded(bool c) override {
    ended = true;
    cancelled = c;
  }
  // Waits 100 ms, not a full second, and dispatches no messages.
  bool PumpOneSecond() override {
    Sleep(100);
    return true;
  }
};

// A listener that takes connections and never answers; its port.
int SilentListener(int* fd) {
  *fd = socket(AF_INET, SOCK_STREAM, 0);
  // The port stays zero, so the system picks a free one; getsockname reads it back after the bind.
  sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Nothing ever calls accept: the system completes connections from the backlog, so a client
  // connects and then waits for a reply that never comes. A result of 0 means failure.
  if (bind(*fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(*fd, 16) != 0) return 0;
  socklen_t n = sizeof a;
  getsockname(*fd, reinterpret_cast<sockaddr*>(&a), &n);
  return ntohs(a.sin_port);
}

}  // namespace

TEST(Engine, CancelEndsACrawlWhoseServerNeverAnswers) {
  NoDialup();
  int fd = -1;
  int port = SilentListener(&fd);
  ASSERT_NE(port, 0);
  InitCacheData();
  {
    Host host;
    CCrawlEngine engine(&host);
    CollectorSettings s;
    s.NoParam = 0;
    engine.PrepareRun();
    engine.ApplySettings(s);
    engine.BeginCrawl();
    engine.CloseGate();
    const std::string base = "http://127.0.0.1:" + std::to_string(port) + "/";
    for (int i = 0; i < 3; ++i) EXPECT_EQ(engine.AddRequest(StartEntry(base + std::to_string(i), s)), 1);
    // Without "#again" this is the URL added for i = 0.
    EXPECT_EQ(engine.AddRequest(StartEntry(base + "0#again", s)), 0);  // a duplicate after normalising
    EXPECT_EQ(engine.AddRequest(StartEntry("javascript:alert(1)", s)), 0);
    EXPECT_EQ(engine.AddRequest(StartEntry("mailto:a@b", s)), 1);  // taken, and ended as a protocol error
    engine.OpenGate();
    EXPECT_TRUE(engine.HasUnfinishedRequests());
    Sleep(300);
    engine.CancelCrawl();
    EXPECT_TRUE(engine.Cancelled());
    EXPECT_FALSE(engine.HasUnfinishedRequests());
    // A result of 1 is therefore no proof that a request was queued.
    EXPECT_EQ(engine.AddRequest(StartEntry(base + "late", s)), 1);  // refused quietly while cancelled
    // No window timer runs here, so the loop ticks the engine itself, for at most 50 turns, and
    // stops once the host hears of the end.
    for (int i = 0; i < 50 && !host.ended; ++i) {
      engine.SetLoading(false);
      engine.Tick();
      Sleep(20);
    }
    EXPECT_TRUE(host.ended);
    EXPECT_TRUE(host.cancelled);
    EXPECT_EQ(host.notices, std::vector<std::string>{"Illegal Protocol Error. mailto:a@b"});
  }
  // The engine is gone by now, as its block has closed; the listener stays open until after that
  // too.
  TerminateCacheData();
  close(fd);
}

namespace {
// A window procedure carries no object, so the timer reaches the view through this pointer. While
// it is null, WM_TIMER takes the default path.
deepskiff::CVornKeelView* g_view = nullptr;
LRESULT CALLBACK ViewWindow(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_TIMER && g_view) {
    g_view->OnTimer(wParam);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}
}  // namespace

// The interactive start on the view's timer: the crawl runs, ends by itself and is announced.
TEST(Engine, InteractiveCrawlEndsOnTheViewTimer) {
  NoDialup();
  RegSaveDWord(HKEY_CURRENT_USER, kSettingsKey, "LocalProxyPort", 0);
  pel::testing::ScratchDir dir;
  pel::testing::WriteFile(dir.path() + "/index.html", "<title>T</title><a href=\"a.html\">a</a>");
  pel::testing::WriteFile(dir.path() + "/a.html", "<title>A</title>");
  HttpServer server;
  int port = server.Start(dir.path(), dir.path() + "/server.log");
  if (!port) GTEST_SKIP() << "python3 is not installed";
  RegSaveDWord(HKEY_CURRENT_USER, kSettingsKey, "Layer", 2);
  WNDCLASSA wc = {};
  wc.lpfnWndProc = ViewWindow;
  wc.lpszClassName = "DeepskiffTestView";
  RegisterClassA(&wc);
  HWND window = CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  {
    CVornKeelView view;
    g_view = &view;
    view.SetWindow(window);
    // A count rather than a flag, so an end announced twice fails the check for 1.
    int ended = 0;
    // Starts as true, so the later check passes only if finishNotice really ran and passed false.
    bool wasCancelled = true, indicatorOn = false;
    view.indicator = [&](bool on) { indicatorOn = on; };
    view.finishNotice = [&](bool cancelled) {
      ++ended;
      wasCancelled = cancelled;
    };
    view.InitialUpdate("deepskiff");
    view.StartCrawl({"http://127.0.0.1:" + std::to_string(port) + "/"});
    EXPECT_TRUE(indicatorOn);
    EXPECT_FALSE(view.CanClose());
    // Capped at 300 calls, so a crawl that never ends fails the check below instead of hanging the
    // test.
    for (int i = 0; i < 300 && !ended; ++i) view.PumpMessagesFor(0);
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(wasCancelled);
    EXPECT_FALSE(indicatorOn);
    EXPECT_TRUE(view.CanClose());
    // The start page and the a.html it links to.
    EXPECT_EQ(view.Engine().NetworkPages(), 2);
    EXPECT_EQ(view.StatusText(0).rfind("巡回が終了しました。[", 0), 0u) << view.StatusText(0);
    // Cleared while the view still lives: the window outlasts it, and a late WM_TIMER would
    // otherwise reach a destroyed object.
    g_view = nullptr;
  }
  DestroyWindow(window);
  TerminateCacheData();
}
