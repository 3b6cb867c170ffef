// Box folders, the preference file from its template, the undo of a failed creation, the
// guarded removal of trees and the message rule of failed file operations.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "document.h"
#include "boxmodel/folders.h"
#include "boxmodel/settings.h"
#include "support.h"

namespace boxkeeper {
namespace {

using testing::Exists;
using testing::Recorder;

// Reads one value of the numbered search list entry. If the read fills nothing in, 99 comes back,
// which matches none of the values 0, 1 and 2 that the tests expect, so a missing value cannot
// pass for a real one.
DWORD SearchEntryDword(int n, const char* name) {
  DWORD v = 99;
  ReadDword(std::string(kSearchListKey) + "\\" + std::to_string(n), name, &v);
  return v;
}

// The list comes back as one string with semicolons between the folders. The zeroed buffer makes
// it an empty string if nothing is written.
std::string DataPathList() {
  char buf[4096] = {};
  PlLWSL_ReadDataPathList(buf, 1, sizeof buf);
  return buf;
}

// googletest makes a new fixture object for each test, so setup_ and doc_ start afresh every time.
// setup_ is declared first and is therefore ready before SetUp uses its base folder.
class Folders : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdir makes one level at a time, so the base must exist before the parent folder below it.
    mkdir(setup_.base.c_str(), 0700);
    parent_ = setup_.base + "/p";
    mkdir(parent_.c_str(), 0700);
  }
  void TearDown() override { pel::testing::RemoveTree(setup_.base); }
  testing::Setup setup_{pel::testing::TempFolder() + "/case"};
  std::string parent_;
  CKVTLDBDoc doc_;
};

TEST_F(Folders, NewBoxGetsItsFoldersPreferenceFileAndSearchEntry) {
  CInfoBox* box = CreateNewBox(doc_, "News", parent_, 1, false);
  ASSERT_NE(box, nullptr) << doc_.pendingMessage;
  // The box's data and its web pages live in two trees side by side under the parent: JDATA/News
  // and HFWEB/News for language 1.
  const std::string root = parent_ + "/JDATA", folder = root + "/News";
  EXPECT_TRUE(Exists(folder));
  EXPECT_TRUE(Exists(parent_ + "/HFWEB/News"));
  EXPECT_TRUE(Exists(root + "/stdfscan.def"));
  const std::string pref = pel::testing::ReadFile(folder + "/Lwspref");
  // The box's own file lists the default folder first and then the new root, joined by a
  // semicolon. The shared search preference file and the registry's list are checked for the same
  // pair, since all three have to agree.
  EXPECT_NE(pref.find("\nDataPath\t= \"" + setup_.defaultPath + ";" + root + "\"\n"), std::string::npos) << pref;
  EXPECT_NE(pref.find("# Preferences of one Japanese"), std::string::npos);  // the rest as the template has it
  EXPECT_NE(pel::testing::ReadFile(setup_.searchPref).find(setup_.defaultPath + ";" + root + "\""), std::string::npos);
  EXPECT_EQ(DataPathList(), setup_.defaultPath + ";" + root);

  int status = -1;
  PlLWSL_GetDBstatus(static_cast<DWORD>(box->id), &status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(std::string(box->record.Path), folder);
  char web[MAX_PATH] = {};
  PlLWSL_DBGetWebSrcPathName(static_cast<DWORD>(box->id), web);
  EXPECT_EQ(std::string(web), parent_ + "/HFWEB/News");
  int entry = FindSearchEntry(folder);
  // Entries are numbered from 1, and FindSearchEntry gives 0 for a folder that has none. This is
  // the first box, so its entry is 1.
  ASSERT_EQ(entry, 1);
  EXPECT_EQ(SearchEntryDword(entry, "Status"), 0u);
  EXPECT_EQ(SearchEntryDword(entry, "Language"), 1u);
  EXPECT_EQ(doc_.currentBox, box);
  // Compared for equality rather than by bit, so a stray second mark would fail too.
  EXPECT_EQ(box->marks, CInfoBox::kCreatedNow);

  // A second box in the same root: the root is listed once.
  ASSERT_NE(CreateNewBox(doc_, "Mail", parent_, 1, true), nullptr);
  EXPECT_EQ(DataPathList(), setup_.defaultPath + ";" + root);
  // The root is shared, but each box has a search entry of its own, so the second box takes number
  // 2.
  EXPECT_EQ(FindSearchEntry(root + "/Mail"), 2);

  // A fresh document loads both.
  CKVTLDBDoc again;
  // Shares nothing in memory with doc_, so finding two boxes proves that both were stored in the
  // registry.
  again.LoadAll();
  EXPECT_EQ(again.boxes.size(), 2u);
}

TEST_F(Folders, FolderWithADatabaseIsRefusedAndNothingChanges) {
  const std::string folder = parent_ + "/JDATA/News";
  mkdir((parent_ + "/JDATA").c_str(), 0700);
  mkdir(folder.c_str(), 0700);
  // The presence of source.dbi is what makes the folder count as holding a database; its content
  // is arbitrary here.
  pel::testing::WriteFile(folder + "/source.dbi", "db");
  const std::string before = pel::testing::ReadFile(setup_.searchPref);
  EXPECT_EQ(CreateNewBox(doc_, "News", parent_, 1, false), nullptr);
  // CreateNewBox reports through a null result and pendingMessage, and leaves showing the message
  // to its caller.
  EXPECT_EQ(doc_.pendingMessage, 3308u);
  EXPECT_TRUE(Exists(folder + "/source.dbi"));
  EXPECT_EQ(pel::testing::ReadFile(setup_.searchPref), before);
  EXPECT_EQ(FindSearchEntry(folder), 0);
  EXPECT_TRUE(doc_.boxes.empty());
}

TEST_F(Folders, FailedWebFolderUndoesWhatTheCreationMade) {
  // A plain file with the name of the web tree makes the web folder impossible to create, while
  // the data folder under JDATA still can be. The failure therefore leaves work to undo.
  pel::testing::WriteFile(parent_ + "/HFWEB", "a file where the web folders go");
  const std::string before = pel::testing::ReadFile(setup_.searchPref);
  EXPECT_EQ(CreateNewBox(doc_, "News", parent_, 1, false), nullptr);
  EXPECT_NE(doc_.pendingMessage, 0u);
  // The root did not exist before this call, so undoing has to remove JDATA itself and not just
  // the box's folder in it.
  EXPECT_FALSE(Exists(parent_ + "/JDATA"));
  EXPECT_EQ(DataPathList(), setup_.defaultPath);
  EXPECT_EQ(pel::testing::ReadFile(setup_.searchPref), before);
  HKEY boxes = PlLWSL_DBOpenRegistry(KEY_READ);
  DWORD index = 0, id = 0;
  // True only if the key opens and an id can be listed from it. A null key means that no boxes are
  // registered, which is just as good an outcome.
  EXPECT_NE(boxes && PlLWSL_GetNextDBID(boxes, &index, &id) == 0, true) << "box key left: " << id;
  if (boxes) RegCloseKey(boxes);
}

TEST_F(Folders, PreferenceFileOfTheDefaultRootListsOneFolder) {
  CBoxFolder f(1, setup_.base, "x");
  // With the root equal to the default folder, joining the two as usual would list the same folder
  // twice; the file must name it once.
  f.dataRoot = setup_.defaultPath;
  mkdir((setup_.base + "/x").c_str(), 0700);
  ASSERT_TRUE(f.WritePreferenceFile(setup_.base + "/x"));
  EXPECT_NE(pel::testing::ReadFile(setup_.base + "/x/Lwspref").find("DataPath\t= \"" + setup_.defaultPath + "\"\n"),
            std::string::npos);
  f.done = 0;
  // Without the template the file cannot be made.
  testing::SetText("Software\\Pellucrane\\Common\\SETUP\\Folder", "Lwhf", setup_.base);
  // The setup value now points at the base folder, which holds no template. The failed open
  // becomes error 2 of kind kFileOpen, which the table in FolderMessages maps to 3320.
  CBoxFolder g(1, setup_.base, "y");
  EXPECT_FALSE(g.WritePreferenceFile(setup_.base + "/x"));
  EXPECT_EQ(g.message, 3320u);  // file open, not found
}

TEST_F(Folders, DeletingABoxWhoseWebFolderHoldsAReadOnlyFileShowsTheMappedMessage) {
  CInfoBox* box = CreateNewBox(doc_, "News", parent_, 1, false);
  ASSERT_NE(box, nullptr);
  const std::string page = parent_ + "/HFWEB/News/page.html";
  pel::testing::WriteFile(page, "<html>");
  // On POSIX systems the mode of a file does not stop its removal, as the folder's permissions
  // decide that. The refusal expected below therefore depends on read-only files being treated as
  // Windows treats them.
  chmod(page.c_str(), 0444);
  Recorder rec;
  doc_.ReleaseOrDelete(true);
  ASSERT_EQ(rec.shown.size(), 2u);
  EXPECT_EQ(rec.shown[0], 3280u);
  // Two mappings in a row: the failed removal leaves 3311 in pendingMessage, and DeletionMessage
  // turns 3311 into the 3316 that is shown. 3280 before it is the confirmation.
  EXPECT_EQ(rec.shown[1], 3316u);
  EXPECT_EQ(doc_.pendingMessage, 3311u);
  // The box leaves the document, its data folder goes and its search entry is dropped although the
  // web folder could not be removed. The failure is reported and does not bring the box back.
  EXPECT_TRUE(doc_.boxes.empty());
  EXPECT_EQ(doc_.currentBox, nullptr);
  EXPECT_FALSE(Exists(parent_ + "/JDATA/News"));
  EXPECT_TRUE(Exists(page));
  EXPECT_EQ(FindSearchEntry(parent_ + "/JDATA/News"), 0);
  // Made writable again so that TearDown can remove the tree.
  chmod(page.c_str(), 0644);
}

TEST_F(Folders, ReleaseKeepsTheDataAndMarksTheSearchEntry) {
  CInfoBox* box = CreateNewBox(doc_, "News", parent_, 1, false);
  ASSERT_NE(box, nullptr);
  // Copied because the release destroys the box, and the folder's path is still needed afterwards.
  const std::string folder = box->record.Path;
  Recorder rec;
  rec.answers[3281] = IDNO;
  doc_.ReleaseOrDelete(false);
  EXPECT_EQ(doc_.boxes.size(), 1u);
  rec.answers[3281] = IDYES;
  doc_.ReleaseOrDelete(false);
  EXPECT_TRUE(doc_.boxes.empty());
  EXPECT_TRUE(Exists(folder));
  // The entry stays in the search list after a release; its Status goes from 0 to 1 and returns to
  // 0 when the folder is registered again.
  EXPECT_EQ(SearchEntryDword(FindSearchEntry(folder), "Status"), 1u);
  // Registering the folder again manages it again, as a built box.
  CInfoBox* again = RegisterExistingBox(doc_, folder, 1);
  ASSERT_NE(again, nullptr) << doc_.pendingMessage;
  // A folder registered again starts at status 3, while a newly created box starts at 1.
  EXPECT_EQ(again->record.Status, 3);
  EXPECT_EQ(SearchEntryDword(FindSearchEntry(folder), "Status"), 0u);
  // The folder is managed once more, so a second registration must be refused instead of giving
  // one folder two boxes.
  EXPECT_EQ(RegisterExistingBox(doc_, folder, 1), nullptr);
  EXPECT_EQ(doc_.pendingMessage, 3250u);
}

TEST_F(Folders, RenameKeepsTheDatabaseAndALanguageChangeStartsAgain) {
  CInfoBox* box = CreateNewBox(doc_, "News", parent_, 1, false);
  ASSERT_NE(box, nullptr);
  const std::string folder = box->record.Path;
  // No build runs here, so the files of a built box are put in place by hand to give the rename
  // something to carry along.
  pel::testing::WriteFile(folder + "/source.dbi", "db");
  pel::testing::WriteFile(folder + "/source.oft", "oft");
  pel::testing::WriteFile(parent_ + "/HFWEB/News/page.html", "<html>");
  box->SetStatus(3, true);
  ASSERT_TRUE(RenameBox(doc_, *box, "Daily", 1)) << doc_.pendingMessage;
  EXPECT_EQ(std::string(box->record.Path), parent_ + "/JDATA/Daily");
  EXPECT_EQ(box->record.Status, 3);
  EXPECT_TRUE(Exists(parent_ + "/JDATA/Daily/source.oft"));
  EXPECT_TRUE(Exists(parent_ + "/HFWEB/Daily/page.html"));
  EXPECT_FALSE(Exists(folder));
  EXPECT_FALSE(Exists(parent_ + "/HFWEB/News"));
  EXPECT_EQ(FindSearchEntry(folder), 0);
  // The existing entry is rewritten for the new folder. Had the rename added one, the number would
  // be 2.
  EXPECT_EQ(FindSearchEntry(parent_ + "/JDATA/Daily"), 1);

  // Language 2 has its own data path and preference file values, which the fixture's setup is not
  // relied on to supply. They must be in place before the box changes language.
  testing::SetText("SOFTWARE\\Pellucrane\\boxclock\\OVPREFS\\EG", "DataPath", setup_.defaultPath);
  testing::SetText("SOFTWARE\\Pellucrane\\LWHF\\1.0\\PrefFileName", "English", setup_.searchPref);
  ASSERT_TRUE(RenameBox(doc_, *box, "Daily", 2)) << doc_.pendingMessage;
  // The name is the same, yet the folder moves from JDATA to EDATA because the root depends on the
  // language. The old database is not carried over, so the status falls back to 1 and LastUpdate
  // to -1.
  EXPECT_EQ(std::string(box->record.Path), parent_ + "/EDATA/Daily");
  EXPECT_EQ(box->record.Status, 1);
  EXPECT_EQ(box->record.LastUpdate, -1);
  EXPECT_FALSE(Exists(parent_ + "/EDATA/Daily/source.dbi"));
  EXPECT_TRUE(Exists(parent_ + "/EDATA/Daily/Lwspref"));
  EXPECT_EQ(SearchEntryDword(1, "Language"), 2u);
}

TEST_F(Folders, DialogCommandsStoreWhatTheirDialogsGave) {
  Recorder rec;
  NewBoxInput in;
  in.name = "Weekly";
  in.parent = parent_;
  in.schedule = true;
  in.execKind = kExecUpdate;
  in.type = kScdWeekly;
  in.when = static_cast<PlTime32>(time(nullptr) + 7200);
  // The dialog counts weekdays from Sunday as 0 and the store counts from Monday as 0. Sunday thus
  // goes from 0 to 6, and Monday, used for the added row below, from 1 to 0.
  in.storedDay = PlLWSL_WeekdayToStored(0);  // Sunday in the dialog
  CInfoBox* box = doc_.NewBox(in);
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(rec.shown.empty());
  std::vector<ScheduleRow> rows = doc_.ScheduleRows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].dialogDay, 0);
  EXPECT_EQ(doc_.schedules[rows[0].scheduleId]->record.DayOfWeek, 6);  // stored Monday first

  // The list dialog: the row becomes daily, a new rebuild row is added.
  rows[0].changed = true;
  rows[0].type = kScdDaily;
  ScheduleRow added;
  added.execKind = kExecRebuild;
  added.type = kScdWeekly;
  added.when = in.when;
  added.dialogDay = 1;  // Monday
  // This row has no schedule id yet, which is how the list marks a schedule to be created; the
  // edited row keeps its id and sets changed.
  rows.push_back(added);
  doc_.ApplyScheduleList(rows, {});
  rows = doc_.ScheduleRows();
  ASSERT_EQ(rows.size(), 2u);
  int first = rows[0].scheduleId, second = rows[1].scheduleId;
  // The order of the rows is not part of the contract, so the update row is found by its kind
  // before the ids are used.
  if (rows[0].execKind != kExecUpdate) std::swap(first, second);
  EXPECT_EQ(PlLWSL_GetSCHEDULETYPE(static_cast<DWORD>(first)), kScdDaily);
  EXPECT_EQ(doc_.schedules[second]->record.DayOfWeek, 0);
  EXPECT_GT(box->record.Refresh, 0);
  // The second argument holds the ids to delete. No rows are passed, so only deletions take place.
  doc_.ApplyScheduleList({}, {first, second});
  EXPECT_TRUE(doc_.ScheduleRows().empty());
  EXPECT_EQ(box->record.Update, -1);

  // A rename onto a folder that holds a database is refused with its message.
  mkdir((parent_ + "/JDATA/Taken").c_str(), 0700);
  pel::testing::WriteFile(parent_ + "/JDATA/Taken/source.dbi", "db");
  doc_.ApplyProperties("Taken", 1);
  // The whole list is compared, which also shows that none of the earlier steps raised a message.
  EXPECT_EQ(rec.shown, std::vector<UINT>{3308});
  EXPECT_EQ(std::string(box->record.Name), "Weekly");
  EXPECT_TRUE(Exists(parent_ + "/JDATA/Weekly/Lwspref"));

  // Adding an existing folder: its name and parent as the dialog gives them.
  EXPECT_EQ(doc_.AddExisting(parent_ + "/JDATA", "Weekly", 1), nullptr);
  EXPECT_EQ(rec.shown.back(), 3250u);
  mkdir((parent_ + "/JDATA/Old").c_str(), 0700);
  CInfoBox* old = doc_.AddExisting(parent_ + "/JDATA", "Old", 1);
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(std::string(old->record.Path), parent_ + "/JDATA/Old");
  // The web folder goes beside the JDATA folder that was given, not inside it.
  EXPECT_TRUE(Exists(parent_ + "/HFWEB/Old"));
}

TEST_F(Folders, TreeRemovalStaysBelowItsFolderAndNeverFollowsLinks) {
  const std::string outside = setup_.base + "/outside", tree = parent_ + "/tree";
  mkdir(outside.c_str(), 0700);
  pel::testing::WriteFile(outside + "/keep.txt", "keep");
  mkdir(tree.c_str(), 0700);
  mkdir((tree + "/sub").c_str(), 0700);
  pel::testing::WriteFile(tree + "/sub/a.txt", "a");
  ASSERT_EQ(symlink(outside.c_str(), (tree + "/link").c_str()), 0);
  ASSERT_EQ(symlink(outside.c_str(), (tree + "/sub/link2").c_str()), 0);
  TreeFailure f;
  // Refused are an empty path, the file system's root, the limiting folder itself, a folder beside
  // it, and a path that leaves by "..". The last one begins with the text of parent_, so comparing
  // prefixes alone would let it through.
  for (const std::string& refused : {std::string(), std::string("/"), parent_, outside, parent_ + "/../outside"})
    EXPECT_FALSE(RemoveTreeWithin(refused, parent_, &f)) << refused;
  if (const char* home = getenv("HOME")) {
    // The home folder does lie below "/", so this has to be refused by a rule of its own and not
    // by the limit.
    EXPECT_FALSE(RemoveTreeWithin(home, "/", &f));
  }
  EXPECT_TRUE(Exists(outside + "/keep.txt"));
  // The links must be removed as entries of the tree without being entered: the tree disappears
  // and the file they lead to stays.
  EXPECT_TRUE(RemoveTreeWithin(tree, parent_, &f));
  EXPECT_FALSE(Exists(tree));
  EXPECT_TRUE(Exists(outside + "/keep.txt"));
}

TEST(FolderMessages, FailuresMapByKindAndCode) {
  // A code from the data path library selects its own message, and -250 selects none. Otherwise
  // the system error decides, sometimes together with the kind: error 5 gives 3309 for creating a
  // file but 3310 for creating a folder. Errors without a message of their own, such as 1, fall
  // back to one message per kind.
  const struct {
    int kind;
    long code;
    DWORD error;
    UINT message;
  } cases[] = {
      {kFolderCreation, 3308, 0, 3308},       {kDataPathLibrary, -254, 0, 3302}, {kDataPathLibrary, -253, 0, 3302},
      {kDataPathLibrary, -252, 0, 3303},      {kDataPathLibrary, -251, 0, 3305}, {kDataPathLibrary, -249, 0, 3296},
      {kDataPathLibrary, -248, 0, 3306},      {kDataPathLibrary, -250, 0, 0},    {kFileCopy, 0, 600, 3322},
      {kFileCopy, 0, 10101, 3322},            {kFileCopy, 0, 8, 3296},           {kFileCopy, 0, 0x8007000E, 3296},
      {kFileOpen, 0, 2, 3320},                {kFileOpen, 0, 183, 3301},         {kFileCreation, 0, 5, 3309},
      {kFolderCreation, 0, 5, 3310},          {kFileDeletion, 0, 32, 3311},      {kFolderDeletion, 0, 5, 3311},
      {kFileCopy, 0, 5, 3297},                {kFileCopy, 0, 15, 3299},          {kFileDeletion, 0, 19, 3298},
      {kFileCopy, 0, 21, 3307},               {kFileCopy, 0, 65, 3329},          {kFileCopy, 0, 112, 3300},
      {kFileCopy, 0, 206, 3321},              {kFileCreation, 0, 1, 3323},       {kFileOpen, 0, 1, 3324},
      {kFileCopy, 0, 1, 3325},                {kFileDeletion, 0, 1, 3326},       {kFolderCreation, 0, 1, 3327},
      {kFolderDeletion, 0, 1, 3328},          {kFolderListing, 0, 1, 3304},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MessageForFailure(c.kind, c.code, c.error), c.message) << c.kind << " " << c.code << " " << c.error;
  // Deleting a box folds these messages into fewer: 3297, 3309 and 3311 all become 3316, while
  // 3326 and no pending message at all both give 3317.
  const struct {
    UINT pending, shown;
  } deletion[] = {{3297, 3316}, {3309, 3316}, {3311, 3316}, {3298, 3313}, {3307, 3314},
                  {3322, 3315}, {3329, 3315}, {3326, 3317}, {0, 3317}};
  for (const auto& d : deletion) EXPECT_EQ(DeletionMessage(d.pending), d.shown) << d.pending;
}

}  // namespace
}  // namespace boxkeeper

namespace boxkeeper {
namespace {

TEST(PreferenceTemplate, OnlyTheFirstDataPathLineIsReplaced) {
  // The key matches in any case and after leading blanks, but must be the whole word and have a
  // value after it. The line is rewritten in one fixed form: "  datapath=old" loses its blanks and
  // keeps its CR LF ending, and a last line without an ending gains a newline.
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"# a\nDataPath\t= \"\"\nDataPath = old\n", "# a\nDataPath\t= \"/x\"\nDataPath = old\n"},
      {"  datapath=old\r\nLanguage = ja\r\n", "DataPath\t= \"/x\"\r\nLanguage = ja\r\n"},
      {"DataPathList = 1\n\tDataPath = last", "DataPathList = 1\nDataPath\t= \"/x\"\n"},
      {"DataPath\n", "DataPath\n"},  // no value follows
      {"Language = ja\n", "Language = ja\n"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FilledTemplate(c.text, "\"/x\""), c.expected) << c.text;
}

}  // namespace
}  // namespace boxkeeper
