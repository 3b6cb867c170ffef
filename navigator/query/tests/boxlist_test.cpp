// The box model as the navigator reads it: availability texts, display names and path forms,
// counting by language, first-match lookups.
#include "fixture.h"
#include "win32/path.h"

namespace {

using qvtest::RecordingSession;

// Each case gets its own Fresh object. Its state root is a member, so it exists before SetUp
// registers the control modules and starts COM.
class BoxList : public qvtest::Fresh {};

TEST_F(BoxList, AvailabilityTextsFollowTheSchedulerStatusAndTheListStatus) {
  struct Case {
    int scheduler;  // kNoStatus: a record without Status; -2: no record at all
    int listStatus;
    const char* text;
  };
  // The scheduler status is looked at first: 1, 2, 11 and 15 give their own "×" text whatever the
  // list status is. Otherwise list status 1 adds "(参照)", while -1 and 7 read like 0. The order
  // matters, because a case's index becomes its folder name and the checks after the loop rely on
  // box0, box4 and box5.
  const Case cases[] = {
      {17, 0, "○"},          {17, 1, "○(参照)"},     {11, 0, "×(エラー)"},  {11, 1, "×(エラー)"},
      {qvtest::kNoStatus, 0, "○"}, {20, -1, "○"},     {20, 1, "○(参照)"},    {2, 1, "×(作成中)"},
      {1, 0, "×(未作成)"},     {15, 1, "×(作成待ち)"}, {-2, 1, "○(参照)"},    {0, 7, "○"},
  };
  RecordingSession s;
  int n = 0;
  for (const Case& c : cases) {
    // The number advances for the case without a record too, so folder and array index stay in
    // step.
    std::string folder = "D:\\Data\\JDATA\\box" + std::to_string(n++);
    if (c.scheduler != -2) qvtest::SchedulerRecord(folder, c.scheduler);
    EXPECT_EQ(s.GetBoxAttributeText(folder, c.listStatus), c.text) << folder << " status " << c.scheduler;
  }
  EXPECT_EQ(s.GetSchedulerBoxStatus("D:\\Data\\JDATA\\box4"), -1) << "a record without Status";
  EXPECT_EQ(s.GetSchedulerBoxStatus("D:\\Data\\JDATA\\box5"), 20);
  EXPECT_EQ(s.GetSchedulerBoxStatus("D:\\Data\\JDATA\\nobox"), 0) << "no record is the normal state";
  // box0 was stored with 17, so 0 here shows that the lower-case path missed the record.
  EXPECT_EQ(s.GetSchedulerBoxStatus("d:\\data\\jdata\\box0"), 0) << "Paths compare exactly";
  EXPECT_EQ(s.GetSchedulerBoxStatus("D:/Data/JDATA/box5"), 20) << "but for the separators";
}

TEST(BoxNames, DisplayNamesAndPathForms) {
  const std::pair<const char*, const char*> names[] = {
      {"a\\b", "b"}, {"a/b", "b"}, {"x\\", ""}, {"", ""}, {"plain", "plain"}, {"a/b\\c/d", "d"},
      {"D:\\箱\\表", "表"},  // a trail byte 0x5C inside a name is no separator
  };
  for (const auto& [name, shown] : names) EXPECT_EQ(CQuerySession::BoxDisplayName(name), shown) << name;
  EXPECT_EQ(CQuerySession::SlashPathExceptLast("D:\\Data\\JDATA\\Box"), "D:/Data/JDATA\\Box");
  // A bare name gains a leading "\", so the result can be one byte longer than the input. The
  // empty text gains nothing.
  EXPECT_EQ(CQuerySession::SlashPathExceptLast("Box"), "\\Box");
  EXPECT_EQ(CQuerySession::SlashPathExceptLast(""), "");
  EXPECT_EQ(CQuerySession::SlashPathExceptLast("D:\\表\\Box"), "D:/表\\Box");
  EXPECT_EQ(CQuerySession::BoxFolderOf("Box"), "");
  EXPECT_EQ(CQuerySession::BoxFolderOf("D:\\Data\\Box\\LWHF01.LCK"), "D:\\Data\\Box");
  EXPECT_EQ(CQuerySession::BoxFolderOf("a/b/c"), "a/b");
  EXPECT_EQ(CQuerySession::ToBackslashPath("a/b/表/c"), "a\\b\\表\\c");
  // A folder written with "/" or with "\\" is one box: it opens, shows and compares the same.
  for (const char* written : {"/home/u/boxes/JDATA/b", "/home/u/boxes\\JDATA\\b", "/home/u/boxes/JDATA\\b/"}) {
    // The third form ends in "/", which BoxDisplayName alone would turn into an empty name, as
    // with "x\\" above. FolderForm has to come first.
    EXPECT_EQ(CQuerySession::SlashPathExceptLast(pel::win32::FolderForm(written)), "/home/u/boxes/JDATA\\b") << written;
    EXPECT_EQ(CQuerySession::BoxDisplayName(pel::win32::FolderForm(written)), "b") << written;
    EXPECT_TRUE(CQuerySession::SameBox(written, "/home/u/boxes/JDATA/b")) << written;
  }
  EXPECT_EQ(CQuerySession::SlashPathExceptLast("/home/u/boxes\\JDATA\\b"), "/home/u/boxes/JDATA\\b");
  EXPECT_EQ(CQuerySession::ToBackslashPath("/home/u\\b"), "/home/u/b") << "a Linux path keeps its own separator";
  EXPECT_FALSE(CQuerySession::SameBox("/home/u/boxes/JDATA/b", "/home/u/boxes/JDATA/B"));
}

TEST_F(BoxList, OnlyLanguagesOneAndTwoAreCountedAndTheFirstTwinAnswers) {
  RecordingSession s;
  // Starting from 9 proves that both counts are written even when there is no list; left untouched
  // they would add up to 18.
  int counts[2] = {9, 9};
  s.CountBoxesByLanguage(counts);
  EXPECT_EQ(counts[0] + counts[1], 0) << "no box list at all";
  // An absent list answers 0, while a list without the name answers -1 further down.
  EXPECT_EQ(s.GetBoxValue("D:\\J\\a", 0), 0) << "the key cannot be opened";
  ASSERT_TRUE(qvtest::ManagerRegisters("D:\\JDATA\\a", 1));
  ASSERT_TRUE(qvtest::ManagerRegisters("D:\\EDATA\\b", 2));
  ASSERT_TRUE(qvtest::ManagerRegisters("D:\\JDATA\\c", 1));
  ASSERT_TRUE(qvtest::ManagerSetsStatus("D:\\JDATA\\c", 1));
  qvtest::RawEntry(10, "D:\\XDATA\\zero", 0, 0);
  qvtest::RawEntry(11, "D:\\XDATA\\three", 3, 0);
  qvtest::RawEntry(12, "D:\\XDATA\\minus", 0xFFFFFFFF, 0);
  // Language 2 and status 1 are the reverse of the first entry's 1 and 0, so either value read
  // back tells which twin answered.
  qvtest::RawEntry(13, "D:\\JDATA\\a", 2, 1);  // a twin of the first entry
  s.CountBoxesByLanguage(counts);
  // Language 1 is a and c, language 2 is b and the twin of a. Twins count separately, and entries
  // 10 to 12 drop out, which leaves 4.
  EXPECT_EQ(counts[0], 2);
  EXPECT_EQ(counts[1], 2);
  EXPECT_EQ(s.CountBoxes(), 4);
  EXPECT_EQ(s.ReadBoxList(0).size(), 2u);
  for (const BoxListEntry& e : s.ReadBoxList(-1)) EXPECT_TRUE(e.language == 1 || e.language == 2) << e.name;
  EXPECT_EQ(s.GetBoxValue("D:\\JDATA\\a", 0), 1) << "the first twin";
  EXPECT_EQ(s.GetBoxValue("D:\\JDATA\\a", 1), 0);
  EXPECT_EQ(s.GetBoxValue("D:\\JDATA\\c", 1), 1);
  EXPECT_EQ(s.GetBoxValue("D:\\JDATA\\none", 0), -1);
  // Lookup by name ignores the language: this entry is found although it is not counted.
  EXPECT_EQ(s.IsBoxListed("D:\\XDATA\\three"), 1);
  EXPECT_EQ(s.IsBoxListed("d:\\jdata\\a"), 0) << "Names compare exactly";
}

}  // namespace

namespace {

TEST_F(BoxList, WithoutAServerTheHoldersStayEmptyAndCallsRaise) {
  qvtest::RecordingSession s;  // no search-session server is registered in this root
  EXPECT_THROW(s.OpenSession(0, 1), CQvDispatchError);
  EXPECT_TRUE(s.rs.IsNull());
  EXPECT_TRUE(s.ss.IsNull());
  // Not every call raises without a session: a query answers 0, and resetting the viewer returns
  // quietly with its holder still empty.
  EXPECT_EQ(s.RunQuery("query"), 0);
  s.ResetViewerSession();  // swallowed
  EXPECT_TRUE(s.ssv.IsNull());
  EXPECT_THROW(s.OpenBoxes(), CQvDispatchError);
}

}  // namespace
