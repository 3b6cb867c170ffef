// Builds and updates over a source list as the scheduler starts them: the database, its size
// and time files, the work copy and the swap, the repair of a half-done swap and what a stopped run
// leaves.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "dbfixture.h"
#include "fixture.h"
#include "lwdbbld/commands.h"
#include "lwdbbld/engine.h"
#include "lwdbbld/folders.h"
#include "lwdbbld/progress.h"
#include "lwdbbld/providers.h"
#include "lwdbbld/runstate.h"
#include "lwdbbld/sourcelist.h"
#include "win32/windows.h"
#include "ovpol/policyoptions.h"
#include "pel/testing.h"

namespace {

using pel::testing::ReadFile;
using pel::testing::WriteFile;
namespace fs = std::filesystem;

class BuildRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bldtest::RegisterFileStore());
    fs::create_directories(f_ / "docs");
    WriteFile(f_ / "docs/a.txt", "alpha words\n");
    WriteFile(f_ / "docs/b.txt", "beta words\n");
    // Saved well before the build: a file saved in the step of its read is taken again.
    for (const char* name : {"docs/a.txt", "docs/b.txt"}) {
      const timespec hourAgo[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
      utimensat(AT_FDCWD, (f_ / name).c_str(), hourAgo, 0);
    }
    WriteFile(f_ / "list", "DB\nfile:///" + (f_ / "docs") + "\tTRUE\n");
  }
  // The database DB built in place from the folder's two documents by the builder program.
  void BuildInPlace() { ASSERT_EQ(f_.Run({"/b", "/c", "/s", "build2", "list"}).status, 100); }
  // This process's run on the database `db` over the documents folder (its source list in
  // "abslist"), COM started, with the test's preferences.
  void StartRun(const std::string& db) {
    WriteFile(f_ / "abslist", db + "\nfile:///" + (f_ / "docs") + "\tTRUE\n");
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    lwdbbld::Run().preferencesFile = f_.preferences();
  }
  // The run of a source phase: silent, no backup, its follow-up commands listed in "commands".
  void StartSourceRun(const std::string& db) {
    ASSERT_NO_FATAL_FAILURE(StartRun(db));
    lwdbbld::RunState& run = lwdbbld::Run();
    run.silent.store(1);
    run.noBackup.store(1);
    run.commandListPath = f_ / "commands";
  }
  void AddMoreDocuments() {
    for (const char* name : {"c", "d", "e"}) WriteFile(f_ / ("docs/" + std::string(name) + ".txt"), "more words\n");
  }
  // The run, with no backup and `progress` as its dialog, has read the source list that holds
  // three more documents.
  void StartRunOverMore(const std::string& db, lwdbbld::ProgressSink* progress) {
    AddMoreDocuments();
    ASSERT_NO_FATAL_FAILURE(StartRun(db));
    lwdbbld::RunState& run = lwdbbld::Run();
    run.progressSink = progress;
    run.noBackup.store(1);
    ASSERT_EQ(lwdbbld::ReadSourceList(f_ / "abslist"), 0);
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

// A file rewritten with a modification time the given hours later than its last one.
void Rewrite(const std::string& path, const std::string& text, int hours) {
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  WriteFile(path, text);
  struct timespec times[2] = {{st.st_mtim.tv_sec + hours * 3600, 0}, {st.st_mtim.tv_sec + hours * 3600, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// The generated sources of an update: "s" files other than the build's "source".
std::vector<std::string> UpdateSources(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    if (e.is_regular_file() && name[0] == 's' && name.find('.') == std::string::npos && name != "source")
      names.push_back(name);
  }
  return names;
}

// The sum of the "_size" values of a generated source's records.
uint64_t RecordSizes(const std::string& source) {
  const std::string text = ReadFile(source);
  uint64_t sum = 0;
  for (size_t at = text.find("<_size>"); at != std::string::npos; at = text.find("<_size>", at + 1))
    sum += std::stoull(text.substr(at + 7));
  return sum;
}

TEST_F(BuildRun, AnUpdateTakesTheChangedRemovedAndAddedDocuments) {
  REQUIRE_ENGINE_DATA();
  bldtest::KeepUpdateTexts keep;
  ASSERT_EQ(f_.Run({"/b", "/c", "/s", "build", "list", "/L314572800"}).status, 100);
  const std::string db = f_ / "DB";
  auto url = [&](const char* name) { return "file:///" + (f_ / "docs") + "/" + name; };
  uint64_t built = 0;
  ASSERT_TRUE(bldtest::SizeFileTotal(db, &built));
  const uint64_t builtSizes = RecordSizes(db + "/source");

  fs::remove(f_ / "docs/a.txt");
  Rewrite(f_ / "docs/b.txt", "beta changed words\n", 1);
  WriteFile(f_ / "docs/c.txt", "gamma words\n");
  auto run = f_.Run({"/b", "/c", "/s", "update", "list", "/L314572800"});
  ASSERT_EQ(run.status, 100) << run.err;
  const auto updated = bldtest::LiveDocuments(db);
  EXPECT_EQ(updated, (std::map<std::string, std::string>{{url("b.txt"), "beta changed words"},
                                                          {url("c.txt"), "gamma words"}}));
  EXPECT_FALSE(bldtest::FindsUrl(db, url("a.txt"), f_.preferences()));
  EXPECT_TRUE(bldtest::FindsUrl(db, url("b.txt"), f_.preferences()));
  EXPECT_TRUE(bldtest::FindsUrl(db, url("c.txt"), f_.preferences()));
  // The total loses the records of the removed and the old changed document and gains the
  // update's source.
  const std::vector<std::string> added = UpdateSources(db);
  ASSERT_EQ(added.size(), 1u);
  uint64_t total = 0;
  ASSERT_TRUE(bldtest::SizeFileTotal(db, &total));
  EXPECT_EQ(total, built - builtSizes + fs::file_size(db + "/" + added[0]));
  EXPECT_FALSE(fs::exists(db + "/TmpFld"));
  EXPECT_FALSE(fs::exists(db + ".bak"));

  // Without the no-backup switch the update works in a copy that is swapped in.
  Rewrite(f_ / "docs/c.txt", "gamma changed words\n", 2);
  run = f_.Run({"/c", "/s", "update", "list"});
  ASSERT_EQ(run.status, 100) << run.err;
  EXPECT_EQ(bldtest::LiveDocuments(db + ".bak"), updated);
  EXPECT_EQ(bldtest::LiveDocuments(db), (std::map<std::string, std::string>{{url("b.txt"), "beta changed words"},
                                                                             {url("c.txt"), "gamma changed words"}}));
}

TEST_F(BuildRun, AnUpdateKeepsTheDocumentsOfASourceOutOfReach) {
  REQUIRE_ENGINE_DATA();
  fs::create_directories(f_ / "share");
  WriteFile(f_ / "share/s.txt", "shared words\n");
  const std::string share = "file:///" + (f_ / "share");
  WriteFile(f_ / "list", "DB\nfile:///" + (f_ / "docs") + "\tTRUE\n" + share + "/\tTRUE\n");
  ASSERT_EQ(f_.Run({"/b", "/c", "/s", "build", "list"}).status, 100);
  const std::string db = f_ / "DB";
  const auto built = bldtest::LiveDocuments(db);
  ASSERT_EQ(built.size(), 3u);

  // The share is away for a while; the other source loses a document.
  fs::rename(f_ / "share", f_ / "away");
  fs::remove(f_ / "docs/a.txt");
  auto run = f_.Run({"/b", "/c", "/s", "update", "list"});
  // The run says that it did not look at every source.
  ASSERT_EQ(run.status, 98) << run.err;
  auto kept = built;
  kept.erase("file:///" + (f_ / "docs") + "/a.txt");
  EXPECT_EQ(bldtest::LiveDocuments(db), kept);
  bool warned = false;
  for (const auto& line : bldtest::EventLogLines())
    for (const auto& field : line) warned = warned || field == share;
  EXPECT_TRUE(warned);

  // Back in reach, its removed documents go as any other's.
  fs::rename(f_ / "away", f_ / "share");
  fs::remove(f_ / "share/s.txt");
  ASSERT_EQ(f_.Run({"/b", "/c", "/s", "update", "list"}).status, 100);
  EXPECT_EQ(bldtest::LiveDocuments(db).size(), 1u);
}

TEST_F(BuildRun, AManipulationFileChangesExactlyTheListedDocuments) {
  REQUIRE_ENGINE_DATA();
  bldtest::KeepUpdateTexts keep;
  WriteFile(f_ / "docs/d.txt", "delta words\n");
  WriteFile(f_ / "docs/e.txt", "epsilon words\n");
  WriteFile(f_ / "docs/f.txt", "phi words\n");
  ASSERT_EQ(f_.Run({"/b", "/c", "/s", "build", "list"}).status, 100);
  const std::string db = f_ / "DB";
  auto url = [&](const char* name) { return "file:///" + (f_ / "docs") + "/" + name; };
  uint64_t built = 0;
  ASSERT_TRUE(bldtest::SizeFileTotal(db, &built));
  const int eNumber = bldtest::FindUrl(db, url("e.txt"), f_.preferences());
  ASSERT_GE(eNumber, 0);

  Rewrite(f_ / "docs/b.txt", "beta changed words\n", 1);
  WriteFile(f_ / "docs/c.txt", "gamma words\n");
  WriteFile(f_ / "m.txt", db + "/\n"
                          "add\n\t" + url("c.txt") + "\tF\n"
                          "update\n\t" + url("b.txt") + "\n"
                          "delete\n\t" + url("a.txt") + "\n"
                          "delete:field:title\n\tdelta words\n"
                          "DELETE:ID\n\t" + std::to_string(eNumber) + "\n");
  auto run = f_.Run({"/b", "/c", "/s", "manipulate", "m.txt"});
  ASSERT_EQ(run.status, 100) << run.err;
  EXPECT_EQ(bldtest::LiveDocuments(db), (std::map<std::string, std::string>{{url("b.txt"), "beta changed words"},
                                                                             {url("c.txt"), "gamma words"},
                                                                             {url("f.txt"), "phi words"}}));
  // The total loses the four documents' records and gains the new source.
  const std::vector<std::string> added = UpdateSources(db);
  ASSERT_EQ(added.size(), 1u);
  const std::string source = ReadFile(db + "/source");
  const size_t f = source.find("<_url>" + url("f.txt"));
  ASSERT_NE(f, std::string::npos);
  const uint64_t kept = std::stoull(source.substr(source.find("<_size>", f) + 7));
  uint64_t total = 0;
  ASSERT_TRUE(bldtest::SizeFileTotal(db, &total));
  EXPECT_EQ(total, built - (RecordSizes(db + "/source") - kept) + fs::file_size(db + "/" + added[0]));
}

TEST_F(BuildRun, AFolderWithADoubleQuoteIsRefusedNotSplit) {
  REQUIRE_ENGINE_DATA();
  WriteFile(f_ / "qlist", "Q\" /P\"x\nfile:///" + (f_ / "docs") + "\tTRUE\n");
  EXPECT_NE(f_.Run({"/b", "/c", "/s", "build", "qlist"}).status, 100);
  // Nothing was built, in the named folder or in one its first word names.
  EXPECT_FALSE(fs::exists(f_ / "Q\" /P\"x/source.dbi"));
  EXPECT_FALSE(fs::exists(f_ / "Q"));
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
  ASSERT_NO_FATAL_FAILURE(BuildInPlace());
  const std::string db = f_ / "DB";
  const std::string times = ReadFile(db + "/source.tim"), sizes = ReadFile(db + "/source.siz");
  WriteFile(f_ / "docs/c.txt", "gamma words\n");
  ASSERT_NO_FATAL_FAILURE(StartRun(db));
  lwdbbld::RunState& run = lwdbbld::Run();
  run.silent.store(1);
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

// A dialog that presses its stop button when the update starts its maintenance.
class StopAtMaintenance : public lwdbbld::HeadlessProgress {
 public:
  void SetStatusText(const std::string& text) override {
    if (text == "データベースの不要データを削除中...") lwdbbld::Run().stop.store(1);
  }
};

TEST_F(BuildRun, AStoppedUpdateKeepsTheLastGoodDatabase) {
  REQUIRE_ENGINE_DATA();
  ASSERT_NO_FATAL_FAILURE(BuildInPlace());
  const std::string db = f_ / "DB";
  auto url = [&](const char* name) { return "file:///" + (f_ / "docs") + "/" + name; };
  const auto built = bldtest::LiveDocuments(db);
  const std::string times = ReadFile(db + "/source.tim");
  uint64_t builtTotal = 0;
  ASSERT_TRUE(bldtest::SizeFileTotal(db, &builtTotal));
  fs::remove(f_ / "docs/a.txt");
  WriteFile(f_ / "docs/c.txt", "gamma words\n");
  ASSERT_NO_FATAL_FAILURE(StartRun(db));
  lwdbbld::RunState& run = lwdbbld::Run();
  StopAtMaintenance dialog;
  run.progressSink = &dialog;
  ASSERT_EQ(lwdbbld::ReadSourceList(f_ / "abslist"), 0);

  // With a work copy: the copy is emptied, the named folder keeps its database.
  EXPECT_EQ(lwdbbld::BuildOrUpdateDatabase(run, lwdbbld::kUpdate2, f_ / "abslist"), -2);
  EXPECT_EQ(bldtest::LiveDocuments(db), built);
  EXPECT_FALSE(fs::exists(db + ".bak/source"));
  EXPECT_EQ(ReadFile(db + "/source.tim"), times);

  // In place: a walk of the sources cut short deletes nothing (every document it did not
  // reach would look stale), nothing new is half taken, and the folder keeps its files.
  run.stop.store(0);
  run.noBackup.store(1);
  EXPECT_EQ(lwdbbld::BuildOrUpdateDatabase(run, lwdbbld::kUpdate2, f_ / "abslist"), -2);
  EXPECT_EQ(bldtest::LiveDocuments(db), built);
  EXPECT_TRUE(UpdateSources(db).empty());
  EXPECT_TRUE(fs::exists(db + "/source"));
  EXPECT_EQ(ReadFile(db + "/source.tim"), times);
  uint64_t total = 0;
  ASSERT_TRUE(bldtest::SizeFileTotal(db, &total));
  EXPECT_EQ(total, builtTotal);

  // The next update takes what the stopped one left.
  run.stop.store(0);
  run.progressSink = nullptr;
  run.silent.store(1);
  EXPECT_EQ(lwdbbld::BuildOrUpdateDatabase(run, lwdbbld::kUpdate2, f_ / "abslist"), 0);
  EXPECT_EQ(bldtest::LiveDocuments(db), (std::map<std::string, std::string>{{url("b.txt"), "beta words"},
                                                                             {url("c.txt"), "gamma words"}}));
  lwdbbld::FreeSourceList();
  CoUninitialize();
}

// A dialog that presses its stop button when the engine reports its second step: a database
// committed at the stop would hold some documents but not all.
class StopInTheEngine : public lwdbbld::HeadlessProgress {
 public:
  void SetBarPosition(int position) override {
    if (position > 0 && ++steps == 2) lwdbbld::Run().stop.store(1);
  }
  int steps = 0;
};

TEST_F(BuildRun, AStopInTheEngineLeavesTheDatabaseInPlaceAnsweringAsBefore) {
  REQUIRE_ENGINE_DATA();
  // The engine calls back after every document.
  WriteFile(f_.preferences(), ReadFile(f_.preferences()) + "CallbackSubdocs 1\nCallbackPostings 1\n");
  ASSERT_NO_FATAL_FAILURE(BuildInPlace());
  const std::string db = f_ / "DB";
  const std::vector<std::string> before = {"alpha words", "beta words"};
  const std::string source = ReadFile(db + "/source");
  StopInTheEngine dialog;
  ASSERT_NO_FATAL_FAILURE(StartRunOverMore(db, &dialog));
  lwdbbld::RunState& run = lwdbbld::Run();

  // build2 in place: neither the partial database nor its sources reach the folder.
  EXPECT_EQ(lwdbbld::BuildOrUpdateDatabase(run, lwdbbld::kBuild2, f_ / "abslist"), -2);
  EXPECT_EQ(Titles(db), before);
  EXPECT_EQ(bldtest::QueryTitles(db, "beta"), (std::vector<std::string>{"beta words"}));
  EXPECT_EQ(ReadFile(db + "/source"), source);
  EXPECT_FALSE(fs::exists(db + "/.building"));
  run.progressSink = nullptr;
  lwdbbld::FreeSourceList();
  CoUninitialize();
}

TEST_F(BuildRun, AStopInTheEngineLeavesTheDatabaseOfABuildOnlyAsCommitted) {
  REQUIRE_ENGINE_DATA();
  WriteFile(f_.preferences(), ReadFile(f_.preferences()) + "CallbackSubdocs 1\nCallbackPostings 1\n");
  ASSERT_NO_FATAL_FAILURE(BuildInPlace());
  const std::string db = f_ / "DB";
  const std::string source = ReadFile(db + "/source");
  lwdbbld::RunState& run = lwdbbld::Run();
  StopInTheEngine dialog;
  run.progressSink = &dialog;
  run.preferencesFile = f_.preferences();

  // The folder's sources gained documents after the old ones.
  const std::string more = bldtest::SourceText({{"file:///x/1", "one", "one words"},
                                                {"file:///x/2", "two", "two words"},
                                                {"file:///x/3", "three", "three words"}});
  WriteFile(db + "/source", source + more.substr(more.find('\n') + 1));
  EXPECT_EQ(lwdbbld::BuildDatabaseFromSource(db, "source"), -2);
  EXPECT_EQ(Titles(db), (std::vector<std::string>{"alpha words", "beta words"}));
  EXPECT_FALSE(fs::exists(db + "/.engine"));

  // Not stopped, the same build replaces the database.
  run.stop.store(0);
  run.progressSink = nullptr;
  run.silent.store(1);
  EXPECT_EQ(lwdbbld::BuildDatabaseFromSource(db, "source"), 0);
  lwdbbld::ReleaseEngine();
  EXPECT_EQ(Titles(db), (std::vector<std::string>{"alpha words", "beta words", "one", "three", "two"}));
  EXPECT_FALSE(fs::exists(db + "/.engine"));
}

TEST_F(BuildRun, AStopInTheEngineDuringAnUpdateInPlaceKeepsTheTimesAndTheTotal) {
  REQUIRE_ENGINE_DATA();
  WriteFile(f_.preferences(), ReadFile(f_.preferences()) + "CallbackSubdocs 1\nCallbackPostings 1\n");
  ASSERT_NO_FATAL_FAILURE(BuildInPlace());
  const std::string db = f_ / "DB";
  const std::string times = ReadFile(db + "/source.tim");
  uint64_t builtTotal = 0;
  ASSERT_TRUE(bldtest::SizeFileTotal(db, &builtTotal));
  StopInTheEngine dialog;
  ASSERT_NO_FATAL_FAILURE(StartRunOverMore(db, &dialog));
  lwdbbld::RunState& run = lwdbbld::Run();

  // The merge never came in: the times and the total must not claim the new documents, or
  // the next update would pass over them.
  EXPECT_EQ(lwdbbld::BuildOrUpdateDatabase(run, lwdbbld::kUpdate2, f_ / "abslist"), -2);
  EXPECT_GE(dialog.steps, 2);
  // The stopped merge build leaves this process's root option on its partial database; a
  // builder ends there, the test reads on.
  orvane::PolicyOptions::OutputRoot = "source";
  EXPECT_EQ(Titles(db), (std::vector<std::string>{"alpha words", "beta words"}));
  EXPECT_EQ(ReadFile(db + "/source.tim"), times);
  uint64_t total = 0;
  ASSERT_TRUE(bldtest::SizeFileTotal(db, &total));
  EXPECT_EQ(total, builtTotal);

  run.stop.store(0);
  run.progressSink = nullptr;
  lwdbbld::FreeSourceList();
  CoUninitialize();

  // The next update (a builder of its own, as after every stop) takes the new documents.
  EXPECT_EQ(f_.Run({"/b", "/c", "/s", "update2", "abslist"}).status, 100);
  EXPECT_EQ(Titles(db).size(), 5u);
  ASSERT_TRUE(bldtest::SizeFileTotal(db, &total));
  EXPECT_GT(total, builtTotal);
}

// A relaunched in-place build: the source phase stages its sources, the follow-up buildonly
// moves them in only with the database built from them.
TEST_F(BuildRun, AStopInTheFollowUpBuildKeepsTheOldDatabaseWithItsOwnTexts) {
  REQUIRE_ENGINE_DATA();
  WriteFile(f_.preferences(), ReadFile(f_.preferences()) + "CallbackSubdocs 1\nCallbackPostings 1\n");
  ASSERT_EQ(f_.Run({"/b", "/c", "/s", "build", "list", "/L314572800"}).status, 100);
  const std::string db = f_ / "DB";
  const auto before = bldtest::LiveDocuments(db);
  const std::string source = ReadFile(db + "/source"), sizes = ReadFile(db + "/source.siz"),
                    times = ReadFile(db + "/source.tim");
  // Longer texts first: the old database read through the new source would take other bytes.
  Rewrite(f_ / "docs/a.txt", "a much longer alpha text than before\n", 1);
  AddMoreDocuments();
  ASSERT_NO_FATAL_FAILURE(StartSourceRun(db));
  lwdbbld::RunState& run = lwdbbld::Run();
  ASSERT_EQ(lwdbbld::ReadSourceList(f_ / "abslist"), 0);
  ASSERT_EQ(lwdbbld::BuildOrUpdateDatabase(run, lwdbbld::kSource, f_ / "abslist"), 0);
  lwdbbld::FreeSourceList();
  EXPECT_EQ(ReadFile(f_ / "commands"), "/s buildonly \"" + db + "\"\n");
  // Until the follow-up build the folder keeps its own sources.
  EXPECT_EQ(ReadFile(db + "/source"), source);
  EXPECT_EQ(bldtest::LiveDocuments(db), before);

  StopInTheEngine dialog;
  run.silent.store(0);
  run.progressSink = &dialog;
  EXPECT_EQ(lwdbbld::BuildOnlyCommand(db), -2);
  run.progressSink = nullptr;
  EXPECT_EQ(bldtest::LiveDocuments(db), before);
  EXPECT_EQ(bldtest::QueryTitles(db, "alpha"), (std::vector<std::string>{"alpha words"}));
  EXPECT_EQ(ReadFile(db + "/source"), source);
  EXPECT_EQ(ReadFile(db + "/source.siz"), sizes);
  EXPECT_EQ(ReadFile(db + "/source.tim"), times);
  EXPECT_FALSE(fs::exists(db + "/.building"));
  EXPECT_FALSE(fs::exists(db + "/.engine"));
  run.stop.store(0);
  run.commandListPath.clear();
  lwdbbld::ReleaseEngine();
  CoUninitialize();
}

TEST_F(BuildRun, ARelaunchedInPlaceBuildReplacesSourcesAndDatabaseTogether) {
  REQUIRE_ENGINE_DATA();
  ASSERT_EQ(f_.Run({"/b", "/c", "/s", "build", "list", "/L314572800"}).status, 100);
  const std::string db = f_ / "DB";
  const std::string sizes = ReadFile(db + "/source.siz");
  Rewrite(f_ / "docs/a.txt", "a much longer alpha text than before\n", 1);
  WriteFile(f_ / "docs/c.txt", "gamma words\n");
  auto run = f_.Run({"/b", "/c", "/s", "build", "list", "/L314572800"});
  ASSERT_EQ(run.status, 100) << run.err;
  auto url = [&](const char* name) { return "file:///" + (f_ / "docs") + "/" + name; };
  EXPECT_EQ(bldtest::LiveDocuments(db),
            (std::map<std::string, std::string>{{url("a.txt"), "a much longer alpha text than before"},
                                                {url("b.txt"), "beta words"},
                                                {url("c.txt"), "gamma words"}}));
  EXPECT_NE(ReadFile(db + "/source.siz"), sizes);
  EXPECT_FALSE(fs::exists(db + "/.building"));
}

// Several staged sources: the database moves in with them once the last mergeonly took its
// source, and a stop before that keeps the folder as it was.
TEST_F(BuildRun, StagedSourcesMoveInAfterTheLastFollowUpMerge) {
  REQUIRE_ENGINE_DATA();
  ASSERT_NO_FATAL_FAILURE(BuildInPlace());
  const std::string db = f_ / "DB";
  const std::string source = ReadFile(db + "/source"), sizes = ReadFile(db + "/source.siz");
  WriteFile(f_ / "docs/c.txt", "gamma words\n");
  ASSERT_NO_FATAL_FAILURE(StartSourceRun(db));
  lwdbbld::RunState& run = lwdbbld::Run();
  run.oneSourceSize = 1;  // one document a source
  auto sourcePhase = [&] {
    ASSERT_EQ(lwdbbld::ReadSourceList(f_ / "abslist"), 0);
    ASSERT_EQ(lwdbbld::BuildOrUpdateDatabase(run, lwdbbld::kSource, f_ / "abslist"), 0);
    lwdbbld::FreeSourceList();
  };
  sourcePhase();
  EXPECT_EQ(ReadFile(f_ / "commands"), "/s buildonly \"" + db + "\"\n/s mergeonly \"" + db + "/source01\"\n" +
                                           "/s mergeonly \"" + db + "/source02\"\n");
  EXPECT_EQ(lwdbbld::BuildOnlyCommand(db), 0);
  EXPECT_EQ(lwdbbld::MergeOnlyCommand(db, "source01"), 0);
  EXPECT_EQ(ReadFile(db + "/source"), source);
  EXPECT_FALSE(fs::exists(db + "/source01"));
  run.stop.store(1);
  EXPECT_EQ(lwdbbld::MergeOnlyCommand(db, "source02"), -2);
  run.stop.store(0);
  EXPECT_EQ(ReadFile(db + "/source"), source);
  EXPECT_EQ(ReadFile(db + "/source.siz"), sizes);
  EXPECT_FALSE(fs::exists(db + "/.building"));

  sourcePhase();
  EXPECT_EQ(lwdbbld::BuildOnlyCommand(db), 0);
  EXPECT_EQ(lwdbbld::MergeOnlyCommand(db, "source01"), 0);
  EXPECT_EQ(lwdbbld::MergeOnlyCommand(db, "source02"), 0);
  lwdbbld::ReleaseEngine();
  EXPECT_FALSE(fs::exists(db + "/.building"));
  EXPECT_TRUE(fs::exists(db + "/source02"));
  EXPECT_EQ(Titles(db), (std::vector<std::string>{"alpha words", "beta words", "gamma words"}));
  run.oneSourceSize = 0;
  run.commandListPath.clear();
  CoUninitialize();
}

// A relaunched in-place update: the source phase only reads the box; the follow-up merge takes
// the removals out in its own transaction and brings the total and the time file, so a stop in
// it leaves the box, its total and its times as they were.
TEST_F(BuildRun, AStopInTheFollowUpMergeOfAnUpdateKeepsSourcesInStepWithTheDatabase) {
  REQUIRE_ENGINE_DATA();
  ASSERT_NO_FATAL_FAILURE(BuildInPlace());
  const std::string db = f_ / "DB";
  auto url = [&](const char* name) { return "file:///" + (f_ / "docs") + "/" + name; };
  const std::string times = ReadFile(db + "/source.tim");
  uint64_t totalBefore = 0;
  ASSERT_TRUE(bldtest::SizeFileTotal(db, &totalBefore));
  fs::remove(f_ / "docs/a.txt");
  WriteFile(f_ / "docs/c.txt", "gamma words\n");
  ASSERT_NO_FATAL_FAILURE(StartSourceRun(db));
  lwdbbld::RunState& run = lwdbbld::Run();
  auto sourcePhase = [&](std::string* name) {
    ASSERT_EQ(lwdbbld::ReadSourceList(f_ / "abslist"), 0);
    ASSERT_EQ(lwdbbld::BuildOrUpdateDatabase(run, lwdbbld::kUpdateSource, f_ / "abslist"), 0);
    lwdbbld::FreeSourceList();
    const std::vector<std::string> added = UpdateSources(db);
    ASSERT_EQ(added.size(), 1u);
    *name = added[0];
    EXPECT_EQ(ReadFile(f_ / "commands"), "/s mergeonly \"" + db + "/" + *name + "\"\n");
    EXPECT_EQ(ReadFile(db + "/source.tim"), times);
  };
  std::string name;
  sourcePhase(&name);
  run.stop.store(1);
  EXPECT_EQ(lwdbbld::MergeOnlyCommand(db, name), -2);
  run.stop.store(0);
  run.commandListPath.clear();
  lwdbbld::ReleaseEngine();
  EXPECT_EQ(bldtest::LiveDocuments(db), (std::map<std::string, std::string>{{url("a.txt"), "alpha words"},
                                                                             {url("b.txt"), "beta words"}}));
  EXPECT_EQ(ReadFile(db + "/source.tim"), times);
  uint64_t total = 0;
  ASSERT_TRUE(bldtest::SizeFileTotal(db, &total));
  EXPECT_EQ(total, totalBefore);
  EXPECT_FALSE(fs::exists(db + "/.building"));
  CoUninitialize();

  // The next update takes what the stopped one left.
  auto rerun = f_.Run({"/b", "/c", "/s", "update", "list"});
  ASSERT_EQ(rerun.status, 100) << rerun.err;
  EXPECT_EQ(bldtest::LiveDocuments(db), (std::map<std::string, std::string>{{url("b.txt"), "beta words"},
                                                                             {url("c.txt"), "gamma words"}}));
  EXPECT_NE(ReadFile(db + "/source.tim"), times);
  EXPECT_FALSE(fs::exists(db + "/.building"));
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
