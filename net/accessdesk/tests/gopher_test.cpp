// Gopher access: the menu page, against a local pygopherd and a scripted peer.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <ctime>
#include <iterator>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "accessdesk/accessdesk.h"
#include "daemons.h"
#include "ftpaccess.h"
#include "pel/ports.h"
#include "pel/testing.h"
#include "tools.h"
#include "user/controls.h"
#include "user/dialogs.h"
#include "user/messages.h"
#include "user/user.h"
#include "win32/process.h"

namespace {

std::string Page(const std::string& menu) {
  CAccString page;
  BuildGopherMenuPage(menu.data(), static_cast<int>(menu.size()), page);
  return std::string(page);
}

TEST(GopherMenu, LinesBecomeLinksAndTheirTextsStayText) {
  const std::string page = Page(
      "0About <b>us</b>\t/about.txt\thost.example\t70\r\n"
      "1Sub & more\t/sub\"x\thost.example\t7070\textra\r\n"
      "3An error\terror\terror.host\t1\r\n"
      "iInfo line\tfake\t(NULL)\t0\r\n"
      "0Three fields\t/x\thost\r\n"
      "9Binary\t/b.zip\th<script>\t70\r\n"
      "0No line end\t/y\th\t70");
  EXPECT_EQ(0u, page.find("HTTP/1.0 200 Document follows\r\nContent-Type: text/html\r\n\r\n<HTML>\n<BODY>\n"
                          "<H3>Gopher Menu</H3>\n<PRE>\n"));
  EXPECT_NE(std::string::npos, page.find("<IMG SRC=\"internal_icon_text\" ALT=\"[Text]\"><A HREF=\"gopher://"
                                         "host.example:70/0/about.txt\">About &lt;b&gt;us&lt;/b&gt;</A>\n"));
  EXPECT_NE(std::string::npos, page.find("ALT=\"[Menu]\"><A HREF=\"gopher://host.example:7070/1/sub&quot;x\">"
                                         "Sub &amp; more</A>\n"))
      << "the fifth field is dropped";
  EXPECT_NE(std::string::npos, page.find("ALT=\"[Unknown]\"><A HREF=\"gopher://(NULL):0/ifake\">Info line</A>\n"));
  EXPECT_NE(std::string::npos, page.find("gopher://h&lt;script&gt;:70/9/b.zip"));
  EXPECT_EQ(std::string::npos, page.find("An error")) << "type 3 is dropped";
  EXPECT_EQ(std::string::npos, page.find("Three fields"));
  EXPECT_EQ(std::string::npos, page.find("No line end"));
  EXPECT_TRUE(page.ends_with("</A>\n</PRE>\n</BODY>\n</HTML>\n"));
  EXPECT_EQ(std::string::npos, page.find("<b>"));
}

struct Result {
  std::mutex lock;
  std::condition_variable changed;
  std::string data, type, text;
  int end = 1;
};

BOOL CALLBACK Note(CAccessObject* a, const char* data, int count, LPARAM user, LPARAM) {
  auto* r = reinterpret_cast<Result*>(user);
  std::lock_guard<std::mutex> hold(r->lock);
  if (count > 0) {
    for (int i = 0; i < count; ++i)  // the text arrives with CR LF line ends
      if (data[i] != '\r') r->data += data[i];
  } else {
    r->end = count;
    r->text = a->errorText ? a->errorText : "";
  }
  if (a->contentType) r->type = a->contentType;
  r->changed.notify_all();
  return TRUE;
}

void Fetch(const std::string& url, Result& r) { adtest::FetchWith(url, ACC_NO_DELAY, &Note, r, 30); }

class Gopher : public ::testing::Test {
 protected:
  void SetUp() override { SetSilentMode(TRUE); }
  void TearDown() override {
    EXPECT_TRUE(WaitCleanupAccess());
    SetSilentMode(FALSE);
  }
};

TEST_F(Gopher, PygopherdMenuAndDocument) {
  pel::testing::ScratchDir dir("gopher");
  const std::string root = dir.path() + "/root";
  ::mkdir(root.c_str(), 0755);
  ::mkdir((root + "/docs").c_str(), 0755);
  pel::testing::WriteFile(root + "/docs/a.txt", "hello gopher\n");
  pel::testing::WriteFile(root + "/docs/<i>.txt", "tagged\n");
  const int port = adtest::FreePort();
  std::ifstream in("/etc/pygopherd/pygopherd.conf");
  if (!in) GTEST_SKIP() << "pygopherd is not installed (package pygopherd)";
  std::string conf, line;
  // The packaged configuration, on our port and folder, without chroot, syslog or a pid file.
  while (std::getline(in, line)) {
    if (line.rfind("port = ", 0) == 0) line = "port = " + std::to_string(port);
    else if (line.rfind("usechroot = ", 0) == 0) line = "usechroot = no";
    else if (line.rfind("root = ", 0) == 0) line = "root = " + root;
    else if (line.rfind("pidfile = ", 0) == 0) line = "pidfile = " + dir.path() + "/pid";
    else if (line.rfind("logmethod = ", 0) == 0) line = "logmethod = none";
    else if (line.rfind("# servername = ", 0) == 0) line = "servername = 127.0.0.1";
    else if (line.rfind("# interface = ", 0) == 0) line = "interface = 127.0.0.1";
    conf += line + "\n";
  }
  pel::testing::WriteFile(dir.path() + "/pygopherd.conf", conf);
  adtest::Daemon server({"/usr/bin/python3", "/usr/sbin/pygopherd", dir.path() + "/pygopherd.conf"},
                        dir.path() + "/server.log", [port] { return !adtest::Greeting(port, "\r\n").empty(); });
  if (!server.Problem().empty()) GTEST_SKIP() << server.Problem();
  const std::string base = "gopher://127.0.0.1:" + std::to_string(port);
  Result menu;
  Fetch(base + "/1/docs", menu);
  ASSERT_EQ(0, menu.end) << menu.text;
  EXPECT_EQ("text/html", menu.type);
  EXPECT_NE(std::string::npos, menu.data.find("<H3>Gopher Menu</H3>")) << menu.data;
  EXPECT_NE(std::string::npos, menu.data.find("ALT=\"[Text]\"><A HREF=\"gopher://127.0.0.1:" + std::to_string(port) +
                                              "/0/docs/a.txt\">a</A>"))
      << menu.data;
  EXPECT_NE(std::string::npos, menu.data.find("/0/docs/&lt;i&gt;.txt\">&lt;i&gt;</A>")) << menu.data;
  EXPECT_EQ(std::string::npos, menu.data.find("<i>"));
  Result doc;
  Fetch(base + "/0/docs/a.txt", doc);
  ASSERT_EQ(0, doc.end) << doc.text;
  EXPECT_EQ("text/plain", doc.type);
  EXPECT_NE(std::string::npos, doc.data.find("hello gopher"));
}

// A peer that answers one connection with `reply` and keeps the selector line it got.
class Scripted {
 public:
  explicit Scripted(std::string reply) : reply_(std::move(reply)) {
    fd_ = pel::testing::ListenLoopback(2, &port_);
    thread_ = std::thread([this] {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 20000) != 1) return;
      int c = ::accept(fd_, nullptr, nullptr);
      char b[512];
      std::string got;
      while (got.find('\n') == std::string::npos) {
        pollfd q{c, POLLIN, 0};
        if (::poll(&q, 1, 5000) != 1) break;
        ssize_t n = ::recv(c, b, sizeof b, 0);
        if (n <= 0) break;
        got.append(b, static_cast<size_t>(n));
      }
      {
        std::lock_guard<std::mutex> hold(lock_);
        selector_ = got;
      }
      (void)!::send(c, reply_.data(), reply_.size(), MSG_NOSIGNAL);
      // Held open: the menu's own terminator must end the read.
      pollfd q{c, POLLIN, 0};
      ::poll(&q, 1, 3000);
      ::close(c);
    });
  }
  ~Scripted() {
    thread_.join();
    ::close(fd_);
  }
  int port() const { return port_; }
  std::string Selector() {
    std::lock_guard<std::mutex> hold(lock_);
    return selector_;
  }

 private:
  std::string reply_, selector_;
  std::mutex lock_;
  int fd_ = -1, port_ = 0;
  std::thread thread_;
};

TEST_F(Gopher, SearchSendsSelectorTabQueryAndAMenuEndsAtItsTerminator) {
  Scripted peer("0Found\t/found.txt\th\t70\r\n.\r\n");
  const std::string base = "gopher://127.0.0.1:" + std::to_string(peer.port());
  Result index;
  Fetch(base + "/7search", index);  // no query: the search page, no connection
  ASSERT_EQ(0, index.end);
  EXPECT_NE(std::string::npos, index.data.find("<H3>検索可能なGopherの索引</H3>\n<ISINDEX>"));
  Result found;
  Fetch(base + "/7search?word", found);
  ASSERT_EQ(0, found.end) << found.text;
  EXPECT_EQ("search\tword\r\n", peer.Selector());
  EXPECT_NE(std::string::npos, found.data.find(">Found</A>\n"));
}

TEST_F(Gopher, UnsupportedTypesFailWithTheirText) {
  for (const auto& [path, text] : {std::pair<std::string, std::string>{"/2phone", "CSO電話帳には未対応です。"},
                                   {"/3err", "Gopherエラー"}, {"/Tibm", "tn3270には未対応です。"}}) {
    Result r;
    Fetch("gopher://127.0.0.1:9" + path, r);
    EXPECT_EQ(-1, r.end);
    EXPECT_EQ(text, r.text);
  }
  Result telnet;  // silent mode: no program is started
  Fetch("gopher://127.0.0.1:9/8login", telnet);
  EXPECT_EQ(-1, telnet.end);
}

}  // namespace

namespace {

// Answers the box the loader thread shows: the panel hook runs on that thread, just before.
std::string g_boxText;
void CALLBACK Dismiss(HWND, UINT, UINT_PTR id, DWORD) {
  HWND box = FindWindowA("#32770", nullptr);
  if (!box) return;
  KillTimer(nullptr, id);
  char text[512] = {};
  GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
  g_boxText = text;
  SendMessageA(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
}
void CALLBACK Panel(BOOL opening, LPARAM) {
  if (opening) SetTimer(nullptr, 0, 20, &Dismiss);
}

TEST(GopherTelnet, ProgramGetsHostAndPortAsOneArgumentWithoutAShell) {
  pel::testing::ScratchDir dir("telnet");
  const std::string out = dir.path() + "/args";
  SetEnvironmentVariableA("TELNET_ARGS_FILE", out.c_str());
  RegSaveTelnetApp(pel::testing::DataPath("telnet-argv.sh").c_str());
  SetSilentMode(FALSE);
  SetAccsPanelNotification(&Panel, 0);
  Result r;
  Fetch("gopher://127.0.0.1:7023/8guest", r);
  EXPECT_EQ(-1, r.end) << "no document follows";
  EXPECT_EQ("", r.text);
  EXPECT_NE(std::string::npos, g_boxText.find("guest でログインしてください。")) << g_boxText;
  std::string args;
  for (std::time_t until = std::time(nullptr) + 10; std::time(nullptr) <= until && args.empty();) {
    std::ifstream in(out);
    args.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (args.empty()) ::poll(nullptr, 0, 20);
  }
  EXPECT_EQ("127.0.0.1:7023\n", args);
  RegSaveTelnetApp("");
  Result unset;
  Fetch("gopher://127.0.0.1:7023/8guest", unset);
  EXPECT_EQ("telnetアプリケーションが指定されていません。", unset.text);
  SetAccsPanelNotification(nullptr, 0);
  EXPECT_TRUE(WaitCleanupAccess());
  SetSilentMode(TRUE);
}

}  // namespace
