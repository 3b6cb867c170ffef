// The source selection page over the real Netscape reader (registered as the setup script
// registers it, with a profile written by the test), reached from the start page, and the
// collection-method dialogs: crawl settings, the URL admission, the cutter list from a real
// definition file read by the page cutter, and accounts.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "gdi/gdi.h"
#include "methods.h"
#include "nsprofile.h"
#include "pages.h"
#include "pagescript.h"
#include "treescript.h"
#include "pel/testing.h"
#include "sourcepage.h"
#include "user/commctrl.h"
#include "win32/path.h"
#include "win32/registry.h"
#include "win32/windows.h"

using namespace boxguide;

namespace {

const char* const kStart = "対話作成 - 設定開始";
const char* const kWebPage = "対話作成 - アイテムの選択(Web)";
const char* const kFilePage = "対話作成 - アイテムの選択(ファイル)";
// The leading asterisk makes FindStepWindow take the active window and compare just the end of its
// caption. The dialog puts the item's name in front, as in "Internet Mail : Inboxの収集方法の変更", so a
// fixed caption could not be looked up.
const char* const kMethod = "*の収集方法の変更";

using treetest::SetText;

// The ASSERT inside leaves this helper alone: when the key cannot be created the failure is
// recorded, the value is not written and the calling test runs on.
void SetDword(HKEY root, const std::string& path, const char* name, DWORD value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), ERROR_SUCCESS);
  RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(key);
}

// ---- window helpers of the script

void Press(HWND page, int id) {
  // Sent, not posted as in Click: the page has handled the press when this returns, so the next
  // line of a step can read the new state. Steps use Click where the press changes the page or
  // opens a window, so that the step returns first.
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
}

// LB_SETCURSEL moves the selection without telling the parent, so the LBN_SELCHANGE that a mouse
// click would cause is sent by hand. Without it the page would go on with the entry selected
// before.
void SelectListEntry(HWND page, int index) {
  SendDlgItemMessageA(page, 1013, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(1013, LBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(page, 1013)));
}

// The caller passes the count and text messages, so the same loop reads a list box (LB_) and a
// combo box (CB_). Neither text message takes a buffer size, so an entry has to fit in 512 bytes
// with its terminator. A count of 0 or an error of -1 gives an empty vector.
std::vector<std::string> ListTexts(HWND page, int id, UINT countMsg, UINT textMsg) {
  std::vector<std::string> texts;
  int n = static_cast<int>(SendDlgItemMessageA(page, id, countMsg, 0, 0));
  for (int i = 0; i < n; ++i) {
    char text[512] = {};
    SendDlgItemMessageA(page, id, textMsg, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    texts.emplace_back(text);
  }
  return texts;
}

bool Enabled(HWND page, int id) { return IsWindowEnabled(GetDlgItem(page, id)) != FALSE; }
bool IsChecked(HWND page, int id) { return SendDlgItemMessageA(page, id, BM_GETCHECK, 0, 0) == BST_CHECKED; }
// Changes the mark alone: BM_SETCHECK raises no BN_CLICKED. Where the page must react at once,
// such as by enabling a list, a Press on the same id has to follow; a dialog that reads the box on
// OK needs no more than this.
void SetCheck(HWND page, int id, bool on) {
  SendDlgItemMessageA(page, id, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

// Runs the sheet from its first page with the script driving the pages; true when every step ran.
bool RunFrom(CHFWizSheet& sheet, CHFWizPage* first, std::vector<Step> script) {
  // The page needs its sheet and the sheet its current page before DoModal starts. The result of
  // DoModal is dropped, since the tests judge by the sheet's state and by what their steps
  // recorded.
  first->sheet = &sheet;
  sheet.currentPage = first;
  return RunScript(std::move(script), [&] { sheet.DoModal(); });
}

// Gives each of its tests a browser profile with one bookmark folder and a registered reader for
// it, so the tree has real items to open. The tests name the tree captions literally, so a change
// to the profile text changes the paths they must open.
class SourcePage : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = pel::testing::TempFolder();
    // One folder News holding one bookmark A. The tree shows the number of entries behind a
    // folder's name, which is why the paths in the tests say "News (1)".
    treetest::WriteNetscapeProfile(base_,
                                   "<DL><p>\n<DT><H3>News</H3>\n<DL><p>\n<DT><A HREF=\"http://127.0.0.1:9/a\">A</A>\n"
                                   "</DL><p>\n</DL><p>\n");
    // The key name NS4 is part of what the tests expect later: the URL of a chosen folder begins
    // with "x-Bookmark-NS4".
    treetest::RegisterReader("NS4", "Netscape Communicator", "browsenotes-netscape.dll", 0);
  }
  void TearDown() override {
    // Removes the whole plug-in key, with values that a test added below it such as Link, so that
    // the reader does not show up in the trees of later tests.
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Pellucrane\\Common\\HFPlugIn");
    treetest::RemoveNetscapeProfile(base_);
  }
  std::string base_;
};

}  // namespace

TEST(SourceRules, AddableTypesWebTypesSchemesAndOptionData) {
  struct AddCase {
    int row, type;
    bool allowed;
  };
  // The row is the index that the sheet's state uses for its items: 0 web, 1 mail, 2 files. Row 1
  // accepts even type -1, while row 0 refuses -1, 0 and 1 and takes 2 and 5. Type 2 is accepted in
  // row 2 but refused in row 3, so the answer depends on both numbers.
  const AddCase adds[] = {{0, -1, false}, {0, 0, false}, {0, 1, false}, {0, 2, true},  {0, 5, true}, {1, -1, true},
                          {1, 7, true},   {2, 2, true},  {2, 3, false}, {4, 1, false}, {4, 3, true}, {3, 2, false}};
  for (const AddCase& c : adds) EXPECT_EQ(AddAllowed(c.row, c.type), c.allowed) << c.row << "/" << c.type;

  struct WebCase {
    int itemType, webType, subfolders;
  };
  // Item types 2 and 9 both become web type 2 and switch subfolders on; 3, 4 and 5 become 1, 4 and
  // 3 with subfolders off.
  const WebCase webs[] = {{3, 1, 0}, {4, 4, 0}, {5, 3, 0}, {2, 2, 1}, {9, 2, 1}};
  for (const WebCase& c : webs) {
    // Starts at a value that no case expects, so a call that left the output untouched would fail
    // the comparison.
    int subfolders = -1;
    EXPECT_EQ(WebTypeOfItemType(c.itemType, &subfolders), c.webType) << c.itemType;
    EXPECT_EQ(subfolders, c.subfolders) << c.itemType;
  }

  // The scheme ends before the colon and is cut at 19 characters: the second name has 28, of which
  // "x-mail-" and twelve more remain.
  EXPECT_EQ(MailScheme("x-mail-imail:///Inbox"), "x-mail-imail");
  EXPECT_EQ(MailScheme("x-mail-averyveryverylongname:///"), "x-mail-averyveryver");
  // Two leading backslashes make a network folder. The one-letter text covers input too short to
  // have a second character.
  EXPECT_TRUE(IsNetworkFolder("\\\\server\\share\\docs"));
  EXPECT_FALSE(IsNetworkFolder("C:\\docs"));
  EXPECT_FALSE(IsNetworkFolder("C"));

  // The explicit length 12 keeps the closing zero byte, which belongs to the stored data and which
  // a plain literal would lose. The name comes back without the "/NEWS " prefix and without that
  // byte; data with another prefix gives an empty name.
  EXPECT_EQ(CutterOfOptionData(std::string("/NEWS Asahi\0", 12)), "Asahi");
  EXPECT_EQ(CutterOfOptionData("/MAIL Asahi"), "");
  // An empty cutter name still yields data: the six characters of the prefix and the zero byte, 7
  // in all.
  EXPECT_EQ(OptionDataOfCutter(""), std::string("/NEWS \0", 7));
}

TEST(SourceRules, UrlAdmission) {
  struct Case {
    const char* url;
    UINT message;
  };
  // Message 0 means the URL is admitted. The schemes http, ftp, gopher and file pass, and the
  // comparison is case-sensitive, so "HTTP:" fails as "https:" does. A space inside is allowed,
  // while a line break, a question mark or angle brackets are refused. An empty URL has a message
  // of its own.
  const Case cases[] = {
      {"http://host/a b", 0},
      {"ftp://host/", 0},
      {"gopher://host/1", 0},
      {"file:///data/docs", 0},
      {"", kMsgNoUrl},
      {"https://host/", kMsgBadUrl},
      {"http://host/\nURL: x", kMsgBadUrl},
      {"http://host/a\rb", kMsgBadUrl},
      {"http://host/?q=1", kMsgBadUrl},
      {"http://host/<a>", kMsgBadUrl},
      {"host/page", kMsgBadUrl},
      {"HTTP://host/", kMsgBadUrl},
  };
  for (const Case& c : cases) EXPECT_EQ(UrlProblem(c.url), c.message) << c.url;
}

// The steps write what they see into one struct and the checks follow after the sheet has closed,
// so a wrong value does not stop the script halfway. The sheet's state is compared last, against
// the edits made in the two dialogs.
TEST_F(SourcePage, BookmarksPickedFromTheReaderWithTheirCollectionMethods) {
  CHFWizSheet sheet;
  // Flags such as addAtFirst and okWithoutName start at the opposite of the value expected, so
  // they pass only if their step really set them.
  struct Seen {
    bool addAtFirst = true, nextAtFirst = true, detailsForFolder = false, detailsForSite = true;
    std::vector<std::string> list, listAfterEdit, filesList, listAfterBack;
    bool subfolderShown = false, nextOnFiles = true, okWithoutName = true;
    std::string level, siteName, message;
  } seen;
  // Captions from the root of the tree down: reader, profile, bookmark root, folder. The
  // bookmark's path is the same with one level more.
  const std::vector<std::string> folder = {"Netscape Communicator 4.7", "alice", "ﾌﾞｯｸﾏｰｸ (1)", "News (1)"};
  std::vector<std::string> bookmark = folder;
  bookmark.push_back("A");
  bool allRan = RunFrom(sheet, new CHFWizStartPage,
                        {{kStart,
                          [&](HWND page) {
                            // Two kinds are chosen so that Next on the web page leads to the file
                            // page, which the later steps need in order to go forward and back
                            // between them.
                            SetCheck(page, 1006, true);  // WWW
                            Press(page, 1006);
                            SetCheck(page, 1005, true);  // files
                            Press(page, 1005);
                            Click(page, 1001);
                          }},
                         {kWebPage,
                          [&](HWND page) {
                            seen.addAtFirst = Enabled(page, 1015);  // a reader's own item is no source
                            seen.nextAtFirst = Enabled(page, 1001);
                            // A failing ASSERT leaves this step alone, not the test. Drive has
                            // already advanced to the next step, whose window then never opens, so
                            // the run ends in its abort after more than 400 idle ticks of 20 ms,
                            // about 8 seconds.
                            ASSERT_NE(OpenPath(page, folder), nullptr);
                            Press(page, 1015);
                            seen.detailsForFolder = Enabled(page, 1082);
                            ASSERT_NE(OpenPath(page, bookmark), nullptr);
                            Press(page, 1015);
                            ASSERT_NE(OpenPath(page, folder), nullptr);
                            Press(page, 1015);  // the same folder again: moved to the end
                            seen.list = ListTexts(page, 1013, LB_GETCOUNT, LB_GETTEXT);
                            // The order is now the bookmark A, then the folder News, because
                            // adding the folder again moved it behind A. Index 1 is therefore the
                            // folder and index 0, used in a later step, the single site.
                            SelectListEntry(page, 1);
                            Click(page, 1082);
                          }},
                         {kMethod,
                          [&](HWND dialog) {
                            seen.subfolderShown = IsChecked(dialog, 1017);
                            // The upper bound is applied while typing: 150 becomes 99 without
                            // leaving the field, and 99 is also the level stored at the end.
                            Type(dialog, 1098, "150");
                            seen.level = ItemText(dialog, 1098);
                            SetCheck(dialog, 1017, false);
                            // This box works the other way round from the stored flag: clearing it
                            // sets kSearchAll, which is checked on the folder's options below. The
                            // site's options, where it is not touched, must come out without the
                            // flag.
                            SetCheck(dialog, 1100, false);  // crawl beyond the site
                            Press(dialog, IDOK);
                          }},
                         {kWebPage,
                          [&](HWND page) {
                            SelectListEntry(page, 0);
                            seen.detailsForSite = Enabled(page, 1082);
                            Click(page, 1082);
                          }},
                         {kMethod,
                          [&](HWND dialog) {
                            // Type sends the change notice too, so the dialog has already updated
                            // OK when the next line reads it.
                            Type(dialog, 1105, "");
                            seen.okWithoutName = Enabled(dialog, IDOK);
                            Type(dialog, 1105, "A");
                            // The refused scheme brings up the message box and leaves the dialog
                            // open, which is why the script has another dialog step after the
                            // message. Click posts the press, so this step has returned before the
                            // box starts its own message loop.
                            Type(dialog, 1106, "https://127.0.0.1:9/a");
                            Click(dialog, IDOK);
                          }},
                         {"対話作成",
                          [&](HWND box) {
                            // The text of a message box is a static control with the id 0xFFFF.
                            seen.message = ItemText(box, 0xFFFF);
                            Press(box, IDOK);
                          }},
                         {kMethod,
                          [&](HWND dialog) {
                            // Blanks around both fields are dropped on OK, including the
                            // full-width space in front of the name; the space inside "Site A"
                            // stays. The ftp scheme is one that UrlProblem admits, so this time
                            // the dialog closes.
                            Type(dialog, 1105, "　 Site A  ");
                            Type(dialog, 1106, " ftp://127.0.0.1:9/a ");
                            Press(dialog, IDOK);
                          }},
                         {kWebPage,
                          [&](HWND page) {
                            seen.listAfterEdit = ListTexts(page, 1013, LB_GETCOUNT, LB_GETTEXT);
                            Click(page, 1001);  // files, on the same page
                          }},
                         {kFilePage,
                          [&](HWND page) {
                            // The lists of the kinds are separate: the file list is empty and Next
                            // disabled although two web entries exist. Going back must show those
                            // two unchanged.
                            seen.filesList = ListTexts(page, 1013, LB_GETCOUNT, LB_GETTEXT);
                            seen.nextOnFiles = Enabled(page, 1001);
                            Click(page, 1002);
                          }},
                         {kWebPage, [&](HWND page) {
                            seen.listAfterBack = ListTexts(page, 1013, LB_GETCOUNT, LB_GETTEXT);
                            Click(page, IDCANCEL);
                          }}});
  ASSERT_TRUE(allRan);
  EXPECT_FALSE(seen.addAtFirst);
  EXPECT_FALSE(seen.nextAtFirst);
  EXPECT_TRUE(seen.detailsForFolder);
  EXPECT_TRUE(seen.detailsForSite);
  ASSERT_EQ(seen.list.size(), 2u);
  EXPECT_NE(seen.list[1].find("News"), std::string::npos) << seen.list[1];
  EXPECT_FALSE(seen.okWithoutName);
  EXPECT_TRUE(seen.subfolderShown);
  EXPECT_EQ(seen.level, "99");
  EXPECT_EQ(seen.message, "URLに使用できない文字を使用しました。");
  // The new name shows in the list at index 0, and the folder keeps its caption although its
  // settings were changed.
  EXPECT_EQ(seen.listAfterEdit, (std::vector<std::string>{"Site A", seen.list[1]}));
  EXPECT_TRUE(seen.filesList.empty());
  EXPECT_FALSE(seen.nextOnFiles);
  EXPECT_EQ(seen.listAfterBack, seen.listAfterEdit);

  // What the page left in the sheet for the finish: the edited site, then the folder.
  const WizState& s = sheet.state;
  // For web sources, items and webOptions run in parallel: the same index in both describes one
  // entry, so adding, moving and removing must treat them together.
  ASSERT_EQ(s.items[0].size(), 2u);
  ASSERT_EQ(s.webOptions[0].size(), 2u);
  // A folder's URL is the reader's scheme with the profile, then a line feed and the folder's
  // name. A single bookmark carries its own address instead.
  EXPECT_EQ(s.items[0][1]->url, "x-Bookmark-NS4:///alice\nNews");
  EXPECT_EQ(s.items[0][1]->subfolders, 0);
  // Type 2 is a folder and type 1, checked below, a single site, in line with the numbers
  // WebTypeOfItemType gives. The folder's subfolder setting is 0 here because its dialog switched
  // it off.
  EXPECT_EQ(s.webOptions[0][1]->type, 2);
  EXPECT_EQ(s.webOptions[0][1]->level, 99);
  EXPECT_TRUE(s.webOptions[0][1]->Has(CWebSourceOptions::kSearchAll));
  EXPECT_EQ(s.items[0][0]->name, "Site A");
  EXPECT_EQ(s.items[0][0]->url, "ftp://127.0.0.1:9/a");
  EXPECT_EQ(s.items[0][0]->subfolders, 0);
  EXPECT_EQ(s.webOptions[0][0]->type, 1);
  EXPECT_FALSE(s.webOptions[0][0]->Has(CWebSourceOptions::kSearchAll));
  EXPECT_TRUE(s.items[2].empty());
}

TEST_F(SourcePage, RemovingTheLastEntryDisablesRemoveDetailsAndNext) {
  CHFWizSheet sheet;
  // Sets what the start page would have left behind, so that the sheet can open directly on the
  // source page.
  sheet.state.kindUsed[0] = 1;
  sheet.state.kind = kKindWeb;
  bool withEntry[3] = {}, afterRemove[3] = {true, true, true};
  LRESULT removeIcon[2] = {}, addIcon = 0;
  const std::vector<std::string> folder = {"Netscape Communicator 4.7", "alice", "ﾌﾞｯｸﾏｰｸ (1)", "News (1)"};
  bool allRan =
      RunFrom(sheet, new CHFWizSourcePage, {{kWebPage, [&](HWND p) {
                                               ASSERT_NE(OpenPath(p, folder), nullptr);
                                               // Ctrl+I in the tree adds, as the add button does.
                                               NMTVKEYDOWN key{};
                                               // The notice is built and sent by hand with the tree
                                               // as its sender, as the control would send it to its
                                               // parent.
                                               key.hdr.hwndFrom = GetDlgItem(p, 1014);
                                               key.hdr.idFrom = 1014;
                                               key.hdr.code = TVN_KEYDOWN;
                                               key.wVKey = 'I';
                                               // The notice carries the key code but not the state
                                               // of Ctrl, so that has to be set around the call. It
                                               // is released straight afterwards, since a key left
                                               // down would change how later keystrokes are read.
                                               pel::user::SetKeyDown(VK_CONTROL, true);
                                               SendMessageA(p, WM_NOTIFY, 1014, reinterpret_cast<LPARAM>(&key));
                                               pel::user::SetKeyDown(VK_CONTROL, false);
                                               // Remove, details and Next, in the order in which
                                               // both result arrays are filled.
                                               const int ids[3] = {1016, 1082, 1001};
                                               for (int i = 0; i < 3; ++i) withEntry[i] = Enabled(p, ids[i]);
                                 addIcon = SendDlgItemMessageA(p, 1015, BM_GETIMAGE, IMAGE_ICON, 0);
                                 removeIcon[0] = SendDlgItemMessageA(p, 1016, BM_GETIMAGE, IMAGE_ICON, 0);
                                               // The Delete key in the list removes the selected entry.
                                               SendDlgItemMessageA(p, 1013, WM_KEYDOWN, VK_DELETE, 0);
                                               for (int i = 0; i < 3; ++i) afterRemove[i] = Enabled(p, ids[i]);
                                 // Read again after the removal: a handle different from the first
                                 // shows that the button changed its picture together with its
                                 // enabled state.
                                 removeIcon[1] = SendDlgItemMessageA(p, 1016, BM_GETIMAGE, IMAGE_ICON, 0);
                                               Click(p, IDCANCEL);
                                             }}});
  ASSERT_TRUE(allRan);
  EXPECT_TRUE(withEntry[0] && withEntry[1] && withEntry[2]);
  EXPECT_FALSE(afterRemove[0] || afterRemove[1] || afterRemove[2]);
  // The buttons show the enabled and the disabled pictures of their strips.
  EXPECT_NE(addIcon, 0);
  EXPECT_NE(removeIcon[0], 0);
  EXPECT_NE(removeIcon[1], 0);
  EXPECT_NE(removeIcon[0], removeIcon[1]);
  // The entry and its options must go together, or the shared index of the two lists would be off.
  EXPECT_TRUE(sheet.state.items[0].empty());
  EXPECT_TRUE(sheet.state.webOptions[0].empty());
}

TEST(FileSourcePage, FoldersOfTheFilePluginWithTheirSubfolderSetting) {
  const std::string drive = pel::testing::TempFolder() + "/drive_q";
  // The empty string comes first and makes the drive's own folder; mkdir creates one level at a
  // time, so parents must precede their children.
  for (const char* d : {"", "/docs", "/docs/old"}) mkdir((drive + d).c_str(), 0700);
  ASSERT_TRUE(pel::win32::SetDriveFolder('Q', drive));
  const std::string plugin = "SOFTWARE\\Pellucrane\\Common\\HFPlugIn\\File\\Folders";
  SetText(HKEY_LOCAL_MACHINE, plugin, "Path", pel::testing::BinPath("foldersource.dll"));
  CHFWizSheet sheet;
  sheet.state.kindUsed[2] = 1;
  sheet.state.kind = kKindFile;
  bool addOnComputer = true, addOnDocs = false, subfolderShown = false;
  std::vector<std::string> list;
  bool allRan = RunFrom(sheet, new CHFWizSourcePage,
                        {{kFilePage,
                          [&](HWND p) {
                            addOnComputer = Enabled(p, 1015);
                            ASSERT_NE(OpenPath(p, {"コンピュータ", "Q:", "docs"}), nullptr);
                            addOnDocs = Enabled(p, 1015);
                            Press(p, 1015);
                            list = ListTexts(p, 1013, LB_GETCOUNT, LB_GETTEXT);
                            // Details opens without a selection made by the script, so the page
                            // has to select an entry as it adds it.
                            Click(p, 1082);
                          }},
                         {kMethod,
                          [&](HWND d) {
                            subfolderShown = IsChecked(d, 1017);
                            SetCheck(d, 1017, false);
                            Press(d, IDOK);
                          }},
                         {kFilePage, [&](HWND p) { Click(p, IDCANCEL); }}});
  // The cleanup stands before the first ASSERT on the results, so a failing check cannot leave the
  // plug-in or the drive Q: to later tests.
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Pellucrane\\Common\\HFPlugIn");
  pel::win32::SetDriveFolder('Q', "");
  pel::testing::RemoveTree(drive);
  ASSERT_TRUE(allRan);
  EXPECT_FALSE(addOnComputer);  // the computer itself is no folder source
  EXPECT_TRUE(addOnDocs);
  EXPECT_EQ(list, std::vector<std::string>{"Q:\\docs"});
  EXPECT_TRUE(subfolderShown);
  ASSERT_EQ(sheet.state.items[2].size(), 1u);
  // The list shows the path with backslashes, while the stored URL uses forward slashes and ends
  // with one. The page was left by Cancel, and the entry is in the sheet's state all the same.
  EXPECT_EQ(sheet.state.items[2][0]->url, "file:///Q:/docs/");
  EXPECT_EQ(sheet.state.items[2][0]->subfolders, 0);
  EXPECT_TRUE(sheet.state.webOptions[2].empty());
}

TEST(FileSourcePage, NetworkFoldersAskForTheirAccount) {
  CHFWizSheet sheet;
  sheet.state.kindUsed[2] = 1;
  sheet.state.kind = kKindFile;
  // Chosen on an earlier visit: shown again, and a share gets the account dialog.
  auto share = std::make_unique<CBoxSource>();
  // The two leading backslashes mark a network folder in the sense of IsNetworkFolder. No such
  // server is needed, as the test does not open the folder.
  share->name = "\\\\srv\\docs";
  share->url = "file:////srv/docs/";
  share->subfolders = 1;
  sheet.state.items[2].push_back(std::move(share));
  std::vector<std::string> list;
  bool accountDialog = false;
  bool allRan = RunFrom(sheet, new CHFWizSourcePage,
                        {{kFilePage,
                          [&](HWND p) {
                            list = ListTexts(p, 1013, LB_GETCOUNT, LB_GETTEXT);
                            // Nothing is selected by the script here, so the page must come up
                            // with an entry from the earlier visit already selected.
                            Click(p, 1082);
                          }},
                         {kMethod,
                          [&](HWND d) {
                            // The password field tells the dialogs apart: it exists only where an
                            // account is asked for.
                            accountDialog = GetDlgItem(d, 1113) != nullptr;
                            Type(d, 1112, "bob");
                            Type(d, 1113, "pw");
                            Press(d, IDOK);
                          }},
                         {kFilePage, [&](HWND p) { Click(p, IDCANCEL); }}});
  ASSERT_TRUE(allRan);
  EXPECT_EQ(list, std::vector<std::string>{"\\\\srv\\docs"});
  EXPECT_TRUE(accountDialog);
  EXPECT_EQ(sheet.state.items[2][0]->userName, "bob");
  EXPECT_EQ(sheet.state.items[2][0]->password, "pw");
  EXPECT_EQ(sheet.state.items[2][0]->subfolders, 1);
}

TEST(MailSourcePage, MailersWithAccountDataGetTheAccountDialog) {
  for (const char* m : {"mailsieve-imail.so", "mailsieve-netscape.so"})
    ASSERT_EQ(pel::testing::RunProgram({pel::testing::BinPath("regsvr"), "/s", pel::testing::BinPath(m)}), 0);
  const std::string dsx = "SOFTWARE\\Pellucrane\\Common\\DSX\\Storage";
  const std::string base = pel::testing::TempFolder();
  struct Mailer {
    const char* storage;
    const char* clsid;
    const char* name;
    DWORD accounts;
  };
  // The two mailers differ in the value stored as ExistOptionSet, and that is what the test is
  // about: 1 should bring up the dialog with account fields, 0 the one without.
  for (const Mailer& m : {Mailer{"imail", "{7750D46A-88EC-11D2-96CD-00C04FCAAB31}", "Internet Mail", 1},
                          Mailer{"netscape", "{7750D460-88EC-11D2-96CD-00C04FCAAB31}", "Netscape Mail", 0}}) {
    const std::string key = dsx + "\\x-mail-" + m.storage;
    SetText(HKEY_LOCAL_MACHINE, key + "\\CLSID", "", m.clsid);
    SetText(HKEY_LOCAL_MACHINE, key, "MailerName", m.name);
    SetDword(HKEY_LOCAL_MACHINE, key, "ExistOptionSet", m.accounts);
  }
  for (const std::string& d : {base + "/im", base + "/im/Mail", base + "/ns"}) mkdir(d.c_str(), 0700);
  // Stores written by python3's mailbox module.
  for (const std::string& box : {base + "/im/Mail/Inbox", base + "/ns/Inbox"})
    ASSERT_EQ(pel::testing::RunProgram({"python3", "-c",
                                        "import mailbox, sys\nfrom email.message import EmailMessage\n"
                                        "box = mailbox.mbox(sys.argv[1])\nm = EmailMessage()\n"
                                        "m['Subject'] = 'hi'\nm.set_content('text\\n')\nbox.add(m)\nbox.flush()\n",
                                        box}),
              0);
  // Points each mail reader at the folder written above. The tree then shows "Mail" as a level of
  // its own for the first store, while the second has its Inbox directly below the mailer.
  SetText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Pellucrane\\mailreader\\imail", "StoreFolder", base + "/im");
  SetText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Pellucrane\\mailreader\\netscape", "StoreFolder", base + "/ns");

  CHFWizSheet sheet;
  sheet.state.kindUsed[1] = 1;
  sheet.state.kind = kKindMail;
  bool accountDialogFirst = false, accountDialogSecond = true;
  std::vector<std::string> list;
  bool allRan = RunFrom(sheet, new CHFWizSourcePage,
                        {{"対話作成 - アイテムの選択(電子メール)",
                          [&](HWND p) {
                            ASSERT_NE(OpenPath(p, {"Internet Mail", "Mail", "Inbox"}), nullptr);
                            Press(p, 1015);
                            ASSERT_NE(OpenPath(p, {"Netscape Mail", "Inbox"}), nullptr);
                            Press(p, 1015);
                            list = ListTexts(p, 1013, LB_GETCOUNT, LB_GETTEXT);
                            // The entry added last is the selected one, so the first has to be
                            // chosen explicitly before its details are opened.
                            SelectListEntry(p, 0);
                            Click(p, 1082);
                          }},
                         {kMethod,
                          [&](HWND d) {
                            accountDialogFirst = GetDlgItem(d, 1112) != nullptr;
                            Type(d, 1112, "alice");
                            Type(d, 1113, "s3cret");
                            SetCheck(d, 1096, true);  // "指定なし": no cutter
                            Press(d, 1096);
                            Press(d, IDOK);
                          }},
                         {"対話作成 - アイテムの選択(電子メール)",
                          [&](HWND p) {
                            SelectListEntry(p, 1);
                            Click(p, 1082);
                          }},
                         {kMethod,
                          [&](HWND d) {
                            accountDialogSecond = GetDlgItem(d, 1112) != nullptr;
                            // A change that Cancel must throw away: the entry has to keep
                            // subfolders at 1.
                            SetCheck(d, 1017, false);
                            Press(d, IDCANCEL);
                          }},
                         {"対話作成 - アイテムの選択(電子メール)", [&](HWND p) { Click(p, IDCANCEL); }}});
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, dsx.c_str());
  pel::testing::RemoveTree(base + "/im");
  pel::testing::RemoveTree(base + "/ns");
  ASSERT_TRUE(allRan);
  EXPECT_EQ(list, (std::vector<std::string>{"Internet Mail : Mail : Inbox", "Netscape Mail : Inbox"}));
  EXPECT_TRUE(accountDialogFirst);
  EXPECT_FALSE(accountDialogSecond);
  const auto& items = sheet.state.items[1];
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0]->userName, "alice");
  EXPECT_EQ(items[0]->password, "s3cret");
  // No definition file is set up here, so checking the box picks no cutter; OK then stores the
  // prefix and the zero byte, 7 bytes. The second entry, left by Cancel, keeps its data empty.
  EXPECT_EQ(items[0]->data, std::string("/NEWS \0", 7));
  EXPECT_EQ(items[1]->subfolders, 1);  // Cancel changes nothing
  EXPECT_TRUE(items[1]->data.empty());
}

namespace {

// Drags a tree item with the mouse and lets it go at a point of the page; the cursor shown
// just before.
HCURSOR DragTo(HWND page, HTREEITEM item, POINT drop) {
  // Plays the drag in the order the windows need: press on the item, a small move in the tree to
  // start the drag, then move and release on the page. The first two points are in the tree's
  // coordinates, the drop point in the page's.
  HWND tree = GetDlgItem(page, 1014);
  RECT r{};
  *reinterpret_cast<HTREEITEM*>(&r) = item;
  // The message expects the item's handle in the first bytes of the rectangle, which it then
  // overwrites with the result. TRUE asks for the text's rectangle alone, so its middle is sure to
  // lie on the item.
  SendMessageA(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r));
  const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
  SendMessageA(tree, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  // Ten pixels each way, so that the movement counts as a drag and not as a click with a trembling
  // hand.
  SendMessageA(tree, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + 10, y + 10));
  SendMessageA(page, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(drop.x, drop.y));
  HCURSOR shown = SetCursor(nullptr);  // reads the cursor the page set
  SetCursor(shown);
  SendMessageA(page, WM_LBUTTONUP, 0, MAKELPARAM(drop.x, drop.y));
  return shown;
}

// GetWindowRect answers in screen coordinates, but DragTo sends the drop point to the page, so it
// is converted to the page's client area.
POINT ListCentre(HWND page) {
  RECT r{};
  GetWindowRect(GetDlgItem(page, 1013), &r);
  POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  ScreenToClient(page, &p);
  return p;
}

}  // namespace

TEST_F(SourcePage, LinkCollectionTakesReadersWithLinkAndDropsOnTheList) {
  // Marks the fixture's reader as usable for the link collection; TearDown removes it with the
  // rest of the key.
  SetDword(HKEY_LOCAL_MACHINE, "SOFTWARE\\Pellucrane\\Common\\HFPlugIn\\Browser\\NS4", "Link", 1);
  CHFWizSheet sheet;
  std::vector<std::string> afterMiss, afterDrop;
  bool detailsForBookmark = false;
  HCURSOR overList = nullptr;
  const std::vector<std::string> bookmark = {"Netscape Communicator 4.7", "alice", "ﾌﾞｯｸﾏｰｸ (1)", "News (1)", "A"};
  bool allRan = RunFrom(sheet, new CHFWizStartPage,
                        {{kStart,
                          [&](HWND p) {
                            CheckRadioButton(p, 1003, 1004, 1004);
                            Press(p, 1004);
                            Click(p, 1001);
                          }},
                         {"対話作成 -リンク集",
                          [&](HWND p) {
                            HTREEITEM a = OpenPath(p, bookmark);
                            ASSERT_NE(a, nullptr);
                            // The miss comes first, while the list is empty, so an entry added by
                            // mistake would show up. The same item is then dropped on the list and
                            // must give exactly one entry.
                            DragTo(p, a, POINT{2, 2});  // let go beside the list
                            afterMiss = ListTexts(p, 1013, LB_GETCOUNT, LB_GETTEXT);
                            overList = DragTo(p, a, ListCentre(p));
                            afterDrop = ListTexts(p, 1013, LB_GETCOUNT, LB_GETTEXT);
                            detailsForBookmark = Enabled(p, 1082);
                            Click(p, 1002);  // back to the start page
                          }},
                         {kStart, [&](HWND p) { Click(p, IDCANCEL); }}});
  ASSERT_TRUE(allRan);
  EXPECT_TRUE(afterMiss.empty());
  EXPECT_NE(overList, nullptr);  // the wizard's drop cursor, not the arrow
  EXPECT_NE(overList, LoadCursorA(nullptr, IDC_ARROW));
  ASSERT_EQ(afterDrop.size(), 1u);
  EXPECT_TRUE(detailsForBookmark);
  EXPECT_EQ(sheet.state.mode, 0);
  ASSERT_EQ(sheet.state.items[kLinkRow].size(), 1u);
  EXPECT_EQ(sheet.state.items[kLinkRow][0]->url, "http://127.0.0.1:9/a");
  EXPECT_EQ(sheet.state.webOptions[kLinkRow][0]->type, 1);
  // The link collection has its own row, so choosing a bookmark there must leave the ordinary web
  // list empty.
  EXPECT_TRUE(sheet.state.items[0].empty());
}

namespace {

// Runs one collection-method dialog over the wizard's resources.
template <class Dialog>
INT_PTR RunMethod(Dialog& dialog, std::function<void(HWND)> act) {
  CHFWizSheet resources;  // makes the wizard's library the resource module
  INT_PTR result = -1;
  // EXPECT is used for the outcome because ASSERT cannot stand in a function that returns a value.
  // The step must close the dialog itself, or DoModal would not return.
  bool allRan = RunScript({{kMethod, std::move(act)}}, [&] { result = dialog.DoModal(); });
  EXPECT_TRUE(allRan);
  return result;
}

}  // namespace

TEST(MethodDialogs, CutterListFollowsTheDefinitionFile) {
  const std::string definition = pel::testing::TempFolder() + "/cutters.ini";
  // Two sections of the kind NEWS and one other: the dialog should offer Alpha and Beta in file
  // order and leave OTHER out.
  pel::testing::WriteFile(definition,
                          "[SECTION NEWS Alpha]\nHEAD = \"a\"\n[SECTION OTHER]\nHEAD = \"o\"\n"
                          "[SECTION NEWS Beta]\nHEAD = \"b\"\n");
  const std::string key = "SOFTWARE\\Pellucrane\\Common\\pagecutter";
  struct Case {
    bool withFile;
    const char* cutter;
    bool check;  // 1096 checked by the user before OK
    std::vector<std::string> offered;
    bool checkedAtStart;
    std::string selectedAtStart, result;
  };
  // Without a file the list offers "指定なし" and the result stays empty even when checked. "beta"
  // finds "Beta" regardless of case and returns the file's spelling. "Gone" is not in the file, so
  // the box starts clear and OK gives no cutter although the list shows Alpha. With no cutter
  // stored, checking the box takes the first entry, Alpha.
  const Case cases[] = {
      {false, "", true, {"指定なし"}, false, "指定なし", ""},
      {true, "beta", true, {"Alpha", "Beta"}, true, "Beta", "Beta"},
      {true, "Gone", false, {"Alpha", "Beta"}, false, "Alpha", ""},
      {true, "", true, {"Alpha", "Beta"}, false, "Alpha", "Alpha"},
  };
  for (const Case& c : cases) {
    // Clears the previous case's setting, so the case without a file really runs without one.
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, key.c_str());
    if (c.withFile) SetText(HKEY_LOCAL_MACHINE, key, "DefinitionFile", definition);
    CHFWizMailDlg dialog;
    dialog.itemName = "Internet Mail : Inbox";
    dialog.cutterName = c.cutter;
    std::vector<std::string> offered;
    bool checked = false, listEnabled = true, listEnabledAfter = false;
    std::string selected, caption;
    INT_PTR result = RunMethod(dialog, [&](HWND d) {
      char text[256] = {};
      GetWindowTextA(d, text, sizeof text);
      caption = text;
      offered = ListTexts(d, 1097, CB_GETCOUNT, CB_GETLBTEXT);
      checked = IsChecked(d, 1096);
      // The list is usable exactly when box 1096 is checked. It is read before and after the
      // user's press to see both the initial state and the change.
      listEnabled = Enabled(d, 1097);
      selected = ItemText(d, 1097);
      if (c.check) {
        SetCheck(d, 1096, true);
        Press(d, 1096);
      }
      listEnabledAfter = Enabled(d, 1097);
      Press(d, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(caption, "Internet Mail : Inboxの収集方法の変更");
    EXPECT_EQ(offered, c.offered) << c.cutter;
    EXPECT_EQ(checked, c.checkedAtStart) << c.cutter;
    EXPECT_EQ(listEnabled, c.checkedAtStart) << c.cutter;
    EXPECT_EQ(listEnabledAfter, c.check || c.checkedAtStart) << c.cutter;
    EXPECT_EQ(selected, c.selectedAtStart) << c.cutter;
    EXPECT_EQ(dialog.cutterName, c.result) << c.cutter;
  }
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, key.c_str());
  std::remove(definition.c_str());
}

TEST(MethodDialogs, AccountsAreTakenOnOkOnlyAndTheLevelStaysInRange) {
  CHFWizNetFolderDlg net;
  net.itemName = "\\\\server\\docs";
  net.subFolder = 1;
  net.credentials.userName = "alice";
  net.credentials.password = "old secret";
  std::string shownUser, shownPassword;
  // The same dialog object runs twice. The Cancel run must leave its fields alone, so that the OK
  // run starts from the old account and the difference is due to OK.
  EXPECT_EQ(RunMethod(net,
                      [&](HWND d) {
                        shownUser = ItemText(d, 1112);
                        shownPassword = ItemText(d, 1113);
                        Type(d, 1112, "bob");
                        Type(d, 1113, "new secret");
                        Press(d, IDCANCEL);
                      }),
            IDCANCEL);
  EXPECT_EQ(shownUser, "alice");
  EXPECT_EQ(shownPassword, "old secret");
  EXPECT_EQ(net.credentials.userName, "alice");  // Cancel changes nothing
  EXPECT_EQ(RunMethod(net,
                      [&](HWND d) {
                        Type(d, 1112, "bob");
                        Type(d, 1113, "new secret");
                        SetCheck(d, 1017, false);
                        Press(d, IDOK);
                      }),
            IDOK);
  EXPECT_EQ(net.credentials.userName, "bob");
  EXPECT_EQ(net.credentials.password, "new secret");
  EXPECT_EQ(net.subFolder, 0);

  CHFWizWebFolderDlg web;
  web.itemName = "Netscape Communicator : alice : News";
  std::vector<std::string> levels;
  EXPECT_EQ(RunMethod(web,
                      [&](HWND d) {
                        // The lower bound waits until the field is left, so 0 stands and then
                        // becomes 1; the upper bound acts at once, so 150 becomes 99. The final 7
                        // lies inside the range and is what OK stores.
                        Type(d, 1098, "0");
                        levels.push_back(ItemText(d, 1098));  // stands while typing
                        Leave(d, 1098);
                        levels.push_back(ItemText(d, 1098));
                        Type(d, 1098, "150");
                        levels.push_back(ItemText(d, 1098));
                        Type(d, 1098, "7");
                        SetCheck(d, 1101, false);
                        Press(d, IDOK);
                      }),
            IDOK);
  EXPECT_EQ(levels, (std::vector<std::string>{"0", "1", "99"}));
  EXPECT_EQ(web.crawl.level, 7);
  // Clearing box 1101 changes the image setting alone; the frame setting, not touched in the
  // dialog, keeps its default of 1.
  EXPECT_EQ(web.crawl.image, 0);
  EXPECT_EQ(web.crawl.frame, 1);
}
