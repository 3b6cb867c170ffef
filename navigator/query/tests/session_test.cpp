// The query session against the search-session server itself: opening the chosen boxes with
// their checks, messages and lock files, a build lock held by another process, and a query on
// a box built by the builder from the samples.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fixture.h"
#include "samplebox.h"
#include "win32/codepage.h"

// Handed to posix_spawn below, so the helper process runs with the same environment as the test.
extern char** environ;

namespace {

using qvtest::RecordingSession;

// Takes a path with forward slashes. False stands for a failure of stat of whatever kind, not just
// for a missing file.
bool Exists(const std::string& linuxPath) {
  struct stat st;
  return ::stat(linuxPath.c_str(), &st) == 0;
}

// A box folder on disk with one document, as the search server's folder engine opens it.
void MakeFolderBox(const std::string& linuxPath) {
  // A failed assertion leaves this helper only; the calling test goes on with its next statement.
  ASSERT_EQ(0, pel::testing::RunProgram({"/bin/mkdir", "-p", linuxPath}));
  // The text holds the word "weather", which the query tests look for.
  pel::testing::WriteFile(linuxPath + "/note.txt", "weather report for a sunny day\n");
}

// The navigator's initial selection, saved from checked rows of a box list.
void SaveSelection(RecordingSession& s, const std::vector<std::string>& names) {
  qvtest::ListHost host;
  s.SetupListColumns(kQvBoxChoiceDialog, host.list);
  std::vector<std::pair<std::string, int>> rows;
  // The 1 is the row's check state, so each name given here ends up in the saved selection, in the
  // order given.
  for (const std::string& n : names) rows.push_back({n, 1});
  host.AddBoxRows(rows);
  s.SaveInitialBoxes(host.list);
}

// Each test gets its own scratch folder with the two plugins registered on top of the base
// fixture. A box is addressed in two spellings: Name for what the session and the manager see,
// Linux for direct file access.
class Session : public qvtest::Fresh {
 protected:
  void SetUp() override {
    qvtest::Fresh::SetUp();
    qvtest::Register({"vixsession.so", "filterdesk.so"});
  }
  pel::testing::ScratchDir dir_{"qvquery-session"};
  // Box Names as the manager writes them: the data folder, "JDATA" and the box name.
  std::string Name(const char* box) const { return dir_.path() + "\\JDATA\\" + box; }
  // The same folder as Name in Linux spelling: for "ok", Name ends in "\JDATA\ok" and this one in
  // "/JDATA/ok".
  std::string Linux(const char* box) const { return dir_.path() + "/JDATA/" + box; }
};

// Of three registered boxes only "ok" opens. The scheduler's record 2 gives "building" its
// message, while "missing", with record 17 and no folder, is dropped without one.
TEST_F(Session, OpeningBuildingMissingAndReadyBoxesShowsOneMessageAndLocksTheOpenedOne) {
  MakeFolderBox(Linux("building"));
  MakeFolderBox(Linux("ok"));
  // Number 03 is taken beforehand, yet the session is expected to use 01, and on ending it must
  // leave this file alone.
  pel::testing::WriteFile(Linux("ok") + "/LWHF03.LCK", "");  // another session's lock
  for (const char* b : {"building", "missing", "ok"}) ASSERT_TRUE(qvtest::ManagerRegisters(Name(b), 1));
  qvtest::SchedulerRecord(Name("building"), 2);
  qvtest::SchedulerRecord(Name("missing"), 17);
  const std::string lock = Linux("ok") + "/LWHF01.LCK";
  {
    // The inner block ends the session before the lock files are looked at again, since its
    // destructor is what removes its own lock.
    RecordingSession s;
    SaveSelection(s, {Name("building"), Name("missing"), Name("ok")});
    // No language is fixed here (-1). It comes out as 0 because the boxes are registered with
    // value 1, and a box value is the language plus one.
    ASSERT_EQ(s.OpenSession(-1, 1), 0);
    EXPECT_EQ(s.queryLanguage, 0);
    EXPECT_EQ(s.messages,
              std::vector<std::string>{"情報ボックス " + Name("building") + " は作成中のため選択できませんでした。"});
    EXPECT_EQ(s.GetCheckedCount(), 1);
    EXPECT_EQ(s.GetSelectedBox(0), "ok") << "the server's name of the opened box";
    EXPECT_EQ(s.GetSelectedBox(1), "");
    // An index at the limit, one past the last slot, answers an empty string just as an unused
    // slot does.
    EXPECT_EQ(s.GetSelectedBox(kQvSelectionLimit), "");
    ASSERT_EQ(s.HeldLocks().size(), 1u);
    EXPECT_EQ(s.HeldLocks()[0].path, Name("ok") + "\\LWHF01.LCK");
    EXPECT_TRUE(Exists(lock));
    // The file must be held open by the session, not merely exist; the sharing violation below
    // tells the two apart.
    EXPECT_FALSE(DeleteFileA(lock.c_str())) << "a held lock cannot be deleted";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));

    s.messages.clear();
    // Opening again with an unchanged selection must reuse the held lock. A session that took the
    // next free number would leave LWHF02.LCK behind.
    s.OpenBoxes();
    EXPECT_EQ(s.GetCheckedCount(), 1);
    EXPECT_EQ(s.HeldLocks().size(), 1u) << "opening the box again makes no second lock";
    EXPECT_FALSE(Exists(Linux("ok") + "/LWHF02.LCK"));
  }
  EXPECT_FALSE(Exists(lock)) << "ending the session deletes its lock";
  EXPECT_TRUE(Exists(Linux("ok") + "/LWHF03.LCK")) << "other programs' locks stay";
}

// Two boxes carry the same HFBuild.lck file, and only the process holding one of them open makes
// the difference: the held one skips its box with a message, the other is deleted and its box
// opens.
TEST_F(Session, HeldBuildLockSkipsTheBoxAndAStaleOneIsCleared) {
  MakeFolderBox(Linux("busy"));
  MakeFolderBox(Linux("stale"));
  pel::testing::WriteFile(Linux("stale") + "/HFBuild.lck", "");
  for (const char* b : {"busy", "stale"}) ASSERT_TRUE(qvtest::ManagerRegisters(Name(b), 1));
  // The two extra files are the handshake with the helper: "ready" appears once it holds the lock,
  // and "stop" tells it to end.
  const std::string held = Linux("busy") + "/HFBuild.lck", ready = dir_ / "ready", stop = dir_ / "stop";
  std::string helper = pel::testing::BinPath("query_holdfile");
  // posix_spawn wants non-const pointers and a closing null. They point into the strings above,
  // which therefore have to outlive the call.
  char* argv[] = {helper.data(), const_cast<char*>(held.c_str()), const_cast<char*>(ready.c_str()),
                  const_cast<char*>(stop.c_str()), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(0, posix_spawn(&pid, helper.c_str(), nullptr, nullptr, argv, environ));
  // Waits at most 500 times 10 ms, about five seconds, so a helper that never gets the lock fails
  // the test and does not hang it.
  for (int i = 0; i < 500 && !Exists(ready); ++i) usleep(10000);
  ASSERT_TRUE(Exists(ready)) << "the helper did not take the lock";
  // The box registry's own in-use test of the box the session opens.
  const DWORD staleId = 4900;
  // Zeroed first, so the fields not set here are stored as zero.
  DBRecord record{};
  snprintf(record.Path, sizeof record.Path, "%s", Name("stale").c_str());
  snprintf(record.Name, sizeof record.Name, "stale");
  record.Lang = 1;
  PlLWSL_SetRegSubkey_VADUDI("SOFTWARE\\Pellucrane\\boxclock");
  ASSERT_EQ(PlLWSL_DBStoreToRegistry(staleId, &record), 0);
  {
    RecordingSession s;
    SaveSelection(s, {Name("busy"), Name("stale")});
    // Here the language is given outright as 0.
    s.OpenSession(0, 1);
    EXPECT_EQ(PlLWSL_IsLockedDB(staleId), 1) << "the session's lock shows the box in use";
    EXPECT_EQ(s.messages, std::vector<std::string>{"情報ボックス " + Name("busy") +
                                                   " はboxkeeperが使用中のため選択できませんでした。"});
    EXPECT_EQ(s.GetCheckedCount(), 1);
    EXPECT_EQ(s.GetSelectedBox(0), "stale");
    EXPECT_TRUE(Exists(held)) << "a held build lock is never deleted";
    EXPECT_FALSE(Exists(Linux("stale") + "/HFBuild.lck")) << "a lock left by an ended build is cleared";
    ASSERT_EQ(s.HeldLocks().size(), 1u);
    // BoxFolderOf cuts the lock's file name off, which shows that the single lock belongs to
    // "stale" and that none was made in "busy".
    EXPECT_EQ(CQuerySession::BoxFolderOf(s.HeldLocks()[0].path), Name("stale"));
  }
  EXPECT_EQ(PlLWSL_IsLockedDB(staleId), 0) << "the session has let its box go";
  // The stop file lets the helper finish. waitpid then reaps it, and exit status 0 shows that it
  // ended by itself and not by a signal.
  pel::testing::WriteFile(stop, "");
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Two kinds of failure come before a good box: a registered box without a folder and a folder
// without documents. Neither keeps "ready" from opening.
TEST_F(Session, BoxesThatCannotOpenAreReportedOnceAndSkipped) {
  MakeFolderBox(Linux("ready"));
  ASSERT_EQ(0, pel::testing::RunProgram({"/bin/mkdir", "-p", Linux("empty")}));  // nothing the server can search
  for (const char* b : {"gone", "empty", "ready"}) ASSERT_TRUE(qvtest::ManagerRegisters(Name(b), 1));
  RecordingSession s;
  SaveSelection(s, {Name("gone"), Name("empty"), Name("ready")});
  s.OpenSession(0, 1);
  // Only the first failure is reported in this opening. "empty" fails as well but adds no second
  // message.
  EXPECT_EQ(s.messages, std::vector<std::string>{"情報ボックス " + Name("gone") + " が見つかりません。"});
  EXPECT_EQ(s.GetCheckedCount(), 1);
  EXPECT_EQ(s.GetSelectedBox(0), "ready");
  s.messages.clear();
  // With "empty" as the whole selection its own message shows up, and the box opened before no
  // longer counts.
  SaveSelection(s, {Name("empty")});
  s.OpenBoxes();
  ASSERT_EQ(s.messages.size(), 1u);
  // rfind with position 0 is a prefix test; the rest of the message is left open.
  EXPECT_EQ(s.messages[0].rfind(Name("empty") + " は、情報ボックスフォルダとして登録されていません。", 0), 0u);
  EXPECT_EQ(s.GetCheckedCount(), 0);
  EXPECT_EQ(s.RunQuery("weather"), 0);
}

// No selection is saved, so the session starts with nothing to open. The search object is made all
// the same, and RunQuery has to stop before handing it the text.
TEST_F(Session, NoOpenedBoxAnswersZeroWithoutAskingTheServer) {
  RecordingSession s;
  s.OpenSession(0, 1);
  EXPECT_EQ(s.GetCheckedCount(), 0);
  ASSERT_TRUE(s.ss);
  EXPECT_EQ(s.RunQuery("晴れ"), 0);
  EXPECT_EQ(s.ss.GetText(qvvix::ss::kQuery), "") << "the query never reached the server";
  EXPECT_TRUE(s.ds.IsNull());
  EXPECT_TRUE(s.fileFilter) << "the file filter is made with the run session";
}

// Each language has a slot with its own search object and opened boxes. The test goes from 0 to 1
// and back, then lets a saved set decide the language.
TEST_F(Session, LanguagesKeepTheirSlotsAndTheInitialSetIsOpenedAgain) {
  MakeFolderBox(Linux("jbox"));
  ASSERT_EQ(0, pel::testing::RunProgram({"/bin/mkdir", "-p", dir_.path() + "/EDATA/ebox"}));
  pel::testing::WriteFile(dir_.path() + "/EDATA/ebox/a.txt", "sunny weather\n");
  // The second box is registered with value 2, which makes it a box of language 1.
  const std::string jbox = Name("jbox"), ebox = dir_.path() + "\\EDATA\\ebox";
  ASSERT_TRUE(qvtest::ManagerRegisters(jbox, 1));
  ASSERT_TRUE(qvtest::ManagerRegisters(ebox, 2));
  RecordingSession s;
  SaveSelection(s, {jbox});
  s.OpenSession(-1, 1);
  ASSERT_EQ(s.GetCheckedCount(), 1);
  ASSERT_GT(s.RunQuery("weather"), 0);
  // A plain pointer kept for comparison: the same address after switching back proves that the
  // slot was kept and not made anew.
  IDispatch* japaneseSearch = s.ss.Get();
  s.SetListLanguage(kQvBoxChoiceDialog, 1);
  EXPECT_EQ(s.queryLanguage, 1);
  EXPECT_EQ(s.GetCheckedCount(), 0) << "the English slot was made without opening boxes";
  EXPECT_NE(s.ss.Get(), japaneseSearch);
  s.SetListLanguage(kQvBoxChoiceDialog, 0);
  EXPECT_EQ(s.ss.Get(), japaneseSearch) << "switching back takes the kept slot";
  EXPECT_EQ(s.GetCheckedCount(), 1);
  EXPECT_EQ(s.GetListLanguage(kQvBoxChoiceDialog), 0);
  // A dialog number the session does not know answers -1, which is no language.
  EXPECT_EQ(s.GetListLanguage(999), -1);

  // A set as the initial selection: its language rules and its boxes are opened.
  s.queryLanguage = 1;
  qvtest::ListHost edit;
  // The set editor follows setLanguage, not queryLanguage, so it is set before the editor's
  // columns and rows.
  s.setLanguage = 1;
  s.SetupListColumns(kQvSetEditDialog, edit.list);
  edit.AddBoxRows({{ebox, 1}});
  s.SaveBoxSet(kQvSetEditDialog, "English", &edit.list);
  // Put back to 0, so that the 1 expected below can only come from the set's box.
  s.queryLanguage = 0;
  // The set was saved as "English" and is found without regard to case; the initial name is then
  // kept as written here.
  s.SetInitialSetName("english");
  EXPECT_EQ(s.queryLanguage, 1);
  EXPECT_EQ(s.GetCheckedCount(), 1);
  EXPECT_EQ(s.GetSelectedBox(0), "ebox");
  std::string set;
  EXPECT_EQ(s.GetInitialSetName(&set), 1);
  EXPECT_EQ(set, "english");
  // The text after << is evaluated only when the check fails, that is when there is a first
  // message to show.
  EXPECT_TRUE(s.messages.empty()) << s.messages[0];
}

// The box scripts/demo builds from the samples, queried as the navigator queries it.
TEST_F(Session, QueryOnABoxBuiltFromTheSamplesGivesTheServersHitCount) {
  // A missing or empty dictionary skips the test, as the sample box cannot be built as intended
  // without it.
  struct stat st;
  if (::stat(pel::testing::BinPath("korimo.dic").c_str(), &st) != 0 || st.st_size == 0)
    GTEST_SKIP() << "no system dictionary (mecab-ipadic is not installed)";
  ASSERT_TRUE(pel::testing::RegisterBoxBuildPlugins());
  const std::string work = dir_.path();
  // u8 fixes the bytes as UTF-8, which the command-line client takes. The session is given the
  // same words in code page 932.
  const std::string query = reinterpret_cast<const char*>(u8"晴れの日の天気");
  // The expected count comes from a separate client on the same box, so no number is written into
  // the test. A result of 0 or -1 ends it at the next check.
  const long expected = navtest::BuildSampleBox(work, query);
  ASSERT_GT(expected, 0);

  // Registers the ovprefs file that BuildSampleBox has just written, whose DataPath names the work
  // folder.
  ASSERT_EQ(0, pel::testing::RunProgram({pel::testing::BinPath("regtool"), "set", "HKLM\\SOFTWARE\\Pellucrane\\LWHF\\1.0\\PrefFileName",
                                         "Japanese", "sz", work + "/ovprefs"}));
  const std::string box = work + "\\samples";
  ASSERT_TRUE(qvtest::ManagerRegisters(box, 1));
  RecordingSession s;
  SaveSelection(s, {box});
  s.OpenSession(-1, 1);
  ASSERT_EQ(s.GetCheckedCount(), 1) << (s.messages.empty() ? "" : s.messages[0]);
  // A failed conversion would give an empty query, and the count would then have to differ for the
  // test to notice.
  EXPECT_EQ(s.RunQuery(pel::cp932::FromUtf8(query).value_or("")), expected);
  ASSERT_TRUE(s.ds);
  EXPECT_EQ(s.ds.GetLong(qvvix::ds::kCount), expected) << "the viewer's document set is the query's";
  EXPECT_TRUE(s.ssv);
  // The result list takes its rows from the document set, first row first.
  qvtest::ListHost host;
  s.SetupListColumns(kQvQueryDialog, host.list);
  // The rows appear only with ReloadRows, after the source is set. They count from 1, and the
  // first becomes the current row.
  host.list.SetRowSource(s.ds.Get());
  host.list.ReloadRows();
  EXPECT_EQ(host.list.RowCount(), expected);
  EXPECT_EQ(CPLLWListViewCtrl::GetCellText(host.list.GetRow(1), "Rank"), "1");
  EXPECT_EQ(CPLLWListViewCtrl::GetRowNumber(host.list.GetRow(1)), 1);
  EXPECT_EQ(host.list.GetCurrentRow(), 1);
  // A second query replaces the viewer session and its document set.
  EXPECT_EQ(s.RunQuery(pel::cp932::FromUtf8(query).value_or("")), expected);
  EXPECT_EQ(s.ds.GetLong(qvvix::ds::kCount), expected);
  // The box chosen by its folder written with "/" throughout, or with "\\" before its name, is
  // the same box: it opens and answers alike.
  for (const std::string& written : {work + "/samples", work + "\\samples", work + "/samples/"}) {
    // A new session for each spelling, so nothing opened under an earlier one can answer. The
    // third spelling also ends in a slash.
    RecordingSession t;
    SaveSelection(t, {written});
    t.OpenSession(-1, 1);
    EXPECT_EQ(t.GetCheckedCount(), 1) << written << ": " << (t.messages.empty() ? "" : t.messages[0]);
    EXPECT_EQ(t.RunQuery(pel::cp932::FromUtf8(query).value_or("")), expected) << written;
  }
}

}  // namespace
