// A fetch through the access manager as the program makes it, from a peer of the test's own on
// 127.0.0.1, and the manager's release at the end of a run.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "pel/regfixture.h"
#include "metaseek.h"
#include "win32/library.h"
#include "win32/registry.h"

namespace {

// Answers one request with a small page and closes.
class OnePage {
 public:
  OnePage() {
    listen_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    if (bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listen_, 4) != 0 ||
        getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &n) != 0)
      return;
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] {
      int c = accept(listen_, nullptr, nullptr);
      if (c < 0) return;
      std::string request;
      char buffer[1024];
      for (ssize_t got; request.find("\r\n\r\n") == std::string::npos && (got = read(c, buffer, sizeof buffer)) > 0;)
        request.append(buffer, static_cast<size_t>(got));
      const std::string page = "<html>hits 3</html>\n";
      const std::string answer = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                                 std::to_string(page.size()) + "\r\n\r\n" + page;
      (void)!write(c, answer.data(), answer.size());
      close(c);
    });
  }
  ~OnePage() {
    if (thread_.joinable()) {
      shutdown(listen_, SHUT_RDWR);
      thread_.join();
    }
    close(listen_);
  }
  int Port() const { return port_; }

 private:
  int listen_ = -1, port_ = 0;
  std::thread thread_;
};

// The access manager is loaded at the first fetch and freed (unloaded, not only told to end
// its accesses) when it is released.
TEST(Fetch, ThePageArrivesAndTheReleaseUnloadsTheAccessManager) {
  // No automatic dial-up: the machine is on the network.
  pel::testing::SetRegDword(HKEY_LOCAL_MACHINE, "Software\\Pellucrane\\Common\\ZadezaVoriviz", "DialupConnect", 1);
  OnePage peer;
  ASSERT_NE(peer.Port(), 0);
  ASSERT_EQ(GetModuleHandleA("accessdesk.DLL"), nullptr);
  metaseek::CEngineSet set;
  metaseek::CDataBuffer buffer;
  metaseek::FetchUrl(set, buffer, "http://127.0.0.1:" + std::to_string(peer.Port()) + "/q");
  EXPECT_EQ(buffer.Whole(), "<html>hits 3</html>\n");
  EXPECT_NE(GetModuleHandleA("accessdesk.DLL"), nullptr);
  metaseek::ReleaseAccessManager();
  EXPECT_EQ(GetModuleHandleA("accessdesk.DLL"), nullptr);
  metaseek::ReleaseAccessManager();  // once only
}

}  // namespace
