// The mail socket against real peers on 127.0.0.1: a python3 line server and dovecot.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <thread>

#include "mailwire/plsocket.h"
#include "pel/shell.h"
#include "peers.h"
#include "silent.h"
#include "user/user.h"
#include "win32/library.h"

namespace {

using mailpeers::LineServer;
using mailpeers::Pop3Server;

double Seconds(clockid_t clock) {
  timespec ts;
  clock_gettime(clock, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// The arguments are joined on as plain text, so callers put their own quotes around one that
// contains a blank. The exit status comes back through the pointer.
std::string RunProbe(const std::string& args, int* status) {
  return pel::testing::CommandOutput(std::string(PEL_BIN_DIR) + "/mailwire-probe " + args, status);
}

using mailtests::SilentListener;

// Creates the socket and connects it to the port of 127.0.0.1.
bool Open(CPLSocket& socket, int port) { return socket.ExecCreate() && socket.ExecConnect("127.0.0.1", port); }

class MailSocket : public ::testing::Test {
 protected:
  // A time-out of two seconds or a callback mode left on by one test would change the waits of the
  // next.
  void TearDown() override {
    InetCallbackModeOff();
    InetSetWaitTimeout(60000);
  }
};

// The early ends of a conversation, step by step as ExecTransaction takes them.
TEST_F(MailSocket, ATransactionEndsAsThePeerSpeaks) {
  // 8 << 20 is 8,388,608 bytes, more than the socket buffers usually take at once, so the send is
  // still under way when the server answers.
  const CString big = CString('a', 8 << 20) + "\r\n";
  struct Case {
    const char* mode;
    CString request;
    bool greetedFirst;  // the greeting is there before the request is sent
    // -1 stands for a send cut short, at any count from 0 up to but not including the length;
    // other values must match exactly.
    int sent;           // -2: the whole request
    std::string reply;
  } cases[] = {
      {"answer", "HELO x\r\n", false, -2, "250 HELO x\r\n"},
      {"delay", "HELO x\r\n", false, -2, "250 HELO x\r\n"},
      {"close", "HELO x\r\n", false, -2, ""},
      // The reply ends the send with what went out so far.
      {"midsend", big, false, -1, "552 too much\r\n"},
      // Spoken to first: the send ends before a byte went out, and the reply is the greeting.
      {"greet", "HELO x\r\n", true, 0, "220 ready\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    LineServer server;
    ASSERT_TRUE(server.Start(c.mode));
    CPLSocket socket;
    ASSERT_TRUE(Open(socket, server.Port()));
    // In mode 0 a single ExecReceive gathers the reply up to the peer's close, which is why the
    // end of the stream is already reached after it. Mode 1 returns piece by piece.
    socket.SetReceiveMode(0);
    // Gives the greeting time to arrive, so that the send finds it waiting and does not race it.
    if (c.greetedFirst) std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int sent = socket.ExecSend(c.request);
    if (c.sent == -2) {
      EXPECT_EQ(sent, c.request.GetLength());
    } else if (c.sent == -1) {
      EXPECT_GE(sent, 0);
      EXPECT_LT(sent, c.request.GetLength());
    } else {
      EXPECT_EQ(sent, c.sent);
    }
    CString reply;
    // An early end is not an error: even when the peer closes without a word, the result is not
    // negative and the error code stays 0.
    EXPECT_GE(socket.ExecReceive(reply), 0) << socket.GetLastError();
    EXPECT_EQ(reply.str(), c.reply);
    EXPECT_TRUE(socket.IsEndOfStream());
    EXPECT_EQ(socket.GetLastError(), 0);
    EXPECT_TRUE(socket.ExecClose());
  }
  // The whole call, and the probe as a user runs it.
  LineServer server;
  ASSERT_TRUE(server.Start("answer"));
  CPLSocket socket;
  CString reply;
  // The socket is passed in as constructed: the call does the creating, connecting, sending and
  // receiving itself.
  EXPECT_TRUE(socket.ExecTransaction("127.0.0.1", server.Port(), "HELO y\r\n", reply));
  EXPECT_EQ(reply.str(), "250 HELO y\r\n");
  LineServer probed;
  ASSERT_TRUE(probed.Start("answer"));
  int status = -1;
  EXPECT_EQ(RunProbe("transact 127.0.0.1 " + std::to_string(probed.Port()) + " 'HELO x\\r\\n'", &status),
            "250 HELO x\r\n");
  EXPECT_EQ(status, 0);
}

TEST_F(MailSocket, PerChunkReceiveReturnsEachPieceAndNothingAfterTheEnd) {
  LineServer server;
  ASSERT_TRUE(server.Start("answer"));
  CPLSocket socket;
  ASSERT_TRUE(Open(socket, server.Port()));
  socket.SetReceiveMode(1);
  CString reply;
  ASSERT_TRUE(socket.ExecSendReceive("NOOP\r\n", reply, 0, 0, 0, 0));
  EXPECT_EQ(reply.str(), "250 NOOP\r\n");
  CString more = "left over";
  EXPECT_EQ(socket.ExecReceive(more), 0);  // the peer closed: a 0-byte piece
  EXPECT_TRUE(socket.IsEndOfStream());
  more = "left over";
  // After the end of the stream a further receive returns -1, empties its argument and leaves the
  // last error alone. The code 9004 is set beforehand so that an overwrite would show.
  CString kept = "kept";
  socket.SetErrorCode(9004, &kept);
  EXPECT_EQ(socket.ExecReceive(more), -1);
  EXPECT_TRUE(more.IsEmpty());
  EXPECT_EQ(socket.GetLastError(), 9004);
}

TEST_F(MailSocket, DovecotGreetsAndAnswersQuit) {
  Pop3Server pop3;
  ASSERT_TRUE(pop3.Start({{"taro", "secret"}})) << pop3.Error();
  int status = -1;
  // The server speaks first here, so the greeting has to be read before QUIT goes out; a plain
  // transaction would end its send at the greeting, as in the greet case above.
  std::string out = RunProbe("converse 127.0.0.1 " + std::to_string(pop3.Port()) + " 'QUIT\\r\\n'", &status);
  EXPECT_EQ(status, 0) << out;
  ASSERT_EQ(out.rfind("+OK ", 0), 0u) << out;
  size_t second = out.find("\r\n");
  ASSERT_NE(second, std::string::npos);
  EXPECT_EQ(out.substr(second + 2, 4), "+OK ") << out;

  // The harness's user and maildir work: a login sees the message put there.
  ASSERT_TRUE(pop3.AddMessage("taro", "Subject: hello\r\n\r\nbody\r\n"));
  CPLSocket socket;
  ASSERT_TRUE(Open(socket, pop3.Port()));
  socket.SetReceiveMode(1);
  CString reply;
  // Takes the greeting off the stream, which would otherwise be read as the answer to USER.
  ASSERT_GT(socket.ExecReceive(reply), 0);
  for (const char* line : {"USER taro\r\n", "PASS secret\r\n"}) {
    ASSERT_TRUE(socket.ExecSendReceive(line, reply, 0, 0, 0, 0));
    EXPECT_EQ(reply.Left(3).str(), "+OK") << reply.str();
  }
  ASSERT_TRUE(socket.ExecSendReceive("STAT\r\n", reply, 0, 0, 0, 0));
  // STAT answers with the number of messages and then their size; the 1 with its blank is the one
  // message just added, and the size is left open.
  EXPECT_EQ(reply.Left(6).str(), "+OK 1 ") << reply.str();
  ASSERT_TRUE(socket.ExecSendReceive("QUIT\r\n", reply, 0, 0, 0, 0));
  EXPECT_TRUE(socket.ExecClose());
}

// Shared between a test and Watch, which gets its address as the user value given to
// EntryCallBack. The answer field is what Watch returns, and 0 asks the socket to stop.
struct Seen {
  int calls = 0;
  int messages = 0;
  bool lookupWindow = false;
  int answer = 1;
};

// Counts the calls and, apart from them, those that bring a window message. The lookup window
// lives only during a connect, so it is looked for from inside the callback, and lookupWindow
// stays set once it was seen. The result bag must arrive empty.
int Watch(INT_PTR user, CArgumentMap* arguments, CArgumentMap* result) {
  Seen* seen = reinterpret_cast<Seen*>(user);
  ++seen->calls;
  void* msg = nullptr;
  if (arguments->GetInt("MSG", msg) && msg) ++seen->messages;
  if (FindWindowA(nullptr, "PL_AGHBN")) seen->lookupWindow = true;
  EXPECT_EQ(result->GetCount(), 0);
  return seen->answer;
}

TEST_F(MailSocket, ACallbackStopAndTheLookupWindow) {
  SilentListener listener;
  InetCallbackModeOn();
  {
    // 0 to the first message fails the connect.
    Seen seen;
    seen.answer = 0;
    CPLSocket socket;
    ASSERT_TRUE(socket.ExecCreate());
    // The socket keeps this address; seen is declared before it and so outlives it.
    socket.EntryCallBack(reinterpret_cast<INT_PTR>(&seen), Watch);
    EXPECT_FALSE(socket.ExecConnect("127.0.0.1", listener.Port()));
    // The first 0 is enough: the wait ends without asking again.
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.messages, 1);
    EXPECT_EQ(socket.GetLastError(), 9000);
    EXPECT_EQ(socket.GetLastErrorText().str(), "中止しました。");
  }
  {
    // A quit message ends the wait without an error code, and is taken.
    InetCallbackModeOff();
    CPLSocket socket;
    ASSERT_TRUE(socket.ExecCreate());
    // Posted to this thread before the connect, so that the wait comes upon it.
    PostQuitMessage(0);
    EXPECT_FALSE(socket.ExecConnect("127.0.0.1", listener.Port()));
    EXPECT_EQ(socket.GetLastError(), 0);
    MSG msg;
    // PM_NOREMOVE only looks. A quit message still in the queue would end the next wait as well.
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
    InetCallbackModeOn();
  }
  // A dotted address makes no lookup window; a name does, for the connect only.
  for (const char* host : {"127.0.0.1", "localhost"}) {
    SCOPED_TRACE(host);
    Seen seen;
    CPLSocket socket;
    ASSERT_TRUE(socket.ExecCreate());
    socket.EntryCallBack(reinterpret_cast<INT_PTR>(&seen), Watch);
    EXPECT_TRUE(socket.ExecConnect(host, listener.Port())) << socket.GetLastError();
    EXPECT_GT(seen.messages, 0);
    EXPECT_EQ(seen.lookupWindow, std::string(host) == "localhost");
    EXPECT_EQ(FindWindowA(nullptr, "PL_AGHBN"), nullptr);
    EXPECT_TRUE(socket.ExecClose());
  }
}

TEST_F(MailSocket, NamesThatDoNotResolveAndRefusedPorts) {
  CPLSocket socket;
  ASSERT_TRUE(socket.ExecCreate());
  // The domain .invalid is reserved and does not resolve, so the result does not depend on the
  // network.
  EXPECT_FALSE(socket.ExecConnect("no-such-host.invalid", 110));
  EXPECT_EQ(socket.GetLastError(), 11001);
  EXPECT_EQ(socket.GetLastErrorText().str(), "WSAHOST_NOT_FOUND ホストが見つかりません。");
  int status = -1;
  std::string out = RunProbe("transact no-such-host.invalid 110 x", &status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(out, "mailwire-probe: 11001 WSAHOST_NOT_FOUND ホストが見つかりません。\n");
  EXPECT_TRUE(socket.ExecClose());
  // Nothing listens on this port, so the connect is refused with 10061 and does not run into the
  // time-out, 10060.
  int port = mailpeers::FreePort();
  CString reply;
  EXPECT_FALSE(socket.ExecTransaction("127.0.0.1", port, "x", reply));
  EXPECT_EQ(socket.GetLastError(), 10061);
}

// A wait on a server that says nothing sleeps, and ends at the time-out, not before.
TEST_F(MailSocket, AWaitOnASilentServerBlocksUntilTheTimeOut) {
  SilentListener listener;
  InetSetWaitTimeout(2000);
  CPLSocket socket;
  ASSERT_TRUE(Open(socket, listener.Port()));
  // Wall time shows how long the wait lasted, processor time whether it slept. A loop that polled
  // without sleeping would use nearly as much of one as of the other; with 2 s of wall time, less
  // than 0.2 s of processor time is allowed.
  double wall = Seconds(CLOCK_MONOTONIC), cpu = Seconds(CLOCK_PROCESS_CPUTIME_ID);
  CString into;
  EXPECT_EQ(socket.ExecReceive(into), -1);
  wall = Seconds(CLOCK_MONOTONIC) - wall;
  cpu = Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu;
  EXPECT_EQ(socket.GetLastError(), 10060);
  EXPECT_EQ(socket.GetLastErrorText().str(), "WSAETIMEDOUT 接続を試みましたが、タイムアウトしました。\n接続は確立していません。");
  EXPECT_GE(wall, 2.0);
  // The upper limit lies far below the usual 60 seconds, which shows that the time-out set above
  // was the one in force.
  EXPECT_LT(wall, 10.0);
  EXPECT_LT(cpu, wall / 10) << "cpu " << cpu << " s of " << wall << " s";
  std::printf("silent receive: %.3f s wall, %.3f s cpu\n", wall, cpu);
}

// Sends report their progress; a callback's 0 stops them with 9000.
TEST_F(MailSocket, ProgressReportsAndCancelFlags) {
  struct Report {
    int total, bytes;
  };
  // Static, so that the lambda can use them without a capture, which keeps it convertible to a
  // plain function pointer.
  static std::vector<Report> reports;
  static int stopAfter;
  // Static values would carry over if the test were repeated in one process, so they are set
  // afresh.
  reports.clear();
  stopAfter = 1000;
  auto record = [](INT_PTR, CArgumentMap* a, CArgumentMap*) {
    Report r{-1, -1};
    a->GetInt("Send_iTotalByte", r.total);
    a->GetInt("Send_iByte", r.bytes);
    reports.push_back(r);
    // The report is stored before it is counted: with stopAfter at 2 the first call answers 1 and
    // the second 0.
    return static_cast<int>(reports.size()) < stopAfter ? 1 : 0;
  };
  {
    LineServer server;
    ASSERT_TRUE(server.Start("answer"));
    CPLSocket socket;
    ASSERT_TRUE(Open(socket, server.Port()));
    socket.SetReceiveMode(1);
    socket.EntryCallBack(0, record);
    CString line = CString('x', 1200) + "\r\n";
    CString reply;
    // The line has 1202 bytes and goes out in pieces of 512, 512 and 178. The total given is 1000,
    // so the running counts 512, 1024 and 1202 are reported as 512, 1000 and 1000.
    ASSERT_TRUE(socket.ExecSendReceive(line, reply, 1, 1000, 0, 0));
    ASSERT_EQ(reports.size(), 4u);  // the opening report and three pieces of at most 512
    const int expected[] = {0, 512, 1000, 1000};
    for (size_t i = 0; i < reports.size(); ++i) {
      EXPECT_EQ(reports[i].total, 1000);
      EXPECT_EQ(reports[i].bytes, expected[i]);
    }
    EXPECT_EQ(socket.ExecSend(""), 0);  // no progress asked: nothing reported, no wait
    EXPECT_EQ(reports.size(), 4u);
  }
  {
    LineServer server;
    ASSERT_TRUE(server.Start("silent"));
    CPLSocket socket;
    ASSERT_TRUE(Open(socket, server.Port()));
    socket.EntryCallBack(0, record);
    // The four reports of the first block are still there; with them the very first answer would
    // already be 0.
    reports.clear();
    stopAfter = 2;
    CString reply;
    // The opening report is answered with 1 and the one after the first piece with 0, so the send
    // stops there.
    EXPECT_FALSE(socket.ExecSendReceive(CString('y', 2000), reply, 1, 2000, 0, 0));
    EXPECT_EQ(socket.GetLastError(), 9000);
    EXPECT_EQ(reports.size(), 2u);
    EXPECT_TRUE(socket.ExecClose());  // a stop answer sets no cancel flag
  }
  // The cancel flags fail every wait until cleared; creating the socket clears them.
  CPLSocket socket;
  int cancels = 0;
  // Counts only the calls whose status is Cancel, and answers 0 to every call.
  socket.EntryCallBack(reinterpret_cast<INT_PTR>(&cancels), [](INT_PTR u, CArgumentMap* a, CArgumentMap*) {
    CString status;
    if (a->GetString("strStatus", status) && status == "Cancel") ++*reinterpret_cast<int*>(u);
    return 0;
  });
  ASSERT_TRUE(socket.ExecCreate());
  // The callback is told from within ExecCancel, before it returns, so the count is already 1 on
  // the next line.
  socket.ExecCancel();
  EXPECT_EQ(cancels, 1);
  EXPECT_FALSE(socket.ExecConnect("127.0.0.1", 1));
  EXPECT_EQ(socket.GetLastError(), 9000);
  // The plain cancel has not been cleared, so both flags stand, and the forced one decides the
  // code: 9001, not 9000.
  socket.ExecForceCancel();
  EXPECT_EQ(socket.ExecSend("x"), -1);
  EXPECT_EQ(socket.GetLastError(), 9001);
  EXPECT_EQ(socket.GetLastErrorText().str(), "強制終了しました。");
  EXPECT_FALSE(socket.ExecSetNonBlocking(1));
  // Even closing fails while a flag stands, so ExecCreate is the way back to a usable socket.
  EXPECT_FALSE(socket.ExecClose());
  ASSERT_TRUE(socket.ExecCreate());
  EXPECT_FALSE(socket.IsCanceled());
  EXPECT_FALSE(socket.IsForceCanceled());
  EXPECT_TRUE(socket.ExecClose());
}

TEST_F(MailSocket, ErrorTextsAndTheirBookkeeping) {
  CPLSocket socket;
  // The last six cases have no text of their own: 10007, 10080 and 11000 are reported as
  // communication errors, 11005, 9014 and -1 as plain errors, each with its number appended.
  struct Case {
    int code;
    BOOL answer;
    const char* text;
  } cases[] = {
      {0, TRUE, ""},
      {10035, TRUE, ""},
      {9000, FALSE, "中止しました。"},
      {9001, FALSE, "強制終了しました。"},
      {9002, FALSE, "認証エラーです。"},
      {9003, FALSE, "UIDLをサポートしていないサーバです。"},
      {9004, FALSE, "before"},
      {9005, FALSE, "送信元メールアドレス(From)が指定されていません。"},
      {9006, FALSE, "送信先メールアドレス（To）が指定されていません。"},
      {9007, FALSE, "メモリ確保に失敗しました。"},
      {9008, FALSE, "排他制御に失敗しました。"},
      {9009, FALSE, "ロック操作に失敗しました。"},
      {9010, FALSE, "UIDLファイルの読み込みに失敗しました。"},
      {9011, FALSE, "UIDLファイルの書き込みに失敗しました。"},
      {9012, FALSE, "送信先メールアドレス（To, Cc, Bcc）が指定されていません。"},
      {9013, FALSE, "Windowの作成に失敗しました。(WSAAsyncGetHostByName)"},
      {10004, FALSE, "WSAEINTR システムコールの割り込みが発生しました。"},
      {10036, FALSE, "WSAEINPROGRESS 操作が現在実行中です。"},
      {10061, FALSE, "WSAECONNREFUSED 接続を試みましたが、拒否されました。"},
      {10101, FALSE, "WSAEDISCON ネットワークサブシステムが使用不能になっています。"},
      {11004, FALSE, "WSANO_DATA 要求された形式のデータレコードになっておりません。"},
      {10007, FALSE, "通信エラーが発生しました。 10007"},
      {10080, FALSE, "通信エラーが発生しました。 10080"},
      {11000, FALSE, "通信エラーが発生しました。 11000"},
      {11005, FALSE, "エラーが発生しました。 11005"},
      {9014, FALSE, "エラーが発生しました。 9014"},
      {-1, FALSE, "エラーが発生しました。 -1"},
  };
  for (const Case& c : cases) {
    // 9004 has no fixed text and must leave this value as it is, while the successful codes 0 and
    // 10035 must empty it.
    CString text = "before";
    EXPECT_EQ(socket.GetErrorMessage(c.code, text), c.answer) << c.code;
    EXPECT_EQ(text.str(), c.text) << c.code;
  }
  // 9004 keeps a given text, and without one the current text.
  CString reply = "-ERR mailbox locked";
  socket.SetErrorCode(9004, &reply);
  EXPECT_EQ(socket.GetLastErrorText().str(), "-ERR mailbox locked");
  socket.SetErrorCode(9004);
  EXPECT_EQ(socket.GetLastErrorText().str(), "-ERR mailbox locked");
  // Restoring twice toggles back once: previous and current are then equal.
  socket.SetErrorCode(9000);
  socket.SetErrorCode(9002);
  // Current is 9002 and previous 9000. Restoring makes 9000 current and leaves previous as it was,
  // so the second call finds 9000 again and not 9002.
  EXPECT_EQ(socket.RestoreLastError(), 9000);
  EXPECT_EQ(socket.RestoreLastError(), 9000);
  EXPECT_EQ(socket.GetLastErrorText().str(), "中止しました。");
  // A WinSock error is taken only when there is one.
  WSASetLastError(0);
  // With no WinSock error pending, the code already held is returned and kept.
  EXPECT_EQ(socket.TakeSocketError(), 9000);
  WSASetLastError(10054);
  EXPECT_EQ(socket.TakeSocketError(), 10054);
  // Taking 10054 moved 9000 to the previous place, so restoring brings it back.
  EXPECT_EQ(socket.RestoreLastError(), 9000);
}

TEST_F(MailSocket, ElapsedTexts) {
  // A derived class can reach the two time members, so the texts are tested without waiting.
  struct Timed : CPLSocket {
    void Set(time_t start, time_t stop) {
      m_startTime = start;
      m_stopTime = stop;
    }
  } socket;
  socket.Set(1000, 1000 + 3660);
  EXPECT_EQ(socket.GetElapsedTime(), 3660);
  // Each bracket gives the whole span in its own unit, not a remainder: 3660 / 60 is 61 minutes
  // and 3660 / 3600 is 1 hour, with the fraction dropped.
  EXPECT_EQ(socket.GetElapsedText().str(), "総計:3660 秒 ( 61 分 ) ( 1 時間 )");
  // A stop time of 0 leaves the clock running, so the text counts up to now. Only its end is
  // compared, since the seconds may move on meanwhile. Right(10) counts each of the two kanji as
  // two: 4 + 4 + 2.
  socket.Set(std::time(nullptr) - 7200, 0);
  CString running = socket.GetRunningText();
  EXPECT_EQ(running.Right(10).str(), "( 2 時間 )") << running.str();
}

}  // namespace

namespace {

// Every ordinal of the bag, the shared utilities and the socket is in the one table, and a
// socket built and driven through them works.
TEST(MailExports, TheOrdinalsOfTheBagTheUtilitiesAndTheSocket) {
  const WORD ordinals[] = {
      // the bag
      2, 1, 42, 68, 964, 206, 186, 187, 188, 189, 396, 424, 425, 426, 428, 427, 429, 580, 451, 450, 660, 659, 979, 980,
      1034, 1035, 851, 632,
      // the file stamp and the shared accessors
      10, 9, 11, 49, 69, 966, 265, 504, 559, 1055, 567, 678, 1060, 1106, 555, 1054, 639, 1120, 1121, 1122, 1123, 1124,
      1125, 1126, 1127, 1128, 1129, 1130, 1131, 1132, 1133, 1134, 1135, 1136, 1137, 1138, 1139, 1140, 1141, 1115, 1117,
      // the socket
      12, 50, 284, 709, 245, 391, 350, 373, 355, 358, 251, 345, 384, 379, 387, 371, 341, 366, 365, 364, 337, 937, 936,
      1062, 347, 388, 351, 376, 389, 354, 363, 367, 600, 601, 239, 1056, 946, 549, 1093, 1092, 1089, 1090, 1091, 891,
      893, 892, 890, 1230, 1229, 820};
  HMODULE lib = LoadLibraryA("mailwire.DLL");
  ASSERT_NE(lib, nullptr);
  // MAKEINTRESOURCEA puts the ordinal in place of a name, so the lookup goes by number alone.
  for (WORD o : ordinals) EXPECT_NE(GetProcAddress(lib, MAKEINTRESOURCEA(o)), nullptr) << o;
  auto proc = [&](WORD o) { return GetProcAddress(lib, MAKEINTRESOURCEA(o)); };
  // Raw storage, because the exported constructor builds the object in place at the address it is
  // given. Its size comes from the header, so header and library must agree on the layout.
  alignas(CPLSocket) unsigned char storage[sizeof(CPLSocket)];
  reinterpret_cast<void (*)(void*, int)>(proc(12))(storage, 7);
  auto setError = reinterpret_cast<int (*)(void*, int, const CString*)>(proc(239));
  auto lastText = reinterpret_cast<CString (*)(const void*)>(proc(601));
  EXPECT_EQ(setError(storage, 9002, nullptr), 9002);
  EXPECT_EQ(lastText(storage).str(), "認証エラーです。");  // the deliverable's own string table
  EXPECT_EQ(reinterpret_cast<int (*)(const void*)>(proc(600))(storage), 9002);
  // No C++ destructor runs for raw storage, so the exported ones are called by hand, for the
  // socket here and for the bag below. Both calls must come before FreeLibrary, because their code
  // lives in the library.
  reinterpret_cast<void (*)(void*)>(proc(50))(storage);
  alignas(CArgumentMap) unsigned char bag[sizeof(CArgumentMap)];
  reinterpret_cast<void (*)(void*)>(proc(2))(bag);
  reinterpret_cast<POSITION (*)(void*, const CString&, int)>(proc(187))(bag, "n", 41);
  int n = 0;
  EXPECT_TRUE(reinterpret_cast<BOOL (*)(const void*, const CString&, int&)>(proc(426))(bag, "n", n));
  EXPECT_EQ(n, 41);
  reinterpret_cast<void (*)(void*)>(proc(42))(bag);
  FreeLibrary(lib);
}

}  // namespace
