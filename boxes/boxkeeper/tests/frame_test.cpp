// The main frame as the application makes it: menu 128 with the commands' texts and ids, the
// document's commands reached through it, and the enabling rules shown in the menu.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "dialogsteps.h"
#include "document.h"
#include "frame.h"
#include "managertest.h"
#include "gdi/gdi.h"
#include "view.h"
#include "support.h"
#include "user/menus.h"

namespace boxkeeper {
namespace {

using testing::DialogSteps;
using testing::Recorder;

std::string Text(HMENU menu, UINT item, UINT by) {
  char text[128] = {};
  GetMenuStringA(menu, item, text, sizeof text, by);
  return text;
}

bool Grayed(HMENU menu, UINT item, UINT by = MF_BYCOMMAND) {
  return (GetMenuState(menu, item, by) & (MF_GRAYED | MF_DISABLED)) != 0;
}

// The queue emptied as the program's loop does (a paint left undispatched would come back).
void DrainMessages() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
}

class Frame : public testing::ManagerTest {
 protected:
  void SetUp() override {
    line = "other.hfr /p printer";  // read by the parser, and ignored
    ManagerTest::SetUp();
    if (HasFatalFailure()) return;
    bar = ::GetMenu(frame->m_hWnd);
    ASSERT_NE(bar, nullptr);
  }
  void TearDown() override {
    ManagerTest::TearDown();
    DrainMessages();
  }
  // A box with one source, current, kept in memory only.
  CInfoBox* AddCurrentBox() {
    CInfoBox* added = testing::AddBox(*doc, 7, 3);
    doc->SelectBox(added->id);
    return added;
  }
  // Chooses the item of bar menu `position` whose mnemonic is `key`, as the keyboard does;
  // 0 when nothing could be chosen.
  UINT Choose(int position, char key) {
    PostMessageA(frame->m_hWnd, WM_CHAR, static_cast<WPARAM>(key), 0);
    PostMessageA(frame->m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0);
    UINT chosen = static_cast<UINT>(
        TrackPopupMenu(GetSubMenu(bar, position), TPM_RETURNCMD, 10, 10, 0, frame->m_hWnd, nullptr));
    DrainMessages();
    return chosen;
  }

  HMENU bar = nullptr;
};

TEST_F(Frame, CarriesTheMenuOfTheCommands) {
  const char* const menus[] = {"ファイル(&F)", "編集(&E)", "表示(&V)", "スケジュール(&S)", "ツール(&T)", "ヘルプ(&H)"};
  ASSERT_EQ(GetMenuItemCount(bar), 6);
  for (UINT i = 0; i < 6; ++i) EXPECT_EQ(Text(bar, i, MF_BYPOSITION), menus[i]) << i;

  const struct {
    UINT id;
    const char* text;
  } items[] = {
      {32773, "新規作成(&N)..."},
      {32802, "対話形式で新規作成(&I)..."},
      {32817, "登録情報から作成(&M)..."},
      {32816, "登録情報の取り込み(&L)..."},
      {32815, "登録情報の書き出し(&E)..."},
      {32803, "更新対象の追加(&A)..."},
      {32774, "更新対象の解除(&Q)"},
      {32775, "情報ボックスの削除(&D)"},
      {32805, "プロパティ(&R)..."},
      {32786, "切り替え(&S)..."},
      {32807, "情報ボックスへ追加(&A)\tCtrl+I"},
      {32777, "情報ボックスから削除(&D)\tDelete"},
      {32778, "収集方法の変更(&C)...\tCtrl+S"},
      {32781, "最新の情報に更新(&R)\tF5"},
      {32791, "スケジュール処理の設定(&A)..."},
      {32787, "いますぐ更新する(&U)"},
      {32788, "いますぐ再作成する(&R)"},
      {32790, "スケジュール処理の停止(&S)"},
      {32792, "スケジュール処理の再開(&R)"},
      {32794, "ブラウザの選択(&B)..."},
      {32809, "リンク集(&L)..."},
      {32793, "メールの情報取得の設定(&M)..."},
      {32796, "通信ログの情報取得の設定(&L)..."},
      {32810, "インターネットオプション(&O)..."},
      {32804, "情報源一覧(&I)"},
      {32798, "オプション(&O)..."},
  };
  for (const auto& item : items) EXPECT_EQ(Text(bar, item.id, MF_BYCOMMAND), item.text) << item.id;

  // The schedule menu's commands, and the source-column switch as the view menu's second item.
  HMENU schedule = GetSubMenu(bar, kScheduleMenuPosition);
  EXPECT_EQ(GetMenuItemID(schedule, 0), 32791u);
  HMENU view = GetSubMenu(bar, 2);
  EXPECT_EQ(GetMenuItemID(view, 0), 32804u);
  EXPECT_EQ(Text(view, 1, MF_BYPOSITION), "情報源一覧の切り替え(&K)");
  EXPECT_EQ(GetMenuItemID(GetSubMenu(view, 1), 3), 32785u);
}

// The enabling rules reach the menu when a pop-up opens, and a chosen item runs the document's
// command; a greyed one cannot be chosen, and its command sent anyway is dropped.
TEST_F(Frame, MenuShowsTheRulesAndRunsTheDocumentsCommands) {
  HMENU file = GetSubMenu(bar, 0);
  HMENU schedule = GetSubMenu(bar, kScheduleMenuPosition);
  doc->currentBox = nullptr;
  frame->SendMessage(WM_INITMENU, reinterpret_cast<WPARAM>(bar));
  frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file));
  frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(schedule));
  EXPECT_TRUE(Grayed(file, kDelete));
  EXPECT_TRUE(Grayed(file, kRelease));
  EXPECT_TRUE(Grayed(bar, kScheduleMenuPosition, MF_BYPOSITION));
  EXPECT_EQ(doc->scheduleMenuState, 1);
  EXPECT_TRUE(Grayed(schedule, kUpdateNow));
  EXPECT_FALSE(Grayed(schedule, kStartScheduler));  // the scheduler does not run here
  EXPECT_TRUE(Grayed(schedule, kStopScheduler));
  EXPECT_FALSE(Grayed(file, kWizard));  // always allowed
  EXPECT_FALSE(Grayed(file, kExit));

  EXPECT_EQ(Choose(0, 'd'), 0u);
  frame->SendMessage(WM_COMMAND, kDelete);
  EXPECT_TRUE(recorder.shown.empty());

  CInfoBox* box = AddCurrentBox();
  frame->SendMessage(WM_INITMENU, reinterpret_cast<WPARAM>(bar));
  frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(schedule));
  EXPECT_FALSE(Grayed(bar, kScheduleMenuPosition, MF_BYPOSITION));
  EXPECT_EQ(doc->scheduleMenuState, 0);
  EXPECT_FALSE(Grayed(schedule, kUpdateNow));
  EXPECT_FALSE(Grayed(schedule, kRebuildNow));

  // Choosing the delete item asks first; No keeps the box.
  recorder.answers[3280] = IDNO;
  UINT chosen = Choose(0, 'd');
  EXPECT_FALSE(Grayed(file, kDelete));
  ASSERT_EQ(chosen, static_cast<UINT>(kDelete));
  frame->SendMessage(WM_COMMAND, chosen);
  ASSERT_EQ(recorder.shown.size(), 1u);
  EXPECT_EQ(recorder.shown[0], 3280u);
  EXPECT_NE(recorder.texts[0].find("Box7"), std::string::npos);
  EXPECT_EQ(doc->currentBox, box);

  // A busy box: update now is greyed in the menu and its command does nothing.
  box->record.Status = 2;
  frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(schedule));
  EXPECT_TRUE(Grayed(schedule, kUpdateNow));
  recorder.shown.clear();
  frame->SendMessage(WM_COMMAND, kUpdateNow);
  EXPECT_TRUE(recorder.shown.empty());
  box->record.Status = 3;
}

// Every dialog of the manager opened through its command, as a user opens it: dumped, its
// ground, caption band and frame checked on the picture, and the frame active again once it
// has closed.
TEST_F(Frame, EveryDialogOfTheManagerLooksLikeADialogAndHandsTheFrameBack) {
  const struct {
    UINT command;
    const char* caption;  // the start of the dialog's title
    int nested = 0;       // a button of it that opens a dialog of its own, looked at as well
    const char* nestedCaption = "";
    const char* source = nullptr;  // the name of the source row selected first
  } cases[] = {
      {kNewBox, "情報ﾎﾞｯｸｽの新規作成"},
      {kProperties, "Box7のﾌﾟﾛﾊﾟﾃｨ"},
      {kSwitch, "情報ﾎﾞｯｸｽの切り替え"},
      {kBrowsers, "ブラウザの選択"},
      {kMailPrograms, "メールの情報取得の設定"},
      {kLogDefinitions, "通信ﾛｸﾞの情報取得の設定"},
      {kInternetOptions, ""},
      {kOptions, "ｵﾌﾟｼｮﾝ"},
      {kAbout, "ﾊﾞｰｼﾞｮﾝ情報"},
      {kAddExisting, "更新対象の追加"},
      {kFromRegistration, ""},
      {kImportRegistration, ""},
      {kExportRegistration, ""},
      {kScheduleList, "Box7のｽｹｼﾞｭｰﾙ処理の設定一覧", 1003, "ｽｹｼﾞｭｰﾙ処理の追加"},
      // The collection method of each kind of source that has one.
      {kChangeCollection, "例のサイトの収集方法の変更", 0, "", "例のサイト"},
      {kChangeCollection, "ブックマーク:仕事の収集方法の変更", 0, "", "ブックマーク:仕事"},
      {kChangeCollection, "/", 0, "", "C:\\資料"},  // the default C: shown as the Linux path
  };
  // The box and its sources selected in the views as a user selects them: the commands on a
  // box and on a source follow the rows.
  CInfoBox* box = AddCurrentBox();
  ASSERT_TRUE(CreateDirectoryA("C:\\資料", nullptr));  // a folder source is changed only while it exists
  std::map<std::string, CBoxSource*> sources;
  for (int kind : {0, 1, 2}) {
    auto s = std::make_unique<CBoxSource>();
    s->kind = kind == 2 ? sourcepath::kKindFolder : sourcepath::kKindWeb;
    s->name = kind == 0 ? "例のサイト" : kind == 1 ? "ブックマーク:仕事" : "C:\\資料";
    s->url = kind == 2 ? "file:///C:/資料/" : kind == 1 ? "http://www.example.com/links/" : "http://www.example.com/";
    s->webOptions.type = kind == 1 ? 2 : 0;
    const std::string name = s->name;
    sources[name] = box->AddSource(std::move(s));
  }
  CKVTLDBView* view = frame->BoxView();
  view->AddBoxRow(box->id, TRUE);
  view->RefreshLists(12);
  auto selectSource = [&](CBoxSource* source) {
    LVFINDINFOA find{LVFI_PARAM, nullptr, reinterpret_cast<LPARAM>(source), {}, 0};
    const int row = view->SourceList().FindItem(&find);
    ASSERT_GE(row, 0);
    view->SelectRow(view->SourceList(), row);
    ASSERT_EQ(doc->currentSource, source);
  };
  DrainMessages();
  ASSERT_EQ(GetActiveWindow(), frame->m_hWnd);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    SCOPED_TRACE(c.source ? c.source : "");
    if (c.source) selectSource(sources.at(c.source));
    std::string seen, faults, nestedSeen, nestedFaults;
    bool dumped = false;
    {
      auto look = [&](const char* caption, std::string& title, std::string& found) {
        HWND d = DialogSteps::FindDialog(caption);
        if (!d) return d;
        char text[128] = {};
        GetWindowTextA(d, text, sizeof text);
        title = text;
        found = pel::gdi::LookFaults(d);
        return d;
      };
      std::vector<std::function<void()>> script{[&] {
        HWND d = look(c.caption, seen, faults);
        if (!d) return;
        const std::string png = ::testing::TempDir() + "look-" + std::to_string(c.command) + ".png";
        dumped = pel::gdi::SaveWindowPng(d, png);
        remove(png.c_str());
        DialogSteps::Click(d, c.nested ? c.nested : IDCANCEL);
      }};
      if (c.nested) {
        script.push_back([&] {
          if (HWND d = look(c.nestedCaption, nestedSeen, nestedFaults)) DialogSteps::Click(d, IDCANCEL);
        });
        script.push_back([&] {
          if (HWND d = DialogSteps::FindDialog(c.caption)) DialogSteps::Click(d, IDCANCEL);
        });
      }
      DialogSteps steps(script);
      frame->SendMessage(WM_COMMAND, c.command, 0);
      DrainMessages();
    }
    EXPECT_FALSE(seen.empty()) << "no dialog";
    EXPECT_EQ(seen.compare(0, strlen(c.caption), c.caption), 0) << seen;
    EXPECT_EQ(faults, "") << seen;
    EXPECT_TRUE(dumped);
    if (c.nested) {
      EXPECT_EQ(nestedSeen.compare(0, strlen(c.nestedCaption), c.nestedCaption), 0) << nestedSeen;
      EXPECT_EQ(nestedFaults, "") << nestedSeen;
    }
    EXPECT_EQ(GetActiveWindow(), frame->m_hWnd) << seen;
  }
}


}  // namespace
}  // namespace boxkeeper
