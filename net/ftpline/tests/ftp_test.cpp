// The FTP functions against a scripted peer: reply reading, transcripts, refused commands,
// data connections and the progress messages.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ftpline/ftpline.h"
#include "pel/testing.h"
#include "scripted.h"
#include "watcher.h"
#include "user/user.h"
#include "win32/file.h"
#include "win32/handles.h"
#include "win32/system.h"
#include "win32/library.h"
#include "winsock/winsock.h"

using ftptest::MakeWatcher;
using ftptest::Peer;
using ftptest::seen;

namespace {

class Ftp : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(FtpStart(11, nullptr), 0); }
  void TearDown() override {
    EXPECT_EQ(pel::winsock::OpenSocketCount(), 0u) << "a socket was left open";
    FtpEnd();
  }
};

void Pause(int ms) { Sleep(static_cast<DWORD>(ms)); }

}  // namespace

TEST_F(Ftp, MultiLineReplyIsOneReplyAndTheNextStaysUnread) {
  Peer peer([](Peer& p) {
    p.Send("220-Welcome\r\n220-second line\r\n220 ready\r\n331 next\r\n");
    p.Drain();
  });
  char log[512];
  int s = FtpOpen(peer.Host().c_str(), 5000, log, sizeof log);
  ASSERT_GE(s, 0);
  EXPECT_STREQ(log, "220-Welcome\r\n220-second line\r\n220 ready\r\n");
  EXPECT_EQ(FtpGetReplyCode(), 220);
  EXPECT_EQ(FtpReadCtrlReply(s, 5000, log, sizeof log), 331);
  EXPECT_STREQ(log, "331 next\r\n");
  closesocket(static_cast<SOCKET>(s));
}

TEST_F(Ftp, RepliesInPiecesReadTheSame) {
  const std::string reply = "230-User u logged in\r\n230-a line\r\n23\r\n230 done\r\n";
  for (size_t piece : {1u, 2u, 3u}) {
    Peer peer([&](Peer& p) {
      p.Send("220 hi\r\n");
      for (size_t i = 0; i < reply.size(); i += piece) {
        p.Send(reply.substr(i, piece));
        Pause(2);
      }
      p.Send("200 after\r\n");
      p.Drain();
    });
    int s = FtpOpen(peer.Host().c_str(), 5000, nullptr, 0);
    ASSERT_GE(s, 0);
    char log[256];
    EXPECT_EQ(FtpReadCtrlReply(s, 5000, log, sizeof log), 230) << piece;
    EXPECT_EQ(std::string(log), reply) << piece;
    EXPECT_EQ(FtpReadCtrlReply(s, 5000, nullptr, 0), 200) << piece;
    closesocket(static_cast<SOCKET>(s));
  }
}

TEST_F(Ftp, SmallLogKeepsWholeLinesOnlyAndSilenceTimesOut) {
  Peer peer([](Peer& p) {
    p.Send("220 hi\r\n");
    p.Send("211-first line\r\n211-a much longer second line of the reply\r\n211 end\r\n");
    p.ReadLine();  // the client is gone
  });
  int s = FtpOpen(peer.Host().c_str(), 5000, nullptr, 0);
  ASSERT_GE(s, 0);
  char log[20];
  EXPECT_EQ(FtpReadCtrlReply(s, 5000, log, sizeof log), 211);
  EXPECT_STREQ(log, "211-first line\r\n");
  // Nothing more comes: a time-out, not a failure.
  EXPECT_EQ(FtpReadCtrlReply(s, 300, log, sizeof log), -3);
  closesocket(static_cast<SOCKET>(s));
}

TEST_F(Ftp, LoginTranscriptMasksThePassword) {
  Peer peer([](Peer& p) {
    p.Send("220 hi\r\n");
    p.ReadLine();
    p.Send("331 password please\r\n");
    p.ReadLine();
    p.Send("230 in\r\n");
    p.ReadLine();
    p.Send("230 again\r\n");
    p.Drain();
  });
  char log[512];
  int s = FtpLogin(peer.Host().c_str(), "u", "secret", 5000, log, sizeof log);
  ASSERT_GE(s, 0);
  EXPECT_STREQ(log, "USER u\r\n331 password please\r\nPASS ******\r\n230 in\r\n");
  // The caller's own PASS line is masked as well.
  EXPECT_EQ(FtpCtrlCommand(s, 5000, "PASS secret\r\n", log, sizeof log), 230);
  EXPECT_STREQ(log, "PASS ******\r\n230 again\r\n");
  closesocket(static_cast<SOCKET>(s));
  EXPECT_EQ(peer.Received(), "USER u\r\nPASS secret\r\nPASS secret\r\n");
}

// RFC 959 lets a server log a user in on USER alone (vsftpd's anonymous login without a password).
TEST_F(Ftp, LoginThatNeedsNoPassword) {
  Peer peer([](Peer& p) {
    p.Send("220 hi\r\n");
    p.ReadLine();
    p.Send("230 Login successful.\r\n");
    p.Drain();
  });
  char log[512];
  int s = FtpLogin(peer.Host().c_str(), "anonymous", "guest@", 5000, log, sizeof log);
  ASSERT_GE(s, 0) << log;
  EXPECT_STREQ(log, "USER anonymous\r\n230 Login successful.\r\n");
  closesocket(static_cast<SOCKET>(s));
  EXPECT_EQ(peer.Received(), "USER anonymous\r\n") << "no password was sent";
}

TEST_F(Ftp, CallerTextWithLineBreaksIsRefusedBeforeAnythingIsSent) {
  Peer peer([](Peer& p) {
    p.Send("220 hi\r\n");
    p.Drain();
  });
  int s = FtpOpen(peer.Host().c_str(), 5000, nullptr, 0);
  ASSERT_GE(s, 0);
  char buffer[64], log[256];
  const std::string longPath(505, 'a');
  FtpGetRequest q{};
  q.controlSocket = s;
  q.type = "I";
  q.path = "x\r\nDELE x";
  q.dataBuffer = buffer;
  q.dataBufferSize = sizeof buffer;
  q.controlTimeout = q.dataTimeout = 1000;
  struct Case {
    const char* what;
    int result;
    std::function<int()> call;
  } cases[] = {
      {"LIST name", -1, [&] { return FtpFList(s, "x\r\nDELE x", nullptr, 1000, 1000, log, sizeof log, buffer, 64, 'P'); }},
      {"LIST long", -9, [&] { return FtpFList(s, longPath.c_str(), nullptr, 1000, 1000, log, 256, buffer, 64, 'P'); }},
      {"RETR name", -1, [&] { return FtpGet(&q); }},
      {"command", -1, [&] { return FtpCtrlCommand(s, 1000, "NOOP\r\nDELE x\r\n", log, sizeof log); }},
      {"lone CR", -1, [&] { return FtpSendCommand(s, "NOOP\rDELE x\r\n"); }},
      {"PORT command", -1, [&] { int r; return FtpPortCommand(s, 1000, "RETR a\nDELE x\r\n", log, 256, &r); }},
      {"PASV command", -1, [&] { int r; return FtpPasvCommand(s, 1000, "RETR a\nDELE x\r\n", log, 256, &r); }},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.call(), c.result) << c.what;
    if (c.result == -1) {
      EXPECT_EQ(FtpGetSockError(), WSAEINVAL) << c.what;
    }
  }
  q.path = "ok";
  q.type = "I\r\nDELE x";
  EXPECT_EQ(FtpGet(&q), -1);
  closesocket(static_cast<SOCKET>(s));
  Pause(50);
  EXPECT_EQ(peer.Received(), "");

  // A user name or password with a line break does not even connect.
  u_short port;
  SOCKET l = ftptest::ListenOn("127.0.0.1", &port);
  std::string host = "127.0.0.1:" + std::to_string(port);
  EXPECT_EQ(FtpLogin(host.c_str(), "u\r\nDELE x", "p", 1000, nullptr, 0), -1);
  EXPECT_EQ(FtpLogin(host.c_str(), "u", "p\nDELE x", 1000, nullptr, 0), -1);
  fd_set r;
  FD_ZERO(&r);
  FD_SET(l, &r);
  timeval none{};
  EXPECT_EQ(select(0, &r, nullptr, nullptr, &none), 0);
  closesocket(l);
}

TEST_F(Ftp, GreetingWithoutCodeOrNameWithoutAddressGivesNoSocket) {
  {
    Peer peer([](Peer&) {});  // closes at once
    EXPECT_EQ(FtpOpen(peer.Host().c_str(), 2000, nullptr, 0), -1);
  }
  {
    Peer peer([](Peer& p) { p.Send("hello there\r\n"); });
    EXPECT_EQ(FtpOpen(peer.Host().c_str(), 2000, nullptr, 0), -1);
  }
  {
    Peer peer([](Peer& p) { p.Send("421 too many\r\n"); });
    EXPECT_EQ(FtpOpen(peer.Host().c_str(), 2000, nullptr, 0), -1);
  }
  EXPECT_EQ(FtpOpen("no-such-host.invalid:21", 2000, nullptr, 0), -1);
  int e = FtpGetSockError();
  EXPECT_TRUE(e >= WSAHOST_NOT_FOUND && e <= WSANO_DATA) << e;
  EXPECT_EQ(FtpOpen("127.0.0.1:99999", 2000, nullptr, 0), -1);
  EXPECT_EQ(FtpOpen("127.0.0.1:2x", 2000, nullptr, 0), -1);
  EXPECT_EQ(FtpOpen((std::string(512, 'a') + ":21").c_str(), 2000, nullptr, 0), -1);
}

TEST_F(Ftp, PassiveReplyNamingAnotherAddressIsNotConnectedTo) {
  u_short dataPort;
  SOCKET data = ftptest::ListenOn("127.0.0.1", &dataPort);
  u_short trapPort;
  SOCKET trap = ftptest::ListenOn("127.0.0.2", &trapPort, dataPort);
  ASSERT_NE(trap, INVALID_SOCKET);
  Peer peer([&](Peer& p) {
    p.Send("220 hi\r\n");
    p.ReadLine();
    p.Send("227 Entering Passive Mode (127,0,0,2," + std::to_string(dataPort >> 8) + "," +
           std::to_string(dataPort & 255) + ").\r\n");
    p.ReadLine();
    SOCKET c = accept(data, nullptr, nullptr);
    p.Send("150 here it comes\r\n");
    send(c, "abc", 3, 0);
    closesocket(c);
    p.Drain();
  });
  int s = FtpOpen(peer.Host().c_str(), 5000, nullptr, 0);
  ASSERT_GE(s, 0);
  char log[512];
  int reply = -7;
  int d = FtpPasvCommand(s, 5000, "RETR a\r\n", log, sizeof log, &reply);
  ASSERT_GE(d, 0);
  EXPECT_EQ(reply, 150);
  char buffer[16];
  EXPECT_EQ(FtpReadDataReply(d, 5000, buffer, sizeof buffer), 3);
  EXPECT_STREQ(buffer, "abc");
  EXPECT_EQ(FtpReadDataReply(d, 5000, buffer, sizeof buffer), 0);
  fd_set r;
  FD_ZERO(&r);
  FD_SET(trap, &r);
  timeval none{};
  EXPECT_EQ(select(0, &r, nullptr, nullptr, &none), 0) << "the named address was connected to";
  closesocket(static_cast<SOCKET>(d));
  closesocket(static_cast<SOCKET>(s));
  closesocket(trap);
  closesocket(data);
}

TEST_F(Ftp, ListingWithoutPathSendsBareListAndWritesTheData) {
  Peer peer([&](Peer& p) {
    p.Send("220 hi\r\n");
    SOCKET d = p.AnswerPassive();
    p.ReadLine();  // LIST
    p.Send("150 here\r\n");
    send(d, "a\r\nb\r\n", 6, 0);
    closesocket(d);
    p.Send("226 done\r\n");
    p.Drain();
  });
  int s = FtpOpen(peer.Host().c_str(), 5000, nullptr, 0);
  ASSERT_GE(s, 0);
  pel::testing::ScratchDir dir;
  HANDLE f = CreateFileA((dir / "list").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  char log[512], buffer[64];
  EXPECT_EQ(FtpFList(s, nullptr, f, 5000, 5000, log, sizeof log, buffer, sizeof buffer, 'P'), 0);
  CloseHandle(f);
  EXPECT_EQ(pel::testing::ReadFile(dir / "list"), "a\r\nb\r\n");
  EXPECT_NE(std::string(log).find("PASV\r\n227 ok"), std::string::npos) << log;
  EXPECT_NE(std::string(log).find("LIST\r\n150 here\r\n226 done\r\n"), std::string::npos) << log;
  closesocket(static_cast<SOCKET>(s));
  Pause(20);
  EXPECT_EQ(peer.Received(), "PASV\r\nLIST\r\n");
}

TEST_F(Ftp, ActiveModeAcceptsOnlyTheServer) {
  SOCKET stranger = INVALID_SOCKET;
  Peer peer([&](Peer& p) {
    p.Send("220 hi\r\n");
    std::string port = p.ReadLine();
    p.Send("200 port ok\r\n");
    int h1, h2, h3, h4, p1, p2;
    sscanf(port.c_str(), "PORT %d,%d,%d,%d,%d,%d", &h1, &h2, &h3, &h4, &p1, &p2);
    p.ReadLine();  // RETR
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = static_cast<uint32_t>(inet_addr("127.0.0.1"));
    to.sin_port = htons(static_cast<u_short>(p1 * 256 + p2));
    // Someone else comes first, from another address.
    stranger = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = static_cast<uint32_t>(inet_addr("127.0.0.2"));
    bind(stranger, reinterpret_cast<sockaddr*>(&from), sizeof from);
    connect(stranger, reinterpret_cast<sockaddr*>(&to), sizeof to);
    send(stranger, "fake", 4, 0);
    SOCKET d = socket(AF_INET, SOCK_STREAM, 0);
    connect(d, reinterpret_cast<sockaddr*>(&to), sizeof to);
    send(d, "real", 4, 0);
    p.Send("150 go\r\n");
    closesocket(d);
    p.Drain();
  });
  int s = FtpOpen(peer.Host().c_str(), 5000, nullptr, 0);
  ASSERT_GE(s, 0);
  int reply = 0;
  int d = FtpPortCommand(s, 5000, "RETR a\r\n", nullptr, 0, &reply);
  ASSERT_GE(d, 0);
  EXPECT_EQ(reply, 150);
  char buffer[16];
  EXPECT_EQ(FtpReadDataReply(d, 5000, buffer, sizeof buffer), 4);
  EXPECT_STREQ(buffer, "real");
  closesocket(static_cast<SOCKET>(d));
  closesocket(static_cast<SOCKET>(s));
  // The stranger was turned away.
  char b[4];
  timeval wait{2, 0};
  fd_set r;
  FD_ZERO(&r);
  FD_SET(stranger, &r);
  EXPECT_EQ(select(0, &r, nullptr, nullptr, &wait), 1);
  EXPECT_LE(recv(stranger, b, sizeof b, 0), 0);
  closesocket(stranger);
}

// RETR through PORT from a scripted server: the size message, progress, the final reply.
struct RetrCase {
  const char* retrReply;
  const char* finalReply;
  int result;
  const char* sizeSeen;  // null: no size message
};

TEST_F(Ftp, RetrievalPostsSizeAndProgressAndReadsTheFinalReply) {
  const RetrCase cases[] = {
      {"150 Opening BINARY mode data connection for big (3000000000 bytes).\r\n", "226 done\r\n", 0,
       "size:3000000000"},
      {"125 Data connection already open.\r\n", "400 odd but fine\r\n", 0, nullptr},
      {"150 x (12345 bytes)\r\n", "426 aborted\r\n", -426, "size:12345"},
  };
  HWND w = MakeWatcher();
  for (const RetrCase& c : cases) {
    Peer peer([&](Peer& p) {
      p.Send("220 hi\r\n");
      p.ReadLine();  // TYPE I
      p.Send("200 binary\r\n");
      std::string port = p.ReadLine();
      p.Send("200 port ok\r\n");
      int h1, h2, h3, h4, p1, p2;
      sscanf(port.c_str(), "PORT %d,%d,%d,%d,%d,%d", &h1, &h2, &h3, &h4, &p1, &p2);
      p.ReadLine();  // RETR
      SOCKET d = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_addr.s_addr = static_cast<uint32_t>(inet_addr("127.0.0.1"));
      a.sin_port = htons(static_cast<u_short>(p1 * 256 + p2));
      connect(d, reinterpret_cast<sockaddr*>(&a), sizeof a);
      p.Send(c.retrReply);
      std::string block(3000, 'x');
      for (int i = 0; i < 4; ++i) send(d, block.data(), static_cast<int>(block.size()), 0);
      closesocket(d);
      p.Send(c.finalReply);
      p.ReadLine();  // TYPE A
      p.Send("200 ascii\r\n");
      p.Drain();
    });
    int s = FtpOpen(peer.Host().c_str(), 5000, nullptr, 0);
    ASSERT_GE(s, 0);
    pel::testing::ScratchDir dir;
    HANDLE f = CreateFileA((dir / "out").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    char log[1024], buffer[1000];
    FtpGetRequest q = ftptest::Request({s, "I", "big", f, 'T', 5000, log, sizeof log, buffer, sizeof buffer, w});
    seen.clear();
    EXPECT_EQ(FtpGet(&q), c.result) << c.retrReply;
    FtpSleep(0);
    CloseHandle(f);
    EXPECT_EQ(pel::testing::ReadFile(dir / "out"), std::string(12000, 'x'));
    EXPECT_EQ(q.transferResult, 12000);
    EXPECT_EQ(q.typeChanged, 0);
    std::string text(log);
    EXPECT_NE(text.find("TYPE I\r\n200"), std::string::npos) << text;
    EXPECT_LT(text.find("TYPE I\r\n"), text.find("RETR big\r\n")) << text;
    EXPECT_NE(text.find(std::string("\r\n") + c.finalReply + "TYPE A\r\n200 ascii\r\n"), std::string::npos) << text;
    ASSERT_FALSE(seen.empty());
    size_t at = 0;
    if (c.sizeSeen) {
      EXPECT_EQ(seen[at++], c.sizeSeen);
    }
    EXPECT_EQ(ftptest::ProgressProblem(at, 12000), "");
    closesocket(static_cast<SOCKET>(s));
  }
  DestroyWindow(w);
}

TEST_F(Ftp, CancelFromTheWindowStopsTheTransfer) {
  Peer peer([&](Peer& p) {
    p.Send("220 hi\r\n");
    SOCKET d = p.AnswerPassive();
    p.ReadLine();  // RETR
    p.Send("150 go\r\n");
    std::string block(4000, 'y');
    for (int i = 0; i < 50; ++i)
      if (send(d, block.data(), static_cast<int>(block.size()), 0) == SOCKET_ERROR) break;
    p.ReadBytes(2);  // the interrupt
    p.Send("426 stopped\r\n");
    closesocket(d);
    p.Drain();
  });
  int s = FtpOpen(peer.Host().c_str(), 5000, nullptr, 0);
  ASSERT_GE(s, 0);
  HWND w = MakeWatcher();
  pel::testing::ScratchDir dir;
  HANDLE f = CreateFileA((dir / "out").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  char buffer[1000];
  FtpGetRequest q = ftptest::Request({s, "A", "f", f, 'P', 5000, nullptr, 0, buffer, sizeof buffer, w});
  ftptest::cancelOnProgress = &q.cancel;
  EXPECT_EQ(FtpGet(&q), -2);
  ftptest::cancelOnProgress = nullptr;
  EXPECT_EQ(q.transferResult, -2);
  EXPECT_EQ(q.cancel, 0);
  EXPECT_EQ(q.error, 426);
  CloseHandle(f);
  closesocket(static_cast<SOCKET>(s));
  DestroyWindow(w);
  EXPECT_NE(peer.Received().find("\xff\xf4"), std::string::npos);
}

TEST(FtpParts, ParsersAndMasking) {
  uint8_t a[4];
  uint16_t port;
  EXPECT_TRUE(pel::ftpline::ParsePassiveReply("227 Entering Passive Mode (10,0,0,7,4,1).", 41, a, &port));
  EXPECT_EQ(a[0], 10);
  EXPECT_EQ(a[3], 7);
  EXPECT_EQ(port, 1025);
  for (const char* bad : {"227 (1,2,3,4,5)", "227 (1,2,3,4,5,256)", "227 1,2,3,4,5,6)", "227 (1,2,3,4,5,6",
                          "227 (1,2,3,4,5,-6)", "227 (1,2,3,4,5,6,7)"})
    EXPECT_FALSE(pel::ftpline::ParsePassiveReply(bad, std::strlen(bad), a, &port)) << bad;
  struct {
    const char* text;
    bool found;
    int64_t size;
  } sizes[] = {{"150 Opening (12345 bytes)\r\n", true, 12345},
               {"150-first (99 bytes)\r\n150 last line\r\n", false, 0},
               {"150 no size\r\n", false, 0},
               {"150 huge (99999999999999999999 bytes)\r\n", false, 0},
               {"150 (5000000000 bytes)\r\n", true, 5000000000LL},
               {"150 (-5 bytes)\r\n", false, 0}};
  for (const auto& c : sizes) {
    int64_t got = -1;
    EXPECT_EQ(pel::ftpline::ParseRetrSize(c.text, std::strlen(c.text), &got), c.found) << c.text;
    if (c.found) {
      EXPECT_EQ(got, c.size) << c.text;
    }
  }
  EXPECT_EQ(pel::ftpline::MaskCommand("PASS secret\r\n"), "PASS ******\r\n");
  EXPECT_EQ(pel::ftpline::MaskCommand("pass ab\r\n"), "pass ******\r\n") << "not even the length shows";
  EXPECT_EQ(pel::ftpline::MaskCommand("USER secret\r\n"), "USER secret\r\n");
}

TEST(FtpParts, ExportTableNamesEveryFunction) {
  HMODULE m = LoadLibraryA("ftpline.DLL");
  ASSERT_NE(m, nullptr);
  struct {
    const char* name;
    FARPROC fn;
  } exports[] = {
      {"_FtpStart@8", reinterpret_cast<FARPROC>(&FtpStart)},
      {"_FtpEnd@0", reinterpret_cast<FARPROC>(&FtpEnd)},
      {"_FtpOpen@16", reinterpret_cast<FARPROC>(&FtpOpen)},
      {"_FtpLogin@24", reinterpret_cast<FARPROC>(&FtpLogin)},
      {"_FtpClose@16", reinterpret_cast<FARPROC>(&FtpClose)},
      {"_FtpSendCommand@8", reinterpret_cast<FARPROC>(&FtpSendCommand)},
      {"_FtpCtrlCommand@20", reinterpret_cast<FARPROC>(&FtpCtrlCommand)},
      {"_FtpReadCtrlReply@16", reinterpret_cast<FARPROC>(&FtpReadCtrlReply)},
      {"_FtpReadDataReply@16", reinterpret_cast<FARPROC>(&FtpReadDataReply)},
      {"_FtpPortCommand@24", reinterpret_cast<FARPROC>(&FtpPortCommand)},
      {"_FtpPasvCommand@24", reinterpret_cast<FARPROC>(&FtpPasvCommand)},
      {"_FtpFList@40", reinterpret_cast<FARPROC>(&FtpFList)},
      {"_FtpGet@4", reinterpret_cast<FARPROC>(&FtpGet)},
      {"_FtpCancelTransfer@8", reinterpret_cast<FARPROC>(&FtpCancelTransfer)},
      {"_FtpDropData@8", reinterpret_cast<FARPROC>(&FtpDropData)},
      {"_FtpSendData@12", reinterpret_cast<FARPROC>(&FtpSendData)},
      {"_FtpGetSocketBufSize@8", reinterpret_cast<FARPROC>(&FtpGetSocketBufSize)},
      {"_FtpSetSocketBufSize@12", reinterpret_cast<FARPROC>(&FtpSetSocketBufSize)},
      {"_FtpGetSockError@0", reinterpret_cast<FARPROC>(&FtpGetSockError)},
      {"_FtpGetReplyCode@0", reinterpret_cast<FARPROC>(&FtpGetReplyCode)},
      {"_FtpSleep@4", reinterpret_cast<FARPROC>(&FtpSleep)},
  };
  for (const auto& e : exports) EXPECT_EQ(GetProcAddress(m, e.name), e.fn) << e.name;
  FreeLibrary(m);
}

TEST(FtpParts, SleepDispatchesWhatWaitsAndWaitsOutItsTime) {
  HWND w = MakeWatcher();
  PostMessageA(w, FTPLINE_MSG_PROGRESS, 0, 7);
  EXPECT_GE(FtpSleep(30), 30u);
  EXPECT_EQ(seen, std::vector<std::string>{"progress:7"});
  PostMessageA(w, FTPLINE_MSG_PROGRESS, 0, 8);
  FtpSleep(0);
  EXPECT_EQ(seen.size(), 2u);
  DestroyWindow(w);
}
