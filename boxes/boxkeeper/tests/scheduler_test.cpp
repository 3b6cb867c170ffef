// Starting and stopping the real scheduler from the document, with its autostart entry under
// the test's XDG_CONFIG_HOME.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include "boxmodel/autostart.h"
#include "document.h"
#include "boxmodel/scheduler.h"
#include "support.h"

namespace boxkeeper {
namespace {

using testing::Recorder;

// Names that begin with a dot are left out, so "." and ".." do not count. A folder that cannot be
// opened gives 0, the same as an empty one.
int EntriesIn(const std::string& folder) {
  int n = 0;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
    closedir(d);
  }
  return n;
}

class SchedulerProgram : public ::testing::Test {
 protected:
  // Runs even when an ASSERT ends the test body early, so a scheduler started by one test does not
  // keep running into the next.
  void TearDown() override { testing::StopSchedulerProgram(); }
  std::string Autostart() { return std::string(getenv("XDG_CONFIG_HOME")) + "/autostart"; }
};

TEST_F(SchedulerProgram, StartWritesOneValidEntryAndStopRemovesIt) {
  SetRegistryRoots();
  ASSERT_NE(getenv("XDG_CONFIG_HOME"), nullptr);
  const std::string entry = Autostart() + "/verariduvazuvodu.desktop";
  EXPECT_EQ(AutostartEntryPath(), entry);
  CKVTLDBDoc doc;
  Recorder rec;
  doc.StartScheduler();
  ASSERT_EQ(rec.shown, std::vector<UINT>{3209});
  EXPECT_TRUE(SchedulerRuns());
  EXPECT_EQ(doc.title(), "[(スケジュール処理　実行中)]");
  EXPECT_EQ(EntriesIn(Autostart()), 1);
  const std::string text = pel::testing::ReadFile(entry);
  EXPECT_NE(text.find("\nExec=" + pel::testing::BinPath("boxclock") + "\n"), std::string::npos) << text;
  if (access("/usr/bin/desktop-file-validate", X_OK) == 0) {
    pel::testing::ScratchDir scratch("validate");
    auto run = pel::testing::RunCaptured({"/usr/bin/desktop-file-validate", entry}, scratch.path());
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    // Exit code 0 is not enough: the validator must also print nothing, so a mere warning or hint
    // fails the test as well.
    EXPECT_EQ(run.out + run.err, "");
  } else {
    ADD_FAILURE() << "desktop-file-validate is not installed (scripts/setup)";
  }
  // A second write rewrites the same bytes.
  ASSERT_TRUE(WriteAutostartEntry(SchedulerProgramPath()));
  EXPECT_EQ(pel::testing::ReadFile(entry), text);
  EXPECT_EQ(EntriesIn(Autostart()), 1);
  // A scheduler that already runs is not started again.
  doc.StartScheduler();
  // Still only the 3209 of the first start: the second call shows neither a success nor a failure
  // message.
  EXPECT_EQ(rec.shown.size(), 1u);

  // Answering No to 3212 must leave both the running scheduler and its entry in place; the Yes
  // below removes both and ends with 3207.
  rec.answers[3212] = IDNO;
  doc.StopScheduler();
  EXPECT_TRUE(SchedulerRuns());
  EXPECT_TRUE(testing::Exists(entry));
  rec.answers[3212] = IDYES;
  doc.StopScheduler();
  EXPECT_EQ(rec.shown, (std::vector<UINT>{3209, 3212, 3212, 3207}));
  EXPECT_FALSE(SchedulerRuns());
  EXPECT_FALSE(testing::Exists(entry));
  EXPECT_EQ(doc.title(), "[(スケジュール処理　停止中)]");
}

TEST_F(SchedulerProgram, EntryThatCannotBeWrittenStartsNothing) {
  SetRegistryRoots();
  // A plain file at the folder's path means no entry can be created below it.
  pel::testing::WriteFile(Autostart(), "a file where the folder goes");
  CKVTLDBDoc doc;
  Recorder rec;
  doc.StartScheduler();
  EXPECT_EQ(rec.shown, std::vector<UINT>{3210});
  // A started program needs time to put up its window, so an immediate check could pass although
  // one was launched.
  Sleep(1000);
  EXPECT_FALSE(SchedulerRuns());
  EXPECT_EQ(doc.title(), "[(スケジュール処理　停止中)]");
}

TEST(Autostart, ExecQuotesReservedCharactersAndTheDefaultFolderIsTheHomes) {
  const std::string text = AutostartEntryText("/opt/my tools/100%/boxclock");
  // The space brings the quotes, and "%" is doubled because a single one begins a field code in
  // Exec. Path holds the program's folder with neither change.
  EXPECT_NE(text.find("\nExec=\"/opt/my tools/100%%/boxclock\"\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nPath=/opt/my tools/100%\n"), std::string::npos) << text;
  // Copied before the variable is unset and put back at the end, because the environment is shared
  // by the whole process and other tests build their paths from it.
  const std::string saved = getenv("XDG_CONFIG_HOME");
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(AutostartEntryPath(), std::string(getenv("HOME")) + "/.config/autostart/verariduvazuvodu.desktop");
  setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
}

}  // namespace
}  // namespace boxkeeper
