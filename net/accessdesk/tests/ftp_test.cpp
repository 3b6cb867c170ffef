// FTP access against real servers (pyftpdlib and vsftpd on 127.0.0.1) and the listing parsers.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "accessdesk/accessdesk.h"
#include "daemons.h"
#include "ftpaccess.h"
#include "gdi/gdi.h"
#include "logindialog.h"
#include "user/controls.h"
#include "user/dialogs.h"
#include "user/messages.h"
#include "user/user.h"
#include "pel/testing.h"
#include "tools.h"

namespace {

struct Entry {
  std::string name;
  int size, year, month, day, hour, minute;
  bool folder;
};

std::vector<Entry> Parse(const std::string& text) {
  std::vector<ListingEntry> folders, files;
  ParseFtpListing(text.data(), text.size(), folders, files);
  std::vector<Entry> out;
  for (auto* list : {&folders, &files})
    for (const ListingEntry& e : *list)
      out.push_back({std::string(e.name), e.size, e.year, e.month, e.day, e.hour, e.minute, list == &folders});
  return out;
}

int ThisYear() {
  std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  return (t.tm_year + 1900) % 100;
}

TEST(FtpListing, UnixAndDosLinesParseAsATable) {
  struct Case {
    const char* line;
    Entry want;
  } cases[] = {
      {"drwxr-xr-x 2 user group 512 Jan 5 12:30 pub\r\n", {"pub/", 512, ThisYear(), 1, 5, 12, 30, true}},
      {"-rw-r--r-- 1 user group 1234 Dec 24 1998 a.txt\r\n", {"a.txt", 1234, 98, 12, 24, 0, 0, false}},
      {"lrwxrwxrwx 1 u g 8 Jan 1 10:00 bin -> usr/bin\r\n", {"bin", 8, ThisYear(), 1, 1, 10, 0, true}},
      {"-rw-r--r--   1 ftp      ftp        100000 Jul 03  2026 name with blanks.bin\n",
       {"name with blanks.bin", 100000, 26, 7, 3, 0, 0, false}},
      // the link count glued to the permissions (byte 10 is no blank)
      {"drwxr-xr-x+12 u g 4096 mar 9 9:05 docs\n", {"docs/", 4096, ThisYear(), 3, 9, 9, 5, true}},
      {"01-05-99  12:30PM       <DIR>          pub\r\n", {"pub/", 0, 99, 1, 5, 12, 30, true}},
      {"01-05-99  09:05PM                 1234 readme.txt\r\n", {"readme.txt", 1234, 99, 1, 5, 21, 5, false}},
      {"12-31-98  12:01AM                   17 a.b\r\n", {"a.b", 17, 98, 12, 31, 12, 1, false}},
  };
  for (const Case& c : cases) {
    std::vector<Entry> got = Parse(c.line);
    ASSERT_EQ(1u, got.size()) << c.line;
    const Entry& e = got[0];
    EXPECT_EQ(c.want.name, e.name) << c.line;
    EXPECT_EQ(c.want.size, e.size) << c.line;
    EXPECT_EQ(c.want.folder, e.folder) << c.line;
    EXPECT_EQ(std::vector<int>({c.want.year, c.want.month, c.want.day, c.want.hour, c.want.minute}),
              std::vector<int>({e.year, e.month, e.day, e.hour, e.minute}))
        << c.line;
  }
  // Skipped: other first characters, an unknown month, "." entries, missing tokens, a short DOS
  // line, and a last line without its line end.
  EXPECT_TRUE(Parse("total 12\r\n-rw-r--r-- 1 u g 5 Foo 1 10:00 x\r\n-rw-r--r-- 1 u g 5 Jan 1 10:00 .\r\n"
                    "-rw-r--r-- 1 u g 5 Jan\r\n01-05-99  12:30PM <DIR>\r\n-rw-r--r-- 1 u g 5 Jan 1 10:00 tail")
                  .empty());
}

TEST(FtpListing, PageHasItsParentLineOnlyBelowTheRootAndEscapesTheWelcome) {
  const std::string listing = "-rw-r--r-- 1 u g 1 Jan 1 10:00 b\r\n-rw-r--r-- 1 u g 1 Jan 1 10:00 A\r\n"
                              "-rw-r--r-- 1 u g 1 Jan 1 10:00 c\r\ndrwxr-xr-x 2 u g 0 Jan 1 10:00 ..\r\n";
  CAccString root, sub;
  BuildFtpListingPage("", listing.c_str(), "h", "/", root);
  BuildFtpListingPage("Welcome <script>x</script>\n", listing.c_str(), "h", "/pub/", sub);
  const std::string r(root), s(sub);
  EXPECT_EQ(std::string::npos, r.find("[Dir Up]")) << "no parent at the root, even when the server lists one";
  EXPECT_NE(std::string::npos, s.find("[Dir Up]"));
  EXPECT_EQ(s.find("[Dir Up]"), s.rfind("[Dir Up]")) << "one parent line";
  const size_t a = s.find(">A</A>"), b = s.find(">b</A>"), c = s.find(">c</A>");
  EXPECT_TRUE(a < b && b < c) << s;
  EXPECT_EQ(std::string::npos, s.find("<script>"));
  EXPECT_NE(std::string::npos, s.find("<HR>\r\nWelcome &lt;script&gt;x&lt;/script&gt;\n<HR>\r\n"));
  EXPECT_EQ(0u, s.find("HTTP/1.0 200 Document follows\r\nContent-Type: text/html\r\n\r\n<HTML>"));
}

struct Result {
  std::mutex lock;
  std::condition_variable changed;
  std::string data, type, text;
  int end = 1;
  int error = 0;
  INT_PTR size = 0;
};

BOOL CALLBACK Note(CAccessObject* a, const char* data, int count, LPARAM user, LPARAM) {
  auto* r = reinterpret_cast<Result*>(user);
  std::lock_guard<std::mutex> hold(r->lock);
  if (count > 0) {
    r->data.append(data, static_cast<size_t>(count));
    r->size = a->dataSize;
  } else {
    r->end = count;
    r->error = static_cast<int>(a->errorCode);
    r->text = a->errorText ? a->errorText : "";
  }
  if (a->contentType) r->type = a->contentType;
  r->changed.notify_all();
  return TRUE;
}

void Fetch(const std::string& url, Result& r) { adtest::FetchWith(url, ACC_NO_DELAY, &Note, r, 60); }

std::string Random(size_t n) {
  std::mt19937 g(7);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(g());
  return s;
}

// A served folder: pub/ with a sub-folder, names of mixed case, markup in a name, random bytes.
class FtpServers : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    SetSilentMode(TRUE);
    RegSaveUseMyAdrsInFTP(0);
    const std::string root = root_ = dir_.path() + "/root";
    ::mkdir(root.c_str(), 0755);
    ::mkdir((root + "/pub").c_str(), 0755);
    ::mkdir((root + "/pub/sub").c_str(), 0755);
    pel::testing::WriteFile(root + "/pub/b.txt", "bee");
    pel::testing::WriteFile(root + "/pub/A.gif", "GIF89a");
    pel::testing::WriteFile(root + "/pub/c.lzh", "c");
    pel::testing::WriteFile(root + "/pub/<b>x", "markup");
    bytes_ = Random(300000);
    pel::testing::WriteFile(root + "/pub/random.bin", bytes_);
    // Names a URL carries escaped: a blank, a percent sign, UTF-8 (as vsftpd and pyftpdlib list them).
    pel::testing::WriteFile(root + "/pub/a b.txt", "a blank in the name");
    pel::testing::WriteFile(root + "/pub/100%.txt", "a percent sign");
    pel::testing::WriteFile(root + "/pub/\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt", "a UTF-8 name");
    pel::testing::WriteFile(root + "/top.txt", "in the login folder");
    port_ = adtest::FreePort();
    const std::string kind = GetParam();
    std::vector<std::string> argv;
    if (kind == "pyftpdlib") {
      argv = {"/usr/bin/python3", "-m", "pyftpdlib", "-i", "127.0.0.1", "-p", std::to_string(port_), "-d", root};
    } else {
      // vsftpd unprivileged cannot change its root: "/" stays the system's. Started by root it
      // is rooted in the served folder and reads it as the user ftp.
      const bool rooted = kind == "vsftpd-rooted";
      if (rooted && geteuid() != 0) GTEST_SKIP() << "vsftpd changes its root only when root starts it";
      if (rooted) {
        namespace fs = std::filesystem;
        fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
        for (const auto& e : fs::recursive_directory_iterator(root))
          fs::permissions(e.path(), fs::perms::group_read | fs::perms::others_read |
                                        (e.is_directory() ? fs::perms::group_exec | fs::perms::others_exec : fs::perms::none),
                          fs::perm_options::add);
      }
      const std::string conf = dir_.path() + "/vsftpd.conf";
      std::ofstream f(conf);
      f << "listen=YES\nlisten_address=127.0.0.1\nlisten_port=" << port_ << "\nbackground=NO\n"
        << (rooted ? "ftp_username=ftp\n" : "run_as_launching_user=YES\n") << "anonymous_enable=YES\nanon_root=" << root
        << "\nno_anon_password=YES\nlocal_enable=NO\nwrite_enable=NO\nseccomp_sandbox=NO\nxferlog_enable=NO\n"
           "connect_from_port_20=NO\nanon_world_readable_only=NO\nisolate=NO\nisolate_network=NO\n";
      f.close();
      argv = {"/usr/sbin/vsftpd", conf};
    }
    const int port = port_;
    server_ = std::make_unique<adtest::Daemon>(argv, dir_.path() + "/server.log",
                                               [port] { return adtest::Greeting(port).rfind("220", 0) == 0; });
    if (!server_->Problem().empty()) GTEST_SKIP() << server_->Problem();
  }
  void TearDown() override {
    EXPECT_TRUE(WaitCleanupAccess());
    SetSilentMode(FALSE);
  }
  // A URL's path is relative to the login folder, also where vsftpd runs unprivileged and so
  // unrooted (its "/" is the system's, its login folder the served one).
  std::string Url(const std::string& path) const { return "ftp://127.0.0.1:" + std::to_string(port_) + path; }

  pel::testing::ScratchDir dir_{"ftp"};
  std::unique_ptr<adtest::Daemon> server_;
  std::string bytes_, root_;
  int port_ = 0;
};

TEST_P(FtpServers, FolderBecomesTheListingPage) {
  Result r;
  Fetch(Url("/pub/"), r);
  ASSERT_EQ(0, r.end) << r.text;
  EXPECT_EQ("text/html", r.type);
  const std::string& page = r.data;
  EXPECT_NE(std::string::npos, page.find("<TITLE>" + Url("/pub/") + " の一覧</TITLE>")) << page;
  EXPECT_NE(std::string::npos, page.find("<A HREF=\"../\">親ディレクトリ</A>"));
  EXPECT_NE(std::string::npos, page.find("<A HREF=\"sub/\">sub/</A>"));
  const size_t a = page.find(">A.gif</A>"), b = page.find(">b.txt</A>"), c = page.find(">c.lzh</A>");
  ASSERT_NE(std::string::npos, c);
  EXPECT_TRUE(a < b && b < c) << "names sorted without case";
  EXPECT_NE(std::string::npos, page.find("ALT=\"[Image]\"><A HREF=\"A.gif\">"));
  EXPECT_NE(std::string::npos, page.find("     300000 ﾊﾞｲﾄ  "));
  EXPECT_NE(std::string::npos, page.find("<A HREF=\"%3Cb%3Ex\">&lt;b&gt;x</A>")) << "a name is text";
  EXPECT_EQ(std::string::npos, page.find("<b>x"));
}

TEST_P(FtpServers, FileArrivesByteForByte) {
  Result r;
  Fetch(Url("/pub/random.bin"), r);
  ASSERT_EQ(0, r.end) << r.text;
  EXPECT_TRUE(r.data == bytes_) << "got " << r.data.size() << " bytes";
  // The real program, as a user runs it.
  pel::testing::ScratchDir run("adfetch");
  auto out = pel::testing::RunCaptured({pel::testing::BinPath("adfetch"), Url("/pub/random.bin")}, run.path());
  EXPECT_EQ(0, out.code) << out.err;
  EXPECT_TRUE(out.out == bytes_);
}

TEST_P(FtpServers, MissingFileFailsWithItsName) {
  Result missing;
  Fetch(Url("/pub/none.txt"), missing);
  EXPECT_EQ(-1, missing.end);
  EXPECT_EQ(9999, missing.error);
  EXPECT_NE(std::string::npos, missing.text.find("/pub/none.txt")) << missing.text;
}

// The login folder, folders and files by name (escaped and UTF-8 ones too), each as curl gets
// it; the listing's links, followed, lead to the files they name.
TEST_P(FtpServers, PathsAreTheLoginFoldersAndNamesKeepTheirBytes) {
  const std::string utf8 = "%E6%97%A5%E6%9C%AC%E8%AA%9E.txt";
  Result top, pub;
  Fetch(Url("/"), top);
  ASSERT_EQ(0, top.end) << top.text;
  EXPECT_NE(std::string::npos, top.data.find("<A HREF=\"top.txt\">top.txt</A>")) << "the login folder: " << top.data;
  EXPECT_EQ(std::string::npos, top.data.find("<A HREF=\"etc/\">")) << "never the system's root";
  Fetch(Url("/pub/"), pub);
  ASSERT_EQ(0, pub.end) << pub.text;
  EXPECT_NE(std::string::npos, pub.data.find("<A HREF=\"a%20b.txt\">a b.txt</A>")) << pub.data;
  EXPECT_NE(std::string::npos, pub.data.find("<A HREF=\"100%25.txt\">100%.txt</A>"));
  EXPECT_NE(std::string::npos, pub.data.find("<A HREF=\"" + utf8 + "\">日本語.txt</A>")) << "shown in the system's text";
  struct Case {
    std::string path, bytes;
  } cases[] = {
      {"/top.txt", "in the login folder"},
      {"/pub/a%20b.txt", "a blank in the name"},
      {"/pub/100%25.txt", "a percent sign"},
      {"/pub/" + utf8, "a UTF-8 name"},
      {"/pub/random.bin", bytes_},
  };
  pel::testing::ScratchDir run("curl");
  for (const Case& c : cases) {
    Result r;
    Fetch(Url(c.path), r);
    EXPECT_EQ(0, r.end) << c.path << " " << r.text;
    auto curl = pel::testing::RunCaptured({"curl", "-s", Url(c.path)}, run.path());
    EXPECT_EQ(0, curl.code) << c.path;
    EXPECT_TRUE(curl.out == c.bytes) << "curl, " << c.path;
    EXPECT_TRUE(r.data == curl.out) << c.path << ": " << r.data.size() << " bytes";
  }
  // The page's own link, resolved against its base, is the file.
  const size_t at = pub.data.find("<A HREF=\"" + utf8);
  CAccString linked;
  ASSERT_TRUE(GetEntireURL(Url("/pub/").c_str(), pub.data.substr(at + 9, utf8.size()).c_str(), linked));
  Result followed;
  Fetch(std::string(linked), followed);
  EXPECT_EQ("a UTF-8 name", followed.data) << linked;
}

INSTANTIATE_TEST_SUITE_P(Peers, FtpServers, ::testing::Values("pyftpdlib", "vsftpd", "vsftpd-rooted"));

// A listener that notes whether anyone connected.
class Listener {
 public:
  Listener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 4) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0)
      port_ = ntohs(a.sin_port);
  }
  ~Listener() { ::close(fd_); }
  bool Connected() const {
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1;
  }
  int port() const { return port_; }

 private:
  int fd_ = -1, port_ = 0;
};

TEST(FtpLogin, LineEndsInTheUrlsUserOrPasswordAreRefusedBeforeConnecting) {
  SetSilentMode(TRUE);
  Listener server;
  ASSERT_NE(0, server.port());
  const std::string host = "127.0.0.1:" + std::to_string(server.port());
  for (const std::string& url : {"ftp://u%0D%0ADELE%20x@" + host + "/pub/", "ftp://u:p%0AQUIT@" + host + "/"}) {
    Result r;
    Fetch(url, r);
    EXPECT_EQ(-1, r.end) << url;
    EXPECT_FALSE(server.Connected()) << url;
  }
  EXPECT_TRUE(WaitCleanupAccess());
  SetSilentMode(FALSE);
}

}  // namespace

namespace {

// pyftpdlib with one user: the URL's login, a wrong one, and the login stored for the host.
TEST(FtpLogin, UrlLoginStoredLoginAndRefusal) {
  SetSilentMode(TRUE);
  pel::testing::ScratchDir dir("ftplogin"), logs("ftplogin-log");
  pel::testing::WriteFile(dir.path() + "/x.txt", "secret file");
  const int port = adtest::FreePort();
  adtest::Daemon server({"/usr/bin/python3", "-m", "pyftpdlib", "-i", "127.0.0.1", "-p", std::to_string(port), "-d",
                         dir.path(), "-u", "hanako", "-P", "pa ss"},
                        logs.path() + "/server.log",
                        [port] { return adtest::Greeting(port).rfind("220", 0) == 0; });
  if (!server.Problem().empty()) GTEST_SKIP() << server.Problem();
  const std::string host = "127.0.0.1:" + std::to_string(port);
  Result given, wrong, anonymous, stored;
  Fetch("ftp://hanako:pa%20ss@" + host + "/x.txt", given);
  EXPECT_EQ(0, given.end) << given.text;
  EXPECT_EQ("secret file", given.data);
  Fetch("ftp://hanako:nope@" + host + "/x.txt", wrong);
  EXPECT_EQ(-1, wrong.end) << "a refused login in silent mode";  // (the server makes a refusal wait)
  EXPECT_EQ(0u, wrong.text.find("ログインできませんでした。")) << wrong.text;
  Fetch("ftp://" + host + "/x.txt", anonymous);
  EXPECT_EQ(-1, anonymous.end) << "no anonymous login on this server";
  ASSERT_TRUE(SetAuthData("127.0.0.1", "", "hanako", "pa ss", FALSE, 1));
  Fetch("ftp://" + host + "/x.txt", stored);
  EXPECT_EQ(0, stored.end) << stored.text;
  EXPECT_EQ("secret file", stored.data);
  EXPECT_TRUE(WaitCleanupAccess());
  SetSilentMode(FALSE);
}

}  // namespace

namespace {

TEST(FtpScripted, WelcomeIsTextAnd125OpensTheData) {
  SetSilentMode(TRUE);
  pel::testing::ScratchDir logs("ftp125");
  const std::string log = logs.path() + "/server.log";
  int port = 0;
  adtest::Daemon server({"/usr/bin/python3", pel::testing::DataPath("ftpd125.py")}, log, [&port, &log] {
    std::ifstream in(log);
    in >> port;
    return port > 0;
  });
  if (!server.Problem().empty()) GTEST_SKIP() << server.Problem();
  const std::string base = "ftp://127.0.0.1:" + std::to_string(port);
  Result listing, file;
  Fetch(base + "/pub/", listing);
  ASSERT_EQ(0, listing.end) << listing.text;
  EXPECT_NE(std::string::npos, listing.data.find("<HR>\r\nWelcome &lt;b&gt;guest&lt;/b&gt; &amp; co\r\n\r\n<HR>\r\n"))
      << listing.data;
  EXPECT_NE(std::string::npos, listing.data.find(">f.txt</A>"));
  Fetch(base + "/pub/f.txt", file);
  ASSERT_EQ(0, file.end) << file.text;
  EXPECT_EQ("hello", file.data);
  EXPECT_EQ(5, file.size) << "the size the reply names";
  EXPECT_TRUE(WaitCleanupAccess());
  SetSilentMode(FALSE);
}

}  // namespace

namespace {

std::string g_serverMessage;
int g_again = IDYES;
int AnswerFailed(const char* message) {
  g_serverMessage = message;
  return g_again;
}
INT_PTR TypeRightLogin(accessdesk::login::CLoginDialog* d) {
  d->user = "hanako";
  d->password = "right";
  return IDOK;
}

TEST(FtpLogin, RefusedLoginAsksAgainOnTheSameConnection) {
  pel::testing::ScratchDir dir("ftpagain"), logs("ftpagain-log");
  pel::testing::WriteFile(dir.path() + "/x.txt", "second try");
  const int port = adtest::FreePort();
  adtest::Daemon server({"/usr/bin/python3", "-m", "pyftpdlib", "-i", "127.0.0.1", "-p", std::to_string(port), "-d",
                         dir.path(), "-u", "hanako", "-P", "right"},
                        logs.path() + "/server.log", [port] { return adtest::Greeting(port).rfind("220", 0) == 0; });
  if (!server.Problem().empty()) GTEST_SKIP() << server.Problem();
  SetSilentMode(FALSE);
  SetFtpLoginFailedRunner(&AnswerFailed);
  accessdesk::login::SetDialogRunner(&TypeRightLogin);
  const std::string url = "ftp://hanako:wrong@127.0.0.1:" + std::to_string(port) + "/x.txt";
  Result again, givenUp;
  g_again = IDYES;
  Fetch(url, again);
  EXPECT_EQ(0, again.end) << again.text;
  EXPECT_EQ("second try", again.data);
  EXPECT_NE(std::string::npos, g_serverMessage.find("Authentication failed.\r\n")) << g_serverMessage;
  g_again = IDNO;
  Fetch(url, givenUp);
  EXPECT_EQ(-1, givenUp.end);
  accessdesk::login::SetDialogRunner(nullptr);
  SetFtpLoginFailedRunner(nullptr);
  EXPECT_TRUE(WaitCleanupAccess());
  SetSilentMode(FALSE);
}

TEST(FtpLogin, LoginFailedDialogShowsTheServersWords) {
  HWND dlg = CreateFtpLoginFailedDialog("Login incorrect.\r\nTry again later.\r\n", nullptr);
  ASSERT_NE(nullptr, dlg);
  ShowWindow(dlg, SW_SHOW);
  char text[256];
  GetDlgItemTextA(dlg, 1007, text, sizeof text);
  EXPECT_STREQ("Login incorrect.\r\nTry again later.\r\n", text);
  GetDlgItemTextA(dlg, IDYES, text, sizeof text);
  EXPECT_STREQ("はい", text);
  EXPECT_EQ("", pel::gdi::LookFaults(dlg));
  if (const char* keep = getenv("PEL_KEEP_PNG")) pel::gdi::SaveWindowPng(dlg, std::string(keep) + "/ftp-login-failed.png");
  SendMessageA(dlg, WM_COMMAND, IDNO, 0);
  EXPECT_FALSE(IsWindow(dlg));
}

}  // namespace

namespace {

TEST(FtpLogin, AnonymousPasswordFromAMissingMailAddressFails) {
  SetSilentMode(TRUE);
  RegSaveUseMyAdrsInFTP(1);
  RegSaveMailAddress("");
  Result r;
  Fetch("ftp://127.0.0.1:1/pub/", r);  // nothing listens there: the check comes first
  EXPECT_EQ(-1, r.end);
  EXPECT_EQ(9999, r.error);
  EXPECT_EQ(0u, r.text.find("あなたのメールアドレスが設定されていません。")) << r.text;
  RegSaveUseMyAdrsInFTP(0);
  EXPECT_TRUE(WaitCleanupAccess());
  SetSilentMode(FALSE);
}

}  // namespace
