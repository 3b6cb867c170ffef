// Mail sending: the encoders, the SMTP dialogue on the wire (a scripted peer that keeps every
// byte), and whole messages through adsendmail to aiosmtpd, decoded with python's email.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <unistd.h>

#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "accessdesk/accessdesk.h"
#include "daemons.h"
#include "pel/ports.h"
#include "pel/testing.h"
#include "tools.h"
#include "win32/codepage.h"
#include "gdi/gdi.h"
#include "user/controls.h"
#include "user/dialogs.h"
#include "user/messages.h"
#include "user/user.h"

namespace {

// Literals are compiled as CP932; python speaks UTF-8.
std::string Utf8(const std::string& cp932) { return pel::cp932::ToUtf8(cp932).value_or("?"); }
// Erasing the CR and searching again from the start turns "a\r\nb" into "a\nb". A CR with no LF
// after it stays. Both sides of a comparison go through this, so the check doesn't depend on how
// python wrote its line ends.
std::string Lf(std::string s) {
  for (size_t at; (at = s.find("\r\n")) != std::string::npos;) s.erase(at, 1);
  return s;
}

TEST(MailText, EncodersAndQuoting) {
  // The same string receives the results one after another, so the checks also show that a call
  // replaces what was there. After the long encoded text, an empty input must leave it empty.
  CAccString out;
  EncodeHeaderText("Hello", out);
  EXPECT_STREQ("Hello", out);
  EncodeHeaderText("お知らせ ABC ﾃｽﾄ", out);
  // One encoded word per run of double-byte characters; half-width katakana stays as it is.
  EXPECT_STREQ("=?ISO-2022-JP?B?GyRCJCpDTiRpJDsbKEI=?= ABC ﾃｽﾄ", out);
  EncodeHeaderText("", out);
  EXPECT_STREQ("", out);
  struct {
    const char* in;
    const char* out;
    BOOL quoted;
  } quotes[] = {{"Taro", "Taro", FALSE}, {"Yamada, Taro", "\"Yamada, Taro\"", TRUE},
                {"a\"b\\c.", "\"a\\\"b\\\\c.\"", TRUE}};
  // A comma, a quote, a backslash or a dot is enough for quoting in these samples. Inside the
  // quotes, the quote and the backslash each get a backslash in front.
  for (const auto& q : quotes) {
    EXPECT_EQ(q.quoted, QuoteIfSpecial(q.in, out)) << q.in;
    EXPECT_STREQ(q.out, out) << q.in;
  }
  // The sample has a dot at the very start, after CR LF, after a bare LF and on a last line with
  // no end. Each line beginning with a dot gets exactly one more, so "..c" becomes "...c", and the
  // line ends stay as they were.
  const std::string body = ".a\r\nb\r\n.\r\n..c\n.";
  StuffDots(body.data(), static_cast<int>(body.size()), out);
  EXPECT_EQ("..a\r\nb\r\n..\r\n...c\n..", std::string(out, static_cast<size_t>(out.GetLength())));
}

TEST(MailText, ReplyReaderJudgesCodesAndWholeReplies) {
  EXPECT_EQ(250, SmtpReplyCode("250 ok\r\n", 8));
  EXPECT_EQ(0, SmtpReplyCode("2x0 ok\r\n", 8));
  // Two digits are too few for a code, and a non-digit among the three gives 0 as well.
  EXPECT_EQ(0, SmtpReplyCode("25", 2));
  EXPECT_TRUE(SmtpReplyComplete("250 ok\r\n", 8));
  EXPECT_FALSE(SmtpReplyComplete("250-first\r\n", 11)) << "a continuation line announces more";
  EXPECT_TRUE(SmtpReplyComplete("250-first\r\n250 last\r\n", 21));
  // The line has the form of a last line, but its CR LF has not arrived, so the reader must wait
  // for more.
  EXPECT_FALSE(SmtpReplyComplete("250 ok", 6));
}

// A scripted SMTP server that keeps every byte the client sent.
class WireServer {
 public:
  WireServer() {
    // The socket listens and port_ is set before the thread starts, so a test can connect as soon
    // as the constructor returns.
    fd_ = pel::testing::ListenLoopback(4, &port_);
    thread_ = std::thread([this] { Serve(); });
  }
  ~WireServer() {
    stop_ = true;
    // The thread uses fd_ until it ends, so the join has to come before the close.
    thread_.join();
    ::close(fd_);
  }
  int port() const { return port_; }
  // Returns a copy made under the lock, because the serving thread may still be appending.
  std::string Wire() {
    std::lock_guard<std::mutex> hold(lock_);
    return wire_;
  }
  int Connections() {
    std::lock_guard<std::mutex> hold(lock_);
    return connections_;
  }

 private:
  void Serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      // The 50 ms limit brings the loop back to its condition when no client connects.
      if (::poll(&p, 1, 50) != 1) continue;
      int c = ::accept(fd_, nullptr, nullptr);
      {
        std::lock_guard<std::mutex> hold(lock_);
        // Counted before the greeting goes out, so a client that has read the greeting is already
        // in Connections().
        ++connections_;
      }
      Say(c, "220 wire ready\r\n");
      std::string pending;
      bool data = false;
      char b[4096];
      for (;;) {
        pollfd q{c, POLLIN, 0};
        // A client that stays silent for five seconds is dropped, so it can't hold up the
        // destructor's join for good.
        if (::poll(&q, 1, 5000) != 1) break;
        ssize_t n = ::recv(c, b, sizeof b, 0);
        if (n <= 0) break;
        {
          std::lock_guard<std::mutex> hold(lock_);
          // Bytes are stored before they are answered: once a client has the reply to a command,
          // Wire() holds that command.
          wire_.append(b, static_cast<size_t>(n));
        }
        pending.append(b, static_cast<size_t>(n));
        bool quit = false;
        // One receive may bring several commands or only part of one. This loop takes the complete
        // ones off the front of pending and leaves the rest for the next receive.
        for (;;) {
          if (data) {
            size_t end = pending.find("\r\n.\r\n");
            if (end == std::string::npos) break;
            // Five is the length of CR LF, dot, CR LF. What follows in the same receive is the
            // next command, such as QUIT, and stays in pending. A doubled dot line does not match
            // the search.
            pending.erase(0, end + 5);
            data = false;
            Say(c, "250 queued\r\n");
            continue;
          }
          size_t eol = pending.find("\r\n");
          if (eol == std::string::npos) break;
          const std::string line = pending.substr(0, eol);
          pending.erase(0, eol + 2);
          // The match is on the start of the address, so refuse1 and refuse2 are turned away as
          // well.
          if (line.rfind("RCPT TO:<refuse", 0) == 0) Say(c, "550 no such user\r\n");
          else if (line == "DATA") {
            Say(c, "354 go ahead\r\n");
            data = true;
            // If the text after DATA were only the "." line, this CR LF in front of it would
            // complete the five characters the search above looks for.
            pending.insert(0, "\r\n");  // the message's first line ends the command's
          } else if (line == "QUIT") {
            Say(c, "221 bye\r\n");
            quit = true;
            break;
          } else {
            Say(c, "250 ok\r\n");
          }
        }
        // The break after QUIT leaves only the inner loop; the flag carries it on to the close.
        if (quit) break;
      }
      ::close(c);
    }
  }
  // MSG_NOSIGNAL makes a send to a client that has gone return an error. Without it, SIGPIPE would
  // end the whole test program.
  static void Say(int c, const std::string& s) { (void)!::send(c, s.data(), s.size(), MSG_NOSIGNAL); }

  // Guards wire_ and connections_, which the serving thread writes and the test thread reads.
  std::mutex lock_;
  std::string wire_;
  int connections_ = 0;
  int fd_ = -1, port_ = 0;
  volatile bool stop_ = false;
  std::thread thread_;
};

// The test framework builds a new fixture for each test, so each one starts with an empty wire and
// a connection count of 0.
class Mail : public ::testing::Test {
 protected:
  void SetUp() override {
    SetSilentMode(TRUE);
    // Saved anew before each test, because a test may leave another sender behind.
    RegSaveMailAddress("taro@example.jp");
    // With no saved name, the From line is the bare address, which the wire checks below expect.
    RegSaveMailName("");
    SetSmtpServerAndPort("127.0.0.1", server_.port());
  }
  void TearDown() override {
    SetSmtpServerAndPort("", 0);
    SetSilentMode(FALSE);
  }
  WireServer server_;
};

TEST_F(Mail, DotLinesAreDoubledAndRefusedRecipientsLeave) {
  CAccStringArray to;
  to.Add("a@x.example");
  to.Add("refuse@x.example");
  // Fields after the "?" become header lines: X-Note reaches the header block, while "bad", having
  // no "=", leaves no trace. The array entry itself is cut back to the plain address.
  to.Add("b@y.example?X-Note=hi&bad");
  const std::string body = "first\n.\r\n.hidden\nlast";  // LF lines go out with CR LF all the same
  EXPECT_EQ(0, SendMail(&to, "Hello", "text/plain", body.data(), static_cast<int>(body.size())));
  ASSERT_EQ(2, to.GetSize());
  EXPECT_STREQ("a@x.example", to.GetAt(0));
  EXPECT_STREQ("b@y.example", to.GetAt(1));
  const std::string wire = server_.Wire();
  // The zeroed buffer and the size less one keep the name terminated even if it is cut short.
  char host[256] = {};
  ASSERT_EQ(0, gethostname(host, sizeof host - 1));
  // HELO names this machine, never the user.
  EXPECT_EQ(0u, wire.find("HELO " + std::string(host) + "\r\nMAIL FROM:<taro@example.jp>\r\nRCPT TO:<a@x.example>\r\n"
                          "RCPT TO:<refuse@x.example>\r\nRCPT TO:<b@y.example>\r\nDATA\r\nSubject: Hello\r\nDate: "))
      << wire;
  // The date and the message ID change from run to run, so the wire is checked in pieces around
  // them. The refused recipient was offered in a RCPT command but is missing from the To line,
  // which is therefore built after the replies.
  EXPECT_NE(std::string::npos, wire.find("\r\nFrom: taro@example.jp\r\nTo: a@x.example,\r\n\tb@y.example\r\n"
                                         "Message-ID: <"));
  EXPECT_NE(std::string::npos, wire.find("\r\nMime-Version: 1.0\r\nContent-Type: text/plain; charset=US-ASCII\r\n"
                                         "Content-Transfer-Encoding: 7bit\r\nX-Note: hi\r\n\r\n"
                                         "first\r\n..\r\n..hidden\r\nlast\r\n.\r\nQUIT\r\n"));
}

TEST_F(Mail, EveryRecipientRefusedSendsNothing) {
  CAccStringArray to;
  to.Add("refuse1@x");
  to.Add("refuse2@x");
  EXPECT_EQ(SENDMAIL_ALL_REFUSED, SendMail(&to, "s", "text/plain", "b", 1));
  // The refused addresses leave the array even when none remains. The session still ends with
  // QUIT, without a DATA.
  EXPECT_EQ(0, to.GetSize());
  const std::string wire = server_.Wire();
  EXPECT_EQ(std::string::npos, wire.find("DATA")) << wire;
  EXPECT_NE(std::string::npos, wire.find("QUIT\r\n"));
}

TEST_F(Mail, LineEndsInWhatGoesOnTheWireAreRefusedBeforeConnecting) {
  struct Case {
    // The pairs alternate between a header name and its value.
    std::vector<std::string> to, pairs;
    std::string subject;
  } cases[] = {
      {{"a@x>\r\nRCPT TO:<b@y"}, {}, "s"},
      {{"a@x\nDATA"}, {}, "s"},
      {{"a@x"}, {}, "s\r\nBcc: b@y"},
      {{"a@x"}, {"X-A", "v\r\nBcc: b@y"}, "s"},
      {{"a@x?X-A=v%0D%0A&X-B=w\r\nBcc: c@z"}, {}, "s"},
  };
  for (const Case& c : cases) {
    // New arrays for each case, since a send may rewrite the recipient list.
    CAccStringArray to, pairs;
    for (const auto& t : c.to) to.Add(t.c_str());
    for (const auto& p : c.pairs) pairs.Add(p.c_str());
    EXPECT_EQ(2, SendMailEx(&to, c.subject.c_str(), "text/plain", &pairs, "b", 1)) << c.to[0] << c.subject;
  }
  // A raw message with a "." line before its end would end DATA early.
  const std::string raw = "Subject: x\r\n\r\nbody\r\n.\r\nRSET\r\n.\r\n";
  // An empty subject and type make SendMail take the text as a finished message, with its own
  // headers and its closing "." line.
  CAccStringArray to;
  to.Add("a@x");
  EXPECT_EQ(2, SendMail(&to, "", "", raw.data(), static_cast<int>(raw.size())));
  // The same early end written with bare LF has to be caught too.
  const std::string lf = "Subject: x\n\nbody\n.\nRSET\n.\n";
  EXPECT_EQ(2, SendMail(&to, "", "", lf.data(), static_cast<int>(lf.size())));
  // A raw text without the closing line is refused as well; the server would go on waiting for the
  // end of DATA.
  EXPECT_EQ(2, SendMail(&to, "", "", "no end", 6));
  // Zero after all the calls above shows that the refusals came from the checks before the
  // connect.
  EXPECT_EQ(0, server_.Connections());
}

TEST_F(Mail, EmptyBodyIsTheHeaderBlockAndTheEnd) {
  CAccStringArray to;
  to.Add("a@x");
  EXPECT_EQ(0, SendMail(&to, "s", "text/plain", nullptr, 0));
  EXPECT_NE(std::string::npos, server_.Wire().find("charset=US-ASCII\r\nContent-Transfer-Encoding: 7bit\r\n\r\n"
                                                   ".\r\nQUIT\r\n"))
      << "no empty line after the header block's blank line";
}

TEST_F(Mail, RawMessageGoesUnchanged) {
  // "..dotted" is already doubled and must not get a third dot, and the closing line is already
  // there. The wire must therefore hold DATA, these exact bytes and then QUIT.
  const std::string raw = "Subject: raw\r\nTo: a@x\r\n\r\nline\r\n..dotted\r\n.\r\n";
  CAccStringArray to;
  to.Add("a@x");
  EXPECT_EQ(0, SendMail(&to, "", "", raw.data(), static_cast<int>(raw.size())));
  EXPECT_NE(std::string::npos, server_.Wire().find("DATA\r\n" + raw + "QUIT\r\n"));
}

TEST_F(Mail, SettingsThatStopTheSend) {
  CAccStringArray to;
  to.Add("a@x");
  RegSaveMailAddress("no-at-sign");
  EXPECT_EQ(3, SendMail(&to, "s", "text/plain", "b", 1));
  // This sender has its at sign, but double-byte characters in an address give the same result 3.
  RegSaveMailAddress("太郎@example.jp");
  EXPECT_EQ(3, SendMail(&to, "s", "text/plain", "b", 1));
  // A valid sender again, so that the 5 below can come only from the missing server.
  RegSaveMailAddress("taro@example.jp");
  // The server is emptied both where SetUp put it and in the saved setting, so neither place
  // supplies a name.
  SetSmtpServerAndPort("", 0);
  RegSaveSmtpServer("");
  EXPECT_EQ(5, SendMail(&to, "s", "text/plain", "b", 1));
  EXPECT_EQ(0, server_.Connections());
}

// The real road: adsendmail to aiosmtpd, the message read back with python's email package.
TEST(MailServer, JapaneseMailReachesAiosmtpdWhole) {
  pel::testing::ScratchDir dir("smtpd");
  const int port = adtest::FreePort();
  // The daemon counts as ready once a connection to the port is greeted with 220. If it doesn't
  // get that far, the test is skipped and not failed.
  adtest::Daemon server({"/usr/bin/python3", pel::testing::DataPath("smtpd.py"), std::to_string(port), dir.path()},
                        dir.path() + "/server.log", [port] { return adtest::Greeting(port).rfind("220", 0) == 0; });
  if (!server.Problem().empty()) GTEST_SKIP() << server.Problem() << " (package python3-aiosmtpd)";
  const std::string subject = "会議のお知らせ";
  const std::string body = "皆様\r\n\r\n明日の会議は十時からです。\r\n.\r\n以上\r\n";
  // The body file keeps the CP932 bytes of the literal, while the name and subject go on the
  // command line as UTF-8.
  pel::testing::WriteFile(dir.path() + "/body.txt", body);
  pel::testing::ScratchDir run("adsendmail");
  auto sent = pel::testing::RunCaptured(
      {pel::testing::BinPath("adsendmail"), "--server", "127.0.0.1:" + std::to_string(port), "--from", "taro@example.jp",
       "--name", Utf8("山田 太郎"), "--subject", Utf8(subject), "--type", "text/plain", "--body-file", dir.path() + "/body.txt",
       "hanako@example.jp", "refuse@example.jp", "jiro@example.jp"},
      run.path());
  // One refused recipient does not make the program fail; it is just missing from the accepted
  // lines and from the server's recipient list.
  ASSERT_EQ(0, sent.code) << sent.out << sent.err;
  EXPECT_EQ("result 0\naccepted hanako@example.jp\naccepted jiro@example.jp\n", sent.out);
  const std::string mail = dir.path() + "/mail-1.eml";
  ASSERT_FALSE(pel::testing::ReadFile(mail).empty()) << pel::testing::ReadFile(dir.path() + "/server.log");
  EXPECT_EQ("hanako@example.jp\njiro@example.jp", pel::testing::ReadFile(dir.path() + "/mail-1.rcpt"));
  std::string decoded;
  ASSERT_TRUE(adtest::Tool({"/usr/bin/python3", pel::testing::DataPath("decodemail.py"), mail}, "", &decoded));
  // The server undid the doubled dot: the body's "." line is back as it was.
  EXPECT_EQ(Utf8(subject) + "\nhanako@example.jp, jiro@example.jp\n" + Lf(Utf8(body)), Lf(decoded));
  const std::string raw = pel::testing::ReadFile(mail);
  EXPECT_NE(std::string::npos, raw.find("Content-Type: text/plain; charset=ISO-2022-JP\r\n"));
  EXPECT_NE(std::string::npos, raw.find("Subject: =?ISO-2022-JP?B?"));
  EXPECT_NE(std::string::npos, raw.find("From: =?ISO-2022-JP?B?"));
  // ISO-2022-JP writes Japanese with bytes below 0x80. The loop variable must be unsigned: as a
  // signed char, a high byte would be negative and pass the comparison.
  for (unsigned char c : raw) ASSERT_LT(c, 0x80) << "7bit on the wire";
}

// The body arrives as it was sent: a body ending its last line gets no empty line added; one
// without a final line end gets only the CR LF that ends its last line.
TEST(MailServer, TheBodyReachesAiosmtpdWithoutAnAddedLine) {
  pel::testing::ScratchDir dir("smtpd");
  const int port = adtest::FreePort();
  adtest::Daemon server({"/usr/bin/python3", pel::testing::DataPath("smtpd.py"), std::to_string(port), dir.path()},
                        dir.path() + "/server.log", [port] { return adtest::Greeting(port).rfind("220", 0) == 0; });
  if (!server.Problem().empty()) GTEST_SKIP() << server.Problem() << " (package python3-aiosmtpd)";
  // Only "one\r\ntwo" comes back longer than it was sent. The Japanese line arrives as
  // ISO-2022-JP: an escape sequence into double-byte characters, six bytes for the three
  // characters, and an escape sequence back.
  const struct {
    std::string sent, received;
  } cases[] = {
      {"one\r\ntwo\r\n", "one\r\ntwo\r\n"},
      {"one\r\ntwo", "one\r\ntwo\r\n"},
      {"ends in a blank line\r\n\r\n", "ends in a blank line\r\n\r\n"},
      {".dot\r\n", ".dot\r\n"},
      {"", ""},
      {"日本語\r\n", "\x1b$BF|K\\8l\x1b(B\r\n"},
  };
  // One server takes all the cases and numbers its files from 1, so this counter has to go up once
  // per message.
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sent);
    pel::testing::WriteFile(dir.path() + "/body.txt", c.sent);
    pel::testing::ScratchDir run("adsendmail");
    auto sent = pel::testing::RunCaptured(
        {pel::testing::BinPath("adsendmail"), "--server", "127.0.0.1:" + std::to_string(port), "--from",
         "taro@example.jp", "--subject", "s", "--type", "text/plain", "--body-file", dir.path() + "/body.txt",
         "hanako@example.jp"},
        run.path());
    ASSERT_EQ(0, sent.code) << sent.out << sent.err;
    const std::string mail = pel::testing::ReadFile(dir.path() + "/mail-" + std::to_string(++n) + ".eml");
    const size_t head = mail.find("\r\n\r\n");
    ASSERT_NE(std::string::npos, head) << mail << pel::testing::ReadFile(dir.path() + "/server.log");
    // Skips the four bytes of the blank line that ends the headers. With an empty body that
    // position is the end of the text, and substr gives "".
    EXPECT_EQ(c.received, mail.substr(head + 4));
  }
}

// The runner is a plain function without arguments, so its answer and the number of calls pass
// through globals.
int g_answer = IDOK;
int g_asked = 0;
int Answer() {
  ++g_asked;
  return g_answer;
}

TEST_F(Mail, FormMailAsksFirstWhenTheWarningIsOn) {
  // Undoes the fixture's silent mode, since this test is about the question being put.
  SetSilentMode(FALSE);
  SetMailWarningRunner(&Answer);
  RegSaveSendMailWarning(1);
  struct {
    int answer, result;
    // The case that sends has to be last: connections are counted for the whole test, and an
    // earlier send would spoil the "not sent" checks. Cancelling returns 0 just as a sent mail
    // does, so only the count tells the two apart.
    bool sent;
  } cases[] = {{IDCANCEL, 0, false}, {-1, 10, false}, {IDOK, 0, true}};
  for (const auto& c : cases) {
    g_answer = c.answer;
    g_asked = 0;
    CAccStringArray to;
    to.Add("a@x");
    EXPECT_EQ(c.result, SendMailByFormTag(&to, "s", "text/plain", "b", 1)) << c.answer;
    EXPECT_EQ(1, g_asked);
    EXPECT_EQ(c.sent, server_.Connections() > 0) << c.answer;
  }
  RegSaveSendMailWarning(0);
  g_asked = 0;
  CAccStringArray to;
  to.Add("a@x");
  EXPECT_EQ(0, SendMailByFormTag(&to, "s", "text/plain", "b", 1));
  EXPECT_EQ(0, g_asked) << "no question with the warning off";
  // The runner outlives the fixture, so it is taken out again before other tests run.
  SetMailWarningRunner(nullptr);
}

TEST(MailWarning, DialogShowsItsTextsAndStoresTheCheckBox) {
  // The stored 1 is what makes the check box start out checked.
  RegSaveSendMailWarning(1);
  HWND dlg = CreateMailWarningDialog(nullptr);
  ASSERT_NE(nullptr, dlg);
  ShowWindow(dlg, SW_SHOW);
  char text[256];
  GetWindowTextA(dlg, text, sizeof text);
  EXPECT_STREQ("警告", text);
  GetDlgItemTextA(dlg, IDOK, text, sizeof text);
  EXPECT_STREQ("送信する", text);
  EXPECT_EQ(static_cast<UINT>(BST_CHECKED), IsDlgButtonChecked(dlg, 1008));
  EXPECT_EQ("", pel::gdi::LookFaults(dlg));
  // A picture is written only if the environment variable names a folder for it.
  if (const char* keep = getenv("PEL_KEEP_PNG")) pel::gdi::SaveWindowPng(dlg, std::string(keep) + "/mail-warning.png");
  CheckDlgButton(dlg, 1008, BST_UNCHECKED);
  // SendMessageA returns after the dialog has handled the command, so the stored value and the
  // closed window can be checked at once. Cancel is the telling button here: the cleared box must
  // be stored as 0 all the same.
  SendMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
  EXPECT_EQ(0u, RegLoadSendMailWarning()) << "the check box is stored by either button";
  EXPECT_FALSE(IsWindow(dlg));
}

}  // namespace
