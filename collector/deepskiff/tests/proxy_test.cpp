// The loopback proxy: the request reader by a table, and the running collector's proxy asked by
// curl for a page of python3's HTTP server.
#include <gtest/gtest.h>

#include "proxy.h"
#include "support.h"

using namespace deepskiff;
using namespace deepskiff_test;

TEST(ProxyRequest, OnlyAbsoluteHttpGetAndPost) {
  ProxyRequest r;
  EXPECT_EQ(ParseProxyRequest("GET http://h/a.html HTTP/1.0\r\nPragma: No-Cache\r\n\r\n", &r), ProxyRead::Complete);
  EXPECT_EQ(r.url, "http://h/a.html");
  EXPECT_FALSE(r.post);
  EXPECT_EQ(r.Flags(), 16u);
  EXPECT_EQ(ParseProxyRequest("GET http://h/a.html HTTP/1.1\r\nHost: h\r\n\r\n", &r), ProxyRead::Complete);
  EXPECT_EQ(r.Flags(), 32u);
  // A POST body in several packets: more is awaited until the length is reached.
  EXPECT_EQ(ParseProxyRequest("POST http://h/cgi HTTP/1.0\r\nContent-Length: 5\r\n\r\nab", &r), ProxyRead::NeedMore);
  EXPECT_EQ(ParseProxyRequest("POST http://h/cgi HTTP/1.0\r\ncontent-length:5\r\n\r\nabcdeXX", &r), ProxyRead::Complete);
  EXPECT_EQ(r.body, "abcde");
  EXPECT_EQ(r.Flags(), 17u);
  // "POST" inside a GET's URL makes no POST.
  EXPECT_EQ(ParseProxyRequest("GET http://h/POST HTTP/1.0\r\n\r\n", &r), ProxyRead::Complete);
  EXPECT_FALSE(r.post);
  EXPECT_EQ(ParseProxyRequest("GET http://h/a", &r), ProxyRead::NeedMore);
  for (const char* refused : {"GET file:///etc/passwd HTTP/1.0\r\n\r\n", "GET /a.html HTTP/1.0\r\n\r\n",
                              "GET ftp://h/x HTTP/1.0\r\n\r\n", "GET gopher://h/ HTTP/1.0\r\n\r\n",
                              "HEAD http://h/ HTTP/1.0\r\n\r\n", "GET http://h/ HTTP/2\r\n\r\n", "GET http:/// HTTP/1.0\r\n\r\n",
                              "xx GET http://h/ HTTP/1.0\r\n\r\n", "POST http://h/ HTTP/1.0\r\nContent-Length: 99999999\r\n\r\n",
                              "POST http://h/ HTTP/1.0\r\nContent-Length: -1\r\n\r\n"})
    EXPECT_EQ(ParseProxyRequest(refused, &r), ProxyRead::Refused) << refused;
  std::string big = "GET http://h/ HTTP/1.0\r\nX: " + std::string(kProxyMaxHeader, 'x');
  EXPECT_EQ(ParseProxyRequest(big, &r), ProxyRead::Refused);
  EXPECT_EQ(ParseProxyRequest(std::string("GET http://h/\0x HTTP/1.0\r\n\r\n", sizeof "GET http://h/\0x HTTP/1.0\r\n\r\n" - 1), &r), ProxyRead::Refused);
}

TEST(Proxy, CurlReadsAPageThroughTheCollector) {
  if (access("/usr/bin/curl", X_OK) != 0) GTEST_SKIP() << "curl is not installed (scripts/packages/collector.txt)";
  NoDialup();
  pel::testing::ScratchDir dir;
  // The access manager hands text on with CR LF line ends; a page that has them comes back as it is.
  const std::string page = "<html><title>a</title>\r\nASCII page</html>\r\n";
  pel::testing::WriteFile(dir.path() + "/a.html", page);
  HttpServer server;
  int port = server.Start(dir.path(), dir.path() + "/server.log");
  if (!port) GTEST_SKIP() << "python3 is not installed";
  CLocalProxy proxy;
  // An ephemeral port of our own: 8000 may be another collector's.
  int proxyPort = 0;
  for (int p = 20000 + getpid() % 20000, tries = 0; tries < 50 && !proxyPort; ++p, ++tries)
    if (proxy.StartProxy(static_cast<uint32_t>(p))) proxyPort = p;
  ASSERT_NE(proxyPort, 0);
  const std::string via = "http://127.0.0.1:" + std::to_string(proxyPort);
  const std::string target = "http://127.0.0.1:" + std::to_string(port) + "/a.html";
  auto run = pel::testing::RunCaptured({"/usr/bin/curl", "-s", "--http0.9", "-m", "20", "-x", via, target}, dir.path());
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, page);
  // A file: URL, a relative URL and an oversized header get no answer at all.
  auto raw = [&](const std::string& request) {
    pel::testing::WriteFile(dir.path() + "/req", request);
    return pel::testing::RunCaptured({"/usr/bin/curl", "-s", "-m", "20", "--http0.9", "telnet://127.0.0.1:" + std::to_string(proxyPort),
                                      "-T", dir.path() + "/req"},
                                     dir.path());
  };
  for (const std::string& request :
       {std::string("GET file:///etc/passwd HTTP/1.0\r\n\r\n"), std::string("GET /a.html HTTP/1.0\r\n\r\n"),
        "GET " + target + " HTTP/1.0\r\nX: " + std::string(20000, 'x') + "\r\n\r\n"}) {
    auto r = raw(request);
    EXPECT_EQ(r.out, "") << request.substr(0, 40);
  }
  proxy.StopProxy();
}
