// Shares and the log: a share cannot be reached here and says so, in its result and in one
// log line; the log is shared between processes and bounded in size and in waiting.
#include "support.h"

namespace {

using pel::testing::ReadFile;
using pel::testing::ScratchDir;
using pel::testing::WriteFile;

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++n;
  return n;
}

TEST(FilestoreNetwork, ASharePathFailsWithOneLogLineAfterTheAttempts) {
  ScratchDir logs;
  fst::SetSetting("Log", 1);
  fst::SetSetting("LogFileName", logs / "net.log");
  fst::SetSetting("NetTrialCount", 3);
  fst::SetSetting("NetError", std::string("5,1203"));
  fst::Registered com;
  auto root = fst::OpenRoot("file://///server/share/dir", nullptr, STORAGE_E_NET_PATH);
  const std::string log = ReadFile(logs / "net.log");
  EXPECT_EQ(Count(log, "Network Connection       ,      1203,"), 1u) << log;
  EXPECT_NE(log.find("ネットワーク接続時にエラーが発生しました。,レジストリにエラー値を設定して回避してください。\r\n"),
            std::string::npos);
  // The same object opened on a local folder connects nothing.
  EXPECT_EQ(root->Open(fst::Wide("file:///" + logs.path()).c_str()), S_OK);
  EXPECT_EQ(Count(ReadFile(logs / "net.log"), "\r\n"), 1u);
}

TEST(FilestoreNetwork, TheLogIsOffWithoutAFileName) {
  ScratchDir logs;
  fst::SetSetting("Log", 1);
  fst::Registered com;
  fst::OpenRoot("file://///server/share", nullptr, STORAGE_E_NET_PATH);
  EXPECT_EQ(access((logs / "net.log").c_str(), F_OK), -1);
}

TEST(FilestoreNetwork, AFullLogIsEmptiedBeforeTheNextLine) {
  ScratchDir logs;
  WriteFile(logs / "net.log", std::string(0x100000, 'x'));
  fst::SetSetting("Log", 1);
  fst::SetSetting("LogFileName", logs / "net.log");
  fst::Registered com;
  fst::OpenRoot("file://///server/share", nullptr, STORAGE_E_NET_PATH);
  std::string log = ReadFile(logs / "net.log");
  EXPECT_LT(log.size(), 300u);
  EXPECT_EQ(Count(log, "\r\n"), 1u);
}

TEST(FilestoreNetwork, AStuckWriterCostsALineNotTheCaller) {
  ScratchDir logs;
  fst::SetSetting("Log", 1);
  fst::SetSetting("LogFileName", logs / "net.log");
  fst::Registered com;
  providertest::HeldPeer stuck({"filestore_holdmutex"});
  fst::OpenRoot("file://///server/share", nullptr, STORAGE_E_NET_PATH);  // returns, its line dropped
  EXPECT_EQ(access((logs / "net.log").c_str(), F_OK), -1);
  stuck.Stop();
  fst::OpenRoot("file://///server/share", nullptr, STORAGE_E_NET_PATH);
  EXPECT_EQ(Count(ReadFile(logs / "net.log"), "\r\n"), 1u);
}

}  // namespace
