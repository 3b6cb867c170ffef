// The SMTP client: its reply classes, and whole sends against aiosmtpd, which records each
// envelope, and exim4, which delivers into a mailbox.
#include "mailwire/smtp.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "mailwire/mailreply.h"
#include "peers.h"
#include "win32/registry.h"

namespace {

using mailpeers::ScriptServer;

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(SmtpReplies, ClassesTextsAndTheReplyReaders) {
  CSmtp smtp;
  struct {
    int code;
    BOOL accepted;
    const char* text;
  } cases[] = {
      {0, 1, ""},
      {354, 1, "メール入力開始.<CRLF>.<CRLF>で終了します。"},
      {550, 0, "要求されたアクションが実行されませんでした。"},
      {299, 1, "サーバMTAの動作が完了しました。 299"},
      {250, 1, "要求されたメールアクションが正常終了しました。"},
      {120, 0, "サーバがサポートされていないエラーを返しました。 120"},
      {499, 0, "サーバが要求を実現できませんでした。\nしばらくして再度実行してください。 499"},
      {599, 0, "サーバが要求を実現できませんでした。 599"},
      {9005, 0, "送信元メールアドレス(From)が指定されていません。"},
      {10035, 1, ""},
  };
  for (auto& c : cases) {
    CString text = "before";
    EXPECT_EQ(smtp.GetErrorMessage(c.code, text), c.accepted) << c.code;
    EXPECT_EQ(text.str(), c.text) << c.code;
  }

  EXPECT_FALSE(mailreply::SmtpReplyComplete("250-first\r\n"));
  EXPECT_FALSE(mailreply::SmtpReplyComplete("250-first\r\n250 la"));
  EXPECT_TRUE(mailreply::SmtpReplyComplete("250-first\r\n250 last\r\n"));
  EXPECT_TRUE(mailreply::SmtpReplyComplete("250\r\n"));
  EXPECT_FALSE(mailreply::SmtpReplyComplete("\r\n"));
  EXPECT_TRUE(mailreply::SmtpReplyComplete("2\r\n"));
  std::string line;
  auto accepted = [](int c) { return CSmtp::Accepted(c); };
  EXPECT_EQ(mailreply::SmtpFirstRefused("250-ok\r\n\r\n250 fine\r\n", accepted, &line), 0);
  EXPECT_EQ(mailreply::SmtpFirstRefused("250-ok\r\n452 full \r\n", accepted, &line), 452);
  EXPECT_EQ(line, "452 full");

  EXPECT_EQ(mailreply::DotStuff(".\r\n.x\r\nx.\r\n..\r\n", true), "..\r\n..x\r\nx.\r\n...\r\n");
  EXPECT_EQ(mailreply::DotStuff(".\r\n.x\r\n..\r\n", false), "..\r\n.x\r\n..\r\n");
  EXPECT_EQ(CSmtp::StuffAndEnd("a", false).str(), "a\r\n.\r\n");
  EXPECT_EQ(CSmtp::StuffAndEnd("a\r\n", false).str(), "a\r\n.\r\n");
}

// The recording server: its messages (one JSON line each) and the commands it saw.
struct Sink {
  pel::testing::ScratchDir dir{"smtp"};
  ScriptServer server;
  bool Start(const std::vector<std::string>& options = {}) {
    std::vector<std::string> args = {dir / "out"};
    args.insert(args.end(), options.begin(), options.end());
    return server.Start("smtpsink.py", args);
  }
  std::string Messages() const { return Slurp(dir / "out"); }
  std::string Commands() const { return Slurp(dir / "out.commands"); }
};

bool HaveAiosmtpd() { return system("/usr/bin/python3 -c 'import aiosmtpd' 2>/dev/null") == 0; }

std::string Unjson(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      char c = s[++i];
      out += c == 'r' ? '\r' : c == 'n' ? '\n' : c == 't' ? '\t' : c;
    } else {
      out += s[i];
    }
  }
  return out;
}

TEST(SmtpSends, EnvelopeBccAndDotsAgainstAiosmtpd) {
  if (!HaveAiosmtpd()) GTEST_SKIP() << "python3-aiosmtpd is not installed (scripts/packages/mailsmtp.txt)";
  Sink sink;
  ASSERT_TRUE(sink.Start());
  CSmtp smtp;
  CSmtpSession* session = smtp.ExecOpenServer("127.0.0.1", sink.server.Port(), 2);
  ASSERT_NE(session, nullptr);
  {
    CMailText mail;
    mail.EntryRoot(0, "hello", "Taro <taro@example.com>", "to1@example.com, to2@example.com", "cc@example.com",
                   "secret@example.com");
    mail.AddMain("text/plain", nullptr, nullptr, nullptr, CString("first\r\n.\r\nlast\r\n"));
    ASSERT_TRUE(mail.BuildMailText(0));
    ASSERT_TRUE(smtp.ExecSendMail(session, &mail, -1, -1)) << smtp.GetLastError() << smtp.GetLastErrorText().str();
  }
  {
    CMailText mail;
    mail.EntryRoot(0, "hidden", "taro@example.com", nullptr, nullptr, "b1@example.com, b2@example.com");
    mail.AddMain("text/plain", nullptr, nullptr, nullptr, CString(".\r\nbody\r\n"));
    ASSERT_TRUE(mail.BuildMailText(0));
    ASSERT_TRUE(smtp.ExecSendMail(session, &mail, -1, -1)) << smtp.GetLastErrorText().str();
  }
  EXPECT_TRUE(smtp.ExecCloseServer(session));
  // A raw text with its own dot lines, sent as it is.
  ASSERT_TRUE(smtp.ExecSendMailSV("127.0.0.1", sink.server.Port(), "taro@example.com", "raw@example.com",
                                  "Subject: raw\r\n\r\n.\r\n.x\r\nend"))
      << smtp.GetLastErrorText().str();

  std::string messages = Unjson(sink.Messages());
  size_t second = messages.find("\n{");
  size_t third = messages.find("\n{", second + 1);
  ASSERT_NE(third, std::string::npos) << messages;
  std::string one = messages.substr(0, second), two = messages.substr(second, third - second),
              three = messages.substr(third);
  EXPECT_NE(
      one.find("\"rcpt_tos\": [\"to1@example.com\", \"to2@example.com\", \"cc@example.com\", \"secret@example.com\"]"),
      std::string::npos)
      << one;
  EXPECT_NE(one.find("\"mail_from\": \"taro@example.com\""), std::string::npos) << one;
  EXPECT_EQ(one.find("Bcc:"), std::string::npos) << one;
  EXPECT_EQ(one.find("secret@example.com", one.find("\"data\"")), std::string::npos) << one;
  EXPECT_NE(one.find("\r\nfirst\r\n.\r\nlast\r\n"), std::string::npos) << one;
  char host[256] = {};
  gethostname(host, sizeof host - 1);
  EXPECT_NE(sink.Commands().find(std::string("HELO ") + host + "\n"), std::string::npos) << sink.Commands();

  EXPECT_NE(two.find("[\"b1@example.com\", \"b2@example.com\"]"), std::string::npos) << two;
  EXPECT_NE(two.find("Cc: recipient list not shown: ;\r\n"), std::string::npos) << two;
  EXPECT_EQ(two.find("Bcc:"), std::string::npos) << two;
  EXPECT_NE(two.find("\r\n\r\n.\r\nbody\r\n"), std::string::npos) << two;

  EXPECT_NE(three.find("\"data\": \"Subject: raw\r\n\r\n.\r\n.x\r\nend\r\n\""), std::string::npos) << three;
}

TEST(SmtpSends, ARefusedRecipientStopsBeforeData) {
  if (!HaveAiosmtpd()) GTEST_SKIP() << "python3-aiosmtpd is not installed (scripts/packages/mailsmtp.txt)";
  Sink sink;
  ASSERT_TRUE(sink.Start({"--refuse", "b@example.com"}));
  CSmtp smtp;
  CSmtpSession* session = smtp.ExecOpenServer("127.0.0.1", sink.server.Port(), 1);
  ASSERT_NE(session, nullptr);
  CMailText mail;
  mail.EntryRoot(0, "s", "taro@example.com", "a@example.com, b@example.com, c@example.com", nullptr, nullptr);
  mail.AddMain("text/plain", nullptr, nullptr, nullptr, CString("x\r\n"));
  ASSERT_TRUE(mail.BuildMailText(0));
  EXPECT_FALSE(smtp.ExecSendMail(session, &mail, -1, -1));
  EXPECT_EQ(smtp.GetLastError(), 550);
  EXPECT_EQ(smtp.GetLastErrorText().str(), "550 no such user");
  smtp.ExecCloseServer(session);
  EXPECT_EQ(sink.Commands().find("RCPT c@"), std::string::npos) << sink.Commands();
  EXPECT_EQ(sink.Commands().find("DATA"), std::string::npos) << sink.Commands();
  EXPECT_EQ(sink.Messages(), "");

  // No sender, no recipient, a line break in an address.
  CSmtp other;
  EXPECT_FALSE(other.ExecSendMailSV("127.0.0.1", sink.server.Port(), "", "a@example.com", "x"));
  EXPECT_EQ(other.GetLastError(), kMailErrorNoFrom);
  EXPECT_FALSE(other.ExecSendMailSV("127.0.0.1", sink.server.Port(), "a@example.com", "", "x"));
  EXPECT_EQ(other.GetLastError(), kMailErrorNoTo);
  EXPECT_FALSE(
      other.ExecSendMailSV("127.0.0.1", sink.server.Port(), "a@example.com", "\"x\r\nRSET\"@example.com", "x"));
  EXPECT_EQ(sink.Commands().find("RSET"), std::string::npos);
}

// exim4 with a configuration of its own on 127.0.0.1: one local domain, one mailbox file.
class EximServer {
 public:
  static constexpr const char* kProgram = "/usr/sbin/exim4";
  bool Start(std::string& why) {
    if (access(kProgram, X_OK) != 0) return why = "exim4 is not installed (scripts/packages/mailsmtp.txt)", false;
    // Its delivery processes run as its own user when started by root, so the folder is one
    // they can pass through.
    char pattern[] = "/tmp/pellucrane-exim-XXXXXX";
    if (!mkdtemp(pattern)) return why = "no folder", false;
    folder_ = pattern;
    chmod(folder_.c_str(), 0711);
    bool root = geteuid() == 0;
    passwd* exim = getpwnam("Debian-exim");
    passwd* self = getpwuid(geteuid());
    if (!self || (root && !exim)) return why = "no user for exim", false;
    std::string user = root ? exim->pw_name : self->pw_name;
    for (const char* sub : {"spool", "log", "mail"}) {
      std::string d = folder_ + "/" + sub;
      mkdir(d.c_str(), 0700);
      if (root && chown(d.c_str(), exim->pw_uid, exim->pw_gid) != 0) return why = "cannot hand the folders over", false;
    }
    port_ = mailpeers::FreePort();
    std::ofstream conf(folder_ + "/exim.conf");
    conf << "exim_path = " << kProgram << "\nspool_directory = " << folder_ << "/spool\nlog_file_path = " << folder_
         << "/log/%slog\npid_file_path = " << folder_ << "/exim.pid\ndaemon_smtp_ports = " << port_
         << "\nlocal_interfaces = 127.0.0.1\nprimary_hostname = pellucrane.test\ntls_advertise_hosts =\n"
         << "domainlist local_domains = example.test\nacl_smtp_rcpt = check_rcpt\nexim_user = " << user
         << "\nexim_group = " << (root ? "Debian-exim" : "") << (root ? "" : std::to_string(getegid())) << "\n"
         << "begin acl\ncheck_rcpt:\n  accept domains = +local_domains\n  deny message = relay not permitted\n"
         << "begin routers\nlocal:\n  driver = accept\n  domains = +local_domains\n  transport = mbox\n"
         << "begin transports\nmbox:\n  driver = appendfile\n  file = " << Mailbox() << "\n"
         << (root ? "  user = Debian-exim\n  group = Debian-exim\n" : "");
    conf.close();
    if (!child_.Start({kProgram, "-C", folder_ + "/exim.conf", "-bdf", "-q10m"}, folder_ + "/daemon.out"))
      return why = "exim did not start", false;
    if (!mailpeers::WaitListening(port_)) return why = "exim does not listen; see " + folder_ + "/log", false;
    return true;
  }
  std::string Mailbox() const { return folder_ + "/mail/mbox"; }
  int Port() const { return port_; }
  ~EximServer() {
    child_.Stop();
    if (!folder_.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(folder_, ignored);
    }
  }

 private:
  std::string folder_;
  int port_ = 0;
  mailpeers::Child child_;
};

// A user's road: the probe sends a message file through exim, and the mailbox holds it whole.
TEST(SmtpSends, AMessageThroughEximArrivesWhole) {
  EximServer exim;
  std::string why;
  if (!exim.Start(why)) {
    if (access(EximServer::kProgram, X_OK) != 0) GTEST_SKIP() << why;
    FAIL() << why;
  }
  pel::testing::ScratchDir dir("exim");
  const std::string body = "Line one\r\n.\r\n..two dots\r\n.x\r\nlast line\r\n";
  const std::string message =
      "From: Taro <taro@example.com>\r\nTo: u@example.test\r\nSubject: through exim\r\n\r\n" + body;
  std::ofstream(dir / "message.eml", std::ios::binary) << message;
  std::string command = std::string(PEL_BIN_DIR) + "/mailwire-probe smtp-send 127.0.0.1 " +
                        std::to_string(exim.Port()) + " " + (dir / "message.eml") + " 2>&1";
  FILE* p = popen(command.c_str(), "r");
  std::string out;
  char buffer[4096];
  for (size_t n; p && (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
  int status = p ? pclose(p) : -1;
  ASSERT_EQ(WEXITSTATUS(status), 0) << out;
  // Delivery follows the accepted DATA in a process of its own.
  std::string mbox;
  for (int i = 0; i < 400 && mbox.find("last line") == std::string::npos; ++i) {
    usleep(25000);
    mbox = Slurp(exim.Mailbox());
  }
  std::string lf = body;
  for (size_t at; (at = lf.find("\r\n")) != std::string::npos;) lf.replace(at, 2, "\n");
  EXPECT_NE(mbox.find("Subject: through exim\n"), std::string::npos) << mbox;
  EXPECT_NE(mbox.find("\n\n" + lf), std::string::npos) << mbox;
}

// The setting that gives HELO the sender's local part, as the original form did.
TEST(SmtpSends, HeloFromSenderSetting) {
  EXPECT_NE(CSmtp::HeloName("taro@example.com").str(), "taro");
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Pellucrane\\mailwire", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  DWORD one = 1;
  RegSetValueExA(key, "HeloFromSender", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
  EXPECT_EQ(CSmtp::HeloName("taro@example.com").str(), "taro");
  EXPECT_EQ(CSmtp::HeloName("nobody").str(), "nobody");
  RegDeleteValueA(key, "HeloFromSender");
  RegCloseKey(key);
}

}  // namespace
