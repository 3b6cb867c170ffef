// The SMTP family against aiosmtpd (the mail library's recording server).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "mailface/mailface.h"
#include "pel/shell.h"
#include "peers.h"

namespace {

using mailpeers::ScriptServer;

// A missing file reads as an empty string, so "nothing was received" holds whether or not the
// output file exists yet.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The status is 0 only if the import worked, so a missing interpreter counts as a missing module
// too.
bool HaveAiosmtpd() { return std::system("/usr/bin/python3 -c 'import aiosmtpd' 2>/dev/null") == 0; }

// The recording server: one JSON line a message.
struct Sink {
  // Declared before the server and so destroyed after it, since the server writes its output in
  // here.
  pel::testing::ScratchDir dir{"smtp"};
  ScriptServer server;
  bool Start() { return server.Start("../../../mailwire/tests/data/smtpsink.py", {dir / "out"}); }
  std::string Messages() const { return Slurp(dir / "out"); }
};

class Smtp : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveAiosmtpd()) GTEST_SKIP() << "python3-aiosmtpd is not installed (scripts/packages/mailsmtp.txt)";
    ASSERT_TRUE(MailfaceStart());
    ASSERT_TRUE(sink_.Start());
    smtp_ = SP_Init();
  }
  void TearDown() override {
    // TearDown also runs when SetUp skipped or failed before making the handle, and there is
    // nothing to end then.
    if (smtp_) {
      EXPECT_EQ(SP_Term(smtp_), 1);
    }
    MailfaceEnd();
  }
  // The attachment arrays hold two entries and no closing null, so attachCount must not go above
  // 2. The lengths are passed as pointers to cells, the form the library uses for its own lists.
  // Literal lengths have to follow their texts: "attached text" and its line end are 13 + 2 = 15,
  // the body is 12 + 2 = 14.
  int Send(const char* to, const char* bcc, int attachCount = 0, const char* const* names = nullptr) {
    static const char* types[] = {"application/octet-stream", "text/plain"};
    static const char* contents[] = {"\x01\x02\x03", "attached text\r\n"};
    static const int32_t lengths[] = {3, 15};
    static const int32_t* lengthCells[] = {&lengths[0], &lengths[1]};
    return SP_SendMail(smtp_, "127.0.0.1", sink_.server.Port(), "Greetings", "alice@example.org", to, nullptr, bcc,
                       "text/plain", nullptr, "Hello there.\r\n", 14, attachCount, types, names, contents,
                       lengthCells);
  }
  Sink sink_;
  void* smtp_ = nullptr;
};

TEST_F(Smtp, AComposedMessageIsAcceptedWithItsAttachments) {
  ASSERT_EQ(Send("bob@example.org", nullptr, 2), 1) << SP_GetLastError(smtp_);
  EXPECT_EQ(SP_GetLastError(smtp_), 0);
  std::string got = sink_.Messages();
  EXPECT_NE(got.find("\"rcpt_tos\": [\"bob@example.org\"]"), std::string::npos) << got;
  EXPECT_NE(got.find("Subject: Greetings"), std::string::npos) << got;
  EXPECT_NE(got.find("Hello there."), std::string::npos) << got;
  EXPECT_NE(got.find("application/octet-stream"), std::string::npos) << got;
  EXPECT_NE(got.find("AQID"), std::string::npos) << "the binary attachment in base64: " << got;
}

// The address has to reach the server as an envelope recipient while the message itself has no Bcc
// line, or the other readers would see it.
TEST_F(Smtp, BccAloneIsARecipient) {
  ASSERT_EQ(Send(nullptr, "hidden@example.org"), 1);
  std::string got = sink_.Messages();
  EXPECT_NE(got.find("\"rcpt_tos\": [\"hidden@example.org\"]"), std::string::npos) << got;
  EXPECT_EQ(got.find("Bcc:"), std::string::npos) << got;
}

TEST_F(Smtp, RefusedArgumentsConnectToNothing) {
  // Port 0 is the only bad argument here; the rest would make a complete message.
  EXPECT_EQ(SP_SendMail(smtp_, "127.0.0.1", 0, "s", "a@example.org", "b@example.org", nullptr, nullptr, "text/plain",
                        nullptr, "x", 1, 0, nullptr, nullptr, nullptr, nullptr),
            0);
  EXPECT_EQ(SP_GetLastError(smtp_), kMailfaceErrorArgument);
  EXPECT_EQ(Send(nullptr, nullptr), 0) << "no recipient";
  EXPECT_EQ(SP_ExecOpenServer(smtp_, nullptr, 25, 1), 0);
  EXPECT_EQ(sink_.Messages(), "");

  // A mailbox handle in place of the mail text.
  intptr_t session = SP_ExecOpenServer(smtp_, "127.0.0.1", sink_.server.Port(), 1);
  ASSERT_NE(session, 0);
  void* box = MB_Init();
  // The handle is alive but of the wrong kind. The refusal does not end the session, which still
  // closes with 1 below.
  EXPECT_EQ(SP_ExecSendMail(smtp_, session, box, 1, 1), 0);
  EXPECT_EQ(SP_GetLastError(smtp_), kMailfaceErrorArgument);
  EXPECT_EQ(MB_Term(box), 1);
  EXPECT_EQ(SP_ExecCloseServer(smtp_, session), 1);
  EXPECT_EQ(SP_ExecCloseServer(smtp_, session), 0) << "closed already";
}

TEST_F(Smtp, AnOpenSessionSendsABuiltMailText) {
  void* mail = MT_Init();
  ASSERT_EQ(MT_EntryRoot(mail, 0, "Built", "carol@example.org", "dave@example.org", nullptr, nullptr, 0, nullptr,
                         nullptr),
            1);
  // The 12 is the length of the body, 10 letters and spaces plus the line end.
  ASSERT_EQ(MT_AddMain(mail, "text/plain", nullptr, nullptr, nullptr, "built body\r\n", 12, 0, nullptr, nullptr,
                       nullptr, nullptr, nullptr, nullptr),
            1);
  // Root, main part and build come in this order before the send, which takes the finished mail
  // text.
  ASSERT_EQ(MT_BuildMailText(mail), 1);
  intptr_t session = SP_ExecOpenServer(smtp_, "127.0.0.1", sink_.server.Port(), 1);
  ASSERT_NE(session, 0);
  EXPECT_EQ(SP_ExecSendMail(smtp_, session, mail, 1, 1), 1) << SP_GetLastError(smtp_);
  EXPECT_EQ(SP_ExecCloseServer(smtp_, session), 1);
  EXPECT_NE(sink_.Messages().find("Subject: Built"), std::string::npos);
  EXPECT_EQ(MT_Term(mail), 1);
}

TEST_F(Smtp, AStopOnAByteReportEndsTheSend) {
  static int stops;
  stops = 0;
  // Code 3 is the byte report, and answering 0 to it stops the send. The other codes get 1 so that
  // the operation reaches that point.
  ASSERT_EQ(SP_EntryCallBack(smtp_, nullptr, [](void*, int32_t code, intptr_t) -> int32_t {
              if (code != 3) return 1;
              ++stops;
              return 0;
            }),
            1);
  EXPECT_EQ(Send("bob@example.org", nullptr), 0);
  EXPECT_EQ(stops, 1);
  EXPECT_NE(SP_GetLastError(smtp_), 0);
  EXPECT_EQ(sink_.Messages(), "") << "nothing was queued";
  // The session was closed: the next send goes through.
  ASSERT_EQ(SP_EntryCallBack(smtp_, nullptr, nullptr), 1);
  EXPECT_EQ(Send("bob@example.org", nullptr), 1);
}

TEST_F(Smtp, TheProbeSendsThroughTheLibraryLoadedByPath) {
  std::string bin = PEL_BIN_DIR;
  std::string out = pel::testing::CommandOutput(bin + "/mailface-probe " + bin + "/libmailface.so smtp 127.0.0.1 " +
                                                std::to_string(sink_.server.Port()) +
                                                " alice@example.org bob@example.org 'probe mail'; echo rc=$?");
  // The exit status follows directly on "accepted", so that is the last thing the probe printed.
  EXPECT_NE(out.find("accepted\nrc=0"), std::string::npos) << out;
  EXPECT_NE(sink_.Messages().find("Subject: probe mail"), std::string::npos);
}

}  // namespace
