// A cancel of a loader that waits on a peer which never answers, and the library's unloading
// with such loaders running: peers of the test's own on 127.0.0.1 that accept, greet when told
// and then stay silent, noting when the client lets go.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "access_internal.h"
#include "accessdesk/accessdesk.h"
#include "tools.h"
#include "win32/library.h"

namespace {

// Accepts every connection, sends `greeting` and reads whatever comes, never answering.
class SilentPeer {
 public:
  explicit SilentPeer(std::string greeting) : greeting_(std::move(greeting)) {
    listen_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    if (bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listen_, 8) != 0 ||
        getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &n) != 0)
      return;
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Run(); });
  }
  ~SilentPeer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    for (int c : clients_) close(c);
    close(listen_);
  }
  int Port() const { return port_; }
  // Waits until `n` clients have connected (or let go).
  bool WaitConnected(int n) { return WaitFor([&] { return connected_ >= n; }); }
  bool WaitClosed(int n) { return WaitFor([&] { return closed_ >= n; }); }
  int Closed() {
    std::lock_guard<std::mutex> hold(lock_);
    return closed_;
  }

 private:
  template <typename F>
  bool WaitFor(F f) {
    std::unique_lock<std::mutex> hold(lock_);
    return changed_.wait_for(hold, std::chrono::seconds(20), f);
  }
  void Run() {
    std::vector<bool> open;
    while (!stop_) {
      std::vector<pollfd> fds{{listen_, POLLIN, 0}};
      for (size_t i = 0; i < clients_.size(); ++i)
        if (open[i]) fds.push_back({clients_[i], POLLIN, 0});
      if (poll(fds.data(), fds.size(), 50) <= 0) continue;
      if (fds[0].revents & POLLIN) {
        int c = accept(listen_, nullptr, nullptr);
        if (c >= 0) {
          if (!greeting_.empty()) (void)!write(c, greeting_.data(), greeting_.size());
          clients_.push_back(c);
          open.push_back(true);
          std::lock_guard<std::mutex> hold(lock_);
          ++connected_;
          changed_.notify_all();
        }
      }
      for (size_t k = 1; k < fds.size(); ++k) {
        if (!(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        char buffer[512];
        if (read(fds[k].fd, buffer, sizeof buffer) > 0) continue;
        for (size_t i = 0; i < clients_.size(); ++i)
          if (clients_[i] == fds[k].fd) open[i] = false;
        std::lock_guard<std::mutex> hold(lock_);
        ++closed_;
        changed_.notify_all();
      }
    }
  }

  std::string greeting_;
  int listen_ = -1, port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::vector<int> clients_;
  std::mutex lock_;
  std::condition_variable changed_;
  int connected_ = 0, closed_ = 0;
};

// Every report an access gave.
struct Reports {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<int> ends;
  int blocks = 0;
  bool WaitEnd() {
    std::unique_lock<std::mutex> hold(lock);
    return changed.wait_for(hold, std::chrono::seconds(10), [this] { return !ends.empty(); });
  }
  size_t Count() {
    std::lock_guard<std::mutex> hold(lock);
    return ends.size() + static_cast<size_t>(blocks);
  }
};

BOOL CALLBACK Note(CAccessObject*, const char*, int count, LPARAM user, LPARAM) {
  auto* r = reinterpret_cast<Reports*>(user);
  std::lock_guard<std::mutex> hold(r->lock);
  if (count > 0)
    ++r->blocks;
  else
    r->ends.push_back(count);
  r->changed.notify_all();
  return TRUE;
}

}  // namespace

// A cancel reports -1 at once. A loader waiting on its own connection ends with the cancel; one
// waiting inside the FTP library on its control connection ends when the canceller stops it by
// force after its wait (10 s; shortened here), its connection shut down under it.
TEST(Cancel, SilentPeersEndWithTheCancelOrTheForcedStop) {
  SetSilentMode(TRUE);
  const struct {
    const char* scheme;
    const char* greeting;
    bool blockedUntilForced;
  } cases[] = {{"http", "", false}, {"ftp", "220 ready\r\n", true}};
  for (const auto& c : cases) {
    SetCancelGrace(c.blockedUntilForced ? 300 : 600000);
    SilentPeer peer(c.greeting);
    ASSERT_NE(peer.Port(), 0);
    Reports r;
    const std::string url = std::string(c.scheme) + "://127.0.0.1:" + std::to_string(peer.Port()) + "/x";
    CAccessObject* a = RequestURL(url.c_str(), ACC_NO_DELAY | ACC_RELOAD, nullptr, 0, nullptr, 0, &Note,
                                  reinterpret_cast<LPARAM>(&r), 0);
    ASSERT_NE(a, nullptr) << c.scheme;
    ASSERT_TRUE(peer.WaitConnected(1)) << c.scheme;
    // The loader is inside its wait: the peer's greeting, or nothing, has come.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(CancelLoading(a));
    ASSERT_TRUE(r.WaitEnd()) << c.scheme;
    EXPECT_EQ(r.ends, std::vector<int>{-1}) << c.scheme;
    if (c.blockedUntilForced) {
      EXPECT_EQ(GetAccessCount(), 1) << "still in the FTP library's wait";
    }
    EXPECT_TRUE(WaitCleanupAccess()) << c.scheme;
    EXPECT_TRUE(peer.WaitClosed(1)) << c.scheme;
    EXPECT_EQ(r.ends, std::vector<int>{-1}) << c.scheme << ": one end report only";
  }
  SetCancelGrace(10000);
}

// Freeing the library ends what runs and what waits without a single report, joins its loaders
// (the connection is let go) and unloads it; loaded again it starts afresh.
TEST(Unload, FreeingTheLibraryEndsItsAccessesWithoutReports) {
  using Request = CAccessObject* (*)(const char*, DWORD, const char*, int, const char**, int, AccessNotifyProc,
                                     LPARAM, LPARAM);
  SilentPeer peer("");
  ASSERT_NE(peer.Port(), 0);
  HMODULE module = LoadLibraryA("accessdesk.DLL");
  ASSERT_NE(module, nullptr);
  auto request = reinterpret_cast<Request>(GetProcAddress(module, "RequestURL"));
  auto setMax = reinterpret_cast<int (*)(int)>(GetProcAddress(module, "SetMaxAccess"));
  auto count = reinterpret_cast<int (*)()>(GetProcAddress(module, "GetAccessCount"));
  auto silent = reinterpret_cast<BOOL (*)(BOOL)>(GetProcAddress(module, "SetSilentMode"));
  ASSERT_TRUE(request && setMax && count && silent);
  silent(TRUE);
  setMax(1);
  Reports running, waiting;
  const std::string base = "http://127.0.0.1:" + std::to_string(peer.Port());
  ASSERT_NE(request((base + "/a").c_str(), ACC_NO_DELAY, nullptr, 0, nullptr, 0, &Note,
                    reinterpret_cast<LPARAM>(&running), 0),
            nullptr);
  ASSERT_NE(request((base + "/b").c_str(), ACC_NO_DELAY, nullptr, 0, nullptr, 0, &Note,
                    reinterpret_cast<LPARAM>(&waiting), 0),
            nullptr);
  ASSERT_TRUE(peer.WaitConnected(1));
  EXPECT_EQ(count(), 2);
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_EQ(GetModuleHandleA("accessdesk.DLL"), nullptr) << "unloaded";
  EXPECT_TRUE(peer.WaitClosed(1));
  EXPECT_EQ(running.Count(), 0u);
  EXPECT_EQ(waiting.Count(), 0u);

  module = LoadLibraryA("accessdesk.DLL");
  ASSERT_NE(module, nullptr);
  count = reinterpret_cast<int (*)()>(GetProcAddress(module, "GetAccessCount"));
  auto getMax = reinterpret_cast<int (*)()>(GetProcAddress(module, "GetMaxAccess"));
  ASSERT_TRUE(count && getMax);
  EXPECT_EQ(count(), 0);
  EXPECT_EQ(getMax(), 5) << "a fresh library";
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_EQ(peer.Closed(), 1);
}
