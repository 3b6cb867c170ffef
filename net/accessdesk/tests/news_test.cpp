// The news session and the news loader against a scripted NNTP peer (tests/data/nntpd.py).
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "accessdesk/accessdesk.h"
#include "daemons.h"
#include "pel/testing.h"
#include "tools.h"

namespace {

class News : public ::testing::Test {
 protected:
  void SetUp() override {
    SetSilentMode(TRUE);
    const std::string log = dir_.path() + "/server.log";
    lines_ = dir_.path() + "/lines.log";
    // The peer's log supplies the port number. As long as no number is there, the read leaves
    // port_ at 0 and the check reports "not ready"; the file is opened afresh on each try.
    peer_ = std::make_unique<adtest::Daemon>(
        std::vector<std::string>{"/usr/bin/python3", pel::testing::DataPath("nntpd.py"), lines_}, log,
        [this, log] {
          std::ifstream in(log);
          in >> port_;
          return port_ > 0;
        });
    if (!peer_->Problem().empty()) GTEST_SKIP() << peer_->Problem();
  }
  void TearDown() override {
    // Accesses must be finished before the peer and its folder go away with the fixture's members,
    // which happens after this.
    EXPECT_TRUE(WaitCleanupAccess());
    SetSilentMode(FALSE);
  }
  // The whole reply of the last command, read in small pieces.
  static std::string Reply(CAccNewsSession& s, int* last = nullptr) {
    std::string out;
    // Seven bytes is shorter than the replies in these tests, so status lines and terminators are
    // split between calls.
    char b[7];
    int n;
    while ((n = s.ReadResponse(b, sizeof b)) > 0) out.append(b, static_cast<size_t>(n));
    // The value that ended the loop tells a complete reply (0) from a failed one (negative).
    if (last) *last = n;
    return out;
  }
  // Everything the peer has logged so far. The file is read again on each call because the peer
  // keeps adding to it.
  std::string Lines() {
    std::ifstream in(lines_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Declared before peer_, so it is destroyed after it: the peer stops while its log folder still
  // exists.
  pel::testing::ScratchDir dir_{"news"};
  std::unique_ptr<adtest::Daemon> peer_;
  std::string lines_;
  int port_ = 0;
};

TEST_F(News, SessionCommandsAndTheirReplies) {
  CAccNewsSession s;
  ASSERT_TRUE(s.Connect("127.0.0.1", port_)) << s.errorText;
  // The greeting is read like the reply to a command, and has to be taken before the first real
  // reply.
  EXPECT_EQ("200 fake news ready\r\n", Reply(s));
  // A command number outside the known ones is turned down without touching the connection; the
  // later commands still work.
  EXPECT_FALSE(s.SendCommand(16, nullptr));
  EXPECT_EQ(9999, s.errorCode);
  EXPECT_STREQ("コマンド番号が不適切です。", s.errorText);
  // A line end inside the argument would start a second command, so the call fails. The check of
  // the peer's lines further down confirms it.
  EXPECT_FALSE(s.SendCommand(0, "<a@x>\r\nQUIT"));
  ASSERT_TRUE(s.SendCommand(2, "test"));
  int last = 1;
  // The numbers are the group's article count, 3, then its first and last article, 1 and 3.
  EXPECT_EQ("211 3 1 3 test\r\n", Reply(s, &last));
  EXPECT_EQ(0, last);
  // A 4xx answer to a multi-line command is one line.
  ASSERT_TRUE(s.SendCommand(0, "<missing@x>"));
  EXPECT_EQ("430 no such article\r\n", Reply(s));
  // The terminator arrives in two receives; it is found, and its bytes reach the caller.
  ASSERT_TRUE(s.SendCommand(0, "<split@x>"));
  const std::string article = Reply(s);
  EXPECT_EQ(0u, article.find("220 0 <split@x>\r\n"));
  // The caller gets the bytes as they came: the doubled dot isn't undone and the closing line is
  // included.
  EXPECT_TRUE(article.ends_with("..dotted\r\nlast line\r\n\r\n.\r\n")) << article;
  // This has to be checked before Disconnect, which sends a QUIT of its own.
  EXPECT_EQ(std::string::npos, Lines().find("QUIT")) << "the stray command was never sent";
  // Posting: POST, then the article with its terminating line.
  EXPECT_FALSE(s.Post("Subject: x\r\n\r\nno end\r\n"));
  // The refusal is a check of the text and not a connection error, so the code stays 0 and the
  // session can go on.
  EXPECT_EQ(0, s.errorCode);
  ASSERT_TRUE(s.SendCommand(11, nullptr));
  // The article may follow only after the server's 340.
  EXPECT_EQ("340 send article\r\n", Reply(s));
  ASSERT_TRUE(s.Post("Newsgroups: test\r\nSubject: x\r\n\r\nbody\r\n.\r\n"));
  EXPECT_EQ("240 article posted\r\n", Reply(s));
  s.Disconnect();
  // QUIT comes straight after the article's "." line, so Post sent the text with nothing added.
  EXPECT_NE(std::string::npos, Lines().find("Subject: x\r\n\r\nbody\r\n.\r\nQUIT\r\n"));
  EXPECT_FALSE(s.SendCommand(2, "test"));
  EXPECT_STREQ("コネクトしていません。", s.errorText);
}

TEST_F(News, CancelledReplyDisconnects) {
  CAccNewsSession s;
  ASSERT_TRUE(s.Connect("127.0.0.1", port_));
  // Takes the greeting away, so that the read below belongs to the command.
  Reply(s);
  ASSERT_TRUE(s.SendCommand(7, nullptr));
  char b[64];
  // The reply has started and is not finished when Cancel is called. The next read then reports -1
  // and the session counts as disconnected, because the rest of the reply would otherwise be taken
  // for the answer to a later command.
  EXPECT_GT(s.ReadResponse(b, sizeof b), 0);
  s.Cancel();
  EXPECT_EQ(-1, s.ReadResponse(b, sizeof b));
  EXPECT_FALSE(s.SendCommand(2, "test")) << "disconnected";
}

TEST_F(News, ConnectToNothingFails) {
  CAccNewsSession s;
  // A free port has no listener, so the connect fails and the session must carry an error code.
  EXPECT_FALSE(s.Connect("127.0.0.1", adtest::FreePort()));
  EXPECT_NE(0, s.errorCode);
}

// Gathers what one access reports. The lock covers the fields while the callback fills them and
// the test's side waits on the condition variable.
struct Result {
  std::mutex lock;
  std::condition_variable changed;
  std::string data, type, text;
  // The last notification has a count of 0 or below, so an end still at 1 means that none has
  // come.
  int end = 1, error = 0, status = 0;
};

// Positive counts bring data; 0 or a negative count ends the access, and its error and status are
// copied then. The Result comes in as the user value, so it has to live until the access is over.
BOOL CALLBACK Note(CAccessObject* a, const char* data, int count, LPARAM user, LPARAM) {
  auto* r = reinterpret_cast<Result*>(user);
  std::lock_guard<std::mutex> hold(r->lock);
  if (count > 0) r->data.append(data, static_cast<size_t>(count));
  else {
    r->end = count;
    r->error = static_cast<int>(a->errorCode);
    // errorText may be null, and a std::string can't be assigned from a null pointer.
    r->text = a->errorText ? a->errorText : "";
    r->status = static_cast<int>(a->statusCode);
  }
  // Taken from whichever notification has it, with data or at the end.
  if (a->contentType) r->type = a->contentType;
  r->changed.notify_all();
  return TRUE;
}

void Fetch(const std::string& url, Result& r) { adtest::FetchWith(url, ACC_NO_DELAY | ACC_RELOAD, &Note, r, 30); }

TEST_F(News, LoaderFetchesAnArticle) {
  // The news URLs in these tests name no server, so the loader depends on the saved server and
  // port.
  RegSaveNewsServer("127.0.0.1");
  RegSaveNewsPort(static_cast<DWORD>(port_));
  Result r;
  Fetch("news:split@x", r);
  ASSERT_EQ(0, r.end) << r.text;
  EXPECT_NE(std::string::npos, r.data.find("first line")) << r.data;
  // The URL has the bare message ID; the loader puts the angle brackets round it for the command.
  EXPECT_NE(std::string::npos, Lines().find("ARTICLE <split@x>\r\n"));
  // The target is decoded before ARTICLE: an escaped line end is refused, never sent.
  Result bad;
  Fetch("news:a%0D%0AQUIT%0D%0A@x", bad);
  EXPECT_EQ(-1, bad.end);
  EXPECT_EQ(std::string::npos, Lines().find("ARTICLE <a\r\n"));
}

}  // namespace

namespace {

TEST_F(News, PartOfAnArticleLoadsThroughTheRenderer) {
  RegSaveNewsServer("127.0.0.1");
  RegSaveNewsPort(static_cast<DWORD>(port_));
  Result attachment, text;
  Fetch("news:mime@x?Part=1.2", attachment);
  ASSERT_EQ(0, attachment.end) << attachment.text;
  // The length is given because the first byte is zero, which would otherwise end the literal at
  // once.
  EXPECT_EQ(std::string("\0\1\2\3\4\5\6\7\x08\x09", 10), attachment.data);
  EXPECT_EQ("application/octet-stream", attachment.type);
  Fetch("news:mime@x?Part=1.1", text);
  ASSERT_EQ(0, text.end) << text.text;
  EXPECT_EQ("hello parts", text.data);
  CAccString name;
  EXPECT_TRUE(NwrGetOriginalFileName("news:mime@x?Part=1.2", name));
  EXPECT_STREQ("data.bin", name);
  // The name still holds "data.bin" from the call before. A URL that isn't a news one must return
  // false and also clear it.
  EXPECT_FALSE(NwrGetOriginalFileName("http://h/x?Part=1.2", name));
  EXPECT_STREQ("", name);
  // The conversion is the library's own: the same bytes as a direct call.
  typedef int (*Conv)(const unsigned char*, int, char*, int, int*);
  HMODULE lib = LoadLibraryA("NEWSRENDER.DLL");
  ASSERT_NE(nullptr, lib);
  auto direct = reinterpret_cast<Conv>(GetProcAddress(lib, "NWRConvKanjiCodeFromBuff"));
  ASSERT_NE(nullptr, direct);
  const std::string jis = "\x1b$B$3$s$K$A$O\x1b(B\r\n";
  const auto* bytes = reinterpret_cast<const unsigned char*>(jis.data());
  char ours[64], theirs[64];
  // Starting at -1 means that a length left unwritten by one of the two calls won't match the
  // other.
  int ourLength = -1, theirLength = -1;
  const int r = NwrConvKanjiCodeFromBuff(bytes, static_cast<int>(jis.size()), ours, sizeof ours, &ourLength);
  EXPECT_EQ(direct(bytes, static_cast<int>(jis.size()), theirs, sizeof theirs, &theirLength), r);
  ASSERT_EQ(theirLength, ourLength);
  EXPECT_EQ(std::string(theirs, static_cast<size_t>(theirLength)), std::string(ours, static_cast<size_t>(ourLength)));
  // Freed only now, since the function pointer is no longer valid once the library is unloaded.
  FreeLibrary(lib);
}

}  // namespace

namespace {

// inn2 on 127.0.0.1 with its own configuration, spool and history in the test's folder: innd
// takes the connection and hands it to nnrpd, which reads and posts.
class Inn : public ::testing::Test {
 protected:
  void SetUp() override {
    SetSilentMode(TRUE);
    if (::access("/usr/lib/news/bin/innd", X_OK) != 0) GTEST_SKIP() << "inn2 is not installed (package inn2)";
    if (::geteuid() != 0) GTEST_SKIP() << "innd runs as the news user: the test must start it as root";
    root_ = dir_.path();
    // Parents stand before their children, as mkdir makes one level only: "spool/incoming" has to
    // exist before "spool/incoming/tmp".
    for (const char* d : {"etc", "db", "run", "log", "tmp", "spool", "spool/articles", "spool/overview", "spool/incoming",
                          "spool/incoming/tmp", "spool/outgoing", "spool/archive"})
      ::mkdir((root_ + "/" + d).c_str(), 0755);
    port_ = adtest::FreePort();
    // The installed configuration is the base, so settings this test doesn't care about keep the
    // values that fit the installed INN.
    std::ifstream packaged("/etc/news/inn.conf");
    std::string conf, line;
    while (std::getline(packaged, line)) {
      if (line.empty() || line[0] == '#') continue;
      // Lines whose key is set again below are left out, so that each of those keys appears once.
      // A line such as "pathbin: ..." falls under the "path" prefix.
      const std::string key = line.substr(0, line.find(':'));
      if (key.rfind("path", 0) == 0 || key == "port" || key == "nnrpdpostport" || key == "pgpverify" || key == "domain" ||
          key == "fromhost" || key == "server" || key == "bindaddress" ||
          key == "doinnwatch" || key == "mta" || key == "nnrpdloadlimit")
        continue;
      conf += line + "\n";
    }
    const std::string p = std::to_string(port_);
    conf += "domain: example.test\nfromhost: example.test\nserver: 127.0.0.1\nbindaddress: 127.0.0.1\nport: " + p +
            "\nnnrpdpostport: " + p + "\npgpverify: false\ndoinnwatch: false\nmta: \"/bin/true %s\"\n"
            // A busy machine (a test run beside others) must not turn the reader away.
            "nnrpdloadlimit: 0\n"
            "pathnews: /usr/lib/news\npathbin: /usr/lib/news/bin\npathcontrol: /usr/lib/news/bin/control\n"
            "pathfilter: /etc/news/filter\n";
    // The folders INN writes to are moved under the test's own root; its programs and filters stay
    // at the installed paths above.
    for (const auto& [key, sub] : std::vector<std::pair<std::string, std::string>>{
             {"patharchive", "spool/archive"}, {"patharticles", "spool/articles"}, {"pathdb", "db"}, {"pathetc", "etc"},
             {"pathhttp", "tmp"}, {"pathincoming", "spool/incoming"}, {"pathlog", "log"},
             {"pathoutgoing", "spool/outgoing"}, {"pathoverview", "spool/overview"}, {"pathrun", "run"},
             {"pathspool", "spool"}, {"pathtmp", "spool/incoming/tmp"}})
      conf += key + ": " + root_ + "/" + sub + "\n";
    pel::testing::WriteFile(root_ + "/etc/inn.conf", conf);
    // The reader rule matches the loopback address. The P in the access letters permits the
    // posting that the test does.
    pel::testing::WriteFile(root_ + "/etc/readers.conf",
                            "auth \"local\" {\n  hosts: \"127.0.0.1\"\n  default: \"<local>\"\n}\n"
                            "access \"local\" {\n  users: \"<local>\"\n  newsgroups: \"*\"\n  access: RPA\n}\n");
    // The only feeder has a name under the reserved .invalid domain, so the test's connection
    // isn't taken for a feed and goes to nnrpd.
    pel::testing::WriteFile(root_ + "/etc/incoming.conf", "peer ME {\n  hostname: \"feeder.invalid\"\n}\n");
    pel::testing::WriteFile(root_ + "/etc/newsfeeds", "ME:*,!junk,!control*/!local::\n");
    pel::testing::WriteFile(root_ + "/etc/storage.conf", "method tradspool {\n  newsgroups: *\n  class: 0\n}\n");
    pel::testing::WriteFile(root_ + "/etc/expire.ctl", "*:A:1:10:never\n");
    // Each line is a group, its highest and lowest article number and a flag. High 0 with low 1 is
    // an empty group, and the y lets readers post to "test".
    pel::testing::WriteFile(root_ + "/db/active", "control 0000000000 0000000001 n\ncontrol.cancel 0000000000 "
                                                  "0000000001 n\njunk 0000000000 0000000001 n\ntest 0000000000 "
                                                  "0000000001 y\n");
    pel::testing::WriteFile(root_ + "/db/newsgroups", "test\tTest group.\n");
    pel::testing::WriteFile(root_ + "/db/active.times", "");
    pel::testing::WriteFile(root_ + "/db/history", "");
    // INN's programs drop to the news user: it must reach and own the folder.
    for (std::string up = root_; up.size() > 4 && up.rfind("/tmp/", 0) == 0; up = up.substr(0, up.rfind('/'))) {
      struct stat st;
      // Adds only search permission for group and others and keeps the other mode bits. From
      // "/tmp/a/b" the loop goes on to "/tmp/a" and stops at "/tmp", which no longer has the
      // prefix.
      if (::stat(up.c_str(), &st) == 0) ::chmod(up.c_str(), (st.st_mode & 07777) | 0011);
    }
    // Comes after the files are written, so that the recursive change of owner reaches all of
    // them.
    if (pel::testing::RunProgram({"/bin/chown", "-R", "news:news", root_}) != 0) GTEST_SKIP() << "chown failed";
    // Points INN's programs at the test's configuration; makedbz and innd both need it, or they
    // would use the installed one.
    const std::string innconf = "INNCONF=" + root_ + "/etc/inn.conf";
    pel::testing::ScratchDir run("makedbz");
    // Builds the index files for the empty history, which innd needs when it starts.
    auto made = pel::testing::RunCaptured(
        {"/usr/bin/env", innconf, "/usr/lib/news/bin/makedbz", "-i", "-o", "-f", root_ + "/db/history"}, run.path());
    if (made.code != 0) GTEST_SKIP() << "makedbz failed: " << made.err;
    const int port = port_;
    // With -f innd stays in the foreground, so the daemon object holds the real process. A
    // greeting of 200 means that posting is allowed, where 201 would mean reading only.
    server_ = std::make_unique<adtest::Daemon>(
        std::vector<std::string>{"/usr/lib/news/bin/innd", "-f"}, root_ + "/innd.out",
        [port] { return adtest::Greeting(port).rfind("200", 0) == 0; }, 20, std::vector<std::string>{innconf});
    if (!server_->Problem().empty()) GTEST_SKIP() << server_->Problem();
    RegSaveNewsServer("127.0.0.1");
    RegSaveNewsPort(static_cast<DWORD>(port_));
  }
  void TearDown() override {
    EXPECT_TRUE(WaitCleanupAccess());
    // The server is stopped after the last access has ended and before its folder is removed.
    // After a skipped SetUp the pointer is null and the reset does nothing.
    server_.reset();
    SetSilentMode(FALSE);
  }

  pel::testing::ScratchDir dir_{"inn"};
  std::string root_;
  std::unique_ptr<adtest::Daemon> server_;
  int port_ = 0;
};

TEST_F(Inn, PostedArticleAndItsPartComeBack) {
  {
    CAccNewsSession s;
    ASSERT_TRUE(s.Connect("127.0.0.1", port_)) << s.errorText;
    char b[512];
    // Reads the greeting to its end, so that the next reply is the one to POST.
    while (s.ReadResponse(b, sizeof b) > 0) {
    }
    ASSERT_TRUE(s.SendCommand(11, nullptr));
    std::string reply;
    for (int n; (n = s.ReadResponse(b, sizeof b)) > 0;) reply.append(b, static_cast<size_t>(n));
    ASSERT_EQ(0u, reply.find("340")) << reply;
    // The message ID is fixed so that the loader can ask for the article by it. The attachment's
    // base64 text stands for the ten bytes 0 to 9, which the fetch of part 1.2 must give back.
    ASSERT_TRUE(s.Post("From: tester <t@example.test>\r\nNewsgroups: test\r\nSubject: parts\r\n"
                       "Message-ID: <mime1@example.test>\r\nMIME-Version: 1.0\r\n"
                       "Content-Type: multipart/mixed; boundary=\"XX\"\r\n\r\n--XX\r\nContent-Type: text/plain\r\n\r\n"
                       "hello inn\r\n..dotted\r\n--XX\r\nContent-Type: application/octet-stream; name=\"data.bin\"\r\n"
                       "Content-Transfer-Encoding: base64\r\n\r\nAAECAwQFBgcICQ==\r\n--XX--\r\n.\r\n"));
    reply.clear();
    for (int n; (n = s.ReadResponse(b, sizeof b)) > 0;) reply.append(b, static_cast<size_t>(n));
    // 240 means that the server has taken the article; without it the fetches below would have
    // nothing to find.
    ASSERT_EQ(0u, reply.find("240")) << reply;
  }
  Result article, part;
  Fetch("news:mime1@example.test", article);
  ASSERT_EQ(0, article.end) << article.text;
  // The whole article comes back with this type of its own, whereas a part is delivered as its
  // decoded content.
  EXPECT_EQ("application/x-pl-news", article.type);
  EXPECT_NE(std::string::npos, article.data.find("hello inn")) << article.data;
  Fetch("news:mime1@example.test?Part=1.2", part);
  ASSERT_EQ(0, part.end) << part.text;
  EXPECT_EQ(std::string("\0\1\2\3\4\5\6\7\x08\x09", 10), part.data);
  Result missing;
  // The access ends with 0, as a successful one does, so a caller has to look at the status to
  // tell a missing article from an empty one.
  Fetch("news:none@example.test", missing);
  // The server's refusal is the access's status: no article follows.
  EXPECT_EQ(0, missing.end);
  EXPECT_EQ(430, missing.status);
  EXPECT_EQ("", missing.data);
}

}  // namespace
