// Stopping a page and closing the last control: the events owed once each, the refresh word,
// the image cache purge that keeps what is shown, and a close while a decoder thread still
// holds an image, in this process and in one that unloads the module afterwards.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "loadhelpers.h"
#include "pagepane/htmcommands.h"
#include "pagepane/htmimage.h"
#include "pagepane/htmload.h"

namespace {

// A 24-bit BMP of the size, grey.
std::string Bmp(int width, int height) {
  const int row = (width * 3 + 3) / 4 * 4;
  const uint32_t data = uint32_t(row * height), file = 54 + data;
  std::string b = "BM";
  auto put = [&](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(char((v >> (8 * i)) & 0xFF));
  };
  put(file, 4), put(0, 4), put(54, 4), put(40, 4), put(uint32_t(width), 4), put(uint32_t(height), 4);
  put(1, 2), put(24, 2), put(0, 4), put(data, 4), put(2835, 4), put(2835, 4), put(0, 4), put(0, 4);
  b.append(data, '\x80');
  return b;
}

// An HTTP server on 127.0.0.1 that sends the head of one image, then holds the connection
// until it is let go, then sends the rest: the image's decoder thread waits in between.
class StallingServer {
 public:
  explicit StallingServer(std::string body) : body_(std::move(body)) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(fd_, 4);
    socklen_t n = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~StallingServer() {
    Release();
    shutdown(fd_, SHUT_RDWR);
    close(fd_);
    thread_.join();
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/held.bmp"; }
  void Release() { released_ = true; }
  bool Connected() const { return connected_.load(); }
  bool Finished() const { return finished_.load(); }

 private:
  void Serve() {
    const int c = accept(fd_, nullptr, nullptr);
    if (c < 0) return;
    char request[4096];
    (void)recv(c, request, sizeof request, 0);
    connected_ = true;
    std::string head = "HTTP/1.0 200 OK\r\nContent-Type: image/bmp\r\nContent-Length: " +
                       std::to_string(body_.size()) + "\r\n\r\n";
    head.append(body_, 0, 4096);
    (void)send(c, head.data(), head.size(), MSG_NOSIGNAL);
    for (int i = 0; i < 1500 && !released_; ++i) usleep(10000);
    (void)send(c, body_.data() + 4096, body_.size() - 4096, MSG_NOSIGNAL);
    shutdown(c, SHUT_WR);
    // The client's loader closes its end when it is done with the data.
    char rest[256];
    for (int i = 0; i < 1000 && recv(c, rest, sizeof rest, 0) > 0; ++i) {
    }
    close(c);
    finished_ = true;
  }
  std::string body_;
  int fd_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::atomic<bool> released_{false}, connected_{false}, finished_{false};
};

class Teardown : public Loading {
 protected:
  void SetUp() override {
    Loading::SetUp();
    CHtmImageCache::Get().Clear();
    CHtmImageCache::Get().SetLimits(8 * 1024 * 1024, 200);
  }
};

TEST_F(Teardown, ClosingTheLastControlWhileADecoderHoldsAnImageGivesUpAfterTwoSeconds) {
  StallingServer server(Bmp(200, 150));
  CHtmImageReference reference;
  reference.key = 1;
  bool created = false;
  CHtmImageData* image = CHtmImageCache::Get().GetImage(&reference, server.Url().c_str(), true, false, &created);
  ASSERT_TRUE(image && created);
  ASSERT_EQ(image->Request(server.Url().c_str(), 0, nullptr, 0, nullptr, nullptr), 1);
  ASSERT_TRUE(PumpUntil([&] { return server.Connected(); }, 5000));
  PumpFor(300);
  image->RemoveUser(&reference);
  ASSERT_EQ(HtmControlCount(), 1);
  const DWORD start = GetTickCount();
  EXPECT_EQ(control.CloseControl(), 0);
  const DWORD took = GetTickCount() - start;
  EXPECT_GE(took, 1900u);
  EXPECT_LT(took, 4000u) << "it gives up instead of blocking";
  EXPECT_EQ(CHtmImageCache::Get().Count(), 0u) << "the cache let the image go";
  EXPECT_EQ(HtmLiveImageCount(), 1u) << "the decoder thread still holds it";
  EXPECT_TRUE(HtmModulePinned());
  // Once the data comes, the cancelled decoder stops and the image goes.
  server.Release();
  EXPECT_TRUE(PumpUntil([] { return HtmLiveImageCount() == 0; }, 10000));
  EXPECT_EQ(control.CloseControl(), 1);
  // The access itself runs to its end before the process may go.
  EXPECT_TRUE(PumpUntil([&] { return server.Finished(); }, 10000));
  PumpFor(300);
}

TEST_F(Teardown, AnotherLiveControlLetsTheCloseEndAtOnce) {
  RecordingHost other;
  CRURUrizareCtrl second(&other);
  CHtmImageReference reference;
  reference.key = 2;
  CHtmImageCache::Get().GetImage(&reference, "http://127.0.0.1:1/kept.gif", true, false, nullptr);
  EXPECT_EQ(control.CloseControl(), 1);
  EXPECT_EQ(CHtmImageCache::Get().Count(), 1u) << "nothing purged while another control lives";
  EXPECT_TRUE(control.m_bClosing);
  reference.image->RemoveUser(&reference);
}

// A shown image is kept and marked by a purge, and the next purge after its last user left
// releases it; the last control's close reports the kept image.
TEST_F(Teardown, APurgeKeepsShownImagesMarkedAndReleasesThemLater) {
  CHtmImageCache& cache = CHtmImageCache::Get();
  CHtmImageReference shown, gone;
  shown.key = 3;
  gone.key = 4;
  CHtmImageData* kept = cache.GetImage(&shown, "http://127.0.0.1:1/shown.gif", true, false, nullptr);
  CHtmImageData* dropped = cache.GetImage(&gone, "http://127.0.0.1:1/gone.gif", true, false, nullptr);
  ASSERT_TRUE(kept && dropped);
  dropped->RemoveUser(&gone);
  EXPECT_EQ(cache.Purge(), 1u);
  EXPECT_EQ(HtmLiveImageCount(), 1u);
  EXPECT_TRUE(kept->m_flags & kHtmImageStale);
  EXPECT_FALSE(kept->IsUsable()) << "a marked image is not handed out again";
  EXPECT_EQ(control.CloseControl(), 0) << "an image still shown stays";
  kept->RemoveUser(&shown);
  EXPECT_EQ(cache.Purge(), 0u);
  EXPECT_EQ(HtmLiveImageCount(), 0u);
  EXPECT_EQ(cache.MemoryUsed(), 0u);
}

TEST_F(Teardown, StoppingAFinishedPageFiresOnlyTheMissingEventsOnce) {
  NEED_NGINX();
  ASSERT_TRUE(server.Serve({{"done.html", "<p>done"}, {"slow/long.html", Paragraphs(96 * 1024)}}));
  ASSERT_TRUE(Load(server.Url("/done.html")));
  host.events.clear();
  control.StopPage(FALSE);
  control.StopPage(TRUE);
  EXPECT_TRUE(host.Events().empty()) << "a finished page owes nothing";
  // A slow page stopped while it loads: the view change, then the end, once.
  HtmNavigation nav;
  nav.url = server.Url("/slow/long.html");
  control.DrawData(nav);
  ASSERT_TRUE(PumpUntil([&] { return Top().m_node.CountLoadsRecursive() > 0; }, 5000));
  host.events.clear();
  control.StopPage(TRUE);
  control.StopPage(FALSE);
  EXPECT_EQ(host.Events(), (std::vector<std::string>{"view", "finish 0"}));
  EXPECT_EQ(Top().m_node.CountLoadsRecursive(), 0);
  EXPECT_EQ(HtmRefreshWord() & 2u, 0u) << "the stop's own bit is cleared at its end";
  EXPECT_NE(HtmRefreshWord() & 4u, 0u) << "refreshes wait for the next navigation";
  ASSERT_TRUE(Load(server.Url("/done.html")));
  EXPECT_EQ(HtmRefreshWord() & 4u, 0u);
}

// What an embedded object's resource load gives its sink; it may refuse the data.
class Sink : public IHtmResourceSink {
 public:
  void AddRef() override { ++refs; }
  void Release() override { --refs; }
  const char* GetURL() override { return url.c_str(); }
  void SetRequestSerial(DWORD) override {}
  BOOL OnData(CAccessObject*, const char*, int count) override {
    if (count > 0) bytes += count;
    else ends.push_back(count);
    return refuse ? FALSE : TRUE;
  }
  std::atomic<int> refs{0}, bytes{0};
  std::vector<int> ends;
  std::string url;
  bool refuse = false;
};

TEST_F(Teardown, AResourceLoadLeavesTheFramesLoadsAtItsEndOrWhenItsSinkRefuses) {
  NEED_NGINX();
  ASSERT_TRUE(server.Serve({{"res.bin", std::string(20000, 'r')}}));
  for (bool refuse : {false, true}) {
    SCOPED_TRACE(refuse ? "refused" : "taken");
    Sink sink;
    sink.url = server.Url("/res.bin");
    sink.refuse = refuse;
    CHtmLoadList& loads = Top().m_node.m_loadList;
    auto* loader = new CHtmResourceLoader(&Top().m_node, &loads);
    loads.Add(loader);
    ASSERT_EQ(loader->Start(nullptr, &sink, nullptr), 1);
    loader->Release();
    EXPECT_EQ(Top().m_node.CountLoadsRecursive(), 1);
    EXPECT_TRUE(PumpUntil([&] { return Top().m_node.CountLoadsRecursive() == 0; }, 10000));
    PumpFor(100);
    EXPECT_EQ(sink.ends, std::vector<int>{refuse ? -1 : 0});
    if (!refuse) {
      EXPECT_EQ(sink.bytes.load(), 20000);
    }
    EXPECT_EQ(sink.refs.load(), 0) << "the loader let its sink go";
  }
}

// A host that closes the last control while a decoder thread still runs and then unloads the
// module: the process goes on when the decoder's data come.
TEST(TeardownUnload, UnloadingAfterACloseThatGaveUpKeepsTheModuleAndDoesNotCrash) {
  SetSilentMode(TRUE);
  ASSERT_TRUE(RegSaveDialupConnect(1));
  StallingServer server(Bmp(200, 150));
  pel::testing::ScratchDir scratch{"unload"};
  std::thread release([&] {
    // Long enough for the close to give up and the module to be freed.
    for (int i = 0; i < 600 && !server.Connected(); ++i) usleep(10000);
    usleep(4000000);
    server.Release();
  });
  const pel::testing::ProgramRun run = pel::testing::RunCaptured(
      {pel::testing::BinPath("pagepane_unload_probe"), pel::testing::BinPath("libpagepane.so"), server.Url()},
      scratch.path());
  release.join();
  SetSilentMode(FALSE);
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.out.find("cleanup 0"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("freed\nmapped"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("survived"), std::string::npos) << run.out;
}

}  // namespace
