// Selections, box sets, the initial selection and the dialogs' saved layout, with the box lists
// in the hosted list control.
#include "fixture.h"

namespace {

using qvtest::ListHost;
using qvtest::RecordingSession;

// Adds nothing to the base fixture and only groups the tests that write settings. The set name
// test below needs no fixture, because ValidateSetName is static and works on its argument alone.
class Settings : public qvtest::Fresh {};

// The result is 0 for a usable name, 1 for one that is empty after trimming, 2 for more than 64
// UTF-16 units and 3 for a forbidden character. Trimming changes the string passed in.
TEST(SetNames, ValidationTrimsAndCountsUtf16Units) {
  struct Case {
    std::string in;
    int result;
    std::string kept;
  };
  // The ideographic space in code page 932, two bytes that have to be trimmed as one character.
  const std::string ideo = "\x81\x40";
  // 0x5C alone is the backslash, which is refused. A check going byte by byte would refuse this
  // character too.
  const std::string hyou = "表";  // its trail byte is 0x5C
  // Length is counted in characters, not bytes: 64 times a two-byte character is 128 bytes and
  // still passes, while 65 is refused.
  const Case cases[] = {
      {" \t" + ideo + " " + ideo + "set" + ideo + " " + ideo + "\t", 0, "set"},
      {ideo + " " + ideo, 1, ""},
      {"", 1, ""},
      {std::string(64, 'a'), 0, std::string(64, 'a')},
      {std::string(65, 'a'), 2, std::string(65, 'a')},
      {[] { std::string s; for (int i = 0; i < 64; ++i) s += "表"; return s; }(), 0, ""},
      {[] { std::string s; for (int i = 0; i < 65; ++i) s += "表"; return s; }(), 2, ""},
      {hyou + "a", 0, hyou + "a"},
      {"a\\b", 3, "a\\b"},
      {"a|b", 3, "a|b"},
      {"\"q\"", 3, "\"q\""},
      {"x?", 3, "x?"},
      {"ア" + ideo, 0, "ア"},
      // A trail byte 0x81 followed by 0x40 is no ideographic space: nothing is cut.
      {"\x88\x81\x40", 0, "\x88\x81\x40"},
  };
  for (const Case& c : cases) {
    // Works on a copy, since the call trims its argument and c.in is still needed for the failure
    // text.
    std::string name = c.in;
    EXPECT_EQ(CQuerySession::ValidateSetName(name), c.result) << c.in;
    // An empty "kept" means that the text is not compared, except with result 1, where the empty
    // string is what must be left.
    if (!c.kept.empty() || c.result == 1) {
      EXPECT_EQ(name, c.kept) << c.in;
    }
  }
}

// Follows sets through saving, overwriting, reading with and without the check, and deletion, each
// time under another spelling of the name to show that case does not matter.
TEST_F(Settings, SetsAreStoredWholeFoundWithoutCaseAndCheckedOnce) {
  for (const char* b : {"D:\\JDATA\\a", "D:\\JDATA\\b", "D:\\JDATA\\c"}) ASSERT_TRUE(qvtest::ManagerRegisters(b, 1));
  RecordingSession s;
  s.queryLanguage = 0;
  ListHost host;
  s.SetupListColumns(kQvBoxChoiceDialog, host.list);
  EXPECT_EQ(host.list.ColumnCount(), 4);
  host.AddBoxRows({{"D:\\JDATA\\a", 1}, {"D:\\JDATA\\b", 0}, {"D:\\JDATA\\c", 1}});
  std::string joined;
  s.JoinCheckedBoxNames(host.list, joined, ";");
  // Only checked rows are joined, and by their short names: "b" is unchecked and left out.
  EXPECT_EQ(joined, "a;c");
  s.SaveBoxSet(kQvBoxChoiceDialog, "Mine", &host.list);
  std::vector<std::string> read;
  s.ReadBoxSet("mine", read, 0);
  // The result is sized to the limit whatever the set holds; unused slots are empty strings.
  ASSERT_EQ(read.size(), static_cast<size_t>(kQvSelectionLimit));
  EXPECT_EQ(read[0], "D:\\JDATA\\a");
  EXPECT_EQ(read[1], "D:\\JDATA\\c");
  EXPECT_EQ(s.BoxSetExists("MINE"), 1);
  EXPECT_EQ(s.BoxSetExists("other"), 0);

  // Stored again with fewer boxes: no stale value "2" is left behind.
  CPLLWListViewCtrl::SetRowTag(host.list.GetRow(3), CQvArg(0L));
  // Clearing a row's tag changes the list alone. This call takes the checks over into the session,
  // and SaveBoxSet without a list then saves what the session holds.
  s.StoreCheckedBoxes(kQvBoxChoiceDialog, host.list);
  s.SaveBoxSet(kQvBoxChoiceDialog, "mine", nullptr);
  s.ReadBoxSet("Mine", read, 0);
  EXPECT_EQ(read[0], "D:\\JDATA\\a");
  EXPECT_EQ(read[1], "");
  std::vector<std::string> sets;
  EXPECT_EQ(s.EnumBoxSets(sets), 1);
  // The return value is the number of sets found. The vector has a fixed 32 slots, so its size
  // says nothing about that.
  EXPECT_EQ(sets.size(), 32u);

  // A set naming two deleted boxes and a listed one, read with the check on.
  s.setLanguage = 0;
  ListHost edit;
  s.SetupListColumns(kQvSetEditDialog, edit.list);
  edit.AddBoxRows({{"D:\\JDATA\\gone1", 1}, {"D:\\JDATA\\gone2", 1}, {"D:\\JDATA\\b", 1}});
  // Saving does not test whether the boxes exist, so the two unregistered names get into the set.
  s.SaveBoxSet(kQvSetEditDialog, "old", &edit.list);
  // The last argument switches the check on. A box found missing leaves its slot empty, and the
  // ones after it keep their places.
  s.ReadBoxSet("old", read, 1);
  EXPECT_EQ(s.messages, std::vector<std::string>{"情報ボックス D:\\JDATA\\gone1 が見つかりません。"});
  EXPECT_EQ(read[0], "");
  EXPECT_EQ(read[1], "D:\\JDATA\\gone2") << "after the first report the rest is taken untested";
  EXPECT_EQ(read[2], "D:\\JDATA\\b");

  EXPECT_NE(s.DeleteBoxSet("OLD"), 0);
  EXPECT_EQ(s.BoxSetExists("old"), 0);
  // An emptied selection removes the set and writes none.
  CPLLWListViewCtrl::SetRowTag(host.list.GetRow(1), CQvArg(0L));
  s.StoreCheckedBoxes(kQvBoxChoiceDialog, host.list);
  // Saving under the name of an existing set with nothing checked works as a deletion.
  s.SaveBoxSet(kQvBoxChoiceDialog, "mine", nullptr);
  EXPECT_EQ(s.BoxSetExists("mine"), 0);
}

// Two lists can supply the initial selection: the navigator's own one goes first, and the box
// product's is the fallback when that is empty.
TEST_F(Settings, InitialSelectionRulesAndItsLanguage) {
  ASSERT_TRUE(qvtest::ManagerRegisters("D:\\EDATA\\e", 2));
  ASSERT_TRUE(qvtest::ManagerRegisters("D:\\JDATA\\j", 1));
  // The box product's own list, read when the navigator has none.
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Pellucrane\\LWHF\\1.0\\USER\\InitDB\\DataBases", 0, nullptr, 0,
                            KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // Value "2" exists but is empty, while "4" is absent. An empty value is read past and an absent
  // one ends the reading, so "5" is never reached. The length includes the closing zero, as REG_SZ
  // expects.
  for (auto [n, v] : {std::pair{"1", "D:\\XDATA\\unknown"}, std::pair{"2", ""}, std::pair{"3", "D:\\EDATA\\e"},
                      std::pair{"5", "D:\\JDATA\\j"}})
    RegSetValueExA(key, n, 0, REG_SZ, reinterpret_cast<const BYTE*>(v), DWORD(strlen(v) + 1));
  RegCloseKey(key);
  RecordingSession s;
  std::vector<std::string> boxes;
  s.ReadInitialSelection(boxes, 0);
  // With the second argument 0 the names come back untested, so an unregistered box is still
  // listed.
  EXPECT_EQ(boxes[0], "D:\\XDATA\\unknown");
  EXPECT_EQ(boxes[2], "D:\\EDATA\\e");
  EXPECT_EQ(boxes[3], "") << "reading stops at the first missing value";
  // The first name is not registered and the second is empty, so the third decides: value 2 gives
  // language 1.
  EXPECT_EQ(s.InitialLanguage(), 1) << "the first box whose language is known";

  // The navigator's own list rules once saved; with none checked it is cleared again.
  ListHost host;
  s.SetupListColumns(kQvBoxChoiceDialog, host.list);
  host.AddBoxRows({{"D:\\EDATA\\e", 0}, {"D:\\JDATA\\j", 1}});
  s.SaveInitialBoxes(host.list);
  s.ReadInitialSelection(boxes, 0);
  // The unchecked first row leaves no gap: the only checked box takes slot 0.
  EXPECT_EQ(boxes[0], "D:\\JDATA\\j");
  EXPECT_EQ(boxes[1], "");
  EXPECT_EQ(s.InitialLanguage(), 0);
  // A selection saved from checked rows has no set name, so 0 is answered.
  EXPECT_EQ(s.GetInitialSetName(), 0);
  CPLLWListViewCtrl::SetRowTag(host.list.GetRow(2), CQvArg(0L));
  s.SaveInitialBoxes(host.list);
  // ReadInitialBoxes looks at the navigator's own list alone and finds it empty, whereas
  // ReadInitialSelection falls back.
  s.ReadInitialBoxes(boxes, 0);
  EXPECT_EQ(boxes[0], "");
  s.ReadInitialSelection(boxes, 0);
  EXPECT_EQ(boxes[0], "D:\\XDATA\\unknown") << "back to the box product's list";
  EXPECT_TRUE(s.messages.empty());
}

// The same settings are looked at first with nothing saved, then after saving, partly through a
// second session so that the values must come from storage.
TEST_F(Settings, FirstStartDefaultsAndSavedLayout) {
  RecordingSession s;
  EXPECT_EQ(s.LoadSplitterRatio(), 3333);
  int type = 1;
  s.LoadTopicSettings(&type);
  // In order: type, summary count, summary ratio, and which of the two applies.
  EXPECT_EQ(std::vector<int>({type, s.summaryCount, s.summaryRatio, s.countOrRatio}), std::vector<int>({1, 10, 10, 1}));
  std::vector<std::pair<int, int>> layout;
  for (const QvResultColumn& c : s.ResultColumnLayout()) layout.push_back({c.number, c.width});
  EXPECT_EQ(layout, (std::vector<std::pair<int, int>>{{1, 55}, {2, 350}, {3, 50}, {4, 90}, {5, 90}}));

  // Saved indexes that name one description twice show it twice.
  HKEY key = nullptr;
  // The number in the key is the place in the list and "Index" names the description shown there.
  // Writing 1 under place 2 puts the first description in both places.
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE,
                            "SOFTWARE\\Pellucrane\\Common\\Thoughtloom\\1.0\\USER\\Dialogs\\TL_MAIN\\Columns\\2", 0,
                            nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  DWORD one = 1;
  RegSetValueExA(key, "Index", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
  RegCloseKey(key);
  layout.clear();
  for (const QvResultColumn& c : s.ResultColumnLayout()) layout.push_back({c.number, c.width});
  EXPECT_EQ(layout, (std::vector<std::pair<int, int>>{{1, 55}, {1, 55}, {3, 50}, {4, 90}, {5, 90}}));

  // The query result list's columns, a width changed and saved, and read back in order.
  ListHost host;
  s.SetupListColumns(kQvQueryDialog, host.list);
  ASSERT_EQ(host.list.ColumnCount(), 5) << "the description named twice is shown at both places";
  // Place 2 carries the key of the first description, as the saved index asks.
  EXPECT_EQ(host.list.GetColumnKey(host.list.GetColumn(2L)), "RelativeScore");
  EXPECT_NE(host.list.Control().GetLong(18), 0) << "TRUE once the query result list has its columns";
  EXPECT_EQ(host.list.Control().GetLong(6), 0x808000);
  EXPECT_EQ(host.list.Control().GetLong(10), 1);
  // Member 4 of a column is its width. Only place 3 is changed, so only description 3 may differ
  // in the layout read back.
  host.list.GetColumn(3L).Put(4, CQvArg(123L));  // "Rank"
  s.SaveResultColumns(host.list);
  layout.clear();
  for (const QvResultColumn& c : s.ResultColumnLayout()) layout.push_back({c.number, c.width});
  EXPECT_EQ(layout, (std::vector<std::pair<int, int>>{{1, 55}, {1, 55}, {3, 123}, {4, 90}, {5, 90}}));

  s.summaryCount = 7;
  s.SaveTopicSettings(2);
  s.SaveSplitterRatio(5000);
  // A session of its own, so 7, 2 and 5000 can only have come from storage.
  RecordingSession again;
  // Set to 1 again, so that the 2 expected below must have been written by the load.
  type = 1;
  again.LoadTopicSettings(&type);
  EXPECT_EQ(type, 2);
  EXPECT_EQ(again.summaryCount, 7);
  EXPECT_EQ(again.LoadSplitterRatio(), 5000);

  WINDOWPLACEMENT p{};
  p.showCmd = 3;
  p.rcNormalPosition = RECT{10, 20, 300, 400};
  EXPECT_EQ(s.LoadWindowPlacement(kQvQueryDialog, &p), 0) << "no saved values";
  // The length is filled in even when nothing was saved; the other members are left as passed in.
  EXPECT_EQ(p.length, sizeof(WINDOWPLACEMENT));
  EXPECT_EQ(p.rcNormalPosition.right, 300) << "the window's own values stay";
  s.SaveWindowPlacement(kQvQueryDialog, p);
  WINDOWPLACEMENT q{};
  EXPECT_EQ(s.LoadWindowPlacement(kQvQueryDialog, &q), 1);
  EXPECT_EQ(q.showCmd, 3u);
  EXPECT_EQ(q.rcNormalPosition.top, 20);
  EXPECT_EQ(q.rcNormalPosition.bottom, 400);
  // Each dialog has its own placement, so saving one for the query dialog gives the box choice
  // none.
  EXPECT_EQ(s.LoadWindowPlacement(kQvBoxChoiceDialog, &q), 0);
}

// The two lists show boxes with the same columns but save their widths apart. The editor borrows
// the box choice widths just until it has saved its own.
TEST_F(Settings, TheSetEditorAndTheBoxChoiceListKeepTheirOwnWidthsAcrossAReopen) {
  RecordingSession s;
  ListHost choice;
  s.SetupListColumns(kQvBoxChoiceDialog, choice.list);
  // The width before anything is saved; it is expected again for the box choice list at the end.
  EXPECT_EQ(CPLLWListViewCtrl::GetColumnWidth(choice.list.GetColumn(2L)), 150);
  choice.list.GetColumn(3L).Put(4, CQvArg(99L));
  s.SaveListColumnWidths(kQvBoxChoiceDialog, choice.list);
  ListHost editor;
  s.SetupListColumns(kQvSetEditDialog, editor.list);
  EXPECT_EQ(CPLLWListViewCtrl::GetColumnWidth(editor.list.GetColumn(3L)), 99)
      << "before it saved any, the editor opens with the box choice widths";
  editor.list.GetColumn(2L).Put(4, CQvArg(77L));
  editor.list.GetColumn(3L).Put(4, CQvArg(66L));
  s.SaveListColumnWidths(kQvSetEditDialog, editor.list);

  // Both lists are set up again from a new session, so the widths are read from storage.
  RecordingSession reopened;
  ListHost editorAgain, choiceAgain;
  reopened.SetupListColumns(kQvSetEditDialog, editorAgain.list);
  reopened.SetupListColumns(kQvBoxChoiceDialog, choiceAgain.list);
  // Column 1 was never changed and keeps 28. The editor's 77 and 66 must not reach the box choice
  // list, which keeps 150 and its own 99.
  struct Case {
    const CPLLWListViewCtrl& list;
    long column;
    long width;
  } cases[] = {{editorAgain.list, 2, 77}, {editorAgain.list, 3, 66}, {editorAgain.list, 1, 28},
               {choiceAgain.list, 2, 150}, {choiceAgain.list, 3, 99}};
  for (const Case& c : cases)
    EXPECT_EQ(CPLLWListViewCtrl::GetColumnWidth(c.list.GetColumn(c.column)), c.width) << c.column;
  ListHost sets;
  s.SetupListColumns(kQvSetListDialog, sets.list);
  // Columns can be taken by key as well as by number.
  EXPECT_EQ(CPLLWListViewCtrl::GetColumnWidth(sets.list.GetColumn(std::string("contents"))), 290);
  // Filled beforehand, so the empty result shows that the call clears the string when no folder is
  // set.
  std::string folder = "x";
  s.GetSharedLibraryFolder(folder);
  EXPECT_EQ(folder, "");
}

}  // namespace
