// The check lists of the box choice and set dialogs and the related words, on the real list
// control, picture list and search-session server.
#include <sys/stat.h>

#include "fixture.h"
#include "qvquery/qvwrappers.h"

namespace {

using qvtest::RecordingSession;

class BoxLists : public qvtest::Fresh {
 protected:
  void SetUp() override {
    qvtest::Fresh::SetUp();
    qvtest::Register({"vixsession.so", "filterdesk.so"});
    hostOwned = std::make_unique<qvtest::ListHost>();
    ASSERT_EQ(S_OK, pictures.Create(Host().host, RECT{0, 0, 1, 1}));
  }
  void TearDown() override {
    picturesOwned.reset();
    hostOwned.reset();
    qvtest::Fresh::TearDown();
  }
  std::vector<std::string> Column(const std::string& key) {
    std::vector<std::string> out;
    for (long r = 1; r <= Host().list.RowCount(); ++r)
      out.push_back(CPLLWListViewCtrl::GetCellText(Host().list.GetRow(r), key));
    return out;
  }
  std::vector<long> Tags() {
    std::vector<long> out;
    for (long r = 1; r <= Host().list.RowCount(); ++r) out.push_back(CPLLWListViewCtrl::GetRowTagLong(Host().list.GetRow(r)));
    return out;
  }
  pel::testing::ScratchDir dir_{"qvquery-boxlists"};
  std::unique_ptr<qvtest::ListHost> hostOwned;
  qvtest::ListHost& Host() { return *hostOwned; }
  std::unique_ptr<CPLPictureList> picturesOwned = std::make_unique<CPLPictureList>();
  CPLPictureList& pictures = *picturesOwned;
};

TEST_F(BoxLists, ChoiceShowsOneLanguageSortedWithTheBoxesInUseChecked) {
  const std::string root = dir_.path() + "\\JDATA\\";
  ASSERT_EQ(0, pel::testing::RunProgram({"/bin/mkdir", "-p", dir_.path() + "/JDATA/beta"}));
  pel::testing::WriteFile(dir_.path() + "/JDATA/beta/a.txt", "天気予報\n");
  // Registry order is not display order.
  qvtest::RawEntry(1, root + "gamma", 1, 0);
  qvtest::RawEntry(2, root + "beta", 1, 0);
  qvtest::RawEntry(3, dir_.path() + "\\EDATA\\english", 2, 0);
  qvtest::RawEntry(4, root + "alpha", 1, 1);
  qvtest::SchedulerRecord(root + "gamma", 2);
  RecordingSession s;
  {
    qvtest::ListHost saver;
    s.SetupListColumns(kQvBoxChoiceDialog, saver.list);
    saver.AddBoxRows({{root + "beta", 1}});
    s.SaveInitialBoxes(saver.list);
  }
  s.OpenSession(-1, 1);
  ASSERT_EQ(s.GetCheckedCount(), 1);
  s.SetupListColumns(kQvBoxChoiceDialog, Host().list);
  EXPECT_EQ(s.FillBoxList(kQvBoxChoiceDialog, Host().list, &pictures), 1);
  EXPECT_EQ(Column("Name"), (std::vector<std::string>{"alpha", "beta", "gamma"}));
  EXPECT_EQ(Column("attribute"), (std::vector<std::string>{"○(参照)", "○", "×(作成中)"}));
  EXPECT_EQ(Tags(), (std::vector<long>{2, 1, 2})) << "checked at start: the box the session has open";
  EXPECT_EQ(CQuerySession::CountCheckedItems(Host().list), 1);

  // Toggling: on and off, and refused at the limit without a change.
  int unused = 0;
  CQvDispatch alpha = Host().list.GetRow(1);
  EXPECT_EQ(s.ToggleBoxCheck(kQvBoxChoiceDialog, alpha, pictures, unused), 1);
  EXPECT_EQ(s.GetCheckedCount(), 2);
  EXPECT_EQ(s.ToggleBoxCheck(kQvBoxChoiceDialog, alpha, pictures, unused), 2);
  s.checkedCount = s.SelectionLimit();
  EXPECT_EQ(s.ToggleBoxCheck(kQvBoxChoiceDialog, alpha, pictures, unused), 3);
  EXPECT_EQ(CPLLWListViewCtrl::GetRowTagLong(alpha), 2);
  EXPECT_EQ(s.checkedCount, s.SelectionLimit());
  EXPECT_EQ(s.ToggleBoxCheck(999, alpha, pictures, unused), 2) << "an unknown dialog changes nothing";
  EXPECT_EQ(CPLLWListViewCtrl::GetRowTagLong(alpha), 2);

  // The availability refresh reads the scheduler afresh: without its records nothing is busy.
  ASSERT_EQ(ERROR_SUCCESS, RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Pellucrane\\boxclock"));
  s.RefreshBoxAttributes(Host().list);
  EXPECT_EQ(Column("attribute")[2], "○");

  // Switching to English and back: the first language's checks are those stored at the switch.
  s.checkedCount = 1;
  CQvDispatch gamma = Host().list.GetRow(3);
  s.ToggleBoxCheck(kQvBoxChoiceDialog, gamma, pictures, unused);
  EXPECT_EQ(s.SwitchListLanguage(kQvBoxChoiceDialog, Host().list, pictures, 1), 0);
  EXPECT_EQ(Column("Name"), std::vector<std::string>{"english"});
  EXPECT_EQ(s.SwitchListLanguage(kQvBoxChoiceDialog, Host().list, pictures, 0), 2);
  EXPECT_EQ(Tags(), (std::vector<long>{2, 1, 1}));
  EXPECT_EQ(s.SwitchListLanguage(135, Host().list, pictures, 0), -1);
}

TEST_F(BoxLists, SetEditorTakesEveryBoxUpToTheLimitAndSetRowsListDisplayNames) {
  RecordingSession s;
  std::vector<std::string> boxes;
  for (int i = 0; i < s.SelectionLimit() + 1; ++i) {
    char name[64];
    snprintf(name, sizeof name, "D:\\JDATA\\box%02d", i);
    qvtest::RawEntry(i + 1, name, 1, 0);
    boxes.push_back(name);
  }
  s.SetupListColumns(kQvSetEditDialog, Host().list);
  std::vector<std::string> limit(boxes.begin(), boxes.begin() + s.SelectionLimit());
  EXPECT_EQ(s.FillBoxList(kQvSetEditDialog, Host().list, &pictures, &limit), s.SelectionLimit())
      << "a set of exactly the limit opens with all of its boxes checked";
  EXPECT_EQ(Host().list.RowCount(), s.SelectionLimit() + 1);
  EXPECT_EQ(s.FillBoxList(kQvSetEditDialog, Host().list, &pictures, &boxes), s.SelectionLimit())
      << "boxes past the limit are not taken";
  EXPECT_EQ(CQuerySession::CountCheckedItems(Host().list), s.SelectionLimit());
  int counter = s.SelectionLimit();
  CQvDispatch last = Host().list.GetRow(Host().list.RowCount());
  EXPECT_EQ(s.ToggleBoxCheck(kQvSetEditDialog, last, pictures, counter), 3);

  // Set rows: a leading empty entry gives a leading comma.
  qvtest::ListHost sets;
  s.SetupListColumns(kQvSetListDialog, sets.list);
  s.AddSetRow(sets.list, "first", {"", "D:\\JDATA\\box01", "D:\\JDATA\\box02"});
  std::string name;
  CQuerySession::GetRowName(name, sets.list.GetRow(1));
  EXPECT_EQ(name, "first");
  EXPECT_EQ(CPLLWListViewCtrl::GetCellText(sets.list.GetRow(1), "contents"), ",box01,box02");

  // The set list holds one row per registered set, and nothing else.
  s.setLanguage = 0;
  s.SaveBoxSet(kQvSetEditDialog, "One", &Host().list);
  s.SaveBoxSet(kQvSetEditDialog, "Two", &Host().list);
  EXPECT_EQ(s.FillBoxList(kQvSetListDialog, sets.list, nullptr), 2);
  EXPECT_EQ(sets.list.RowCount(), 2);
}

TEST_F(BoxLists, RelatedWordsComeFromTheServerAndAreAppendedTicked) {
  RecordingSession s;
  s.OpenSession(0, 1);
  EXPECT_EQ(s.HasRelatedWords("天気"), 0);
  EXPECT_EQ(s.ss.GetText(qvvix::ss::kQuery), "") << "without an open box the server is not asked";

  ASSERT_EQ(0, pel::testing::RunProgram({"/bin/mkdir", "-p", dir_.path() + "/JDATA/news"}));
  pel::testing::WriteFile(dir_.path() + "/JDATA/news/a.txt", "天気予報 低気圧 台風情報 weather forecast\n");
  const std::string box = dir_.path() + "\\JDATA\\news";
  ASSERT_TRUE(qvtest::ManagerRegisters(box, 1));
  RecordingSession r;
  {
    qvtest::ListHost saver;
    r.SetupListColumns(kQvBoxChoiceDialog, saver.list);
    saver.AddBoxRows({{box, 1}});
    r.SaveInitialBoxes(saver.list);
  }
  r.OpenSession(-1, 1);
  ASSERT_EQ(r.GetCheckedCount(), 1);
  r.ss.Put(qvvix::ss::kCondition, CQvArg("cond"));
  int n = r.HasRelatedWords("weather");
  EXPECT_EQ(r.ss.GetText(qvvix::ss::kCondition), "cond") << "the condition is restored after the run";
  ASSERT_GT(n, 0);
  EXPECT_EQ(r.FetchRelatedWords(Host().list, pictures), n);
  EXPECT_FALSE(r.ss.GetBool(qvvix::ss::kRelatedRun));
  ASSERT_EQ(Host().list.RowCount(), n);
  EXPECT_EQ(Tags(), std::vector<long>(static_cast<size_t>(n), 2));

  // Two ticked words, the first holding a blank.
  CPLLWListViewCtrl::SetCellText(Host().list.GetRow(1), "thesaurus", "低 気圧");
  int ticked = 0;
  EXPECT_EQ(r.ToggleBoxCheck(kQvRelatedWordsDialog, Host().list.GetRow(1), pictures, ticked), 1);
  EXPECT_EQ(r.ToggleBoxCheck(kQvRelatedWordsDialog, Host().list.GetRow(n), pictures, ticked), 1);
  std::string last = CPLLWListViewCtrl::GetCellText(Host().list.GetRow(n), "thesaurus");
  std::string query = "weather";
  r.queryLanguage = 1;
  r.AppendCheckedWords(Host().list, query);
  EXPECT_EQ(query, "weather\r\n\r\n低 気圧 " + last);
  query = "weather";
  r.queryLanguage = 0;
  r.AppendCheckedWords(Host().list, query);
  EXPECT_EQ(query, "weather\r\n\r\n低気圧 " + last) << "a Japanese session drops the inner blank";
  EXPECT_EQ(r.ToggleBoxCheck(kQvRelatedWordsDialog, Host().list.GetRow(1), pictures, ticked), 2);
  EXPECT_EQ(ticked, 1);
}

}  // namespace
