#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cctype>
#include <csignal>
#include <filesystem>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "accessdesk/accessdesk.h"
#include "pel/ports.h"
#include "pel/testing.h"
#include "logindialog.h"
#include "autoproxy.h"
#include "logindialog.h"
#include "tools.h"
#include "pel/regfixture.h"
#include "user/dialogs.h"
#include "win32/stateroot.h"
#include "win32/path.h"

namespace {

// The python3 peer of tests/data/httpd.py on a free port of 127.0.0.1, stopped with the object.
class Peer {
 public:
  explicit Peer(const std::string& redirectTarget = "file:///C:/x") : log_(dir_ / "heads.log") {
    int out[2];
    if (pipe(out) != 0) return;
    const std::string script = pel::testing::DataPath("httpd.py");
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlives the test
      dup2(out[1], 1);
      close(out[0]);
      execlp("python3", "python3", script.c_str(), log_.c_str(), redirectTarget.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    char line[32] = {};
    FILE* f = fdopen(out[0], "r");
    if (f && fgets(line, sizeof line, f)) port_ = std::atoi(line);
    if (f) fclose(f);
  }
  ~Peer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  int port() const { return port_; }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  std::string Heads() const {
    FILE* f = fopen(log_.c_str(), "r");
    std::string s;
    if (!f) return s;
    char b[4096];
    for (size_t n; (n = fread(b, 1, sizeof b, f)) > 0;) s.append(b, n);
    fclose(f);
    return s;
  }

 private:
  pel::testing::ScratchDir dir_{"httpd"};
  std::string log_;
  pid_t pid_ = -1;
  int port_ = 0;
};

using adtest::Result;
using adtest::Note;

// Fetches url to its end; the result's end is 0 or -1 (1 when nothing came within 20 s).
void Fetch(const std::string& url, Result& r, DWORD flags = ACC_NO_DELAY, const char* body = nullptr, int length = 0) {
  adtest::FetchWith(url, flags, &Note, r, 20, body, length);
}

class Http : public ::testing::Test {
 protected:
  void SetUp() override {
    SetSilentMode(TRUE);
    if (!peer.port()) GTEST_SKIP() << "python3 is missing";
  }
  void TearDown() override {
    EXPECT_TRUE(WaitCleanupAccess());
    SetSilentMode(FALSE);
  }
  Peer peer;
};

}  // namespace

TEST_F(Http, EucPageArrivesInShiftJis) {
  Result raw, page;
  Fetch(peer.Url("/euc.html"), raw, ACC_NO_DELAY | 0x5000);  // conversion mode 4: bytes as they are
  Fetch(peer.Url("/euc.html"), page);
  ASSERT_EQ(0, raw.end);
  ASSERT_EQ(0, page.end);
  std::string expected;
  if (!adtest::Tool({"iconv", "-f", "EUC-JP", "-t", "CP932"}, raw.data, &expected)) GTEST_SKIP() << "iconv is missing";
  std::string crlf;  // the converter ends lines with CR LF
  for (char c : expected) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(crlf, page.data);
  EXPECT_NE(expected, raw.data);
  EXPECT_EQ("text/html", page.type);
  EXPECT_EQ(200, page.status);
  EXPECT_NE(std::string::npos, peer.Heads().find("GET /euc.html HTTP/1.0\r\nUser-Agent: Lookwell/3.01\r\n"));
  EXPECT_NE(std::string::npos, peer.Heads().find("\r\nHost: 127.0.0.1:" + std::to_string(peer.port())));
}

TEST_F(Http, RedirectsStopAfterFive) {
  Result five, six;
  Fetch(peer.Url("/r/5"), five);
  EXPECT_EQ(0, five.end);
  EXPECT_EQ("final", five.data);
  Fetch(peer.Url("/r/6"), six);
  EXPECT_EQ(-1, six.end) << "a loop is a failure, never the last 302's page";
  EXPECT_EQ("", six.data);
  EXPECT_EQ(302, six.status);
  EXPECT_EQ(9999, six.error);
  EXPECT_FALSE(six.text.empty());
}

TEST_F(Http, LocationsThatEndOrAreNotFollowed) {
  Result empty, none;
  Fetch(peer.Url("/empty-location"), empty);
  EXPECT_EQ(-1, empty.end);
  EXPECT_EQ("", empty.data);
  EXPECT_EQ(9999, empty.error);
  EXPECT_FALSE(empty.text.empty()) << "the end says why";
  Fetch(peer.Url("/no-location"), none);
  EXPECT_EQ(-1, none.end) << "a 302 that leads nowhere is no page";
  EXPECT_EQ("", none.data);
  EXPECT_EQ(302, none.error);
  EXPECT_NE(std::string::npos, none.text.find("302 Found")) << none.text;
}

TEST(HttpRedirect, ToALocalFileIsRefused) {
  SetSilentMode(TRUE);
  CreateDirectoryA("C:\\secret", nullptr);
  const std::string linux = pel::win32::ToLinuxPath("C:\\secret").value_or("");
  pel::testing::WriteFile(linux + "/key.txt", "TOP-SECRET-BYTES");
  Peer peer("file:///C:/secret/key.txt");
  if (!peer.port()) GTEST_SKIP() << "python3 is missing";
  Result r;
  Fetch(peer.Url("/to-file"), r);
  EXPECT_EQ(-1, r.end);
  EXPECT_EQ(9999, r.error);
  EXPECT_EQ("", r.data);
  EXPECT_TRUE(WaitCleanupAccess());
  std::remove((linux + "/key.txt").c_str());
  rmdir(linux.c_str());
  SetSilentMode(FALSE);
}

TEST_F(Http, LoginAnswers) {
  Result basic, other;
  Fetch(peer.Url("/basic"), basic);
  EXPECT_EQ(-1, basic.end) << "no login can be given in silent mode";
  EXPECT_EQ("", basic.data);
  EXPECT_EQ(401, basic.error);
  EXPECT_FALSE(basic.text.empty());
  Fetch(peer.Url("/other-auth"), other);
  EXPECT_EQ(-1, other.end) << "an unknown scheme is a refusal all the same";
  EXPECT_EQ(401, other.error);
  EXPECT_NE(std::string::npos, other.text.find("401 Unauthorized")) << other.text;
}

TEST_F(Http, StallEndsWithTheTimeout) {
  RegSaveWinsockTimeout(1);
  Result r;
  DWORD start = GetTickCount();
  Fetch(peer.Url("/stall"), r);
  EXPECT_EQ(-1, r.end);
  EXPECT_EQ(10060, r.error);
  EXPECT_EQ("part", r.data) << "what came before the stall is delivered, then the failure";
  EXPECT_LT(GetTickCount() - start, 5000u);
  RegSaveWinsockTimeout(600);
}

TEST_F(Http, CutPostFails) {
  std::string body(10 * 1024 * 1024, 'q');
  Result r;
  Fetch(peer.Url("/early"), r, ACC_NO_DELAY | ACC_POST, body.data(), static_cast<int>(body.size()));
  EXPECT_EQ(-1, r.end);
  EXPECT_EQ(9999, r.error);
  EXPECT_EQ("", r.data);
}

TEST_F(Http, TypesAreSniffed) {
  Result gif, html;
  Fetch(peer.Url("/gif"), gif);
  EXPECT_EQ("image/gif", gif.type);
  EXPECT_EQ(6u + 256 * 8, gif.data.size());
  Fetch(peer.Url("/sniff-html"), html);
  EXPECT_EQ("text/html", html.type);
}

// Pages reach the caller in Shift-JIS by the code the server names, else the one the page names
// in its first bytes, else the one their bytes are in; a page's opening tells that it is HTML.
TEST_F(Http, DeclaredAndDetectedCodesArriveInShiftJis) {
  auto u8 = [](const char8_t* text) { return std::string(reinterpret_cast<const char*>(text)); };
  const std::string utf8 = u8(u8"日本語の段落\u00b6 ok"), sjis = "日本語の段落\x81\xF7 ok";
  const std::string euc = "\xC6\xFC\xCB\xDC", sjisOfEuc = "日本";
  struct Case {
    const char* name;
    const char* type;  // null: no Content-Type
    std::string body, want;
    const char* wantType;
  } cases[] = {
      {"the server names UTF-8", "text/html; charset=utf-8", "<p>" + utf8, "<p>" + sjis, "text/html"},
      {"in quotes", "text/html; charset=\"UTF-8\"", "<p>" + utf8, "<p>" + sjis, "text/html"},
      {"a META charset", "text/html", "<meta charset=utf-8><p>" + utf8, "<meta charset=utf-8><p>" + sjis, "text/html"},
      {"HTML 4's META", "text/html",
       "<!-- <meta charset=euc-jp> --><META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">" + utf8,
       "<!-- <meta charset=euc-jp> --><META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">" + sjis,
       "text/html"},
      {"an XML declaration, no type", nullptr, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE html>" + utf8,
       "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<!DOCTYPE html>" + sjis, "text/html"},
      {"nothing named", "text/html", "<p>" + utf8, "<p>" + sjis, "text/html"},
      {"the server before the page", "text/html; charset=EUC-JP", "<meta charset=utf-8>" + euc,
       "<meta charset=utf-8>" + sjisOfEuc, "text/html"},
      // A copy in a Japanese code that kept its META: its bytes are no UTF-8.
      {"a page naming UTF-8 in EUC-JP", "text/html", "<meta charset=utf-8><p>" + euc, "<meta charset=utf-8><p>" + sjisOfEuc,
       "text/html"},
      {"a code only the system knows", "text/plain; charset=ISO-8859-1", "caf\xE9 \xB6", "caf  \x81\xF7", "text/plain"},
      {"a name nothing knows", "text/html; charset=x-nothing", utf8, sjis, "text/html"},
      {"the doctype first, no type", nullptr, "<!DOCTYPE html>\n<p>x", "<!DOCTYPE html>\r\n<p>x", "text/html"},
      {"no opening of HTML", nullptr, "<!doctype htmlx>", "<!doctype htmlx>", "text/plain"},
  };
  auto hex = [](const std::string& bytes) {
    std::string h;
    char two[3];
    for (unsigned char b : bytes) snprintf(two, sizeof two, "%02x", b), h += two;
    return h;
  };
  auto escaped = [](const std::string& text) {
    std::string e;
    char three[4];
    for (unsigned char c : text) {
      if (std::isalnum(c) || c == '/' || c == '-') e += static_cast<char>(c);
      else snprintf(three, sizeof three, "%%%02X", c), e += three;
    }
    return e;
  };
  for (const Case& c : cases) {
    Result r;
    Fetch(peer.Url("/as?hex=" + hex(c.body) + (c.type ? "&type=" + escaped(c.type) : "")), r);
    ASSERT_EQ(0, r.end) << c.name;
    EXPECT_EQ(c.want, r.data) << c.name;
    EXPECT_EQ(c.wantType, r.type) << c.name;
  }
}

TEST_F(Http, ProxyGetsTheAbsoluteUri) {
  RegSaveUseProxyEx(1);
  RegSaveProtocolData("http", "127.0.0.1", static_cast<DWORD>(peer.port()));
  RegSaveNoProxy("");
  Result via;
  Fetch("http://far.example.invalid/r/0", via);
  EXPECT_EQ(0, via.end) << via.text;
  EXPECT_EQ("final", via.data);
  EXPECT_NE(std::string::npos, peer.Heads().find("GET http://far.example.invalid/r/0 HTTP/1.0\r\n"));
  RegSaveProtocolData("http", "127.0.0.1", 1);  // a proxy that is never asked
  RegSaveNoProxy("127.0.0.1");
  Result direct;
  Fetch(peer.Url("/r/0"), direct);
  EXPECT_EQ(0, direct.end) << direct.text;
  EXPECT_NE(std::string::npos, peer.Heads().find("GET /r/0 HTTP/1.0\r\n"));
  RegSaveUseProxyEx(0);
}

// adfetch as a user runs it: the page on standard output, type and end report on standard error.
TEST_F(Http, AdfetchAsAUserRunsIt) {
  Result page;
  Fetch(peer.Url("/euc.html"), page);
  pel::testing::ScratchDir dir("adfetch");
  auto run = pel::testing::RunCaptured({pel::testing::BinPath("adfetch"), peer.Url("/euc.html")}, dir.path());
  EXPECT_EQ(0, run.code);
  EXPECT_EQ(page.data, run.out);
  EXPECT_NE(std::string::npos, run.err.find("content-type text/html\nend 0\n")) << run.err;
  auto refused = pel::testing::RunCaptured({pel::testing::BinPath("adfetch"), "https://127.0.0.1/"}, dir.path());
  EXPECT_EQ(1, refused.code);
  EXPECT_NE(std::string::npos, refused.err.find("end -1\nerror 9999 ")) << refused.err;
}

namespace {

// A program of ours that runs beside the test, stopped with the object (and never outliving it).
struct Daemon {
  explicit Daemon(const std::vector<std::string>& argv) {
    pid = fork();
    if (pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execvp(args[0], args.data());
      _exit(127);
    }
  }
  ~Daemon() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
  pid_t pid = -1;
};

// A port of 127.0.0.1 that was free a moment ago.
}  // namespace

TEST_F(Http, TinyproxyLogsTheAbsoluteUri) {
  if (access("/usr/bin/tinyproxy", X_OK) != 0) GTEST_SKIP() << "tinyproxy is missing (scripts/packages/accessdesk.txt)";
  pel::testing::ScratchDir dir("tinyproxy");
  const int port = pel::testing::FreePort();
  pel::testing::WriteFile(dir / "conf", "Port " + std::to_string(port) + "\nListen 127.0.0.1\nTimeout 10\nLogFile \"" +
                                            (dir / "log") + "\"\nLogLevel Info\nMaxClients 10\nAllow 127.0.0.1\n");
  Daemon proxy({"tinyproxy", "-d", "-c", dir / "conf"});
  ASSERT_TRUE(pel::testing::WaitListening(port, 3000));
  RegSaveUseProxy(1);
  RegSaveProtocolData("http", "127.0.0.1", static_cast<DWORD>(port));
  RegSaveNoProxy("");
  Result r;
  Fetch(peer.Url("/r/0"), r);
  EXPECT_EQ(0, r.end) << r.text;
  EXPECT_EQ("final", r.data);
  const std::string log = pel::testing::ReadFile(dir / "log");
  EXPECT_NE(std::string::npos, log.find("GET " + peer.Url("/r/0") + " HTTP/1.0")) << log;
  RegSaveNoProxy("127.0.0.1");  // listed hosts go direct: the proxy sees nothing more
  Result direct;
  Fetch(peer.Url("/r/1"), direct);
  EXPECT_EQ(0, direct.end);
  EXPECT_EQ(std::string::npos, pel::testing::ReadFile(dir / "log").find("/r/1")) << "the listed host went direct";
  RegSaveUseProxy(0);
}

// nginx of its own configuration: an EUC-JP page without a charset, and six chained 302s.
TEST_F(Http, NginxPagesAndRedirects) {
  if (access("/usr/sbin/nginx", X_OK) != 0) GTEST_SKIP() << "nginx is missing (scripts/packages/accessdesk.txt)";
  pel::testing::ScratchDir dir("nginx");
  const int port = pel::testing::FreePort();
  std::string conf = "worker_processes 1;\nerror_log " + (dir / "error.log") + ";\npid " + (dir / "nginx.pid") +
                     ";\nevents { worker_connections 64; }\nhttp {\n access_log off;\n types { text/html html; }\n"
                     " server {\n  listen 127.0.0.1:" + std::to_string(port) + ";\n  root " + (dir / "www") + ";\n";
  for (int i = 6; i > 0; --i)
    conf += "  location = /c" + std::to_string(i) + " { return 302 /c" + std::to_string(i - 1) + "; }\n";
  conf += "  location = /c0 { default_type text/plain; return 200 \"end of chain\"; }\n }\n}\n";
  if (geteuid() == 0) conf = "user root;\n" + conf;  // workers must read the scratch folder
  pel::testing::WriteFile(dir / "nginx.conf", conf);
  std::string euc;
  ASSERT_TRUE(adtest::Tool({"iconv", "-f", "UTF-8", "-t", "EUC-JP"}, "<html>\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\n</html>\n", &euc));
  std::filesystem::create_directories(dir / "www");
  pel::testing::WriteFile(dir / "www/euc.html", euc);
  Daemon server({"nginx", "-p", dir.path(), "-c", dir / "nginx.conf", "-g", "daemon off;"});
  ASSERT_TRUE(pel::testing::WaitListening(port, 3000));
  const std::string base = "http://127.0.0.1:" + std::to_string(port);
  Result page;
  Fetch(base + "/euc.html", page);
  EXPECT_EQ(0, page.end) << page.text;
  std::string sjis;
  ASSERT_TRUE(adtest::Tool({"iconv", "-f", "EUC-JP", "-t", "CP932"}, euc, &sjis));
  std::string crlf;
  for (char c : sjis) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(crlf, page.data);
  EXPECT_EQ("text/html", page.type);
  Result chain;
  Fetch(base + "/c6", chain);
  EXPECT_EQ(-1, chain.end) << "the sixth 302 ends the access";
  EXPECT_EQ(302, chain.status);
  EXPECT_EQ("", chain.data);
  Result five;
  Fetch(base + "/c5", five);
  EXPECT_EQ("end of chain", five.data);
}

// adfetch with automatic dial-up on, its dial answered by a host's dial procedure: the entry is
// dialled before the request goes out, a scripted failure of the dial is the request's failure
// and nothing reaches the server, and with dial-up off nothing dials.
TEST_F(Http, AdfetchDialsBeforeItsRequest) {
  if (access("/usr/sbin/nginx", X_OK) != 0) GTEST_SKIP() << "nginx is missing (scripts/packages/accessdesk.txt)";
  pel::testing::ScratchDir dir("nginxd");
  const int port = pel::testing::FreePort();
  std::string conf = "worker_processes 1;\nerror_log " + (dir / "error.log") + ";\npid " + (dir / "nginx.pid") +
                     ";\nevents { worker_connections 64; }\nhttp {\n access_log " + (dir / "access.log") +
                     ";\n server {\n  listen 127.0.0.1:" + std::to_string(port) +
                     ";\n  location = /page { default_type text/plain; return 200 \"dialled\"; }\n }\n}\n";
  if (geteuid() == 0) conf = "user root;\n" + conf;
  pel::testing::WriteFile(dir / "nginx.conf", conf);
  Daemon server({"nginx", "-p", dir.path(), "-c", dir / "nginx.conf", "-g", "daemon off;"});
  ASSERT_TRUE(pel::testing::WaitListening(port, 3000));
  pel::testing::SetRegString(HKEY_LOCAL_MACHINE, "Software\\microsoft\\RAS\\currentversion", "PathName",
                             "%SystemRoot%\\system32\\ras");
  pel::testing::WriteFile(pel::StatePath("windows/system32/ras/rasphone.pbk"), "[.]\n\n[ISP]\n");
  HMODULE phoneline = LoadLibraryA("phoneline.dll");
  ASSERT_NE(phoneline, nullptr);
  auto setDefaultUser =
      reinterpret_cast<int (*)(const char*, const char*, const char*, int)>(GetProcAddress(phoneline, "DSetDefaultUser"));
  ASSERT_NE(setDefaultUser, nullptr);
  ASSERT_EQ(setDefaultUser("ISP", "u", "secret", 1), 0);
  ASSERT_TRUE(RegSaveDialupConnect(0));
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/page";
  auto requests = [&] {
    std::string log = pel::testing::ReadFile(dir / "access.log");
    return std::count(log.begin(), log.end(), '\n');
  };
  auto fetch = [&] { return pel::testing::RunCaptured({pel::testing::BinPath("adfetch"), "--dial", "ISP", url}, dir.path()); };
  auto dialtool = [&](const std::vector<std::string>& args) {
    std::vector<std::string> argv{pel::testing::BinPath("dialtool")};
    argv.insert(argv.end(), args.begin(), args.end());
    return pel::testing::RunCaptured(argv, dir.path());
  };

  auto dialled = fetch();
  EXPECT_EQ(dialled.code, 0) << dialled.err;
  EXPECT_EQ(dialled.out, "dialled");
  size_t dial = dialled.err.find("dial mode 1 entry ISP result 0\n"), end = dialled.err.find("end 0");
  ASSERT_NE(dial, std::string::npos) << dialled.err;
  EXPECT_LT(dial, end);
  EXPECT_EQ(dialled.err.find("dial", dial + 1), std::string::npos) << "one dial: " << dialled.err;
  EXPECT_EQ(dialled.err.find("secret"), std::string::npos);
  EXPECT_EQ(requests(), 1);
  EXPECT_EQ(dialtool({"status", "ISP"}).code, 0) << "the connection stays up";
  // Connected already: the next fetch does not dial.
  auto again = fetch();
  EXPECT_EQ(again.code, 0);
  EXPECT_EQ(again.err.find("dial mode"), std::string::npos) << again.err;
  ASSERT_EQ(dialtool({"hangup", "ISP"}).code, 0);

  ASSERT_EQ(dialtool({"script", "ISP", "0 2 5:691"}).code, 0);
  auto refused = fetch();
  EXPECT_EQ(refused.code, 1);
  EXPECT_NE(refused.err.find("dial mode 1 entry ISP result 691\n"), std::string::npos) << refused.err;
  EXPECT_EQ(refused.err.find("dial", refused.err.find("result 691") + 1), std::string::npos)
      << "the reason's probe does not dial again: " << refused.err;
  EXPECT_NE(refused.err.find("end -1\nerror 0"), std::string::npos) << refused.err;
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(requests(), 2) << "nothing was sent after the failed dial";

  ASSERT_TRUE(RegSaveDialupConnect(1));
  auto off = fetch();
  EXPECT_EQ(off.code, 0) << off.err;
  EXPECT_EQ(off.err.find("dial mode"), std::string::npos) << off.err;
  EXPECT_EQ(requests(), 3);
  FreeLibrary(phoneline);
}

// The web cache across processes: one fetch stores a copy and its index line, the next process
// is served that copy with the server gone.
TEST_F(Http, CacheCopyServesAnotherProcess) {
  if (access("/usr/sbin/nginx", X_OK) != 0) GTEST_SKIP() << "nginx is missing (scripts/packages/accessdesk.txt)";
  pel::testing::ScratchDir dir("nginxc");
  // The cache folder as users have it, on a drive (C: is the state root's drive_c).
  RegSaveCacheDir("C:\\webcache");
  RegSaveCacheMode(2);
  const int port = pel::testing::FreePort();
  std::string conf = "worker_processes 1;\nerror_log " + (dir / "error.log") + ";\npid " + (dir / "nginx.pid") +
                     ";\nevents { worker_connections 64; }\nhttp {\n access_log " + (dir / "access.log") +
                     ";\n types { text/plain txt; }\n server {\n  listen 127.0.0.1:" + std::to_string(port) +
                     ";\n  root " + (dir / "www") + ";\n }\n}\n";
  if (geteuid() == 0) conf = "user root;\n" + conf;
  pel::testing::WriteFile(dir / "nginx.conf", conf);
  std::filesystem::create_directories(dir / "www");
  std::string text;
  for (int i = 0; i < 400; ++i) text += "line " + std::to_string(i) + " of the cached page\n";
  pel::testing::WriteFile(dir / "www/page.txt", text);
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/page.txt";
  pel::testing::ProgramRun first{};
  {
    Daemon server({"nginx", "-p", dir.path(), "-c", dir / "nginx.conf", "-g", "daemon off;"});
    ASSERT_TRUE(pel::testing::WaitListening(port, 3000));
    first = pel::testing::RunCaptured({pel::testing::BinPath("adfetch"), "--cache", url}, dir.path());
    ASSERT_EQ(0, first.code) << first.err;
    EXPECT_NE(std::string::npos, first.err.find("cache-state 0")) << first.err;
    // With the cache open here, two joined requests of a new page make one fetch.
    ASSERT_TRUE(InitCacheData());
    RegSaveCacheMode(1);
    Result one, two;
    const std::string other = "http://127.0.0.1:" + std::to_string(port) + "/page.txt#again/x";
    ASSERT_NE(nullptr, RequestURL(other.c_str(), ACC_NO_DELAY, nullptr, 0, nullptr, 0, &Note, reinterpret_cast<LPARAM>(&one), 0));
    ASSERT_NE(nullptr, RequestURL(other.c_str(), ACC_NO_DELAY, nullptr, 0, nullptr, 0, &Note, reinterpret_cast<LPARAM>(&two), 0));
    ASSERT_TRUE(WaitCleanupAccess());
    EXPECT_EQ(one.data, two.data);
    EXPECT_EQ(one.data, first.out);
    TerminateCacheData();
    RegSaveCacheMode(2);
    std::string log = pel::testing::ReadFile(dir / "access.log");
    size_t fetches = 0;
    for (size_t at = log.find("GET /page.txt"); at != std::string::npos; at = log.find("GET /page.txt", at + 1)) ++fetches;
    EXPECT_EQ(2u, fetches) << log;
  }
  std::string index = pel::testing::ReadFile(*pel::win32::DriveFolder('C') + "/webcache/CchMgr20.dat");
  EXPECT_EQ(0u, index.find("Lookwell3.0 Cache Management Data/1\r\n" + url + "\tQCH")) << index;
  RegSaveCacheMode(1);
  auto second = pel::testing::RunCaptured({pel::testing::BinPath("adfetch"), "--cache", url}, dir.path());
  EXPECT_EQ(0, second.code) << second.err;
  EXPECT_TRUE(first.out == second.out) << second.out.size() << " bytes served";
  EXPECT_NE(std::string::npos, second.err.find("cache-state 1")) << second.err;
  // Without the cache open the process finds no copy.
  auto closed = pel::testing::RunCaptured({pel::testing::BinPath("adfetch"), url}, dir.path());
  EXPECT_EQ(1, closed.code);
}

// Cookies across processes: one process takes a cookie from nginx, the next sends it back, and
// it is in Cookie.dat after both; a cookie a server sets for a domain it is not in is refused.
TEST_F(Http, CookiesAcrossProcesses) {
  if (access("/usr/sbin/nginx", X_OK) != 0) GTEST_SKIP() << "nginx is missing (scripts/packages/accessdesk.txt)";
  pel::testing::ScratchDir dir("nginxk");
  RegSaveCacheDir("C:\\cookies");
  RegSaveCookieAccept(1);
  const int port = pel::testing::FreePort();
  const std::string p = std::to_string(port);
  std::string conf = "worker_processes 1;\nerror_log " + (dir / "error.log") + ";\npid " + (dir / "nginx.pid") +
                     ";\nevents { worker_connections 64; }\nhttp {\n log_format c '$request_uri [$http_cookie]';\n"
                     " access_log " + (dir / "access.log") + " c;\n server {\n  listen 127.0.0.1:" + p +
                     ";\n  listen 127.0.0.2:" + p + ";\n"
                     "  location = /set { add_header Set-Cookie \"sid=abc; path=/; expires=Wed, 09 Jun 2027 10:18:14 GMT\";"
                     " default_type text/plain; return 200 \"set\"; }\n"
                     "  location = /evil { add_header Set-Cookie \"evil=1; domain=example.com; path=/; expires=Wed, 09 Jun 2038 "
                     "10:18:14 GMT\"; default_type text/plain; return 200 \"evil\"; }\n"
                     "  location = /get { default_type text/plain; return 200 \"got\"; }\n }\n}\n";
  if (geteuid() == 0) conf = "user root;\n" + conf;
  pel::testing::WriteFile(dir / "nginx.conf", conf);
  Daemon server({"nginx", "-p", dir.path(), "-c", dir / "nginx.conf", "-g", "daemon off;"});
  ASSERT_TRUE(pel::testing::WaitListening(port, 3000));
  const std::string base = "http://127.0.0.1:" + p;
  for (const std::string& url : {base + "/set", "http://127.0.0.2:" + p + "/evil", base + "/get"}) {
    auto run = pel::testing::RunCaptured({pel::testing::BinPath("adfetch"), url}, dir.path());
    ASSERT_EQ(0, run.code) << url << run.err;
  }
  std::string log = pel::testing::ReadFile(dir / "access.log");
  EXPECT_NE(std::string::npos, log.find("/get [sid=abc]")) << log;
  std::string file = pel::testing::ReadFile(*pel::win32::DriveFolder('C') + "/cookies/Cookie.dat");
  EXPECT_EQ(0u, file.find("Lookwell2.0 Cookie Data/1\r\n127.0.0.1\t/\t27-06-09 ")) << file;
  EXPECT_NE(std::string::npos, file.find("\tsid\tabc\r\n"));
  EXPECT_EQ(std::string::npos, file.find("evil")) << file;
  RegSaveCookieAccept(0);
}

namespace {
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}
}  // namespace

// Against a server that takes 2 s per answer: the sixth request and a joined one wait.
TEST_F(Http, TheLimitAndJoiningOnASlowServer) {
  Result r[6], again;
  for (int i = 0; i < 6; ++i) {
    const std::string url = peer.Url("/slow?" + std::to_string(i));
    ASSERT_NE(nullptr, RequestURL(url.c_str(), ACC_NO_DELAY, nullptr, 0, nullptr, 0, &Note, reinterpret_cast<LPARAM>(&r[i]), 0));
  }
  const std::string same = peer.Url("/slow?0");
  ASSERT_NE(nullptr, RequestURL(same.c_str(), ACC_NO_DELAY, nullptr, 0, nullptr, 0, &Note, reinterpret_cast<LPARAM>(&again), 0));
  EXPECT_EQ(7, GetAccessCount());
  ASSERT_TRUE(WaitCleanupAccess());
  // Five at the peer at once, never more: the sixth and the joined one start only when one of
  // them ends. The peer counts its answers under way (a count looked at from here at one moment
  // depends on how fast a loaded machine runs this thread).
  size_t most = 0;
  const std::string heads = peer.Heads();
  for (size_t at = heads.find("in flight "); at != std::string::npos; at = heads.find("in flight ", at + 1))
    most = std::max(most, static_cast<size_t>(std::strtoul(heads.c_str() + at + 10, nullptr, 10)));
  EXPECT_EQ(5u, most) << "five run, the sixth and the joined one wait\n" << heads;
  for (Result& x : r) EXPECT_EQ("slow", x.data);
  EXPECT_EQ("slow", again.data);
  EXPECT_EQ(2u, Count(peer.Heads(), "GET /slow?0 ")) << "the joined request is loaded after the first";
}

namespace {
struct Asked {
  int times = 0;
  std::string target, user;
} asked;
// The user's answer to the login dialog: what was shown is kept, a login is typed.
INT_PTR TypeLogin(accessdesk::login::CLoginDialog* d) {
  ++asked.times;
  asked.target = std::string(d->target);
  asked.user = std::string(d->user);
  d->user = "alice";
  d->password = "secret";
  return IDOK;
}
}  // namespace

// nginx auth_basic pages: a typed login loads the page, another process of the same application
// gets it from the shared store unasked, and a realm the store has no login for asks again,
// the dialog only filled in with the host's other login.
TEST_F(Http, StoredLoginsAgainstNginxAuthBasic) {
  if (access("/usr/sbin/nginx", X_OK) != 0 || access("/usr/bin/htpasswd", X_OK) != 0)
    GTEST_SKIP() << "nginx or htpasswd is missing (scripts/packages/accessdesk.txt, accessdesk3.txt)";
  pel::testing::ScratchDir dir("nginxa");
  ASSERT_EQ(0, pel::testing::RunCaptured({"htpasswd", "-cb", dir / "users", "alice", "secret"}, dir.path()).code);
  std::filesystem::create_directories(dir / "www/members");
  std::filesystem::create_directories(dir / "www/other");
  pel::testing::WriteFile(dir / "www/members/page.txt", "members");
  pel::testing::WriteFile(dir / "www/other/page.txt", "other");
  const int port = pel::testing::FreePort();
  const std::string p = std::to_string(port);
  std::string conf = "worker_processes 1;\nerror_log " + (dir / "error.log") + ";\npid " + (dir / "nginx.pid") +
                     ";\nevents { worker_connections 64; }\nhttp {\n log_format a '$request_uri [$remote_user] $status';\n"
                     " access_log " + (dir / "access.log") + " a;\n server {\n  listen 127.0.0.1:" + p +
                     ";\n  root " + (dir / "www") + ";\n  default_type text/plain;\n"
                     "  location /members/ { auth_basic \"Members\"; auth_basic_user_file " + (dir / "users") + "; }\n"
                     "  location /other/ { auth_basic \"Other\"; auth_basic_user_file " + (dir / "users") + "; }\n"
                     " }\n}\n";
  if (geteuid() == 0) conf = "user root;\n" + conf;
  pel::testing::WriteFile(dir / "nginx.conf", conf);
  Daemon server({"nginx", "-p", dir.path(), "-c", dir / "nginx.conf", "-g", "daemon off;"});
  ASSERT_TRUE(pel::testing::WaitListening(port, 3000));
  const std::string base = "http://127.0.0.1:" + p;
  SetAppNameToVidOze("AuthTestApp");

  Result refused;
  Fetch(base + "/members/page.txt", refused);  // silent: nobody to ask
  EXPECT_EQ(-1, refused.end);
  ClearCanceledAuth();

  SetSilentMode(FALSE);
  accessdesk::login::SetDialogRunner(&TypeLogin);
  Result typed;
  Fetch(base + "/members/page.txt", typed);
  EXPECT_EQ(0, typed.end);
  EXPECT_EQ("members", typed.data);
  EXPECT_EQ(1, asked.times);
  EXPECT_EQ("対象 : 127.0.0.1:" + p + " (Members)", asked.target);
  EXPECT_EQ("", asked.user);

  auto fetch = [&](std::vector<std::string> args) {
    args.insert(args.begin(), pel::testing::BinPath("adfetch"));
    return pel::testing::RunCaptured(args, dir.path());
  };
  auto shared = fetch({"--app", "AuthTestApp", base + "/members/page.txt"});
  EXPECT_EQ(0, shared.code) << shared.err;
  EXPECT_NE(std::string::npos, shared.out.find("members")) << shared.out;
  EXPECT_NE(0, fetch({"--app", "SomeOtherApp", base + "/members/page.txt"}).code);

  Result other;
  Fetch(base + "/other/page.txt", other);
  EXPECT_EQ("other", other.data);
  EXPECT_EQ(2, asked.times) << "another realm asks";
  EXPECT_EQ("対象 : 127.0.0.1:" + p + " (Other)", asked.target);
  EXPECT_EQ("alice", asked.user) << "the host's login fills the dialog in";
  accessdesk::login::SetDialogRunner(nullptr);
  SetSilentMode(TRUE);

  std::string log = pel::testing::ReadFile(dir / "access.log");
  EXPECT_EQ(std::string::npos, log.find("/other/page.txt [alice] 401")) << log;
  EXPECT_NE(std::string::npos, log.find("/other/page.txt [-] 401")) << log;
  EXPECT_NE(std::string::npos, log.find("/other/page.txt [alice] 200")) << log;
  EXPECT_EQ(std::string::npos, log.find("[alice] 401")) << log;
}

// A proxy script served by nginx: pages go where it says (through tinyproxy or direct), its
// answers agree with pacparser's, a second process takes the published script over without a
// download, and with the server gone the saved copy serves.
TEST_F(Http, ProxyScriptRoutesAndAgreesWithPacparser) {
  if (access("/usr/sbin/nginx", X_OK) != 0 || access("/usr/bin/tinyproxy", X_OK) != 0)
    GTEST_SKIP() << "nginx or tinyproxy is missing (scripts/packages/accessdesk.txt)";
  pel::testing::ScratchDir dir("pac");
  const int tp = pel::testing::FreePort();
  pel::testing::WriteFile(dir / "tp.conf", "Port " + std::to_string(tp) + "\nListen 127.0.0.1\nTimeout 10\nLogFile \"" +
                                               (dir / "tp.log") + "\"\nLogLevel Info\nMaxClients 10\nAllow 127.0.0.1\n");
  Daemon proxy({"tinyproxy", "-d", "-c", dir / "tp.conf"});
  const std::string script =
      "function FindProxyForURL(url, host) {\n"
      "  if (shExpMatch(url, '*/via/*')) return 'PROXY 127.0.0.1:" + std::to_string(tp) + "';\n"
      "  if (dnsDomainIs(host, '.example.com')) return 'PROXY proxy.example.com:8080; DIRECT';\n"
      "  if (isPlainHostName(host)) return 'DIRECT';\n"
      "  if (isInNet(host, '10.0.0.0', '255.0.0.0')) return 'PROXY ten:1';\n"
      "  if (localHostOrDomainIs(host, 'www.local.net')) return 'SOCKS s:2';\n"
      "  return 'DIRECT';\n}\n";
  std::filesystem::create_directories(dir / "www/via");
  pel::testing::WriteFile(dir / "www/proxy.pac", script);
  pel::testing::WriteFile(dir / "www/via/page.txt", "via");
  pel::testing::WriteFile(dir / "www/page.txt", "direct");
  const int port = pel::testing::FreePort();
  const std::string p = std::to_string(port);
  std::string conf = "worker_processes 1;\nerror_log " + (dir / "error.log") + ";\npid " + (dir / "nginx.pid") +
                     ";\nevents { worker_connections 64; }\nhttp {\n access_log " + (dir / "access.log") +
                     ";\n server {\n  listen 127.0.0.1:" + p + ";\n  root " + (dir / "www") +
                     ";\n  default_type text/plain;\n }\n}\n";
  if (geteuid() == 0) conf = "user root;\n" + conf;
  pel::testing::WriteFile(dir / "nginx.conf", conf);
  auto server = std::make_unique<Daemon>(std::vector<std::string>{"nginx", "-p", dir.path(), "-c", dir / "nginx.conf", "-g", "daemon off;"});
  ASSERT_TRUE(pel::testing::WaitListening(port, 3000));
  ASSERT_TRUE(pel::testing::WaitListening(tp, 3000));
  const std::string base = "http://127.0.0.1:" + p;
  const std::string pac = base + "/proxy.pac";

  // The other process starts first and waits until the script is published.
  int up[2], down[2];
  ASSERT_EQ(pipe(up), 0);
  ASSERT_EQ(pipe(down), 0);
  pid_t child = fork();
  if (child == 0) {
    char c;
    (void)!read(down[0], &c, 1);
    CAccString text;
    c = static_cast<char>('0' + accessdesk::autoproxy::LoadScript(pac.c_str(), FALSE, FALSE, text));
    (void)!write(up[1], &c, 1);
    _exit(0);
  }

  RegSaveAutoProxyURL(pac.c_str());
  RegSaveUseProxyEx(2);
  RegSaveNoProxy("");
  EXPECT_EQ(1, EntryAutoProxy(nullptr, FALSE, TRUE));
  EXPECT_EQ(1, EntryAutoProxy(nullptr, FALSE, TRUE)) << "unchanged";
  char c = 'x';
  (void)!write(down[1], &c, 1);
  ASSERT_EQ(1, read(up[0], &c, 1));
  waitpid(child, nullptr, 0);
  EXPECT_EQ('3', c) << "the other process takes the published script over";
  const std::string nginxLog = pel::testing::ReadFile(dir / "access.log");
  size_t fetches = 0;
  for (size_t at = nginxLog.find("/proxy.pac"); at != std::string::npos; at = nginxLog.find("/proxy.pac", at + 1))
    ++fetches;
  EXPECT_EQ(1u, fetches) << nginxLog;

  Result via, direct;
  Fetch(base + "/via/page.txt", via);
  Fetch(base + "/page.txt", direct);
  EXPECT_EQ("via", via.data);
  EXPECT_EQ("direct", direct.data);
  const std::string tpLog = pel::testing::ReadFile(dir / "tp.log");
  EXPECT_NE(std::string::npos, tpLog.find(base + "/via/page.txt")) << tpLog;
  EXPECT_EQ(std::string::npos, tpLog.find(base + "/page.txt")) << tpLog;

  const std::pair<const char*, const char*> urls[] = {
      {"http://www.example.com/a", "www.example.com"}, {"http://intranet/", "intranet"},
      {"http://10.2.3.4/x", "10.2.3.4"},               {"http://www/", "www"},
      {"http://host.other.org/via/x", "host.other.org"}, {"http://www.local.net/", "www.local.net"},
      {"https://example.com/", "example.com"}};
  std::string py = "import pacparser\npacparser.init()\npacparser.parse_pac_file('" + (dir / "www/proxy.pac") +
                   "')\n";
  for (const auto& [url, host] : urls) py += std::string("print(pacparser.find_proxy('") + url + "', '" + host + "'))\n";
  std::string expected;
  const bool yardstick = access("/usr/lib/python3/dist-packages/pacparser", F_OK) == 0;
  if (yardstick) {
    ASSERT_TRUE(adtest::Tool({"/usr/bin/python3", "-c", py}, "", &expected)) << "pacparser did not run";
    std::string ours;
    for (const auto& [url, host] : urls) {
      char answer[512];
      ASSERT_TRUE(accessdesk::autoproxy::Query(url, host, TRUE, answer, sizeof answer)) << url;
      ours += std::string(answer) + "\n";
    }
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(expected, ours);
  }

  server.reset();
  EXPECT_EQ(0, EntryAutoProxy(pac.c_str(), TRUE, FALSE)) << "forced without the saved copy";
  EXPECT_EQ(2, EntryAutoProxy(pac.c_str(), TRUE, TRUE)) << "the saved copy";
  char answer[512];
  EXPECT_TRUE(accessdesk::autoproxy::Query("http://intranet/", "intranet", TRUE, answer, sizeof answer));
  RegSaveUseProxyEx(0);
}

// A script that never answers, or grows without end, is stopped and gives no routes.
TEST_F(Http, ProxyScriptsThatRunAwayGiveNoAnswer) {
  for (const char* body : {"function FindProxyForURL(u, h) { for (;;) {} }",
                           "function FindProxyForURL(u, h) { var s = 'x'; for (;;) s = s + s; }"}) {
    pel::testing::WriteFile(accessdesk::autoproxy::SavedCopyPath(), body);
    EXPECT_EQ(2, EntryAutoProxy("http://127.0.0.1:9/none.pac", TRUE, TRUE));
    char answer[512] = "stale";
    EXPECT_FALSE(accessdesk::autoproxy::Query("http://a.example/", "a.example", TRUE, answer, sizeof answer));
  }
}
