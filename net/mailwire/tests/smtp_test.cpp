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

using mailpeers::Pop3Server;

namespace {

using mailpeers::ScriptServer;

// Checks the SMTP client at two levels: functions that judge replies and double dots, called on
// literals, and whole sends to servers run as child processes. With aiosmtpd the recorded
// envelopes and commands are compared after the send returns; through exim the delivered mail is,
// after polling, because delivery comes later. A server that is not installed skips its test,
// while one that fails to start fails it. Files are read back whole, and one that does not exist
// reads as empty, so a poll can begin before the mailbox is there.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(SmtpReplies, ClassesTextsAndTheReplyReaders) {
  CSmtp smtp;
  // Codes such as 250, 354 and 550 have a text of their own. Others, such as 299 and 499, get a
  // general text with the code appended, so 250 and 299 are both accepted but only the second
  // shows its number.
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
    // The starting value proves that the text is overwritten even when there is nothing to say:
    // codes 0 and 10035 must leave it empty.
    CString text = "before";
    EXPECT_EQ(smtp.GetErrorMessage(c.code, text), c.accepted) << c.code;
    EXPECT_EQ(text.str(), c.text) << c.code;
  }

  // A reply is complete once a finished line has no hyphen after its code. The first text ends in
  // a continuation line, the second in a line still without its CR LF, so both mean that more has
  // to be read.
  EXPECT_FALSE(mailreply::SmtpReplyComplete("250-first\r\n"));
  EXPECT_FALSE(mailreply::SmtpReplyComplete("250-first\r\n250 la"));
  EXPECT_TRUE(mailreply::SmtpReplyComplete("250-first\r\n250 last\r\n"));
  EXPECT_TRUE(mailreply::SmtpReplyComplete("250\r\n"));
  // An empty line does not end a reply, but a line of one character does, so the look for a hyphen
  // has to cope with lines shorter than four characters.
  EXPECT_FALSE(mailreply::SmtpReplyComplete("\r\n"));
  EXPECT_TRUE(mailreply::SmtpReplyComplete("2\r\n"));
  std::string line;
  auto accepted = [](int c) { return CSmtp::Accepted(c); };
  // 0 means that no line was refused; the empty line in the middle is passed over and not taken
  // for a refusal.
  EXPECT_EQ(mailreply::SmtpFirstRefused("250-ok\r\n\r\n250 fine\r\n", accepted, &line), 0);
  // A good first line does not hide a later refusal. The refused line comes back without its CR LF
  // and trailing blank.
  EXPECT_EQ(mailreply::SmtpFirstRefused("250-ok\r\n452 full \r\n", accepted, &line), 452);
  EXPECT_EQ(line, "452 full");

  // With true, each line that begins with a dot gets another one. With false, in text with CR LF
  // line ends, only a line that is a lone dot does, so .x and .. stay as they are.
  EXPECT_EQ(mailreply::DotStuff(".\r\n.x\r\nx.\r\n..\r\n", true), "..\r\n..x\r\nx.\r\n...\r\n");
  EXPECT_EQ(mailreply::DotStuff(".\r\n.x\r\n..\r\n", false), "..\r\n.x\r\n..\r\n");
  // The closing dot must stand on a line of its own: a body without a final line break is given
  // one, and a body that has one gets no second.
  EXPECT_EQ(CSmtp::StuffAndEnd("a", false).str(), "a\r\n.\r\n");
  EXPECT_EQ(CSmtp::StuffAndEnd("a\r\n", false).str(), "a\r\n.\r\n");
  // Bare LF and CR become CR LF; the dots of their lines were never doubled, so they are now.
  EXPECT_EQ(mailreply::DotStuff("a\n.\n.x\r\n..y\rz", false), "a\r\n..\r\n..x\r\n..y\r\nz");
  // The break before a dot decides, not the one after it: with false, .x after a bare LF is
  // doubled while ..y after CR LF is kept. With true both are doubled, and ..y becomes ...y.
  EXPECT_EQ(mailreply::DotStuff("a\n.x\r\n..y\n", true), "a\r\n..x\r\n...y\r\n");
  EXPECT_EQ(CSmtp::StuffAndEnd("one\ntwo\n", false).str(), "one\r\ntwo\r\n.\r\n");
}

// The recording server: its messages (one JSON line each) and the commands it saw.
struct Sink {
  // Declared before server and so destroyed after it, since the server writes its files in this
  // folder.
  pel::testing::ScratchDir dir{"smtp"};
  ScriptServer server;
  // The output path goes first and the options after it; the command log appears beside the output
  // under the same name with .commands added.
  bool Start(const std::vector<std::string>& options = {}) {
    std::vector<std::string> args = {dir / "out"};
    args.insert(args.end(), options.begin(), options.end());
    return server.Start("smtpsink.py", args);
  }
  // Empty as long as no message was recorded, which the refusal test uses to show that none got
  // through.
  std::string Messages() const { return Slurp(dir / "out"); }
  std::string Commands() const { return Slurp(dir / "out.commands"); }
};

// Judged by the exit status of a child interpreter, so a missing python3 counts as not installed
// too.
bool HaveAiosmtpd() { return system("/usr/bin/python3 -c 'import aiosmtpd' 2>/dev/null") == 0; }

// Undoes the escapes for CR, LF and tab, and takes any other escaped character as itself, so an
// escaped quote becomes a quote. Unicode escapes are not decoded, so the texts compared here are
// plain ASCII.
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

// Two built mails share one session, so the second also shows that no recipient of the first is
// carried over. The raw text then goes out through a call that is given host and port instead of a
// session.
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
    // The middle line is a lone dot, which would end the message early if it went out as it is.
    // The server must record it as a single dot again, with the last line after it.
    mail.AddMain("text/plain", nullptr, nullptr, nullptr, CString("first\r\n.\r\nlast\r\n"));
    ASSERT_TRUE(mail.BuildMailText(0));
    ASSERT_TRUE(smtp.ExecSendMail(session, &mail, -1, -1)) << smtp.GetLastError() << smtp.GetLastErrorText().str();
  }
  {
    CMailText mail;
    // With neither To nor Cc the envelope is filled from Bcc alone, and the header gets a Cc with
    // an empty group in place of the hidden names.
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
  // Unescaping has turned the line breaks inside the mails into real ones, so a newline alone no
  // longer separates records; a newline followed by an opening brace does.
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
  // The search starts at the data field, because the address does belong in the envelope.
  EXPECT_EQ(one.find("secret@example.com", one.find("\"data\"")), std::string::npos) << one;
  EXPECT_NE(one.find("\r\nfirst\r\n.\r\nlast\r\n"), std::string::npos) << one;
  // The buffer is zeroed and its last byte held back, so the name stays terminated even if
  // gethostname fills all it is given.
  char host[256] = {};
  gethostname(host, sizeof host - 1);
  // Without the HeloFromSender setting, HELO carries the name of this machine.
  EXPECT_NE(sink.Commands().find(std::string("HELO ") + host + "\n"), std::string::npos) << sink.Commands();

  EXPECT_NE(two.find("[\"b1@example.com\", \"b2@example.com\"]"), std::string::npos) << two;
  EXPECT_NE(two.find("Cc: recipient list not shown: ;\r\n"), std::string::npos) << two;
  EXPECT_EQ(two.find("Bcc:"), std::string::npos) << two;
  EXPECT_NE(two.find("\r\n\r\n.\r\nbody\r\n"), std::string::npos) << two;

  // The raw text ended without a line break; exactly one has been added, and its dot lines arrive
  // as they were written.
  EXPECT_NE(three.find("\"data\": \"Subject: raw\r\n\r\n.\r\n.x\r\nend\r\n\""), std::string::npos) << three;
}

// Recipients go out in the order given and the first refusal ends the send: a is accepted, b gets
// 550, and neither c nor DATA may show up among the commands.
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
  // The error text is the server's own line, not the fixed text that GetErrorMessage gives for
  // 550.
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
  // Sent as it stands, the CR LF would end the RCPT line and make the rest a command of its own,
  // so the address has to fail before it reaches the server.
  EXPECT_FALSE(
      other.ExecSendMailSV("127.0.0.1", sink.server.Port(), "a@example.com", "\"x\r\nRSET\"@example.com", "x"));
  EXPECT_EQ(sink.Commands().find("RSET"), std::string::npos);
}

// exim4 with a configuration of its own on 127.0.0.1: one local domain, one mailbox file.
class EximServer {
 public:
  static constexpr const char* kProgram = "/usr/sbin/exim4";
  // maildir: delivery into that maildir (as exim's own user when root starts it) instead of
  // the mailbox file.
  bool Start(std::string& why, const std::string& maildir = "") {
    // Each failure sets why and returns false through the comma operator. Callers test kProgram
    // again to tell a missing program from a setup that went wrong.
    if (access(kProgram, X_OK) != 0) return why = "exim4 is not installed (scripts/packages/mailsmtp.txt)", false;
    // Its delivery processes run as its own user when started by root, so the folder is one
    // they can pass through.
    char pattern[] = "/tmp/pellucrane-exim-XXXXXX";
    if (!mkdtemp(pattern)) return why = "no folder", false;
    folder_ = pattern;
    // mkdtemp creates the folder with mode 0700; 0711 lets other users pass through it but not
    // list it.
    chmod(folder_.c_str(), 0711);
    bool root = geteuid() == 0;
    passwd* exim = getpwnam("Debian-exim");
    passwd* self = getpwuid(geteuid());
    // The Debian-exim account is needed only when root starts the server; otherwise exim runs as
    // the current user.
    if (!self || (root && !exim)) return why = "no user for exim", false;
    std::string user = root ? exim->pw_name : self->pw_name;
    for (const char* sub : {"spool", "log", "mail"}) {
      std::string d = folder_ + "/" + sub;
      mkdir(d.c_str(), 0700);
      // With mode 0700 only the owner can enter, so under root the subfolders must change hands
      // before exim starts.
      if (root && chown(d.c_str(), exim->pw_uid, exim->pw_gid) != 0) return why = "cannot hand the folders over", false;
    }
    port_ = mailpeers::FreePort();
    std::ofstream conf(folder_ + "/exim.conf");
    // Recipients in example.test are accepted and other domains are refused as relaying. The
    // router does not look at the part before the at sign, so any name in that domain lands in the
    // one transport. The empty tls_advertise_hosts keeps STARTTLS from being offered.
    conf << "exim_path = " << kProgram << "\nspool_directory = " << folder_ << "/spool\nlog_file_path = " << folder_
         << "/log/%slog\npid_file_path = " << folder_ << "/exim.pid\ndaemon_smtp_ports = " << port_
         << "\nlocal_interfaces = 127.0.0.1\nprimary_hostname = pellucrane.test\ntls_advertise_hosts =\n"
         << "domainlist local_domains = example.test\nacl_smtp_rcpt = check_rcpt\nexim_user = " << user
         << "\nexim_group = " << (root ? "Debian-exim" : "") << (root ? "" : std::to_string(getegid())) << "\n"
         << "begin acl\ncheck_rcpt:\n  accept domains = +local_domains\n  deny message = relay not permitted\n"
         << "begin routers\nlocal:\n  driver = accept\n  domains = +local_domains\n  transport = mbox\n"
         << "begin transports\nmbox:\n  driver = appendfile\n"
         << (maildir.empty() ? "  file = " + Mailbox() + "\n" : "  directory = " + maildir + "\n  maildir_format\n")
         << (root ? "  user = Debian-exim\n  group = Debian-exim\n" : "");
    // Closing flushes the text, so that exim finds the whole configuration on disk.
    conf.close();
    // The option -bdf keeps the daemon in the foreground, so the process held by child_ is the
    // daemon itself and Stop reaches it.
    if (!child_.Start({kProgram, "-C", folder_ + "/exim.conf", "-bdf", "-q10m"}, folder_ + "/daemon.out"))
      return why = "exim did not start", false;
    if (!mailpeers::WaitListening(port_)) return why = "exim does not listen; see " + folder_ + "/log", false;
    return true;
  }
  std::string Mailbox() const { return folder_ + "/mail/mbox"; }
  int Port() const { return port_; }
  ~EximServer() {
    // The daemon stops before its spool and logs are removed. An empty folder_ means that Start
    // never got as far as making one.
    child_.Stop();
    if (!folder_.empty()) {
      // Taking an error code keeps remove_all from throwing out of the destructor.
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
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // probe opens it.
  std::ofstream(dir / "message.eml", std::ios::binary) << message;
  // Neither sender nor recipient is on the command line; they stand only in the headers of the
  // message.
  std::string command = std::string(PEL_BIN_DIR) + "/mailwire-probe smtp-send 127.0.0.1 " +
                        std::to_string(exim.Port()) + " " + (dir / "message.eml") + " 2>&1";
  FILE* p = popen(command.c_str(), "r");
  std::string out;
  char buffer[4096];
  for (size_t n; p && (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
  // If popen failed, -1 gives an exit status of 255 and the assertion below fails.
  int status = p ? pclose(p) : -1;
  ASSERT_EQ(WEXITSTATUS(status), 0) << out;
  // Delivery follows the accepted DATA in a process of its own.
  std::string mbox;
  // 400 rounds of 25 ms allow up to ten seconds. The loop waits for the last line of the body,
  // because the file may be seen half written.
  for (int i = 0; i < 400 && mbox.find("last line") == std::string::npos; ++i) {
    usleep(25000);
    mbox = Slurp(exim.Mailbox());
  }
  std::string lf = body;
  // The mailbox keeps lines with LF ends, so the expected body is converted. Each pass removes one
  // CR LF and adds none, so the loop ends.
  for (size_t at; (at = lf.find("\r\n")) != std::string::npos;) lf.replace(at, 2, "\n");
  EXPECT_NE(mbox.find("Subject: through exim\n"), std::string::npos) << mbox;
  EXPECT_NE(mbox.find("\n\n" + lf), std::string::npos) << mbox;
}

// A mail program's road: exim4 delivers into the maildir that dovecot serves, and python3's
// poplib and email read the messages back. Bodies whose lines end with LF alone, as text files
// have them, arrive line for line, dots included: built and sent by the library, sent raw by
// it, and sent by the access manager's sender (adsendmail).
TEST(SmtpSends, LfBodiesThroughEximIntoDovecotArriveLineForLine) {
  Pop3Server dovecot;
  if (geteuid() == 0) dovecot.mailUser = "Debian-exim";  // exim delivers as its own user
  if (!dovecot.Start({{"u", "pw"}})) {
    if (access(Pop3Server::kProgram, X_OK) != 0) GTEST_SKIP() << dovecot.Error();
    FAIL() << dovecot.Error();
  }
  EximServer exim;
  std::string why;
  // Dovecot has to be set up first, because its maildir path goes into exim's configuration.
  if (!exim.Start(why, dovecot.Maildir("u"))) {
    if (access(EximServer::kProgram, X_OK) != 0) GTEST_SKIP() << why;
    FAIL() << why;
  }
  pel::testing::ScratchDir dir("lfmail");
  // The access manager of this state root is on a LAN: it dials nothing before it sends.
  HKEY lan = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Pellucrane\\Common\\ZadezaVoriviz", 0, nullptr,
                                           0, KEY_ALL_ACCESS, nullptr, &lan, nullptr));
  const DWORD one = 1;
  RegSetValueExA(lan, "DialupConnect", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
  RegCloseKey(lan);
  // Six lines: a dot before text, a dot alone, two dots, a short dotted line, an empty line and a
  // plain one. The empty line shows whether the conversion of line ends drops or doubles any.
  const std::string body = ".first line\n.\n..two dots\n.x\n\nlast line\n";
  std::ofstream(dir / "body.txt", std::ios::binary) << body;
  std::ofstream(dir / "raw.eml", std::ios::binary)
      << "From: taro@example.com\nTo: u@example.test\nSubject: sent raw\n\n" + body;
  const std::string port = std::to_string(exim.Port());
  // Uses EXPECT because an ASSERT returns without a value, which a lambda that returns the output
  // does not allow.
  auto run = [&](const std::vector<std::string>& argv) {
    auto r = pel::testing::RunCaptured(argv, dir.path());
    EXPECT_EQ(0, r.code) << argv[1] << ": " << r.out << r.err;
    return r.out;
  };
  const std::string probe = std::string(PEL_BIN_DIR) + "/mailwire-probe";
  // The probe prints the built mail on its standard output, which becomes the input file of the
  // next command.
  std::ofstream(dir / "built.eml", std::ios::binary) << run({probe, "build", "--subject", "built", "--from",
                                                            "taro@example.com", "--to", "u@example.test", "--body",
                                                            dir / "body.txt"});
  run({probe, "smtp-send", "127.0.0.1", port, dir / "built.eml"});
  run({probe, "smtp-send", "--raw", "taro@example.com", "u@example.test", "127.0.0.1", port, dir / "raw.eml"});
  run({std::string(PEL_BIN_DIR) + "/adsendmail", "--server", "127.0.0.1:" + port, "--from", "taro@example.com",
       "--subject", "\xE9\x85\x8D\xE9\x81\x94\xE3\x81\xAE\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88", "--type",
       "text/plain", "--body-file", dir / "body.txt", "u@example.test"});
  // Delivery follows each accepted DATA in a process of its own.
  namespace fs = std::filesystem;
  // A maildir delivery is moved into new only when it is complete, so each file counted is a whole
  // message. A folder that is not there yet sets the error code and counts as none.
  auto delivered = [&] {
    size_t n = 0;
    std::error_code e;
    for (auto it = fs::directory_iterator(dovecot.Maildir("u") + "/new", e); !e && it != fs::directory_iterator(); ++it) ++n;
    return n;
  };
  for (int i = 0; i < 400 && delivered() < 3; ++i) usleep(25000);
  ASSERT_EQ(3u, delivered());
  pel::testing::RunOptions options;
  // The password goes to the script through standard input and not on its command line.
  options.input = "pw\n";
  options.feedInput = true;
  auto read = pel::testing::RunCaptured({"/usr/bin/python3", std::string(PEL_TEST_DATA_DIR) + "/pop3read.py",
                                         "127.0.0.1", std::to_string(dovecot.Port()), "u"},
                                        dir.path(), options);
  ASSERT_EQ(0, read.code) << read.err;
  // (the last subject is Japanese, "配達のテスト", sent in encoded words)
  for (const char* subject : {"built", "sent raw", "\xE9\x85\x8D\xE9\x81\x94\xE3\x81\xAE\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88"})
    EXPECT_NE(read.out.find(std::string("Subject: ") + subject + "\n" + body + "--end--\n"), std::string::npos)
        << subject << ":\n" << read.out;
}

// The setting that gives HELO the sender's local part, as the original form did.
TEST(SmtpSends, HeloFromSenderSetting) {
  // Asked before the value exists, so this is the default. The changed answer below, in the same
  // process, shows that the setting is not read just once.
  EXPECT_NE(CSmtp::HeloName("taro@example.com").str(), "taro");
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Pellucrane\\mailwire", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  DWORD one = 1;
  RegSetValueExA(key, "HeloFromSender", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
  EXPECT_EQ(CSmtp::HeloName("taro@example.com").str(), "taro");
  // Without an at sign there is nothing to cut off, and the sender is used whole.
  EXPECT_EQ(CSmtp::HeloName("nobody").str(), "nobody");
  RegDeleteValueA(key, "HeloFromSender");
  RegCloseKey(key);
}

}  // namespace
