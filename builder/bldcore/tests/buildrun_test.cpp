// Builds over a source list as the scheduler starts them: the database, its size and time
// files, the work copy and the swap, the repair of a half-done swap and what a stopped run
// leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "dbfixture.h"
#include "fixture.h"
#include "lwdbbld/commands.h"
#include "lwdbbld/folders.h"
#include "lwdbbld/providers.h"
#include "lwdbbld/runstate.h"
#include "lwdbbld/sourcelist.h"
#include "win32/windows.h"
#include "pel/testing.h"

namespace {

using pel::testing::ReadFile;
using pel::testing::WriteFile;
namespace fs = std::filesystem;

class BuildRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(0, pel::testing::RunProgram({pel::testing::BinPath("regsvr"), "/s", pel::testing::BinPath("filestore.so")}));
    bldtest::SetText(std::string(lwdbbld::kStorageProvidersKey) + "file\\CLSID", "",
                     "{E8617E53-D3EE-11D0-88FF-00C04FC33D8E}");
    bldtest::SetText("SOFTWARE\\Pellucrane\\Common\\FILTERDESK\\AsText", "1", "txt");
    fs::create_directories(f_ / "docs");
    WriteFile(f_ / "docs/a.txt", "alpha words\n");
    WriteFile(f_ / "docs/b.txt", "beta words\n");
    WriteFile(f_ / "list", "DB\nfile:///" + (f_ / "docs") + "\tTRUE\n");
  }
  std::vector<std::string> Titles(const std::string& folder) {
    auto t = bldtest::DatabaseFieldTexts(folder, "title");
    std::sort(t.begin(), t.end());
    return t;
  }
  bldtest::EngineFolder f_{"buildrun"};
};

TEST_F(BuildRun, MainRoadLeavesTheDatabaseWithItsSizeAndTimeFiles) {
  REQUIRE_ENGINE_DATA();
  auto run = f_.Run({"/b", "/c", "/s", "build", "list", "/L314572800"});
  ASSERT_EQ(run.status, 100) << run.err;
  for (const char* name : {"source.siz", "source.tim", "source.dbi", "source.tix"})
    EXPECT_TRUE(fs::exists(f_ / ("DB/" + std::string(name)))) << name;
  EXPECT_EQ(fs::file_size(f_ / "DB/source.siz"), 136u);
  EXPECT_NE(ReadFile(f_ / "DB/source.tim").find("file:///" + (f_ / "docs")), std::string::npos);
  EXPECT_EQ(Titles(f_ / "DB"), (std::vector<std::string>{"alpha words", "beta words"}));
  EXPECT_FALSE(fs::exists(f_ / "DB.bak"));
}

TEST_F(BuildRun, WithoutNoBackupTheWorkCopyIsSwappedIn) {
  REQUIRE_ENGINE_DATA();
  ASSERT_EQ(f_.Run({"/b", "/c", "/s", "build2", "list"}).status, 100);
  WriteFile(f_ / "docs/c.txt", "gamma words\n");
  fs::remove(f_ / "docs/a.txt");
  WriteFile(f_ / "DB/ZUReve.def", "");  // kept through the copy
  auto run = f_.Run({"/c", "/s", "build2", "list"});
  ASSERT_EQ(run.status, 100) << run.err;
  EXPECT_EQ(Titles(f_ / "DB"), (std::vector<std::string>{"beta words", "gamma words"}));
  EXPECT_EQ(Titles(f_ / "DB.bak"), (std::vector<std::string>{"alpha words", "beta words"}));
  EXPECT_TRUE(fs::exists(f_ / "DB/ZUReve.def"));
  EXPECT_FALSE(fs::exists(f_ / "DB.tmp"));
}

TEST_F(BuildRun, SourcesWithoutDocumentsStillBuildWithRemark97) {
  REQUIRE_ENGINE_DATA();
  fs::create_directories(f_ / "empty");
  WriteFile(f_ / "list", "DB\nfile:///" + (f_ / "empty") + "\tTRUE\n");
  auto run = f_.Run({"/b", "/c", "/s", "build2", "list"});
  EXPECT_EQ(run.status, 97) << run.err;
  EXPECT_EQ(ReadFile(f_ / "DB/source"), "<!DOCTYPE PLDATA>\n");  // the only source stays
  EXPECT_TRUE(fs::exists(f_ / "DB/source.dbi"));
}

TEST_F(BuildRun, RefusedListsAndFolders) {
  WriteFile(f_ / "file", "x");
  WriteFile(f_ / "list2", "file\nfile:///" + (f_ / "docs") + "\tTRUE\n");
  EXPECT_NE(f_.Run({"/c", "/s", "build2", "list2"}).status, 100);
  EXPECT_EQ(ReadFile(f_ / "file"), "x");
  // An update needs the folder.
  EXPECT_NE(f_.Run({"/c", "/s", "update2", "list"}).status, 100);
  EXPECT_FALSE(fs::exists(f_ / "DB"));
  int dirNotFound = 0;
  for (const auto& line : bldtest::EventLogLines()) dirNotFound += line.size() > 4 && line[4] == "0x80000BB8";
  EXPECT_EQ(dirNotFound, 2);
}

TEST_F(BuildRun, AStoppedRunKeepsTheLastGoodDatabase) {
  REQUIRE_ENGINE_DATA();
  ASSERT_EQ(f_.Run({"/b", "/c", "/s", "build2", "list"}).status, 100);
  const std::string db = f_ / "DB";
  const std::string times = ReadFile(db + "/source.tim"), sizes = ReadFile(db + "/source.siz");
  WriteFile(f_ / "docs/c.txt", "gamma words\n");
  WriteFile(f_ / "abslist", db + "\nfile:///" + (f_ / "docs") + "\tTRUE\n");
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  lwdbbld::RunState& run = lwdbbld::Run();
  run.silent.store(1);
  run.preferencesFile = f_.preferences();
  ASSERT_EQ(lwdbbld::ReadSourceList(f_ / "abslist"), 0);
  run.stop.store(1);

  // With a work copy: the copy is emptied, the named folder stays as it was.
  EXPECT_EQ(lwdbbld::BuildOrUpdateDatabase(run, lwdbbld::kBuild2, f_ / "abslist"), -2);
  EXPECT_EQ(Titles(db), (std::vector<std::string>{"alpha words", "beta words"}));
  EXPECT_FALSE(fs::exists(db + ".bak/source"));
  EXPECT_FALSE(fs::exists(db + ".tmp"));

  // In place: nothing of the stopped run stays and nothing of the database goes.
  run.noBackup.store(1);
  EXPECT_EQ(lwdbbld::BuildOrUpdateDatabase(run, lwdbbld::kBuild2, f_ / "abslist"), -2);
  EXPECT_EQ(Titles(db), (std::vector<std::string>{"alpha words", "beta words"}));
  EXPECT_EQ(ReadFile(db + "/source.tim"), times);
  EXPECT_EQ(ReadFile(db + "/source.siz"), sizes);
  EXPECT_FALSE(fs::exists(db + "/.building"));

  // A folder the stopped run made itself is emptied.
  WriteFile(f_ / "newlist", (f_ / "NEW") + "\nfile:///" + (f_ / "docs") + "\tTRUE\n");
  EXPECT_EQ(lwdbbld::BuildOrUpdateDatabase(run, lwdbbld::kBuild2, f_ / "newlist"), -2);
  EXPECT_TRUE(fs::is_empty(f_ / "NEW"));
  lwdbbld::FreeSourceList();
  CoUninitialize();
}

TEST(HalfDoneSwap, NextStartMovesTheNewDatabaseIn) {
  pel::testing::ScratchDir dir("halfswap");
  fs::create_directories(dir / "A.tmp");
  fs::create_directories(dir / "A.bak");
  WriteFile(dir / "A.tmp/source", "new");
  WriteFile(dir / "A.bak/source", "old");
  EXPECT_EQ(lwdbbld::RepairHalfDoneSwap(dir / "A/"), 1);
  EXPECT_EQ(ReadFile(dir / "A/source"), "new");
  EXPECT_EQ(ReadFile(dir / "A.bak/source"), "old");
  EXPECT_EQ(lwdbbld::RepairHalfDoneSwap(dir / "A"), 0);  // nothing left to repair
  // A link in the aside place is not taken for a database.
  fs::create_directory_symlink(dir / "A.bak", dir / "B.tmp");
  EXPECT_EQ(lwdbbld::RepairHalfDoneSwap(dir / "B"), 0);
  EXPECT_FALSE(fs::exists(dir / "B"));
  // The swap command repairs first, then swaps.
  EXPECT_EQ(lwdbbld::SwapWithBackup(dir / "A"), 0);
  EXPECT_EQ(ReadFile(dir / "A/source"), "old");
}

}  // namespace
