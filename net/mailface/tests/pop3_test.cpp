// The POP3 family against dovecot and against the mail library's python3 server (which logs
// the commands it was sent).
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "mailface/mailface.h"
#include "mailwire/mailtext.h"
#include "mailwire/plsocket.h"
#include "pel/shell.h"
#include "peers.h"
#include "../../mailwire/tests/silent.h"
#include "user/user.h"
#include "win32/thread.h"

namespace {

using mailpeers::Pop3Server;
using mailpeers::ScriptServer;
using mailtests::SilentListener;

// This path is relative, so it resolves against the working directory of the test process, and
// running the binary from elsewhere breaks the tests that start the python3 server.
constexpr const char* kMailwireData = "../../../mailwire/tests/data/";

// A file that cannot be opened gives an empty string, because the iterator is at its end at once.
// Binary mode keeps line ends as they were written.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Copies the strings out before the list is freed, so the result stays usable after the library's
// memory is gone. A null list gives an empty vector, and P3_Free is then expected to answer 0
// instead of 1.
std::vector<std::string> TakeAZ(char** list) {
  std::vector<std::string> out;
  for (int i = 0; list && list[i]; ++i) out.emplace_back(list[i]);
  EXPECT_EQ(P3_Free(list), list ? 1 : 0);
  return out;
}

// The list holds pointers to int cells, not ints, so the values are read through the entries
// before the free. It ends at a null entry, and a cell holding 0 does not end it.
std::vector<int> TakeCells(int32_t** list) {
  std::vector<int> out;
  for (int i = 0; list && list[i]; ++i) out.push_back(*list[i]);
  EXPECT_EQ(P3_Free(list), list ? 1 : 0);
  return out;
}

// What P3_ExecGetServerMailInfoSV hands out, every block freed.
struct MailInfo {
  // Starting at -1 lets a test tell a count the library set to 0 from one it left alone.
  int result = -1, count = -1;
  std::vector<std::string> ids, subjects, senders, types;
  std::vector<int> times, sizes, documents;
};

// The two modes stand in the opposite order to the library call: a fifth argument of 1 sets the
// fetch mode and leaves mode at 0. The list pointers start as null so that the Take helpers have
// something valid to work on when a failing call sets none of them.
MailInfo ListServer(void* pop, int port, const char* user, const char* password, int fetchMode = 0, int mode = 0) {
  MailInfo info;
  char **ids = nullptr, **subjects = nullptr, **senders = nullptr, **types = nullptr;
  int32_t **times = nullptr, **sizes = nullptr, **documents = nullptr;
  info.result = P3_ExecGetServerMailInfoSV(pop, mode, fetchMode, "127.0.0.1", port, user, password, &info.count, &ids,
                                           &subjects, &senders, &times, &sizes, &types, &documents);
  info.ids = TakeAZ(ids);
  info.subjects = TakeAZ(subjects);
  info.senders = TakeAZ(senders);
  info.types = TakeAZ(types);
  info.times = TakeCells(times);
  info.sizes = TakeCells(sizes);
  info.documents = TakeCells(documents);
  return info;
}

// bodySize is a minimum for the whole text, headers included, filled up with 18-byte lines. With
// 100 and the subject "one", the From, To, Subject and Date lines already take 33 + 22 + 14 + 39 =
// 108 bytes, so the body stays empty. Text passed as extra must bring its own line end, since the
// blank line that closes the headers follows it directly.
std::string Mail(const std::string& subject, const std::string& type, const std::string& extra, size_t bodySize) {
  std::string text = "From: Carol <carol@example.org>\r\nTo: dave@example.org\r\nSubject: " + subject +
                     "\r\nDate: Tue, 01 Dec 2026 10:00:00 +0000\r\nContent-Type: " + type + "\r\n" + extra + "\r\n";
  while (text.size() < bodySize) text += "line of the body\r\n";
  return text;
}

// Brackets each test with start and end of the library. When the assertion in SetUp fails,
// googletest skips the test body but still runs TearDown.
class Pop3 : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(MailfaceStart()); }
  void TearDown() override { MailfaceEnd(); }
};

// The python3 server over a folder of messages, its command log beside the folder.
struct Fake {
  // Declared before the server, so it is destroyed after it: the server works on the folder and
  // the log inside this directory.
  pel::testing::ScratchDir dir{"pop3fake"};
  ScriptServer server;
  std::string Folder() const { return dir / "mail"; }
  // Message i goes to file m(i+1), so the first is m1. The temporary stream closes at the end of
  // its statement, which puts the files on disk before the server starts. Options follow the
  // folder on the script's command line.
  bool Start(const std::vector<std::string>& messages, const std::vector<std::string>& options = {}) {
    std::filesystem::create_directories(Folder());
    for (size_t i = 0; i < messages.size(); ++i)
      std::ofstream(Folder() + "/m" + std::to_string(i + 1), std::ios::binary) << messages[i];
    std::vector<std::string> args = {Folder()};
    args.insert(args.end(), options.begin(), options.end());
    return server.Start(std::string(kMailwireData) + "pop3fake.py", args);
  }
  // Returns the log from its beginning. A test that wants only the commands of its latest call
  // notes the size beforehand and cuts that much off.
  std::string Commands() const { return Slurp(dir / "commands.log"); }
};

TEST_F(Pop3, TheServerMailListFromDovecot) {
  Pop3Server dovecot;
  if (!dovecot.Start({{"carol", "secret"}, {"empty", "secret"}})) GTEST_SKIP() << dovecot.Error();
  ASSERT_TRUE(dovecot.AddMessage("carol", Mail("=?ISO-2022-JP?B?GyRCJEgkaiQiJCgkOhsoQg==?= news",
                                               "text/plain; charset=ISO-2022-JP", "X-Pl-Document: 1\r\n", 300)));
  ASSERT_TRUE(dovecot.AddMessage("carol", Mail("big", "multipart/mixed;\r\n boundary=\"x\"", "", 40000)));
  void* pop = P3_Init();

  MailInfo info = ListServer(pop, dovecot.Port(), "carol", "secret");
  ASSERT_EQ(info.result, 1) << P3_GetLastError(pop);
  ASSERT_EQ(info.count, 2);
  // This has to be an ASSERT: the checks below index the vectors, which would be out of bounds if
  // the lists were shorter than the count.
  ASSERT_EQ(info.ids.size(), 2u);
  EXPECT_NE(info.ids[0], info.ids[1]);
  EXPECT_EQ(info.subjects[0].find("=?"), std::string::npos) << "decoded";
  EXPECT_NE(info.subjects[0].find("news"), std::string::npos);
  EXPECT_EQ(info.subjects[1], "big");
  EXPECT_NE(info.senders[0].find("carol@example.org"), std::string::npos);
  // The type comes without its parameters: the charset of the first mail and the boundary on the
  // folded second line of the other are both gone.
  EXPECT_EQ(info.types, (std::vector<std::string>{"text/plain", "multipart/mixed"}));
  // The first mail carries the X-Pl-Document header with 1, the second has no such header and
  // reports 0.
  EXPECT_EQ(info.documents, (std::vector<int>{1, 0}));
  // The second mail has 157 bytes of headers and blank line plus 2214 body lines of 18 bytes,
  // 40009 in total, so the strict comparison holds.
  EXPECT_GT(info.sizes[1], 40000);
  // 1796119200 is the Date header, 1 December 2026 10:00:00 UTC, in seconds since 1970. The list
  // reports local time, so the expected value goes through the conversion too and the check does
  // not depend on the machine's time zone.
  EXPECT_EQ(info.times[0], CMailText::GMTToLocalTime(1796119200));
  EXPECT_EQ(P3_GetLastError(pop), 0);

  // Headers only: the same list.
  MailInfo tops = ListServer(pop, dovecot.Port(), "carol", "secret", 1);
  EXPECT_EQ(tops.ids, info.ids);
  EXPECT_EQ(tops.subjects, info.subjects);

  // An empty mailbox is a success with nothing in it. The result, not the count, tells it from the
  // refused login that follows.
  MailInfo none = ListServer(pop, dovecot.Port(), "empty", "secret");
  EXPECT_EQ(none.result, 1);
  EXPECT_EQ(none.count, 0);
  EXPECT_TRUE(none.ids.empty());

  MailInfo refused = ListServer(pop, dovecot.Port(), "carol", "wrong");
  EXPECT_EQ(refused.result, 0);
  EXPECT_NE(P3_GetLastError(pop), 0);
  EXPECT_EQ(P3_Term(pop), 1);
}

// Fetch mode 0 decides by size: the mail of about 40000 bytes is asked for with TOP, headers only,
// and the one of about 2000 with RETR. Fetch mode 1 uses TOP for both. The server's command log is
// the evidence, as the returned lists do not show which command was sent.
TEST_F(Pop3, FetchModesPickTopOrRetrAndAStopStillQuits) {
  Fake fake;
  ASSERT_TRUE(fake.Start({Mail("large", "text/plain", "", 40000), Mail("small", "text/plain", "", 2000)}));
  void* pop = P3_Init();
  MailInfo info = ListServer(pop, fake.server.Port(), "u", "secret", 0);
  ASSERT_EQ(info.result, 1);
  EXPECT_EQ(info.count, 2);
  std::string log = fake.Commands();
  EXPECT_NE(log.find("TOP 1 0\n"), std::string::npos) << log;
  EXPECT_NE(log.find("RETR 2\n"), std::string::npos) << log;

  size_t seen = log.size();
  info = ListServer(pop, fake.server.Port(), "u", "secret", 1);
  log = fake.Commands().substr(seen);
  // One search string for both commands also proves that they follow each other with nothing in
  // between.
  EXPECT_NE(log.find("TOP 1 0\nTOP 2 0\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("RETR"), std::string::npos) << log;

  // A callback that stops at the first count report: nothing is fetched, QUIT is still sent.
  static int reports;
  // The counter is static because a lambda that captures nothing is what converts to a plain
  // function pointer. It therefore keeps its value when the test is repeated in one process and
  // has to be reset.
  reports = 0;
  // Code 1 is the count report. Answering 0 to it stops the operation, while 1 to the other codes
  // lets it go on.
  ASSERT_EQ(P3_EntryCallBack(pop, nullptr, [](void*, int32_t code, intptr_t) -> int32_t {
              if (code != 1) return 1;
              ++reports;
              return 0;
            }),
            1);
  seen = fake.Commands().size();
  info = ListServer(pop, fake.server.Port(), "u", "secret", 1);
  EXPECT_EQ(info.result, 0);
  // The count began at -1, so the 0 was written by the library although the call failed.
  EXPECT_EQ(info.count, 0);
  // After the stop the callback is not asked about the count a second time.
  EXPECT_EQ(reports, 1);
  log = fake.Commands().substr(seen);
  EXPECT_EQ(log.find("TOP"), std::string::npos) << log;
  EXPECT_NE(log.find("QUIT"), std::string::npos) << log;
  EXPECT_EQ(P3_Term(pop), 1);
}

TEST_F(Pop3, WithoutUidlTheIdsComeFromHeaderDigestsAlignedByMessage) {
  Fake fake;
  // The two texts differ in nothing but the Subject line, so the ids have very little to be told
  // apart by.
  ASSERT_TRUE(fake.Start({Mail("one", "text/plain", "", 100), Mail("two", "text/plain", "", 100)}, {"--no-uidl"}));
  void* pop = P3_Init();
  MailInfo info = ListServer(pop, fake.server.Port(), "u", "secret");
  ASSERT_EQ(info.result, 1) << P3_GetLastError(pop);
  ASSERT_EQ(info.count, 2);
  ASSERT_EQ(info.ids.size(), 2u);
  EXPECT_FALSE(info.ids[0].empty());
  EXPECT_NE(info.ids[0], info.ids[1]);
  EXPECT_EQ(info.subjects, (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(info.sizes.size(), 2u);
  EXPECT_EQ(P3_Term(pop), 1);
}

TEST_F(Pop3, RefusedArgumentsLeave20000) {
  void* pop = P3_Init();
  int count = 0;
  char** list = nullptr;
  int32_t** cells = nullptr;
  // The calls run while the array is being built, in the order listed, and the loop afterwards
  // only looks at stored results. The result is an intptr_t because P3_ExecOpenServer returns a
  // session in that width.
  struct Case {
    const char* what;
    intptr_t result;
  } cases[] = {
      {"mode 2", P3_ExecAuth(pop, 2, "127.0.0.1", 110, "u", "p")},
      {"no password", P3_ExecAuth(pop, 0, "127.0.0.1", 110, "u", nullptr)},
      {"no state file", P3_ExecOpenServer(pop, 0, "127.0.0.1", 110, "u", "p", nullptr, 0, &count, &cells)},
      {"no list output", P3_ExecGetServerMailInfoSV(pop, 0, 0, "127.0.0.1", 110, "u", "p", &count, &list, &list,
                                                    &list, &cells, &cells, nullptr, &cells)},
      {"session 0", P3_ExecCloseServer(pop, 0)},
      {"a session it never opened", P3_ExecDeleteMail(pop, reinterpret_cast<intptr_t>(&count), 1)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.result, 0) << c.what;
  }
  // Read once after the six calls, so it shows the error that stands after the last of them, not
  // one per case.
  EXPECT_EQ(P3_GetLastError(pop), kMailfaceErrorArgument);
  char password[8] = "p";
  int save = 0;
  // This call reports refused arguments as 3000, not 0, because 0 is its answer for an accepted
  // password.
  EXPECT_EQ(P3_ExecAuthDialog(pop, 2, "127.0.0.1", 110, "u", password, &save), 3000);
  EXPECT_EQ(P3_ExecAuthDialog(nullptr, 0, "127.0.0.1", 110, "u", password, &save), 3000);
  char unterminated[1024];
  std::memset(unterminated, 'x', sizeof unterminated);
  EXPECT_EQ(P3_ExecAuthDialog(pop, 0, "127.0.0.1", 110, "u", unterminated, &save), 3000)
      << "a password buffer without its end inside 1024 bytes is not read past";
  EXPECT_EQ(P3_Term(pop), 1);
}

TEST_F(Pop3, AnOpenSessionReceivesWhatTheStateFileDoesNotHold) {
  Pop3Server dovecot;
  if (!dovecot.Start({{"erin", "secret"}})) GTEST_SKIP() << dovecot.Error();
  ASSERT_TRUE(dovecot.AddMessage("erin", Mail("first", "text/plain", "", 200)));
  ASSERT_TRUE(dovecot.AddMessage("erin", Mail("second", "text/plain", "", 5000)));
  pel::testing::ScratchDir dir("uidl");
  // Only the path is made here, no file is written, so the first open starts with no recorded
  // messages.
  std::string state = dir / "state.txt";
  void* pop = P3_Init();

  int count = -1;
  int32_t** numbers = nullptr;
  // The 1000 is a size limit: the mail of about 200 bytes passes and the one of about 5000 does
  // not. A limit of 0, as in the second open, means none.
  intptr_t session = P3_ExecOpenServer(pop, 0, "127.0.0.1", dovecot.Port(), "erin", "secret", state.c_str(), 1000,
                                       &count, &numbers);
  ASSERT_NE(session, 0) << P3_GetLastError(pop);
  EXPECT_EQ(count, 1) << "the message of 5000 bytes is over the limit";
  std::vector<int> fresh = TakeCells(numbers);
  ASSERT_EQ(fresh.size(), 1u);
  char* text = nullptr;
  int length = 0;
  // The number comes from the list the open call returned, and the receive needs the session to be
  // still open. The text is returned with its length and is a block of its own to free.
  ASSERT_EQ(P3_ExecRecvMail(pop, session, fresh[0], &text, &length), 1);
  EXPECT_NE(std::string(text, static_cast<size_t>(length)).find("Subject: first"), std::string::npos);
  EXPECT_EQ(P3_Free(text), 1);
  EXPECT_EQ(P3_ExecCloseServer(pop, session), 1);
  EXPECT_EQ(P3_ExecCloseServer(pop, session), 0) << "a closed session is no longer one";

  session = P3_ExecOpenServer(pop, 0, "127.0.0.1", dovecot.Port(), "erin", "secret", state.c_str(), 0, &count,
                              &numbers);
  ASSERT_NE(session, 0);
  EXPECT_EQ(count, 1) << "the first is recorded; with no limit the second is new";
  // Called only to free the list; the numbers are not needed.
  TakeCells(numbers);
  EXPECT_EQ(P3_ExecCloseServer(pop, session), 1);

  int fresher = -1;
  // The second session closed without receiving the message it found, and that message still
  // counts as new.
  EXPECT_EQ(P3_ExecGetUIDL(pop, 0, "127.0.0.1", dovecot.Port(), "erin", "secret", state.c_str(), &fresher), 1);
  EXPECT_EQ(fresher, 1);

  // The one-call receive by id, then the delete by id.
  MailInfo info = ListServer(pop, dovecot.Port(), "erin", "secret");
  ASSERT_EQ(info.count, 2);
  // A list of ids ends with null. The entry points into info.ids, so info has to stay alive and
  // unchanged until the delete below has used the list as well.
  char* wanted[] = {info.ids[1].data(), nullptr};
  char** texts = nullptr;
  int32_t** lengths = nullptr;
  int received = -1;
  ASSERT_EQ(P3_ExecRecvMailSV(pop, 0, "127.0.0.1", dovecot.Port(), "erin", "secret", 0, "", wanted, &received, &texts,
                              &lengths),
            1);
  ASSERT_EQ(received, 1);
  EXPECT_NE(std::string(texts[0], static_cast<size_t>(*lengths[0])).find("Subject: second"), std::string::npos);
  // Texts and lengths are separate blocks, and freeing one does not free the other.
  EXPECT_EQ(P3_Free(texts), 1);
  EXPECT_EQ(P3_Free(lengths), 1);
  int deleted = -1;
  EXPECT_EQ(P3_ExecDeleteMailSV(pop, 0, "127.0.0.1", dovecot.Port(), "erin", "secret", "", wanted, &deleted), 1);
  EXPECT_EQ(deleted, 1);
  // A POP3 server removes marked messages only when the session ends with QUIT, so the new listing
  // also shows that the delete call finished its session properly.
  EXPECT_EQ(ListServer(pop, dovecot.Port(), "erin", "secret").count, 1);
  EXPECT_EQ(P3_ExecAuth(pop, 0, "127.0.0.1", dovecot.Port(), "erin", "secret"), 1);
  char password[1024] = "secret";
  int save = 1;
  EXPECT_EQ(P3_ExecAuthDialog(pop, 0, "127.0.0.1", dovecot.Port(), "erin", password, &save), 0)
      << "an accepted password asks nothing";
  EXPECT_STREQ(password, "secret");
  EXPECT_EQ(P3_Term(pop), 1);
}

TEST_F(Pop3, CancelFromASecondThreadEndsAWaitForASilentServer) {
  // The time-out must be far longer than the cancel takes, or it could end the wait first and
  // leave its own error.
  InetSetWaitTimeout(60000);
  SilentListener silent;
  void* pop = P3_Init();
  // Static so that the captureless callback can reach it, and atomic because the callback sets it
  // while the second thread reads it.
  static std::atomic<bool> waiting;
  waiting = false;
  // The first window message of the wait tells the other thread that the operation waits.
  ASSERT_EQ(P3_EntryCallBack(pop, nullptr, [](void*, int32_t code, intptr_t) -> int32_t {
              // Code 6 reports a window message. Answering 1 keeps the operation waiting, so that
              // only the cancel can end it.
              if (code == 6) waiting = true;
              return 1;
            }),
            1);
  // The thread has to exist before P3_ExecAuth, which blocks this one. It loops until the callback
  // has run, so it depends on the message posted below.
  std::thread canceller([&] {
    while (!waiting) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // By now the operation waits for the greeting that never comes.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(P3_ExecCancel(pop), 1);
  });
  // Posted ahead of the call and to this thread's own queue, because the wait happens on this
  // thread and finds the message there.
  PostThreadMessageA(GetCurrentThreadId(), WM_USER, 0, 0);
  EXPECT_EQ(P3_ExecAuth(pop, 0, "127.0.0.1", silent.Port(), "u", "p"), 0);
  // Joined before the handle is ended, since the other thread uses it for the cancel.
  canceller.join();
  EXPECT_EQ(P3_GetLastError(pop), 9000) << "the cancel, not the time-out's 10060";
  EXPECT_EQ(P3_Term(pop), 1);
}

// Here the stop comes from the waiting thread itself: the callback answers 0 to the posted
// message. No time-out is set, and the checks at the end make sure that it was not a time-out that
// ended the call.
TEST_F(Pop3, ACallbackAnsweringStopToAWindowMessageEndsTheOperation) {
  SilentListener silent;
  void* pop = P3_Init();
  static int messages;
  messages = 0;
  ASSERT_EQ(P3_EntryCallBack(pop, nullptr, [](void*, int32_t code, intptr_t) -> int32_t {
              if (code != 6) return 1;
              ++messages;
              return 0;
            }),
            1);
  PostThreadMessageA(GetCurrentThreadId(), WM_USER, 0, 0);
  EXPECT_EQ(P3_ExecAuth(pop, 0, "127.0.0.1", silent.Port(), "u", "p"), 0);
  EXPECT_EQ(messages, 1);
  int error = P3_GetLastError(pop);
  EXPECT_NE(error, 0);
  // The exact code is left open; it only has to be an error other than the time-out's.
  EXPECT_NE(error, 10060);
  EXPECT_EQ(P3_Term(pop), 1);
}

// Not part of the fixture, because the probe runs as a process of its own and loads the library
// there.
TEST(Pop3Probe, ListsADovecotMailbox) {
  Pop3Server dovecot;
  if (!dovecot.Start({{"frank", "secret"}})) GTEST_SKIP() << dovecot.Error();
  ASSERT_TRUE(dovecot.AddMessage("frank", Mail("probe subject", "text/html; charset=us-ascii", "", 100)));
  std::string bin = PEL_BIN_DIR;
  // The password travels in the environment, and the last check makes sure that the probe does not
  // print it. The echo appends the exit status, so one string holds both the output and the
  // result.
  std::string out = pel::testing::CommandOutput("MAILFACE_PASSWORD=secret " + bin + "/mailface-probe " + bin +
                                                "/libmailface.so pop3-list 127.0.0.1 " +
                                                std::to_string(dovecot.Port()) + " frank; echo rc=$?");
  // The total is written out, so a change in the number of functions the probe binds has to be
  // carried over here.
  EXPECT_NE(out.find("bound: 208 of 208"), std::string::npos) << out;
  EXPECT_NE(out.find("count: 1\n"), std::string::npos) << out;
  // The tab directly after the type shows that the charset parameter was cut off.
  EXPECT_NE(out.find("type=text/html\t"), std::string::npos) << out;
  EXPECT_NE(out.find("from=Carol <carol@example.org>"), std::string::npos) << out;
  EXPECT_NE(out.find("subject=probe subject\nrc=0"), std::string::npos) << out;
  EXPECT_EQ(out.find("secret"), std::string::npos) << out;
}

}  // namespace
