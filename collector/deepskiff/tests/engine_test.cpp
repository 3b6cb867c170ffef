// The engine in process: a crawl whose server never answers is cancelled and ends, each request
// with its final notice; a refused scheme and duplicates end at once.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "engine.h"
#include "support.h"

using namespace deepskiff;
using namespace deepskiff_test;

namespace {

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
  bool PumpOneSecond() override {
    Sleep(100);
    return true;
  }
};

// A listener that takes connections and never answers; its port.
int SilentListener(int* fd) {
  *fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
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
    EXPECT_EQ(engine.AddRequest(StartEntry(base + "0#again", s)), 0);  // a duplicate after normalising
    EXPECT_EQ(engine.AddRequest(StartEntry("javascript:alert(1)", s)), 0);
    EXPECT_EQ(engine.AddRequest(StartEntry("mailto:a@b", s)), 1);  // taken, and ended as a protocol error
    engine.OpenGate();
    EXPECT_TRUE(engine.HasUnfinishedRequests());
    Sleep(300);
    engine.CancelCrawl();
    EXPECT_TRUE(engine.Cancelled());
    EXPECT_FALSE(engine.HasUnfinishedRequests());
    EXPECT_EQ(engine.AddRequest(StartEntry(base + "late", s)), 1);  // refused quietly while cancelled
    for (int i = 0; i < 50 && !host.ended; ++i) {
      engine.SetLoading(false);
      engine.Tick();
      Sleep(20);
    }
    EXPECT_TRUE(host.ended);
    EXPECT_TRUE(host.cancelled);
    EXPECT_EQ(host.notices, std::vector<std::string>{"Illegal Protocol Error. mailto:a@b"});
  }
  TerminateCacheData();
  close(fd);
}
