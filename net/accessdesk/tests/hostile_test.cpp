// The HTTP road against a server that misbehaves on purpose (tests/data/hostile.py): every
// misbehaviour ends with its own result, and no failure ends as a success.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "accessdesk/accessdesk.h"
#include "daemons.h"
#include "tools.h"
#include "pel/testing.h"
#include "win32/codepage.h"

namespace {

const std::string kBody = "hello, world\n";

// hostile.py on a port of its own, for every test of this file.
class HostileServer {
 public:
  HostileServer() : port_(adtest::FreePort()) {
    server_ = std::make_unique<adtest::Daemon>(
        std::vector<std::string>{"/usr/bin/python3", pel::testing::DataPath("hostile.py"), std::to_string(port_),
                                 dir_ / "heads.log"},
        dir_ / "server.log", [this] { return adtest::Listens(port_); });
  }
  const std::string& Problem() const { return server_->Problem(); }
  int port() const { return port_; }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  pel::testing::ScratchDir dir_{"hostile"};
  int port_;
  std::unique_ptr<adtest::Daemon> server_;
};

// All the URLs at once (the slow ones in parallel); each outcome once it has ended, 30 s at most.
std::vector<std::unique_ptr<adtest::Result>> FetchAll(const std::vector<std::string>& urls) {
  std::vector<std::unique_ptr<adtest::Result>> out;
  for (const std::string& url : urls) {
    out.push_back(std::make_unique<adtest::Result>());
    // Conversion mode 4: the bytes as the server framed them, never converted.
    if (!RequestURL(url.c_str(), ACC_NO_DELAY | ACC_RELOAD | 0x5000, nullptr, 0, nullptr, 0, &adtest::Note,
                    reinterpret_cast<LPARAM>(out.back().get()), 0))
      out.back()->end = 2;
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (auto& o : out) {
    std::unique_lock<std::mutex> hold(o->lock);
    o->changed.wait_until(hold, until, [&o] { return o->end != 1; });
  }
  return out;
}

class Hostile : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!server_.Problem().empty()) GTEST_SKIP() << server_.Problem();
    SetSilentMode(TRUE);
    SetMaxAccess(40);
    RegSaveWinsockTimeout(2);
  }
  void TearDown() override {
    EXPECT_TRUE(WaitCleanupAccess());
    RegSaveWinsockTimeout(600);
    SetSilentMode(FALSE);
  }
  HostileServer server_;
};

}  // namespace

TEST_F(Hostile, EveryMisbehaviourEndsWithItsResult) {
  const std::string other = "http://127.0.0.1:" + std::to_string(adtest::FreePort()) + "/ok";
  struct Case {
    std::string path;
    int end, error;
    const char* data;  // nullptr: any prefix of what the server sent is fine
    const char* text;  // in the error text
  } cases[] = {
      {"/ok", 0, 0, "hello, world\n", ""},
      {"/long-header?n=500000", 0, 0, "hello, world\n", ""},
      {"/long-header?n=2000000", -1, 9999, "", "応答ヘッダが大きすぎます"},
      {"/many-headers?n=20000", -1, 9999, "", "応答ヘッダが大きすぎます"},
      {"/endless-headers", -1, 9999, "", "応答ヘッダが大きすぎます"},
      {"/endless-line", -1, 9999, "", "応答ヘッダが大きすぎます"},
      {"/truncated", -1, 9999, "xxxxxxxxxxxxxxxxxxxx", "途中で切れました"},
      {"/longer-body", 0, 0, "hello", ""},
      {"/overlong-length", -1, 9999, "", "データ長"},
      {"/negative-length", -1, 9999, "", "データ長"},
      {"/two-lengths", -1, 9999, "", "データ長"},
      {"/chunked", 0, 0, "hello, world\n", ""},
      {"/chunked-cut", -1, 9999, "hello, w", "途中で切れました"},
      {"/chunked-bad", -1, 9999, "", "データ形式"},
      {"/chunked-huge", -1, 9999, "", "データ形式"},
      {"/gzip", -1, 9999, "", "圧縮"},
      {"/garbage", -1, 9999, "", "HTTPの応答ではありません"},
      {"/banner", -1, 9999, "", "HTTPの応答ではありません"},
      {"/empty", -1, 9999, "", "応答がありませんでした"},
      {"/status?n=404", -1, 404, "", "404 Something"},
      {"/status?n=500", -1, 500, "", "500 Something"},
      {"/status?n=204", 0, 0, "", ""},
      {"/stall", -1, 10060, "yyyyyyyyyyyyyyyyyyyy", ""},
      {"/drip-header", -1, 10060, "", ""},
      {"/drip-body", -1, 10060, nullptr, ""},
      {"/redirect?to=/ok", 0, 0, "hello, world\n", ""},
      {"/redirect?to=", -1, 9999, "", "リダイレクト先が指定されていません"},
      {"/redirect?to=gopher://127.0.0.1:70/1", -1, 9999, "", "リダイレクト先のURLが不適切です"},
      {"/redirect?to=file:///etc/passwd", -1, 9999, "", "リダイレクト先のURLが不適切です"},
      {"/redirect?to=news:a@b", -1, 9999, "", "リダイレクト先のURLが不適切です"},
      {"/redirect?to=" + other, -1, 9999, "", "リダイレクト先のURLが不適切です"},
      {"/redirect?to=http://10.1.2.3/", -1, 9999, "", "リダイレクト先のURLが不適切です"},
      {"/redirect?to=http://2130706433:9/", -1, 9999, "", "リダイレクト先のURLが不適切です"},
  };
  std::vector<std::string> urls;
  for (const Case& c : cases) urls.push_back(server_.Url(c.path));
  auto got = FetchAll(urls);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const adtest::Result& o = *got[i];
    SCOPED_TRACE(c.path);
    EXPECT_EQ(c.end, o.end) << pel::cp932::ToUtf8Lossy(o.text);
    EXPECT_EQ(c.error, o.error);
    if (c.data) {
      EXPECT_EQ(c.data, o.data);
    } else {
      EXPECT_LT(o.data.size(), 200u) << "a drip is cut, not waited out";
    }
    EXPECT_NE(std::string::npos, o.text.find(c.text)) << pel::cp932::ToUtf8Lossy(o.text);
    if (c.end != 0) {
      EXPECT_FALSE(o.text.empty()) << "a failure says what failed";
    }
  }
}

// A blank in a URL is no end of the request line.
TEST_F(Hostile, BlanksInTheUrlAreEncoded) {
  auto got = FetchAll({server_.Url("/echo?x=a b")});
  EXPECT_EQ(0, got[0]->end);
  EXPECT_EQ(0u, got[0]->data.rfind("GET /echo?x=a%20b HTTP/1.0\r\n", 0)) << got[0]->data;
}

// The header limit is a setting: a larger one takes the larger header.
TEST_F(Hostile, TheHeaderLimitIsASetting) {
  RegSaveMaxHeaderSize(4u << 20);
  auto got = FetchAll({server_.Url("/long-header?n=2000000")});
  RegSaveMaxHeaderSize(0);
  EXPECT_EQ(0, got[0]->end);
  EXPECT_EQ(kBody, got[0]->data);
}

// Through a proxy: the URL's login never reaches the proxy, and the proxy's redirect to an
// address of this machine that the URL did not name is not followed.
TEST_F(Hostile, AProxyGetsNoLoginAndNoWayIn) {
  RegSaveUseProxyEx(1);
  RegSaveProtocolData("http", "127.0.0.1", static_cast<DWORD>(server_.port()));
  RegSaveNoProxy("");
  auto got = FetchAll({"http://taro:himitsu@far.example.invalid/proxy-login",
                       "http://far.example.invalid/redirect?to=" + server_.Url("/ok")});
  RegSaveUseProxyEx(0);
  EXPECT_EQ(0, got[0]->end) << got[0]->text;
  EXPECT_EQ(0u, got[0]->data.rfind("GET http://far.example.invalid/proxy-login HTTP/1.0\r\n", 0)) << got[0]->data;
  EXPECT_EQ(std::string::npos, got[0]->data.find("himitsu"));
  EXPECT_EQ(std::string::npos, got[0]->data.find("taro"));
  EXPECT_EQ(-1, got[1]->end);
  EXPECT_EQ(9999, got[1]->error);
  EXPECT_EQ("", got[1]->data);
}

// A server whose listen queue is full never answers the connect: it is given up after
// WinsockTimeout (2 s here), not after the system's own minutes.
TEST_F(Hostile, AFullListenQueueEndsWithTheTimeout) {
  int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ASSERT_EQ(0, ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a));
  ASSERT_EQ(0, ::listen(listener, 0));
  ASSERT_EQ(0, ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len));
  std::vector<int> waiting;  // connections nobody accepts fill the queue
  for (int i = 0; i < 3; ++i) {
    waiting.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    (void)!::connect(waiting.back(), reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  usleep(200000);
  const DWORD start = GetTickCount();
  auto got = FetchAll({"http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/"});
  EXPECT_EQ(-1, got[0]->end);
  EXPECT_EQ(10060, got[0]->error) << pel::cp932::ToUtf8Lossy(got[0]->text);
  EXPECT_LT(GetTickCount() - start, 10000u);
  for (int fd : waiting) ::close(fd);
  ::close(listener);
}
