// Catalogued message boxes against catalogs built by the project's resource compiler.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "gdi/gdi.h"
#include "pel/pngread.h"
#include "pel/testing.h"
#include "qvkit/qvmsgbox.h"
#include "qvkit/qvprofile.h"
#include "qvkit/qvregistry.h"
#include "qvkit/qvutil.h"
#include "user/resources.h"
#include "win32/library.h"
#include "win32/process.h"
#include "win32/testclock.h"

#include <unistd.h>

namespace {

// The path joins the build's binary folder with a fixed pattern, so Catalog("a") gives
// PEL_BIN_DIR/qvcatalog_a.TBL. The catalogs have to be built into that folder before these tests
// run.
std::string Catalog(const char* name) { return std::string(PEL_BIN_DIR) + "/qvcatalog_" + name + ".TBL"; }

// The high word of an id is its group and the low word its number in the group: 0x04010276 is
// message 0x0276 of group 0x0401.
constexpr DWORD kQuestion = 0x04010275, kInformation = 0x04010276, kNotice = 0x04010277, kEnds = 0x04010278;
constexpr DWORD kTooMany = 0x04010279, kCut = 0x0401027A, kNoText = 0x0401027B, kEmptySecond = 0x0401027C;

// The list as a program starts with it, then the test catalogs after the first.
void FreshList(std::vector<const char*> catalogs) {
  // Freeing first drops what an earlier test left, so the list starts from its single default
  // entry. The ASSERT below leaves only this helper, not the test that called it.
  QvFreeCatalogModules();
  QvInitCatalogList();
  for (const char* c : catalogs) ASSERT_EQ(QvAddCatalogModule(Catalog(c).c_str()), 0) << c;
}

// The cast picks CString's pointer conversion and the result is a copy, so EXPECT_EQ compares the
// contents byte by byte and not two pointers.
std::string Text(const CString& s) { return std::string(static_cast<LPCSTR>(s)); }

class QvCatalog : public ::testing::Test {
 protected:
  // Every test on this fixture starts with two entries, the default one and then catalog "a".
  void SetUp() override { FreshList({"a"}); }
  void TearDown() override { QvFreeCatalogModules(); }
};

TEST(QvCatalogList, StartsWithTheCatalogInTheConfiguredFolderOrThePlainName) {
  pel::testing::FreshStateRoot root;
  QvFreeCatalogModules();
  QvInitCatalogList();
  ASSERT_EQ(QvCatalogModuleCount(), 1);
  EXPECT_EQ(QvCatalogModulePath(0), "PLCDLGJ.TBL");

  // A configured folder that holds the catalog: that file is used.
  pel::testing::ScratchDir folder("catalogs");
  {
    // Both streams are binary so the catalog is copied byte for byte. Under its new name the copy
    // gives the folder a catalog of the expected file name.
    std::ifstream in(Catalog("a"), std::ios::binary);
    std::ofstream out(folder / "PLCDLGJ.TBL", std::ios::binary);
    out << in.rdbuf();
  }
  {
    // The inner block closes the profile before the list is built from the setting.
    CQvProfile p;
    ASSERT_EQ(p.Open("Common\\SETUP\\Folder"), 1);
    ASSERT_NE(p.WriteString(nullptr, "Pllib32", folder.path().c_str()), 0);
  }
  // The list is built again without freeing it first, and entry 0 must change from the plain name
  // to the full path.
  QvInitCatalogList();
  EXPECT_EQ(QvCatalogModulePath(0), folder.path() + "\\PLCDLGJ.TBL");
  QvCatalogMessage m;
  EXPECT_TRUE(QvLoadCatalogMessage(kInformation, &m));
  // Loading a message opens the module, and the listed path must stay as it was.
  EXPECT_EQ(QvCatalogModulePath(0), folder.path() + "\\PLCDLGJ.TBL");
  QvFreeCatalogModules();

  // A configured folder without it: the plain name, which finds the suite's catalog beside
  // the program (it claims group 0x0401 with a warning as 0x0276) and never the one in the
  // current folder (an information message there).
  pel::testing::ScratchDir empty("nocatalog");
  {
    CQvProfile p;
    p.Open("Common\\SETUP\\Folder");
    p.WriteString(nullptr, "Pllib32", empty.path().c_str());
  }
  char cwd[4096] = {};
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  // The folder with the copy of catalog "a" becomes the current one as a decoy. Type 2 below is
  // the warning of the suite's own catalog; the decoy would give an information message.
  ASSERT_EQ(chdir(folder.path().c_str()), 0);
  QvInitCatalogList();
  EXPECT_TRUE(QvLoadCatalogMessage(kInformation, &m));
  EXPECT_EQ(m.type, 2);
  EXPECT_EQ(QvCatalogModulePath(0), "PLCDLGJ.TBL");
  // The checks since the first chdir are EXPECTs, so a failed one still reaches this line and
  // later tests keep their working folder.
  ASSERT_EQ(chdir(cwd), 0);
  // The plain name is loaded once more and the loader asked for the full file name, which shows
  // directly which file the name finds.
  HMODULE suite = LoadLibraryExA("PLCDLGJ.TBL", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(suite, nullptr);
  char file[4096] = {};
  GetModuleFileNameA(suite, file, sizeof file);
  EXPECT_EQ(std::string(file), std::string(PEL_BIN_DIR) + "/PLCDLGJ.TBL");
  FreeLibrary(suite);
  QvFreeCatalogModules();
}

TEST(QvCatalogList, AddsOncePerPathUpToElevenEntries) {
  QvFreeCatalogModules();
  QvInitCatalogList();
  // The four results differ: -10 for an empty or null path, 0 for an added one, 1 for one already
  // listed, -1 when the list is full.
  EXPECT_EQ(QvAddCatalogModule(""), -10);
  EXPECT_EQ(QvAddCatalogModule(nullptr), -10);
  EXPECT_EQ(QvAddCatalogModule("x1.TBL"), 0);
  EXPECT_EQ(QvAddCatalogModule("x1.TBL"), 1);
  EXPECT_EQ(QvAddCatalogModule("X1.TBL"), 0);  // the comparison keeps case
  // With the default entry, x1 and X1 already listed, x2 to x9 add eight more: 1 + 2 + 8 = 11, the
  // limit.
  for (int i = 2; i < 10; ++i) EXPECT_EQ(QvAddCatalogModule(("x" + std::to_string(i) + ".TBL").c_str()), 0);
  EXPECT_EQ(QvCatalogModuleCount(), 11);
  EXPECT_EQ(QvAddCatalogModule("one-more.TBL"), -1);
  QvFreeCatalogModules();
  EXPECT_EQ(QvCatalogModuleCount(), 0);
}

TEST_F(QvCatalog, ALaterCatalogOfTheSameGroupWinsAndABadHeaderIsNeverUsed) {
  QvMessageBoxInfo info;
  // The set number goes in by pointer because the call may correct it. Here 1 is valid and can be
  // used again for each call.
  int set = 1;
  QvPrepareMessageBox(kInformation, nullptr, &set, &info, nullptr);
  EXPECT_EQ(Text(info.lines[0]), "保存しました。");
  ASSERT_EQ(QvAddCatalogModule(Catalog("b").c_str()), 0);
  QvPrepareMessageBox(kInformation, nullptr, &set, &info, nullptr);
  EXPECT_EQ(Text(info.lines[0]), "second catalog");
  // The rejected catalog is added without an error, since adding does not judge the header. The
  // message must still come from "b", the last usable catalog of the group.
  ASSERT_EQ(QvAddCatalogModule(Catalog("bad").c_str()), 0);
  QvPrepareMessageBox(kInformation, nullptr, &set, &info, nullptr);
  EXPECT_EQ(Text(info.lines[0]), "second catalog");
  // A group nobody claims.
  QvPrepareMessageBox(0x05010001, nullptr, &set, &info, nullptr);
  EXPECT_TRUE(info.notFound);
}

TEST_F(QvCatalog, PlaceholdersGoInAtTheirBytePositions) {
  // A pair with a null name ends the array. The lower-case name still fills the catalog's PLACE01,
  // so names match without regard to case.
  QvPlaceholder pairs[] = {{"place01", "report.txt"}, {nullptr, nullptr}};
  QvMessageBoxInfo info;
  QvCatalogMessage m;
  int set = 1;
  QvPrepareMessageBox(kQuestion, pairs, &set, &info, &m);
  ASSERT_FALSE(info.notFound);
  ASSERT_EQ(info.lineCount, 2);
  EXPECT_EQ(Text(info.lines[0]), "「report.txt」を削除しますか？");  // CR dropped, LF splits
  EXPECT_EQ(Text(info.lines[1]), "元に戻せません。");
  EXPECT_EQ(m.values[0], "report.txt");

  struct Case {
    const char* name;
    const char* value;
    const char* line;
  } cases[] = {
      {nullptr, nullptr, "PLACE01Line oneOTHER"},  // no pairs: each shows its own name
      {"PLACE01", "", "<PLACE01>Line oneOTHER"},   // an empty value shows the name in brackets
      {"Other", "end", "PLACE01Line oneend"},      // one past the text's end is appended
  };
  for (auto& c : cases) {
    QvPlaceholder p[] = {{c.name, c.value}, {nullptr, nullptr}};
    // A case without a name passes a null pointer, which covers the call with no array at all and
    // not one that is merely empty.
    QvPrepareMessageBox(kEnds, c.name ? p : nullptr, &set, &info, nullptr);
    ASSERT_EQ(info.lineCount, 1) << c.line;
    EXPECT_EQ(Text(info.lines[0]), c.line);
  }
  QvPrepareMessageBox(kEmptySecond, nullptr, &set, &info, nullptr);
  ASSERT_EQ(info.lineCount, 1);
  EXPECT_EQ(Text(info.lines[0]), "Line one");
}

TEST_F(QvCatalog, ButtonSetsLabelsHelpAndResultCodes) {
  QvMessageBoxInfo info;
  int set = 1;
  QvPrepareMessageBox(kQuestion, nullptr, &set, &info, nullptr);
  ASSERT_EQ(info.buttonCount, 3);
  EXPECT_EQ(Text(info.buttons[0].label), "はい");
  // The key is kept apart from the label here. The box joins them when shown, so "はい" and "Y"
  // become "はい(&Y)".
  EXPECT_EQ(Text(info.buttons[0].key), "Y");
  EXPECT_EQ(Text(info.buttons[1].label), "いいえ");
  EXPECT_EQ(Text(info.buttons[2].label), "ﾍﾙﾌﾟ");
  EXPECT_EQ(Text(info.buttons[2].key), "H");
  EXPECT_EQ(info.defaultButton, 1);
  EXPECT_EQ(info.helpContext, 0x457u);
  EXPECT_EQ(info.helpCommand, static_cast<UINT>(HELP_CONTEXT));
  EXPECT_EQ(Text(info.helpPath), "kit.hlp>main");
  EXPECT_EQ(info.type, 3);
  // These calls name no message: they answer for the one prepared last, so a prepare call has to
  // come first.
  EXPECT_EQ(QvGetButtonResult(1, 1), 10);
  EXPECT_EQ(QvGetButtonResult(2, 1), 20);
  EXPECT_EQ(QvGetButtonResult(3, 2), 30);
  EXPECT_EQ(QvGetButtonResult(-1, 2), 1);
  EXPECT_EQ(QvGetButtonResult(6, 2), 0);
  EXPECT_EQ(QvGetDefaultButton(2), 2);
  EXPECT_EQ(QvGetAnswerButton(1), 2);

  set = 9;  // corrected to the first set
  // The two extra arguments replace the help context and file that the catalog gave, 0x457 and
  // kit.hlp>main.
  QvPrepareMessageBox(kQuestion, nullptr, &set, &info, nullptr, 0x99, "other.hlp");
  EXPECT_EQ(set, 1);
  EXPECT_EQ(info.helpContext, 0x99u);
  EXPECT_EQ(Text(info.helpPath), "other.hlp");

  set = -1;  // the kit's own single button
  QvPrepareMessageBox(kInformation, nullptr, &set, &info, nullptr);
  ASSERT_EQ(info.buttonCount, 1);
  EXPECT_EQ(Text(info.buttons[0].label), "確認");
  EXPECT_EQ(Text(info.buttons[0].key), "C");
  // Unlike 9, the value -1 is valid and is left as it is.
  EXPECT_EQ(set, -1);
  set = -1;
  QvPrepareMessageBox(kQuestion, nullptr, &set, &info, nullptr);
  // The question has help, so a help button joins the kit's single button and the count is two.
  ASSERT_EQ(info.buttonCount, 2);
  EXPECT_EQ(Text(info.buttons[1].label), "ﾍﾙﾌﾟ");
}

TEST_F(QvCatalog, FaultyRecordsCountAsNotFound) {
  ASSERT_EQ(QvAddCatalogModule(Catalog("bad").c_str()), 0);
  // The braced list needs one element type, so the bare literals are wrapped in DWORD to match the
  // constants.
  for (DWORD id : {kTooMany, kCut, kNoText, DWORD{0x04010000}, DWORD{0x04010999}}) {
    QvMessageBoxInfo info;
    int set = 1;
    QvPrepareMessageBox(id, nullptr, &set, &info, nullptr);
    EXPECT_TRUE(info.notFound) << std::hex << id;
    EXPECT_EQ(info.buttonCount, 0);
    // No watcher is set in this fixture, so nothing would press a button. The call has to return
    // -1 without opening a box.
    EXPECT_EQ(QvMessageBox(id), -1) << std::hex << id;
  }
  EXPECT_FALSE(QvMessageBoxShowing());
}

// ---- the boxes, scripted from a timer of their own once laid out

struct Script {
  // Steps are plain function pointers, so their lambdas cannot capture and must pass results out
  // through globals.
  std::vector<void (*)(HWND)> steps;
  size_t next = 0;
  int boxes = 0;
  HWND box = nullptr;
};
// A timer procedure receives no pointer of the caller's, so the script has to be global.
Script g_script;

void CALLBACK RunStep(HWND hwnd, UINT, UINT_PTR id, DWORD) {
  // One step runs per tick. The first tick after the last step stops the timer.
  if (g_script.next >= g_script.steps.size()) {
    KillTimer(hwnd, id);
    return;
  }
  // The index moves on before the step's body runs, so a tick that arrives while a step is pumping
  // messages goes to the next step and does not repeat this one.
  g_script.steps[g_script.next++](hwnd);
}

// The kit calls this for each box it shows, so the count also reveals a box that should not have
// appeared. The timer then fires from the box's own modal loop.
void Watch(CQvDialog* box) {
  ++g_script.boxes;
  g_script.box = box->m_hWnd;
  SetTimer(box->m_hWnd, 77, 1, RunStep);
}

// The click is posted, not sent, so the box handles it from its queue after the running step has
// returned.
void Click(HWND box, int id) { PostMessageA(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

struct ItemPlace {
  RECT r{};
  bool visible = false;
  std::string text;
};
// A missing item gives the same result as a hidden one: visible is false and the text is empty.
// The rectangle is in the parent's client coordinates, as GetWindowPlacement reports it for child
// windows.
ItemPlace Place(HWND box, int id) {
  ItemPlace p;
  CQvDialog* d = CQvDialog::FromWindow(box);
  CQvDlgItem* item = d ? d->FindItem(id) : nullptr;
  if (!item) return p;
  WINDOWPLACEMENT wp{};
  // GetWindowPlacement requires the structure's length to be set before the call.
  wp.length = sizeof wp;
  item->GetWindowPlacement(&wp);
  p.r = wp.rcNormalPosition;
  p.visible = item->IsWindowVisible();
  CString t;
  item->GetWindowText(t);
  p.text = static_cast<LPCSTR>(t);
  return p;
}

// What a step measures is copied here, because the box no longer exists once QvMessageBox has
// returned to the test.
struct Seen {
  std::string buttons[4];
  bool iconShown = false;
  int nested[3] = {0, 0, 0};
  int w = 0, h = 0, ch = 0;
  RECT window{}, icon{}, firstButton{}, line{};
  std::string line0;
  int boxesDuringNested = 0;
  bool hiddenUnused = true;
} g_seen;

class QvMessageBoxRun : public QvCatalog {
 protected:
  void SetUp() override {
    QvCatalog::SetUp();
    // Script and results are globals, so both are reset before the watcher can use them.
    g_script = Script{};
    g_seen = Seen{};
    QvSetMessageBoxWatcher(Watch);
    pel::user::ClearWinHelpCalls();
  }
  void TearDown() override {
    // The watcher goes first, so no later box is driven by this test's script.
    QvSetMessageBoxWatcher(nullptr);
    QvCatalog::TearDown();
  }
};

TEST_F(QvMessageBoxRun, TheQuestionShowsItsNameAndButtonsHelpKeepsItOpenAndTheChoiceGivesItsCode) {
  g_script.steps = {
      [](HWND box) {
        SIZE a = QvMeasureWindowText(box, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
        // The layout unit w is the average width of the 26 capitals, cut to a whole pixel, and h
        // is the text height. The expected positions are built from these two, so the test holds
        // for any font.
        g_seen.w = a.cx / 26;
        g_seen.h = a.cy;
        g_seen.ch = GetSystemMetrics(SM_CYSIZE) + 4;
        GetWindowRect(box, &g_seen.window);
        // Buttons have the ids 1008 to 1011 in order, so 1009 is the second and 1010 the help
        // button. A hidden one is recorded as empty text.
        for (int j = 0; j < 4; ++j) g_seen.buttons[j] = Place(box, 1008 + j).visible ? Place(box, 1008 + j).text : "";
        for (int id : {1002, 1007, 1011, 1013}) g_seen.hiddenUnused &= !Place(box, id).visible;
        ItemPlace icon = Place(box, 1014);
        g_seen.iconShown = icon.visible;
        g_seen.icon = icon.r;
        g_seen.firstButton = Place(box, 1008).r;
        g_seen.line = Place(box, 1000).r;
        g_seen.line0 = Place(box, 1000).text;
        pel::gdi::SaveWindowPng(box, std::string(PEL_BIN_DIR) + "/../qvkit_msgbox.png");
        // Asked for while the box is open: nothing is shown.
        g_seen.nested[0] = QvMessageBox(kQuestion);
        g_seen.nested[1] = QvMessageBox(kInformation);
        g_seen.nested[2] = QvMessageBox(kNotice);
        // A nested box would have called the watcher and raised this count to 2.
        g_seen.boxesDuringNested = g_script.boxes;
        Click(box, 1010);  // help
      },
      [](HWND box) { Click(box, 1009); },  // still open: the second button
  };
  QvPlaceholder pairs[] = {{"PLACE01", "report.txt"}, {nullptr, nullptr}};
  EXPECT_EQ(QvMessageBox(kQuestion, pairs, 1), 20);
  EXPECT_EQ(g_script.boxes, 1);
  EXPECT_EQ(g_seen.boxesDuringNested, 1);
  EXPECT_EQ(g_seen.nested[0], -1);  // a question asked over an open box is never consent
  EXPECT_EQ(g_seen.nested[1], 1);
  EXPECT_EQ(g_seen.nested[2], -1);
  EXPECT_EQ(g_seen.buttons[0], "はい(&Y)");
  EXPECT_EQ(g_seen.buttons[1], "いいえ(&N)");
  EXPECT_EQ(g_seen.buttons[2], "ﾍﾙﾌﾟ(&H)");
  EXPECT_EQ(g_seen.buttons[3], "");
  EXPECT_TRUE(g_seen.hiddenUnused);
  EXPECT_EQ(g_seen.line0, "「report.txt」を削除しますか？");
  EXPECT_TRUE(g_seen.iconShown);
  const int w = g_seen.w, h = g_seen.h;
  ASSERT_GT(w, 0);
  // The icon starts at 2w and is 32 pixels wide; with another gap of 2w the text starts at 4w +
  // 32.
  EXPECT_EQ(g_seen.icon.left, 2 * w);
  EXPECT_EQ(g_seen.icon.top, h);
  EXPECT_EQ(g_seen.line.left, 4 * w + 32);
  EXPECT_EQ(g_seen.firstButton.bottom - g_seen.firstButton.top, 2 * h);
  EXPECT_EQ(g_seen.firstButton.right - g_seen.firstButton.left, 12 * w);
  // Three buttons of 12w with two gaps and 4w of margin: 42w, wider than 29w.
  EXPECT_EQ(g_seen.window.right - g_seen.window.left, 42 * w);
  // Two lines take less than the icon's 32 pixels unless the font is large.
  const int height = 5 * h + g_seen.ch + 32 + std::max(0, 2 * h - 32);
  // With h = 16 two lines fill exactly 32 pixels and add nothing, giving 112 + ch. With h = 20
  // they need 8 more, giving 140 + ch.
  EXPECT_EQ(g_seen.window.bottom - g_seen.window.top, height);
  // The button is 2h high, which leaves a margin of h under it, above the ch allowance.
  EXPECT_EQ(g_seen.firstButton.top, height - 3 * h - g_seen.ch);
  auto help = pel::user::WinHelpCalls();
  ASSERT_EQ(help.size(), 1u);
  EXPECT_EQ(help[0].file, "kit.hlp>main");
  EXPECT_EQ(help[0].command, static_cast<UINT>(HELP_CONTEXT));
  EXPECT_EQ(help[0].data, 0x457u);
  EXPECT_FALSE(QvMessageBoxShowing());

  // What was drawn: the box's face, its text in black somewhere right of the icon.
  pel::testing::Picture picture;
  ASSERT_TRUE(pel::testing::ReadPng(std::string(PEL_BIN_DIR) + "/../qvkit_msgbox.png", &picture));
  EXPECT_EQ(picture.width, g_seen.window.right - g_seen.window.left);
  int dark = 0;
  // Counting starts at the text's left edge so the icon's own black pixels are left out. The mask
  // drops the top byte and compares colour only.
  for (int y = 0; y < picture.height; ++y)
    for (int x = 4 * w + 32; x < picture.width; ++x)
      if ((picture.At(x, y) & 0xFFFFFF) == 0) ++dark;
  EXPECT_GT(dark, 20);
}

TEST_F(QvMessageBoxRun, TheNarrowestBoxIsTwentyNineUnitsAndClosingWithoutAChoiceAnswersMinusOne) {
  g_script.steps = {[](HWND box) {
    SIZE a = QvMeasureWindowText(box, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    g_seen.w = a.cx / 26;
    g_seen.h = a.cy;
    g_seen.ch = GetSystemMetrics(SM_CYSIZE) + 4;
    GetWindowRect(box, &g_seen.window);
    g_seen.line = Place(box, 1000).r;
    g_seen.firstButton = Place(box, 1008).r;
    PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
  }};
  EXPECT_EQ(QvMessageBox(kInformation, nullptr, 1), -1);
  ASSERT_EQ(g_script.boxes, 1);
  const int w = g_seen.w, h = g_seen.h;
  EXPECT_EQ(g_seen.window.right - g_seen.window.left, 29 * w);  // 2 x 12w + w + 4w
  EXPECT_EQ(g_seen.window.bottom - g_seen.window.top, 5 * h + g_seen.ch + 32);
  // The terms in ch cancel and leave 2h + 32. With h = 16 the buttons start at 64 and the single
  // line at 32 - 8 = 24.
  const int top = 5 * h + g_seen.ch + 32 - 3 * h - g_seen.ch;
  EXPECT_EQ(g_seen.firstButton.top, top);
  EXPECT_EQ(g_seen.line.top, top / 2 - h / 2);  // one line: centred above the buttons
}

TEST_F(QvMessageBoxRun, AutomaticAnsweringSkipsQuestionsAndNoticesButNotErrors) {
  QvSetMessageBoxAutoAnswer(TRUE);
  EXPECT_EQ(QvMessageBox(kQuestion, nullptr, 1), 20);  // the set's answer button, 2
  EXPECT_EQ(QvMessageBox(kQuestion, nullptr, 2), 10);
  EXPECT_EQ(QvMessageBox(kQuestion, nullptr, -1), 1);
  EXPECT_EQ(QvMessageBox(0x0401027D), 1);  // no button sets: 1
  EXPECT_EQ(QvMessageBox(kNotice), -1);
  // Watch is still set, so a count of 0 proves that none of the calls above opened a box.
  EXPECT_EQ(g_script.boxes, 0);
  // This watcher posts the click on the first button at once and needs no timer or script.
  QvSetMessageBoxWatcher([](CQvDialog* box) {
    ++g_script.boxes;
    Click(box->m_hWnd, 1008);
  });
  EXPECT_EQ(QvMessageBox(kEnds, nullptr, 1), 10);  // an error is still shown and answered
  EXPECT_EQ(g_script.boxes, 1);
  // The call returns the previous setting, and switching it off keeps later tests from being
  // answered automatically.
  EXPECT_TRUE(QvSetMessageBoxAutoAnswer(FALSE));
}

TEST(QvKitResources, TheBoxesTemplatesAndLabelsAreTheKitsOwn) {
  int length = 0;
  LPCSTR ok = pel::user::TableString(QvKitResources(), 65323, &length);
  ASSERT_NE(ok, nullptr);
  // The string's first character is the key and the rest the label, so "C確認" gives the "C" and
  // "確認" seen on the kit's own button. The help string below has no key in front.
  EXPECT_EQ(std::string(ok, static_cast<size_t>(length)), "C確認");
  LPCSTR help = pel::user::TableString(QvKitResources(), 65324, &length);
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(std::string(help, static_cast<size_t>(length)), "ﾍﾙﾌﾟ");
}

// Last: once started, the test clock drives this process's window timers.
// A notice that lets its test move the clock from its own queue.
class SteppedNotice : public CQvTimedMessageDialog {
 public:
  using CQvTimedMessageDialog::CQvTimedMessageDialog;
  // The message's wParam is the number of milliseconds to move the clock.
  static constexpr UINT kAdvance = WM_APP + 9;
  std::vector<bool> openAt;
  // Posted messages wait until the dialog runs its loop and are then taken in order: the two keys,
  // 1999 ms, then 1 ms.
  BOOL OnInitDialog() override {
    BOOL r = CQvTimedMessageDialog::OnInitDialog();
    ::PostMessageA(m_hWnd, WM_COMMAND, IDOK, 0);  // Enter and Escape do nothing
    ::PostMessageA(m_hWnd, WM_COMMAND, IDCANCEL, 0);
    ::PostMessageA(m_hWnd, kAdvance, 1999, 0);
    ::PostMessageA(m_hWnd, kAdvance, 1, 0);
    return r;
  }
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == kAdvance) {
      // The state is noted before the clock moves, so the second entry shows the notice at 1999
      // ms. DialogEnded is asked as well because a dialog that has ended can still have a window
      // for a while.
      openAt.push_back(IsWindow(m_hWnd) && !pel::user::DialogEnded(m_hWnd, nullptr));
      if (openAt.size() == 1) pel::gdi::SaveWindowPng(m_hWnd, std::string(PEL_BIN_DIR) + "/../qvkit_notice.png");
      pel::win32::AdvanceTestClock(wParam);
      return 0;
    }
    return CQvTimedMessageDialog::WindowProc(msg, wParam, lParam);
  }
};

TEST_F(QvMessageBoxRun, TheTimedNoticeClosesAfterTwoSecondsOfTheTestClockOnly) {
  ASSERT_TRUE(pel::win32::StartTestClock(10000));
  QvMessageBoxInfo info;
  int set = 1;
  QvPrepareMessageBox(kNotice, nullptr, &set, &info, nullptr);
  ASSERT_EQ(info.type, 5);
  SteppedNotice notice(info);
  // The value 2 is also IDCANCEL, so the result alone would not show that the posted cancel was
  // ignored; the openAt check does.
  EXPECT_EQ(notice.DoModal(), 2);
  // Open after the keys and after 1999 ms; closed by its timer once 2000 ms had passed.
  EXPECT_EQ(notice.openAt, (std::vector<bool>{true, true}));

  // Through the entry: shown once, and a notice answers -1.
  g_script = Script{};
  g_script.steps = {[](HWND) { pel::win32::AdvanceTestClock(2000); }};
  // Window timers now follow the test clock, so the watcher moves it the full 2000 ms itself and
  // does not rely on a script timer.
  QvSetMessageBoxWatcher([](CQvDialog* box) {
    ++g_script.boxes;
    PostMessageA(box->m_hWnd, SteppedNotice::kAdvance, 0, 0);
    pel::win32::AdvanceTestClock(2000);
  });
  EXPECT_EQ(QvMessageBox(kNotice), -1);
  EXPECT_EQ(g_script.boxes, 1);
}

// gtest runs the tests of one suite together, so in the default order this one runs before the
// test clock is started.
TEST_F(QvCatalog, TheKitsTerminationFreesTheModulesAndTheCurrentMessage) {
  QvKitInitialize(nullptr);
  QvMessageBoxInfo info;
  int set = 1;
  QvPrepareMessageBox(kQuestion, nullptr, &set, &info, nullptr);
  // The code 10 shows that a message is held before termination, which gives the 0 afterwards its
  // meaning.
  ASSERT_EQ(QvGetButtonResult(1, 1), 10);
  QvKitTerminate();
  EXPECT_EQ(QvCatalogModuleCount(), 0);
  EXPECT_EQ(QvGetButtonResult(1, 1), 0);
  // The next box starts the list again.
  EXPECT_EQ(QvMessageBox(0x05010001), -1);
  // The new list holds only the default entry; catalog "a" from SetUp is not added again.
  EXPECT_EQ(QvCatalogModuleCount(), 1);
  // And the next termination frees that list too.
  QvKitInitialize(nullptr);
  QvKitTerminate();
  EXPECT_EQ(QvCatalogModuleCount(), 0);
}

}  // namespace
