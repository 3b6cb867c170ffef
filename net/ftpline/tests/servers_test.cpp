// ftpline and ftp-probe against real servers on 127.0.0.1: pyftpdlib and vsftpd, each with a
// folder and configuration of the test's own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "ftpline/ftpline.h"
#include "peers.h"
#include "watcher.h"
#include "pel/testing.h"
#include "user/user.h"
#include "win32/file.h"
#include "win32/handles.h"
#include "winsock/winsock.h"

namespace {

struct Served {
  ftptest::Server::Kind kind;
  const char* name;
};

class RealServer : public ::testing::TestWithParam<Served> {
 protected:
  void SetUp() override {
    root_ = std::make_unique<pel::testing::ScratchDir>("root");
    scratch_ = std::make_unique<pel::testing::ScratchDir>("run");
    // Bytes of every value, so a transfer in ASCII mode or a lost block shows.
    big_.resize(3 * 1024 * 1024 + 17);
    uint32_t x = 12345;
    for (char& c : big_) {
      x = x * 1103515245u + 12345u;
      c = static_cast<char>(x >> 24);
    }
    pel::testing::WriteFile(*root_ / "big.bin", big_);
    for (int i = 0; i < 20; ++i) pel::testing::WriteFile(*root_ / ("file" + std::to_string(i) + ".txt"), "x\n");
    server_ = std::make_unique<ftptest::Server>(GetParam().kind, root_->path(), scratch_->path(), "u", "secret");
    if (!server_->Problem().empty()) GTEST_SKIP() << server_->Problem();
    ASSERT_EQ(FtpStart(11, nullptr), 0);
  }
  void TearDown() override {
    server_.reset();
    FtpEnd();
  }

  pel::testing::ProgramRun Probe(const std::vector<std::string>& extra) {
    std::vector<std::string> argv = {pel::testing::BinPath("ftp-probe"), "--host", server_->Host(), "--user",
                                     server_->User(), "--pass", "secret", "--timeout", "10000"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return pel::testing::RunCaptured(argv, scratch_->path());
  }
  std::string Url(const std::string& path) {
    return "ftp://" + server_->User() + ":secret@" + server_->Host() + "/" + path;
  }

  std::unique_ptr<pel::testing::ScratchDir> root_, scratch_;
  std::unique_ptr<ftptest::Server> server_;
  std::string big_;
};

}  // namespace

TEST_P(RealServer, ListingEqualsCurlsAndFilesArriveWhole) {
  for (const char* mode : {"T", "P"}) {
    std::string listing = *scratch_ / "list.txt";
    // vsftpd runs unprivileged, so unrooted: its anonymous home is the folder it serves.
    std::string folder = GetParam().kind == ftptest::Server::kVsftpd ? root_->path() : "/";
    auto run = Probe({"--list", folder, "--mode", mode, "--out", listing});
    ASSERT_EQ(run.code, 0) << run.err;
    auto curl = pel::testing::RunCaptured({"curl", "-s", Url("")}, scratch_->path());
    ASSERT_EQ(curl.code, 0) << curl.err;
    // The listing keeps the wire's CR LF; curl turns an ASCII transfer's CR LF into LF.
    std::string ours = pel::testing::ReadFile(listing), lf;
    for (size_t i = 0; i < ours.size(); ++i)
      if (!(ours[i] == '\r' && i + 1 < ours.size() && ours[i + 1] == '\n')) lf += ours[i];
    EXPECT_NE(ours.find("\r\n"), std::string::npos);
    EXPECT_EQ(lf, curl.out) << mode;
    EXPECT_NE(curl.out.find("big.bin"), std::string::npos);

    std::string got = *scratch_ / "big.out", log = *scratch_ / "log.txt";
    run = Probe({"--get", "big.bin", "--type", "I", "--mode", mode, "--out", got, "--log", log});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(pel::testing::ReadFile(got) == big_) << "the file differs in mode " << mode;
    std::string transcript = pel::testing::ReadFile(log);
    size_t typeI = transcript.find("TYPE I\r\n"), retr = transcript.find("RETR big.bin\r\n"),
           typeA = transcript.find("TYPE A\r\n");
    ASSERT_NE(typeI, std::string::npos) << transcript;
    ASSERT_NE(retr, std::string::npos) << transcript;
    ASSERT_NE(typeA, std::string::npos) << transcript;
    EXPECT_LT(typeI, retr);
    EXPECT_LT(retr, typeA);
    EXPECT_NE(transcript.find("PASS ******\r\n"), std::string::npos) << transcript;
    EXPECT_EQ(transcript.find("secret"), std::string::npos) << transcript;
    EXPECT_NE(transcript.find(*mode == 'T' ? "PORT " : "PASV\r\n"), std::string::npos) << transcript;
  }
  if (GetParam().kind == ftptest::Server::kPyftpdlib) {  // vsftpd's anonymous login takes any password
    std::vector<std::string> argv = {pel::testing::BinPath("ftp-probe"), "--host", server_->Host(), "--user", "u",
                                     "--pass", "wrong", "--list", "/"};
    auto refused = pel::testing::RunCaptured(argv, scratch_->path());
    EXPECT_EQ(refused.code, 1);
    EXPECT_NE(refused.err.find("PASS ******\r\n530"), std::string::npos) << refused.err;
  }
  // A name that is not there: the server's refusal, and nothing written.
  auto run = Probe({"--get", "missing.bin", "--out", *scratch_ / "none"});
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(0, ::access((*scratch_ / "none").c_str(), F_OK)) << "no empty file is left behind";
}

TEST_P(RealServer, ProgressMessagesReachTheWindow) {
  HWND w = ftptest::MakeWatcher();
  char log[8192];
  int s = FtpLogin(server_->Host().c_str(), server_->User().c_str(), "secret", 10000, log, sizeof log);
  ASSERT_GE(s, 0) << log;
  std::string out = *scratch_ / "big.out";
  HANDLE f = CreateFileA(out.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  std::vector<char> buffer(8192);
  FtpGetRequest q = ftptest::Request(
      {s, "I", "big.bin", f, 'P', 10000, log, sizeof log, buffer.data(), static_cast<int>(buffer.size()), w});
  EXPECT_EQ(FtpGet(&q), 0) << log;
  FtpSleep(0);
  CloseHandle(f);
  EXPECT_EQ(q.transferResult, static_cast<int64_t>(big_.size()));
  ASSERT_FALSE(ftptest::seen.empty());
  size_t at = 0;
  // vsftpd names the size in its 150 reply; pyftpdlib does not.
  if (GetParam().kind == ftptest::Server::kVsftpd) {
    EXPECT_EQ(ftptest::seen[at++], "size:" + std::to_string(big_.size()));
  }
  EXPECT_EQ(ftptest::ProgressProblem(at, static_cast<long long>(big_.size())), "");
  EXPECT_GT(ftptest::seen.size(), 10u);
  EXPECT_EQ(FtpClose(s, 10000, log, sizeof log), 221) << log;
  DestroyWindow(w);
  EXPECT_EQ(pel::winsock::OpenSocketCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Ftp, RealServer,
                         ::testing::Values(Served{ftptest::Server::kPyftpdlib, "pyftpdlib"},
                                           Served{ftptest::Server::kVsftpd, "vsftpd"}),
                         [](const ::testing::TestParamInfo<Served>& i) { return std::string(i.param.name); });
