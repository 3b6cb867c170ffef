// The control window's commands as a user gives them: the hot keys through the accelerator
// table, the find dialog driven by its controls (modeless and modal), find next and previous,
// the hot-key list, blinking switched off and on, and the refresh stop.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "gdi/gdi.h"
#include "loadhelpers.h"
#include "pagepane/htmanimate.h"
#include "pagepane/htmcommands.h"
#include "pagepane/htmctrlauto.h"
#include "pagepane/htmimgelem.h"
#include "pagepane/htmview.h"
#include "user/controls.h"
#include "user/dialogs.h"
#include "user/placement.h"
#include "user/resources.h"

namespace {

CRURUrizareCtrl* g_closed = nullptr;
int g_bans = 0;

class ControlCommands : public Loading {
 protected:
  void SetUp() override {
    Loading::SetUp();
    HtmViewStandIns::Message() = [this](const char* text, const char*, UINT) { messages.push_back(text); };
    closeViewers = HtmCommandOutside::CloseChildViewers();
    toggleBan = HtmCommandOutside::ToggleNewWindowBan();
    HtmCommandOutside::CloseChildViewers() = [](CRURUrizareCtrl* c) { g_closed = c; };
    HtmCommandOutside::ToggleNewWindowBan() = [] { ++g_bans; };
  }
  void TearDown() override {
    HtmViewStandIns::Message() = nullptr;
    HtmCommandOutside::CloseChildViewers() = closeViewers;
    HtmCommandOutside::ToggleNewWindowBan() = toggleBan;
    Loading::TearDown();
  }
  // The page written into the root frame, laid out.
  void Write(const std::string& html) {
    CHtmPageStream* stream = Top().LoadFrameSet("text/html");
    ASSERT_NE(stream, nullptr);
    ASSERT_GT(stream->Write(html.data(), int(html.size())), 0);
    stream->SetEOF();
    ASSERT_TRUE(PumpUntil([&] { return Top().m_bLayoutDone && Top().View().m_nLines > 0; }, 15000));
    PumpFor(100);
  }
  // A key through the control's hot keys, with the modifiers held.
  BOOL Press(WPARAM key, std::vector<int> held) {
    for (int vk : held) pel::user::SetKeyDown(vk, true);
    MSG m{Top().GetViewHwnd(), WM_KEYDOWN, key, 0, 0, {}};
    const BOOL taken = control.PreTranslateMessage(&m);
    for (int vk : held) pel::user::SetKeyDown(vk, false);
    return taken;
  }
  // The selected text of the root view.
  std::string Selected() {
    HGLOBAL block = Top().View().CopyToClipboard();
    if (!block) return "";
    std::string text(static_cast<const char*>(GlobalLock(block)));
    GlobalUnlock(block);
    GlobalFree(block);
    return text;
  }
  int32_t SelectionStart() { return Top().View().m_selection.first; }

  std::vector<std::string> messages;
  void (*closeViewers)(CRURUrizareCtrl*) = nullptr;
  void (*toggleBan)() = nullptr;
};

constexpr WPARAM kF3 = 0x72;
const std::vector<int> kCtrlAlt{VK_CONTROL, VK_MENU}, kCtrlAltShift{VK_CONTROL, VK_MENU, VK_SHIFT};

TEST_F(ControlCommands, HotKeysChangeTheModuleAndScriptStateAsTheTableSays) {
  g_closed = nullptr;
  g_bans = 0;
  const DWORD refresh = HtmRefreshWord();
  struct Case {
    const char* what;
    WPARAM key;
    std::vector<int> held;
    std::function<bool()> holds;
  } cases[] = {
      {"Ctrl+Alt+O stops refreshes", 'O', kCtrlAlt, [&] { return (HtmRefreshWord() & 1) != (refresh & 1); }},
      {"and again lets them act", 'O', kCtrlAlt, [&] { return HtmRefreshWord() == refresh; }},
      {"Ctrl+Alt+Shift+B: no blinking from now on", 'B', kCtrlAltShift, [] { return HtmNoBlinking(); }},
      {"and back", 'B', kCtrlAltShift, [] { return !HtmNoBlinking(); }},
      {"Ctrl+Alt+Shift+J suppresses scripts", 'J', kCtrlAltShift,
       [&] { return control.m_scriptHost.SuspendFlags() == 1; }},
      {"and lets them run", 'J', kCtrlAltShift, [&] { return control.m_scriptHost.SuspendFlags() == 0; }},
      {"Ctrl+Alt+J pauses the running script", 'J', kCtrlAlt, [&] { return control.m_scriptHost.SuspendFlags() == 4; }},
      {"Ctrl+Alt+Y closes this control's script windows", 'Y', kCtrlAlt, [&] { return g_closed == &control; }},
      {"Ctrl+Alt+Shift+Y toggles the ban", 'Y', kCtrlAltShift, [] { return g_bans == 1; }},
      {"Ctrl+Alt+Shift+D does nothing", 'D', kCtrlAltShift,
       [&] { return HtmRefreshWord() == refresh && !HtmNoBlinking() && g_bans == 1; }},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(Press(c.key, c.held)) << c.what;
    EXPECT_TRUE(c.holds()) << c.what;
  }
  control.m_scriptHost.SetSuspendFlags(0);
}

TEST_F(ControlCommands, FindDialogSearchesWithItsEntriesAndKeepsThemForTheNextOpening) {
  Write("<p>Alpha one alpha two ALPHA three</p>");
  CHtmFindDialog& find = control.FindDialog();
  pel::user::ClearWinHelpCalls();
  HWND d = find.Create(&control, nullptr);
  ASSERT_TRUE(d);
  char caption[64] = {};
  GetWindowTextA(d, caption, sizeof caption);
  EXPECT_STREQ(caption, "検索");
  // It starts empty, downwards, without match options, and cannot search yet.
  EXPECT_EQ(IsDlgButtonChecked(d, 256), BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(d, 255), BST_UNCHECKED);
  for (int id : {257, 258, 259}) EXPECT_EQ(IsDlgButtonChecked(d, id), BST_UNCHECKED);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 261)));
  SetDlgItemTextA(d, 260, "alpha");
  SendMessageA(d, WM_COMMAND, MAKEWPARAM(260, EN_CHANGE), LPARAM(GetDlgItem(d, 260)));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 261)));
  if (const char* dir = std::getenv("PAGEPANE_PAGE_DUMP")) pel::gdi::SaveWindowPng(d, std::string(dir) + "/find.png");
  // Without case: every form in turn, the focus back on the text.
  std::vector<std::string> hits;
  std::vector<int32_t> starts;
  for (int i = 0; i < 3; ++i) {
    SendMessageA(d, WM_COMMAND, 261, 0);
    hits.push_back(Selected());
    starts.push_back(SelectionStart());
    EXPECT_EQ(GetFocus(), GetDlgItem(d, 260));
  }
  EXPECT_EQ(hits, (std::vector<std::string>{"Alpha", "alpha", "ALPHA"}));
  EXPECT_LT(starts[0], starts[1]);
  EXPECT_LT(starts[1], starts[2]);
  // Past the last one: the message, and the next search starts at the top again.
  SendMessageA(d, WM_COMMAND, 261, 0);
  EXPECT_EQ(messages, (std::vector<std::string>{"検索項目は見つかりませんでした。"}));
  // With case: only the lower-case one; upwards from there finds nothing above it.
  CheckDlgButton(d, 257, BST_CHECKED);
  SendMessageA(d, WM_COMMAND, 261, 0);
  EXPECT_EQ(Selected(), "alpha");
  EXPECT_EQ(find.m_bMatchCase, TRUE);
  CheckDlgButton(d, 256, BST_UNCHECKED);
  CheckDlgButton(d, 255, BST_CHECKED);
  SendMessageA(d, WM_COMMAND, 261, 0);
  EXPECT_EQ(find.m_nDirection, 0);
  EXPECT_EQ(messages.size(), 2u);
  // Help: the button and the framework's help request open the same topic.
  SendMessageA(d, WM_COMMAND, 271, 0);
  SendMessageA(d, WM_HELP, 0, 0);
  SendMessageA(GetDlgItem(d, 260), WM_KEYF1, 0, 0);  // F1 in the text field
  const auto calls = pel::user::WinHelpCalls();
  ASSERT_EQ(calls.size(), 3u);
  for (const auto& c : calls) {
    EXPECT_EQ(c.file, "pagepane.hlp>proc1");
    EXPECT_EQ(c.command, UINT(HELP_CONTEXT));
    EXPECT_EQ(c.data, 1218u);
  }
  SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
  DestroyWindow(d);
  // Opened again: the last text and options.
  d = find.Create(&control, nullptr);
  char text[300] = {};
  GetDlgItemTextA(d, 260, text, sizeof text);
  EXPECT_STREQ(text, "alpha");
  EXPECT_EQ(IsDlgButtonChecked(d, 257), BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(d, 255), BST_CHECKED);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 261)));
  // The text holds at most 256 characters, a double-byte one counting once.
  std::string wide;
  for (int i = 0; i < 150; ++i) wide += "語";
  SetDlgItemTextA(d, 260, (std::string(200, 'x') + wide).c_str());
  SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
  EXPECT_EQ(find.m_strText, std::string(200, 'x') + wide.substr(0, 56 * 2));
  DestroyWindow(d);
}

// F3 and Shift+F3 search with the dialog's entries; with an empty text they do nothing.
TEST_F(ControlCommands, FindNextAndPreviousFollowTheDialogsText) {
  Write("<p>word one word two word three</p>");
  EXPECT_FALSE(control.CanRunCommand(kHtmKeyFindNext));
  EXPECT_TRUE(Press(kF3, {}));
  EXPECT_EQ(Selected(), "");
  EXPECT_TRUE(messages.empty()) << "nothing searched, nothing reported";
  control.FindDialog().m_strText = "word";
  EXPECT_TRUE(control.CanRunCommand(kHtmKeyFindNext));
  std::vector<int32_t> starts;
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(Press(kF3, {}));
    starts.push_back(SelectionStart());
  }
  EXPECT_EQ(Selected(), "word");
  EXPECT_LT(starts[0], starts[1]);
  EXPECT_LT(starts[1], starts[2]);
  EXPECT_TRUE(Press(kF3, {VK_SHIFT}));
  EXPECT_EQ(SelectionStart(), starts[1]) << "Shift+F3 goes back to the one before";
}

// Modal: Ctrl+F opens the find dialog over the control, Ctrl+Alt+Shift+H the hot-key list;
// a timer of the thread looks at each and closes it.
std::string g_seen;
void CALLBACK CloseFind(HWND, UINT, UINT_PTR id, DWORD) {
  HWND d = FindWindowA(nullptr, "検索");
  if (!d) return;
  KillTimer(nullptr, id);
  char text[300] = {};
  GetDlgItemTextA(d, 260, text, sizeof text);
  g_seen = text;
  SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
}
void CALLBACK CloseList(HWND, UINT, UINT_PTR id, DWORD) {
  HWND d = FindWindowA(nullptr, "ひ ・ み ・ つ");
  if (!d) return;
  KillTimer(nullptr, id);
  std::string text(4096, '\0');
  text.resize(GetDlgItemTextA(d, 292, text.data(), int(text.size())));
  g_seen = text;
  if (const char* dir = std::getenv("PAGEPANE_PAGE_DUMP")) pel::gdi::SaveWindowPng(d, std::string(dir) + "/hotkeys.png");
  SendMessageA(d, WM_COMMAND, IDOK, 0);
}

TEST_F(ControlCommands, CtrlFAndTheHotKeyListOpenModally) {
  control.FindDialog().m_strText = "kept";
  g_seen.clear();
  SetTimer(nullptr, 0, 20, &CloseFind);
  EXPECT_TRUE(Press('F', {VK_CONTROL}));
  EXPECT_EQ(g_seen, "kept");
  g_seen.clear();
  SetTimer(nullptr, 0, 20, &CloseList);
  EXPECT_TRUE(Press('H', kCtrlAltShift));
  EXPECT_EQ(g_seen, HtmHotKeyListText());
  // Fifteen lines; F, T, R and MM are listed though no key does them.
  size_t lines = 1;
  for (size_t at = g_seen.find("\r\n"); at != std::string::npos; at = g_seen.find("\r\n", at + 2)) ++lines;
  EXPECT_EQ(lines, 15u);
  EXPECT_NE(g_seen.find("Ctrl + Alt + MM         訪問先／キャッシュの管理状況表示"), std::string::npos);
  // The host's browser command 206 opens the same dialog of its control.
  auto* automation = new CHtmControlAuto;
  ASSERT_TRUE(automation->Create(nullptr, {0, 0, 320, 240}));
  automation->Control().FindDialog().m_strText = "via 206";
  g_seen.clear();
  SetTimer(nullptr, 0, 20, &CloseFind);
  EXPECT_EQ(automation->ExecBrowserCmd(206, 0, 0), 0);
  EXPECT_EQ(g_seen, "via 206");
  automation->Release();
}

TEST_F(ControlCommands, BlinkingStopsAndStartsAgainInEveryView) {
  Write("<p><blink>blinking</blink> text</p>");
  CHtmView& view = Top().View();
  ASSERT_TRUE(PumpUntil([&] { return view.m_nBlinkState == 2; }, 5000)) << "the page blinks";
  EXPECT_TRUE(Press('B', kCtrlAlt));
  EXPECT_NE(view.m_nBlinkState, 2) << "the timer stopped";
  EXPECT_EQ(view.Painter().m_nBlinkPhase, 0) << "the text stays visible";
  PumpFor(200);
  EXPECT_NE(view.m_nBlinkState, 2) << "a paint does not start it again";
  EXPECT_TRUE(Press('B', kCtrlAlt));
  EXPECT_TRUE(PumpUntil([&] { return view.m_nBlinkState == 2; }, 5000));
  // The module switch stops it too and keeps Ctrl+Alt+B from starting it.
  EXPECT_TRUE(Press('B', kCtrlAltShift));
  EXPECT_NE(view.m_nBlinkState, 2);
  EXPECT_TRUE(Press('B', kCtrlAlt));
  PumpFor(200);
  EXPECT_NE(view.m_nBlinkState, 2);
  EXPECT_TRUE(Press('B', kCtrlAltShift));
  EXPECT_TRUE(PumpUntil([&] { return view.m_nBlinkState == 2; }, 5000));
}

// Ctrl+Alt+O while a page asks to be refreshed: no refresh comes; pressed again, the next
// tick of the refresh timer acts.
TEST_F(ControlCommands, TheRefreshStopHoldsThePagesRefreshUntilPressedAgain) {
  HtmRefreshWord() = 0;
  std::vector<std::string> asked;
  host.onDrawRequest = [&](const char* url, const char*, LONG) { asked.push_back(url); };
  Write("<html><head><meta http-equiv=refresh content=\"1; url=http://127.0.0.1:1/next\"></head><p>page</p></html>");
  EXPECT_TRUE(Press('O', kCtrlAlt));
  PumpFor(2500);
  EXPECT_TRUE(asked.empty()) << "stopped";
  EXPECT_TRUE(Press('O', kCtrlAlt));
  EXPECT_TRUE(PumpUntil([&] { return !asked.empty(); }, 3000));
  EXPECT_EQ(asked, (std::vector<std::string>{"http://127.0.0.1:1/next"}));
  HtmRefreshWord() = 0;
}

// Ctrl+Alt+I: the animated image of the page stops on the frame it shows.
TEST_F(ControlCommands, StoppingAnimationsHoldsTheImagesFrame) {
  NEED_NGINX();
  pel::testing::ScratchDir dir{"anim"};
  const std::string gif = dir / "a.gif";
  ASSERT_EQ(std::system(("convert -delay 20 -size 24x24 xc:red xc:blue xc:green " + gif + " 2>/dev/null").c_str()), 0);
  ASSERT_TRUE(server.Serve({{"a.gif", pel::testing::ReadFile(gif)}, {"p.html", "<p><img src=a.gif> x"}}));
  ASSERT_TRUE(Load(server.Url("/p.html")));
  CHtmImageElement* element = nullptr;
  for (CHtmNode* n = Top().m_document.FirstNode(); n; n = n->m_pNext)
    if (auto* e = dynamic_cast<CHtmImageElement*>(n)) element = e;
  ASSERT_TRUE(element);
  ASSERT_TRUE(PumpUntil([&] { return element->m_pReference && (element->m_pReference->flags & kHtmReferenceAnimated); },
                        10000))
      << "the image animates";
  CHtmImageData* image = element->GetImage();
  ASSERT_TRUE(image && image->m_animator);
  EXPECT_TRUE(Press('I', kCtrlAlt));
  EXPECT_FALSE(element->m_pReference->flags & kHtmReferenceAnimated);
  PumpFor(400);
  const int frame = image->m_animator->CurrentFrame();
  PumpFor(800);
  EXPECT_EQ(image->m_animator->CurrentFrame(), frame) << "no frame moves on";
}

// The keys and the wheel the control's window gets go to the active view.
TEST_F(ControlCommands, KeysReachingTheControlWindowGoToTheView) {
  Write(Paragraphs(8 * 1024));
  CHtmPainter& p = Top().View().Painter();
  const int32_t before = p.m_scroll.y;
  SendMessageA(control.GetSafeHwnd(), WM_KEYDOWN, VK_NEXT, 0);
  EXPECT_GT(p.m_scroll.y, before) << "Page Down scrolled the view";
}

}  // namespace
