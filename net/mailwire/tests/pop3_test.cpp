// The POP3 client against dovecot and a python3 server that leaves out UIDL or TOP, answers
// in pieces of a few bytes and refuses what a test asks it to.
#include "mailwire/pop3.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gdi/gdi.h"
#include "mailwire/dataope.h"
#include "mailwire/digest.h"
#include "mailwire/mailreply.h"
#include "pel/shell.h"
#include "peers.h"
#include "user/dialogs.h"
#include "user/user.h"

namespace {

using mailpeers::Pop3Server;
using mailpeers::ScriptServer;

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Shell(const std::string& command, int* status) { return pel::testing::CommandOutput(command, status); }

std::string Md5Hex(const std::string& text) {
  CMessageDigest digest;
  CString hex;
  digest.MD5String(CString(std::string_view(text)), hex);
  return hex.str();
}

std::string Message(int i) {
  return "From: a" + std::to_string(i) + "@example.com\r\nSubject: number " + std::to_string(i) +
         "\r\nDate: Tue, 1 Dec 2026 10:00:0" + std::to_string(i) + " +0900\r\n\r\nbody " + std::to_string(i) +
         "\r\n.dotted line\r\n";
}

// The fake server over a folder of messages; its command log beside the folder.
struct Fake {
  pel::testing::ScratchDir dir{"pop3fake"};
  ScriptServer server;
  std::string Mail() const { return dir / "mail"; }
  bool Start(int messages, const std::vector<std::string>& options) {
    std::filesystem::create_directories(Mail());
    for (int i = 1; i <= messages; ++i)
      std::ofstream(Mail() + "/m" + std::to_string(i), std::ios::binary) << Message(i);
    std::vector<std::string> args = {Mail()};
    args.insert(args.end(), options.begin(), options.end());
    return server.Start("pop3fake.py", args);
  }
  std::string Commands() const { return Slurp(dir / "commands.log"); }
};

TEST(Pop3Replies, TheReadersOfStatusLinesAndBodies) {
  std::string rest;
  for (const char* ok : {"+OK fine\r\n", "+ok\r\n", "whatever\r\n", ""})
    EXPECT_TRUE(mailreply::Pop3Accepted(ok, &rest)) << ok;
  EXPECT_FALSE(mailreply::Pop3Accepted("-err  no such message \r\n", &rest));
  EXPECT_EQ(rest, "no such message");

  struct {
    const char* in;
    bool status, complete;
  } multi[] = {
      {"+OK", false, false},
      {"+OK\r\n", true, false},
      {"+OK\r\n.\r\n", true, true},
      {"+OK\r\n1 2\r\n.\r\n", true, true},
      {"+OK\r\n1 2\r\n.", true, false},
      {"+OK\r\n.\r\n.\r\n", true, true},
  };
  for (auto& c : multi) {
    mailreply::MultiLine m = mailreply::Pop3MultiLineState(c.in);
    EXPECT_EQ(m.haveStatus, c.status) << c.in;
    EXPECT_EQ(m.complete, c.complete) << c.in;
  }
  EXPECT_EQ(mailreply::Pop3RetrBody("a\r\n\r\n.\r\n"), "a\r\n");
  EXPECT_EQ(mailreply::Pop3RetrBody("a\r\n.\r\n"), "a\r\n");
  EXPECT_EQ(mailreply::Pop3RetrBody(".\r\n"), "\r\n");
  EXPECT_EQ(mailreply::Pop3RetrBody("..x\r\n.\r\n"), "..x\r\n");  // the server's stuffing stays
  EXPECT_EQ(mailreply::Pop3ListBody(".\r\n"), "");

  std::vector<unsigned> numbers, sizes;
  std::vector<std::string> ids;
  mailreply::Pop3ParseUidl("1 ab c\x01\r\n2 \xe3z\r\n3\r\n", numbers, ids);
  ASSERT_EQ(ids.size(), 3u);
  EXPECT_EQ(ids[0], "ab_c_");
  EXPECT_EQ(ids[1], "_z");
  EXPECT_EQ(ids[2], "");
  mailreply::Pop3ParseList("1 10\r\n2 20\r\n3", numbers, sizes);
  EXPECT_EQ(numbers, (std::vector<unsigned>{1, 2}));
  EXPECT_EQ(sizes, (std::vector<unsigned>{10, 20}));
  unsigned count = 0, size = 0;
  mailreply::Pop3ParseStat("+OK 3 99999999999", count, size);
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(size, 0xFFFFFFFFu);

  CString text;
  CPop3 pop3;
  EXPECT_TRUE(pop3.GetErrorMessage(0, text));
  EXPECT_TRUE(text.IsEmpty());
  text = "kept";
  EXPECT_FALSE(pop3.GetErrorMessage(9004, text));
  EXPECT_EQ(text.str(), "kept");
  EXPECT_TRUE(pop3.GetErrorMessage(10035, text));
  EXPECT_FALSE(pop3.GetErrorMessage(9003, text));
  EXPECT_EQ(text.str(), "UIDLをサポートしていないサーバです。");
}

// A peer that greets with other words is no POP3 server: the connect fails at once with the
// peer's words, never waiting for a line end or the peer's close.
TEST(Pop3Sessions, AGreetingOfAnotherProtocolFailsAtOnce) {
  for (const char* mode : {"banner", "smtp"}) {
    SCOPED_TRACE(mode);
    mailpeers::LineServer server;
    ASSERT_TRUE(server.Start(mode));
    InetSetWaitTimeout(20000);
    CPop3 pop3;
    CString greeting;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(pop3.Connect("127.0.0.1", server.Port(), greeting));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(9004, pop3.GetLastError());
    EXPECT_NE(std::string::npos, pop3.GetLastErrorText().str().find(mode == std::string("banner") ? "SSH-2.0" : "220 mail"))
        << pop3.GetLastErrorText().str();
    InetSetWaitTimeout(60000);
  }
}

// The probe as a user runs it: APOP against dovecot, the state file, then nothing new.
TEST(Pop3Sessions, DovecotFetchWithApopAndTheStateFile) {
  Pop3Server pop3;
  pop3.apop = true;
  ASSERT_TRUE(pop3.Start({{"u", "secret"}})) << pop3.Error();
  for (int i = 1; i <= 3; ++i) ASSERT_TRUE(pop3.AddMessage("u", Message(i)));
  pel::testing::ScratchDir dir("fetch");
  std::filesystem::create_directories(dir / "out");
  std::string probe = "printf 'secret\\n' | " + std::string(PEL_BIN_DIR) +
                      "/mailwire-probe pop3-fetch --apop --state " + (dir / "st.txt") + " --out " + (dir / "out") +
                      " 127.0.0.1 " + std::to_string(pop3.Port()) + " u";
  int status = -1;
  std::string out = Shell(probe, &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_NE(out.find("new: 3"), std::string::npos) << out;
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir / "out")) {
    ++files;
    EXPECT_NE(Slurp(e.path()).find("Subject: number "), std::string::npos);
  }
  EXPECT_EQ(files, 3);
  out = Shell(probe, &status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("new: 0"), std::string::npos) << out;

  std::string state = Slurp(dir / "st.txt");
  EXPECT_EQ(state.rfind("# Mailer POP3 State File\r\n# This is a generated file!  Do not edit.\r\n\r\n", 0), 0u)
      << state;
  EXPECT_NE(state.find("\r\n*127.0.0.1 u\r\n"), std::string::npos) << state;
  int entries = 0;
  std::istringstream lines(state);
  for (std::string line; std::getline(lines, line);) {
    char id[128], sign = 0;
    int y, mo, d, h, mi, se, zone, end = 0;
    if (std::sscanf(line.c_str(), "k %127s %4d-%2d-%2d %2d:%2d:%2d %c%4d\r%n", id, &y, &mo, &d, &h, &mi, &se, &sign,
                    &zone, &end) == 9 &&
        end == static_cast<int>(line.size()) && (sign == '+' || sign == '-'))
      ++entries;
  }
  EXPECT_EQ(entries, 3) << state;

  // A wrong password is refused with the server's words.
  CPop3 client;
  EXPECT_FALSE(client.ExecAuth(1, "127.0.0.1", pop3.Port(), "u", "wrong"));
  EXPECT_EQ(client.GetLastError(), kMailErrorAuth);
}

// Without UIDL the ids are header digests, without TOP whole-message digests; replies in
// pieces of 1 to 3 bytes and a greeting without a time stamp change nothing.
TEST(Pop3Sessions, FallBackIdsAndPiecewiseReplies) {
  struct Case {
    std::vector<std::string> options;
    int apop;
    bool digests;
    const char* idCommand;
  } cases[] = {
      {{}, 1, false, "UIDL"},
      {{"--no-uidl", "--pieces"}, 1, true, "TOP 1 0"},
      {{"--no-top", "--pieces", "--greeting", "+OK plain greeting"}, 1, true, "RETR 1"},
      {{"--no-top", "--greeting", "+OK plain greeting"}, 0, true, "RETR 1"},
      {{"--extra-uidl"}, 0, false, "UIDL"},
  };
  for (const Case& c : cases) {
    Fake fake;
    ASSERT_TRUE(fake.Start(3, c.options));
    CPop3 pop3;
    CDWordArray numbers;
    pel::testing::ScratchDir dir("state");
    CPop3Session* session = pop3.ExecOpenServer(c.apop, "127.0.0.1", fake.server.Port(), "u", "secret",
                                                (dir / "st.txt").c_str(), 0, numbers);
    ASSERT_NE(session, nullptr) << pop3.GetLastError() << " " << pop3.GetLastErrorText().str() << fake.Commands();
    ASSERT_EQ(numbers.GetSize(), 3);
    for (int i = 0; i < 3; ++i) {
      std::string id = session->ids[i].str();
      if (c.digests) {
        std::string m = Message(i + 1);
        EXPECT_EQ(id, Md5Hex(m.substr(0, m.find("\r\n\r\n") + 2)));
      } else {
        EXPECT_EQ(id, "m" + std::to_string(i + 1));
      }
      CString text;
      EXPECT_TRUE(pop3.ExecRecvMail(session, numbers[i], text));
      EXPECT_EQ(text.str(), Message(i + 1).substr(0, Message(i + 1).find(".dotted")) + "..dotted line\r\n");
    }
    EXPECT_TRUE(pop3.ExecCloseServer(session));
    EXPECT_NE(fake.Commands().find(c.idCommand), std::string::npos) << fake.Commands();
    // An id LIST does not know takes no message.
    CStringArray wanted;
    wanted.Add("ghost");
    wanted.Add(session ? "m1" : "");
    CStringPtrArray texts;
    EXPECT_TRUE(pop3.ExecRecvMailSV(c.apop, "127.0.0.1", fake.server.Port(), "u", "secret", 0, wanted, texts));
    EXPECT_EQ(texts.GetSize(), c.digests ? 0 : 1);
  }
}

TEST(Pop3Sessions, RefusalsEmptyListsAndUnsafeNames) {
  {
    Fake fake;
    ASSERT_TRUE(fake.Start(0, {"--pieces"}));
    CPop3 pop3;
    EXPECT_FALSE(pop3.ExecAuth(0, "127.0.0.1", fake.server.Port(), "u", "wrong"));
    EXPECT_EQ(pop3.GetLastError(), kMailErrorAuth);
    EXPECT_NE(pop3.GetLastErrorText().Find("bad password"), -1) << pop3.GetLastErrorText().str();

    // An empty mailbox: LIST and UIDL end at once when the end line follows the status line.
    CString greeting;
    ASSERT_TRUE(pop3.Connect("127.0.0.1", fake.server.Port(), greeting));
    ASSERT_TRUE(pop3.SendUserPass("127.0.0.1", "u", "secret"));
    int count = -1, total = -1;
    CDWordArray numbers, sizes;
    CStringArray ids;
    EXPECT_TRUE(pop3.SendList(count, total, numbers, sizes));
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(pop3.SendUidl(numbers, ids));
    EXPECT_EQ(ids.GetSize(), 0);
    CString text;
    EXPECT_FALSE(pop3.SendRetr(1, text, 0));
    EXPECT_EQ(pop3.GetLastError(), kMailErrorServer);
    EXPECT_EQ(pop3.GetLastErrorText().str(), "no such message");
    pop3.SendQuit();
    pop3.CloseSocket();

    pel::testing::ScratchDir dir("state");
    CPop3Session* none =
        pop3.ExecOpenServer(0, "127.0.0.1", fake.server.Port(), "u", "secret", (dir / "st").c_str(), 0, numbers);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(pop3.GetLastError(), 0);
  }
  {
    Fake fake;
    ASSERT_TRUE(fake.Start(1, {}));
    CPop3 pop3;
    for (const char* user : {"u\r\nDELE 1", "u\nDELE 1"}) {
      EXPECT_FALSE(pop3.ExecAuth(0, "127.0.0.1", fake.server.Port(), user, "secret"));
      EXPECT_EQ(pop3.GetLastError(), kMailErrorAuth);
    }
    EXPECT_FALSE(pop3.ExecAuth(0, "127.0.0.1", fake.server.Port(), "u", CString(std::string_view("sec\0ret", 7))));
    EXPECT_EQ(fake.Commands().find("DELE"), std::string::npos) << fake.Commands();
    EXPECT_EQ(fake.Commands().find("USER"), std::string::npos) << fake.Commands();
  }
}

// A refused DELE: QUIT still goes out, the other deletions are committed, and the state file
// keeps the id of the mail left on the server.
TEST(Pop3Sessions, ARefusedDeleStillSendsQuit) {
  Fake fake;
  ASSERT_TRUE(fake.Start(3, {"--refuse-dele", "2"}));
  pel::testing::ScratchDir dir("state");
  const std::string state = dir / "st.txt";
  CPop3 pop3;
  CDWordArray numbers;
  CPop3Session* session =
      pop3.ExecOpenServer(0, "127.0.0.1", fake.server.Port(), "u", "secret", state.c_str(), 0, numbers);
  ASSERT_NE(session, nullptr);
  for (INT_PTR i = 0; i < numbers.GetSize(); ++i) {
    CString text;
    ASSERT_TRUE(pop3.ExecRecvMail(session, numbers[i], text));
  }
  EXPECT_TRUE(pop3.ExecDeleteMail(session, 1));
  EXPECT_FALSE(pop3.ExecDeleteMail(session, 2));
  EXPECT_EQ(pop3.GetLastError(), kMailErrorServer);
  EXPECT_FALSE(pop3.ExecDeleteMail(session, 3));  // nothing goes out while an error stands
  EXPECT_FALSE(pop3.ExecCloseServer(session));
  EXPECT_EQ(pop3.GetLastError(), kMailErrorServer);
  std::string commands = fake.Commands();
  EXPECT_NE(commands.find("DELE 2\nQUIT\n"), std::string::npos) << commands;
  EXPECT_FALSE(std::filesystem::exists(fake.Mail() + "/m1"));
  EXPECT_TRUE(std::filesystem::exists(fake.Mail() + "/m2"));
  std::string kept = Slurp(state);
  EXPECT_EQ(kept.find("k m1 "), std::string::npos) << kept;
  EXPECT_NE(kept.find("k m2 "), std::string::npos) << kept;
  EXPECT_NE(kept.find("k m3 "), std::string::npos) << kept;

  // The next session sees only what is left, and none of it as new.
  CPop3 again;
  int fresh = -1;
  EXPECT_TRUE(again.ExecGetUIDL(0, "127.0.0.1", fake.server.Port(), "u", "secret", state.c_str(), fresh));
  EXPECT_EQ(fresh, 0);
}

// The sessions that lock the account twice on one thread leave it free for others.
TEST(Pop3Sessions, DoubleLockingSessionsReleaseTheAccount) {
  Fake fake;
  ASSERT_TRUE(fake.Start(2, {}));
  pel::testing::ScratchDir dir("state");
  const std::string state = dir / "st.txt";
  const std::string lockTry =
      std::string(PEL_BIN_DIR) + "/mailwire_locktry '" + CPop3::BuildLockName("127.0.0.1", "u").str() + "'";
  int status = -1;
  CPop3 pop3;
  int n = -1;
  ASSERT_TRUE(pop3.ExecGetUIDL(0, "127.0.0.1", fake.server.Port(), "u", "secret", state.c_str(), n));
  EXPECT_EQ(n, 2);
  EXPECT_EQ(pop3.GetLockDepth(), 0);
  Shell(lockTry, &status);
  EXPECT_EQ(status, 0) << "the account lock is still held";

  int size = 0;
  CStringArray ids;
  CDWordArray sizes;
  CStringPtrArray headers;
  ASSERT_TRUE(pop3.ExecGetNewMailHeaders(0, 1, "127.0.0.1", fake.server.Port(), "u", "secret", state.c_str(), n, size,
                                         ids, sizes, headers));
  EXPECT_EQ(n, 2);
  EXPECT_EQ(headers.GetAt(1).str(), Message(2).substr(0, Message(2).find("\r\n\r\n") + 4));
  Shell(lockTry, &status);
  EXPECT_EQ(status, 0);

  CStringArray subjects, senders, dates;
  ASSERT_TRUE(pop3.ExecGetServerMailInfoSV(0, 0, "127.0.0.1", fake.server.Port(), "u", "secret", ids, subjects, senders,
                                           dates, sizes));
  ASSERT_EQ(subjects.GetSize(), 2);
  EXPECT_EQ(subjects[1].str(), "number 2");
  EXPECT_EQ(senders[0].str(), "a1@example.com");
  Shell(lockTry, &status);
  EXPECT_EQ(status, 0);

  // Received and recorded, then deleted as recorded.
  CStringPtrArray texts;
  CStringArray wanted;
  wanted.Add("m1");
  ASSERT_TRUE(pop3.ExecRecvMailSV(0, "127.0.0.1", fake.server.Port(), "u", "secret", 0, wanted, texts));
  ASSERT_EQ(texts.GetSize(), 1);
  {
    CMailUniqueID record(nullptr, state.c_str(), "127.0.0.1", "u");
    ASSERT_TRUE(record.Read());
    ASSERT_TRUE(record.Add("m1", CMailUniqueID::Now()));
    ASSERT_TRUE(record.Write());
  }
  int deleted = -1;
  ASSERT_TRUE(pop3.ExecDeleteMailOfRecieve(0, "127.0.0.1", fake.server.Port(), "u", "secret", state.c_str(), deleted));
  EXPECT_EQ(deleted, 1);
  EXPECT_FALSE(std::filesystem::exists(fake.Mail() + "/m1"));
  EXPECT_TRUE(std::filesystem::exists(fake.Mail() + "/m2"));
  Shell(lockTry, &status);
  EXPECT_EQ(status, 0);
  {
    CPop3 holder;
    ASSERT_TRUE(holder.LockAccount("127.0.0.1", "u"));
    Shell(lockTry, &status);
    EXPECT_EQ(status, 1) << "a held lock is seen by another process";
  }
}

struct Stopper {
  const char* key;  // the report that answers stop
  int seen = 0;
};

int StopAt(INT_PTR user, CArgumentMap* arguments, CArgumentMap*) {
  Stopper* s = reinterpret_cast<Stopper*>(user);
  int value = 0;
  if (arguments->GetInt(s->key, value) && value >= 1) return ++s->seen, 0;
  return 1;
}

// Stops, size limits, refused deletions that count, recorded ids and expired entries.
TEST(Pop3Sessions, StopsLimitsAndSelections) {
  Fake fake;
  ASSERT_TRUE(fake.Start(3, {"--refuse-dele", "3"}));
  const int port = fake.server.Port();
  CStringArray all;
  for (const char* id : {"m1", "m2", "m3", "m2", "nothing", ""}) all.Add(id);
  {
    // A stop while receiving: nothing is deleted, and the session ends with 9001.
    CPop3 pop3;
    Stopper stop{"Recv_iCount"};
    pop3.EntryCallBack(reinterpret_cast<INT_PTR>(&stop), StopAt);
    CStringPtrArray texts;
    EXPECT_FALSE(pop3.ExecRecvMailSV(0, "127.0.0.1", port, "u", "secret", 1, all, texts));
    EXPECT_EQ(pop3.GetLastError(), kMailErrorForceCancel);
    EXPECT_EQ(stop.seen, 1);
    EXPECT_EQ(fake.Commands().find("DELE"), std::string::npos);
    EXPECT_NE(fake.Commands().find("QUIT"), std::string::npos);
  }
  {
    CPop3 pop3;
    int deleted = -1;
    // m2 is wanted twice but held once; the refused DELE of m3 counts and ends the run.
    EXPECT_FALSE(pop3.ExecDeleteMailSV(0, "127.0.0.1", port, "u", "secret", all, deleted));
    EXPECT_EQ(deleted, 3);
    EXPECT_EQ(pop3.GetLastError(), kMailErrorServer);
    EXPECT_FALSE(std::filesystem::exists(fake.Mail() + "/m1"));
    EXPECT_FALSE(std::filesystem::exists(fake.Mail() + "/m2"));
  }
  std::ofstream(fake.Mail() + "/m4", std::ios::binary) << Message(4);
  pel::testing::ScratchDir dir("state");
  const std::string state = dir / "st.txt";
  const DWORD size = static_cast<DWORD>(Message(3).size());
  for (DWORD limit : {size, size + 1}) {
    CPop3 pop3;
    CDWordArray numbers;
    CPop3Session* session = pop3.ExecOpenServer(0, "127.0.0.1", port, "u", "secret", state.c_str(), limit, numbers);
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(numbers.GetSize(), limit == size ? 0 : 2) << limit;
    if (limit == size + 1) {
      CString text;
      EXPECT_TRUE(pop3.ExecRecvMail(session, 1, text));
      EXPECT_FALSE(pop3.ExecRecvMail(session, 1, text));  // recorded already: received, no new entry
      EXPECT_NE(text.Find("number 3"), -1);
      EXPECT_FALSE(pop3.ExecRecvMail(session, 7, text));
      // An entry takes the time of its message's Date; one of a year ago would go.
      EXPECT_TRUE(pop3.ExecDeleteExpiredMail(session, 3650, 0, 0, 0));
      EXPECT_TRUE(pop3.ExecReset(session));
      ASSERT_TRUE(session->state.RemoveAt("m3"));
      ASSERT_TRUE(session->state.Add("m3", CMailUniqueID::Now()));
      ASSERT_TRUE(session->state.Add("m4", CMailUniqueID::Now() - 100));
      EXPECT_TRUE(pop3.ExecDeleteExpiredMail(session, 0, 0, 1, 0));
      EXPECT_EQ(session->state.Lookup("m4"), nullptr);
    }
    EXPECT_TRUE(pop3.ExecCloseServer(session));
  }
  EXPECT_NE(Slurp(state).find("k m3 "), std::string::npos);
  EXPECT_EQ(Slurp(state).find("k m4 "), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(fake.Mail() + "/m4"));
  EXPECT_TRUE(std::filesystem::exists(fake.Mail() + "/m3"));
}

// A refused password brings up dialog 108; the password typed there logs in, and the
// dialog's password and save box come back.
TEST(Pop3Sessions, ThePasswordDialogAsksAgain) {
  Fake fake;
  ASSERT_TRUE(fake.Start(0, {}));
  static std::string prompt, png;
  static int shown = 0;
  const char* shots = std::getenv("PEL_SHOT_DIR");
  png = shots ? std::string(shots) + "/pop3-password.png" : std::string();
  SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR id, DWORD) {
    HWND dialog = FindWindowA(nullptr, "パスワードの入力");
    if (!dialog) return;
    KillTimer(nullptr, id);
    ++shown;
    char text[256] = {};
    GetDlgItemTextA(dialog, 1001, text, sizeof text);
    prompt = text;
    SetDlgItemTextA(dialog, 1000, "secret");
    CheckDlgButton(dialog, 1002, BST_CHECKED);
    if (!png.empty()) pel::gdi::SaveWindowPng(dialog, png);
    SendMessageA(dialog, WM_COMMAND, IDOK, 0);
  });
  CPop3 pop3;
  CString password = "wrong";
  int save = 0;
  EXPECT_EQ(pop3.ExecAuthDialog(0, "127.0.0.1", fake.server.Port(), "u", password, save), 0);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(prompt, "ﾕｰｻﾞu@127.0.0.1のﾊﾟｽﾜｰﾄﾞを入力してください");
  EXPECT_EQ(password.str(), "secret");
  EXPECT_EQ(save, 1);
  EXPECT_EQ(pop3.GetLastError(), 0);
  EXPECT_EQ(pop3.GetLockDepth(), 0);
}

}  // namespace
