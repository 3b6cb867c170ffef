// The simple combo box in a kit dialog: typing, choosing, the keys its list hands over, focus,
// the edit commands, its geometry and its picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "gdi/gdi.h"
#include "qvkit/qvdialog.h"
#include "qvkit/qvedittext.h"
#include "qvkit/qvregistry.h"
#include "qvkit/qvstdcombo10.h"
#include "qvkittemplate.h"
#include "user/clipboard.h"
#include "user/dialogs.h"
#include "user/imm.h"
#include "user/menus.h"
#include "user/user.h"

namespace {

std::u16string TextOf(CQvEditEngine* engine) {
  WCHAR* t = engine->GetText();
  std::u16string s = t ? std::u16string(reinterpret_cast<const char16_t*>(t)) : std::u16string();
  delete[] t;
  return s;
}

// A button, then the combo (built-in class name), then the default button.
std::vector<WORD> ComboTemplate(short comboHeight) {
  return QvTestDialogTemplate(160, 120,
                              {{WS_CHILD | WS_VISIBLE | WS_TABSTOP, 201, "BUTTON", 5, 2, 100, 12},
                               {WS_CHILD | WS_VISIBLE | WS_TABSTOP, 202, "PLStandardCombo10", 5, 16, 100, comboHeight},
                               {WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, "BUTTON", 5, 100, 100, 12}});
}

struct EventDialog : CQvDialog {
  EventDialog() : CQvDialog(0) {}
  std::vector<std::vector<int>> events;  // dispatch id, then the arguments in order
  BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) override {
    if (code != QV_EVENT_CODE) return CQvDialog::OnCmdMsg(id, code, extra, info);
    auto* e = static_cast<QvCtrlEvent*>(extra);
    std::vector<int> row{static_cast<int>(e->dispid)};
    // Stored last argument first.
    for (UINT i = e->params->cArgs; i-- > 0;) row.push_back(e->params->rgvarg[i].lVal);
    if (e->dispid == QV_STDCOMBO_EVENT_CHANGE || e->dispid == QV_STDCOMBO_EVENT_SELCHANGE) events.push_back(row);
    return TRUE;
  }
  // Plays keys to the pop-up menu once its loop runs.
  std::vector<std::pair<UINT, WPARAM>> menuKeys;
  bool menuShown = false;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_APP) {
      HWND popup = FindWindowA(POPUPMENU_CLASS, nullptr);
      menuShown = popup != nullptr;
      for (auto [message, key] : menuKeys) ::PostMessageA(popup, message, key, 0);
      return 0;
    }
    return CQvDialog::WindowProc(msg, wParam, lParam);
  }
};

struct StdCombo : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr));
    Open(80);
  }
  void Open(short comboHeight) {
    if (dlg.m_hWnd) dlg.DestroyWindow();
    tmpl = ComboTemplate(comboHeight);
    ASSERT_TRUE(dlg.CreateIndirect(tmpl.data(), &host, nullptr));
    hwnd = ::GetDlgItem(dlg.m_hWnd, 202);
    combo = dynamic_cast<PLStandardCombo10*>(CWnd::FromHandlePermanent(hwnd));
    ASSERT_NE(combo, nullptr);
    ASSERT_NE(combo->List()->m_hWnd, nullptr);
    list = combo->List()->m_hWnd;
  }
  void TearDown() override {
    if (dlg.m_hWnd) dlg.DestroyWindow();
    host.DestroyWindow();
  }
  void Fill(std::initializer_list<const char16_t*> items) {
    for (const char16_t* s : items) ASSERT_GE(combo->AddItem(s), 0);
  }
  void Type(HWND to, const char16_t* text) {
    for (; *text; ++text) SendMessageA(to, WM_CHAR, *text, 1);
  }
  // A click on the list's row `row` (counted from its top).
  void ClickRow(int row) {
    const int h = combo->ItemHeight();
    SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, row * h + h / 2));
    SendMessageA(list, WM_LBUTTONUP, 0, MAKELPARAM(5, row * h + h / 2));
  }
  int Top() { return static_cast<int>(SendMessageA(list, LB_GETTOPINDEX, 0, 0)); }
  int Sel() { return static_cast<int>(SendMessageA(list, LB_GETCURSEL, 0, 0)); }

  CWnd host;
  EventDialog dlg;
  std::vector<WORD> tmpl;
  HWND hwnd = nullptr, list = nullptr;
  PLStandardCombo10* combo = nullptr;
};

using Events = std::vector<std::vector<int>>;

TEST_F(StdCombo, TypingScrollsTheFirstCaseSensitivePrefixMatchToTheTopWithoutSelectingIt) {
  Fill({u"Abc", u"abd", u"abx", u"c1", u"c2", u"c3", u"c4", u"c5", u"c6", u"c7", u"c8", u"c9"});
  ::SetFocus(hwnd);
  Type(hwnd, u"ab");
  EXPECT_EQ(TextOf(combo->Engine()), u"ab");
  EXPECT_EQ(dlg.events, (Events{{1}, {1}}));
  EXPECT_EQ(Top(), 1);
  EXPECT_EQ(Sel(), -1);
  // No match goes back to the top; a later item is found too.
  Type(hwnd, u"q");
  EXPECT_EQ(Top(), 0);
  SendMessageA(hwnd, WM_CHAR, VK_BACK, 1);
  SendMessageA(hwnd, WM_CHAR, VK_BACK, 1);
  SendMessageA(hwnd, WM_CHAR, VK_BACK, 1);
  Type(hwnd, u"c4");
  // As far as the list scrolls: the last rows fill it.
  RECT client;
  ::GetClientRect(list, &client);
  const int rows = client.bottom / combo->ItemHeight();
  EXPECT_EQ(Top(), std::min(6, 12 - rows));
  EXPECT_EQ(combo->LastSelection(), 0);
}

TEST_F(StdCombo, ChoosingAnItemCopiesItsTextAndReportsTheSelectionOncePerChange) {
  Fill({u"Abc", u"abd", u"abx"});
  ClickRow(1);
  EXPECT_EQ(TextOf(combo->Engine()), u"abd");
  EXPECT_TRUE(combo->Engine()->IsAllSelected());
  ClickRow(1);  // the same item again
  EXPECT_EQ(dlg.events, (Events{{2, 0, 2}}));
  ClickRow(2);
  EXPECT_EQ(dlg.events.back(), (std::vector<int>{2, 2, 3}));
  // Typing clears the selection: the next click reports none before.
  dlg.events.clear();
  ::SetFocus(hwnd);
  Type(hwnd, u"z");
  ClickRow(0);
  EXPECT_EQ(dlg.events, (Events{{1}, {2, 0, 1}}));
  EXPECT_EQ(TextOf(combo->Engine()), u"Abc");
}

TEST_F(StdCombo, TheListHandsItsTypingToTheFieldAndKeepsItsOwnMoves) {
  Fill({u"one", u"two", u"three"});
  ClickRow(0);
  ASSERT_EQ(::GetFocus(), list);
  dlg.events.clear();
  // Keys as the message loop brings them: a key, then its character.
  auto key = [&](UINT vk, WCHAR ch) {
    SendMessageA(list, WM_KEYDOWN, vk, 1);
    if (ch) SendMessageA(list, WM_CHAR, ch, 1);
  };
  key(VK_END, 0);  // the field's text was all selected: End moves the list, not the field
  EXPECT_EQ(Sel(), 2);
  EXPECT_EQ(TextOf(combo->Engine()), u"three");
  combo->Engine()->SetCaret(0, 5);
  key('S', u's');
  EXPECT_EQ(TextOf(combo->Engine()), u"threes");
  key(VK_BACK, 8);  // one character, although the key and its character both arrive
  EXPECT_EQ(TextOf(combo->Engine()), u"three");
  EXPECT_EQ(dlg.events, (Events{{2, 1, 3}, {1}, {1}}));
  EXPECT_EQ(Sel(), -1);
  key(VK_DOWN, 0);
  EXPECT_EQ(Sel(), 0);
}

TEST_F(StdCombo, FocusFromElsewhereSelectsAllAndTheOwnListKeepsTheFieldsFocus) {
  Fill({u"alpha"});
  combo->Engine()->SetText(u"hello", 1);
  ::SetFocus(::GetDlgItem(dlg.m_hWnd, 201));
  combo->Engine()->SetSel(1, 2);
  ::SetFocus(hwnd);
  EXPECT_TRUE(combo->Engine()->IsAllSelected());
  EXPECT_TRUE(combo->Engine()->HasFocus());
  ::SetFocus(list);
  EXPECT_TRUE(combo->Engine()->HasFocus());
  combo->Engine()->SetSel(1, 2);
  ::SetFocus(hwnd);  // back from the own list: the selection stays
  EXPECT_FALSE(combo->Engine()->IsAllSelected());
  ::SetFocus(::GetDlgItem(dlg.m_hWnd, 201));
  EXPECT_FALSE(combo->Engine()->HasFocus());
  // The dialog's mnemonic and input questions.
  combo->Engine()->SetSel(0, 0);
  EXPECT_EQ(combo->GetCtrl()->OnMnemonic(nullptr), 0);
  EXPECT_TRUE(combo->Engine()->IsAllSelected());
  EXPECT_EQ(combo->GetCtrl()->GetInputKind(), 2);
  EXPECT_EQ(SendMessageA(hwnd, WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS | DLGC_WANTCHARS);
  EXPECT_EQ(SendMessageA(hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0), 1);
  // Disabled, the field's engine is too.
  ::EnableWindow(hwnd, FALSE);
  EXPECT_EQ(combo->Engine()->IsEnabled(), 0);
  ::EnableWindow(hwnd, TRUE);
  EXPECT_EQ(combo->Engine()->IsEnabled(), 1);
  // The I-beam over the field only.
  POINT field{10, 5};
  ::ClientToScreen(hwnd, &field);
  ::SetCursorPos(field.x, field.y);
  EXPECT_EQ(SendMessageA(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)), 1);
}

TEST_F(StdCombo, TheEditCommandsFollowTextSelectionUndoAndClipboard) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  CloseClipboard();
  EXPECT_EQ(combo->CommandMask(), 0u);
  ::SetFocus(hwnd);
  Type(hwnd, u"abc");
  combo->Engine()->SetSel(0, 0);  // the first character
  // Undo, cut, copy, delete, select all; no paste with an empty clipboard.
  EXPECT_EQ(combo->CommandMask(), 0x01u | 0x02 | 0x04 | 0x10 | 0x20);
  dlg.events.clear();
  SendMessageA(hwnd, WM_COMMAND, QV_EDITCMD_CUT, 0);
  EXPECT_EQ(TextOf(combo->Engine()), u"bc");
  EXPECT_EQ(dlg.events, (Events{{1}}));
  EXPECT_TRUE(combo->Engine()->GetModify());
  EXPECT_TRUE(combo->CommandMask() & 0x08);  // the cut text is on the clipboard
  SendMessageA(hwnd, WM_COMMAND, QV_EDITCMD_SELECTALL, 0);
  EXPECT_EQ(combo->CommandMask() & 0x20, 0u);
  SendMessageA(hwnd, WM_COMMAND, QV_EDITCMD_DELETE, 0);
  EXPECT_EQ(TextOf(combo->Engine()), u"");
  SendMessageA(hwnd, WM_COMMAND, QV_EDITCMD_PASTE, 0);
  EXPECT_EQ(TextOf(combo->Engine()), u"a");
  EXPECT_EQ(dlg.events.size(), 3u);
  EXPECT_FALSE(combo->RunCommand(32007));
}

TEST_F(StdCombo, TheContextMenuOpensOverTheFieldOnlyAndRunsTheChosenCommand) {
  ::SetFocus(hwnd);
  Type(hwnd, u"abc");
  dlg.events.clear();
  auto menu = [&](const std::vector<std::pair<UINT, WPARAM>>& keys, LPARAM at) {
    dlg.menuKeys = keys;
    dlg.menuShown = false;
    PostMessageA(dlg.m_hWnd, WM_APP, 0, 0);
    SendMessageA(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), at);
    MSG m;  // the chosen command comes as a posted WM_COMMAND
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    EXPECT_FALSE(FindWindowA(POPUPMENU_CLASS, nullptr));
    return dlg.menuShown;
  };
  EXPECT_TRUE(menu({{WM_CHAR, 'A'}}, -1));  // from the keyboard: select all
  EXPECT_TRUE(combo->Engine()->IsAllSelected());
  POINT field{10, 5};
  ::ClientToScreen(hwnd, &field);
  EXPECT_TRUE(menu({{WM_CHAR, 'D'}}, MAKELPARAM(field.x, field.y)));  // delete
  EXPECT_EQ(TextOf(combo->Engine()), u"");
  EXPECT_EQ(dlg.events, (Events{{1}}));
  // Below the field (over the list) no menu opens; nor over read-only text.
  POINT below{10, combo->EditRect().bottom + 4};
  ::ClientToScreen(hwnd, &below);
  EXPECT_FALSE(menu({}, MAKELPARAM(below.x, below.y)));
  combo->Engine()->SetReadOnly(1);
  EXPECT_FALSE(menu({}, -1));
}

TEST_F(StdCombo, TheHeightRoundsToWholeRowsAndTheListSitsBelowTheField) {
  const int h = combo->ItemHeight();
  ASSERT_GT(h, 0);
  RECT wr, lr;
  ::GetWindowRect(hwnd, &wr);
  ::GetWindowRect(list, &lr);
  const int total = wr.bottom - wr.top;
  EXPECT_EQ((total - 12) % h, 0);
  EXPECT_EQ(lr.top - wr.top, h + 8);
  EXPECT_EQ(lr.bottom, wr.bottom);
  EXPECT_EQ(combo->EditRect().bottom, h + 8);
  // The bar shows only while the rows do not fit.
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(list, GWL_STYLE)) & ~static_cast<DWORD>(WS_VSCROLL), 0x50000513u);
  EXPECT_TRUE(GetWindowLongA(list, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
  EXPECT_EQ(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0), h);
  EXPECT_EQ(GetDlgCtrlID(list), QV_STDCOMBO_LIST_ID);
  EXPECT_EQ(combo->Core().eventMask, 0xFFu);
  // A new width: the field follows.
  ::SetWindowPos(hwnd, nullptr, 0, 0, 150, total, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(combo->EditRect().right, 150);
}

TEST_F(StdCombo, SortModesOrderTheItemsAndTheSearchGoesRound) {
  combo->List()->SetSortMode(1);
  Fill({u"b", u"a", u"B", u"ab"});
  auto order = [&] {
    std::vector<std::u16string> out;
    for (int i = 0; i < combo->List()->GetCount(); ++i)
      out.emplace_back(reinterpret_cast<const char16_t*>(combo->List()->ItemString(i)));
    return out;
  };
  EXPECT_EQ(order(), (std::vector<std::u16string>{u"B", u"a", u"ab", u"b"}));
  combo->List()->SendMessage(LB_RESETCONTENT);
  combo->List()->SetSortMode(2);
  Fill({u"b", u"a", u"B"});
  EXPECT_EQ(order(), (std::vector<std::u16string>{u"b", u"a", u"B"}));
  combo->List()->SendMessage(LB_RESETCONTENT);
  combo->List()->SetSortMode(0);
  Fill({u"Abc", u"abd", u"ABD", u"abx"});
  struct Case {
    const char16_t* text;
    int start;
    bool exact, caseSensitive;
    int want;
  } cases[] = {
      {u"ab", 0, false, true, 1},  {u"ab", 2, false, true, 3},  {u"ab", 0, false, false, 0},
      {u"abd", 2, true, false, 2}, {u"abd", 3, true, true, 1},  {u"abdx", 0, false, false, -1},
      {u"", 2, false, true, 2},    {u"ab", 4, false, true, -1}, {u"ab", -1, false, true, -1},
      {nullptr, 0, false, true, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(combo->FindListString(c.text, c.start, c.exact, c.caseSensitive), c.want)
        << (c.text ? std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)) : "null") << " from "
        << c.start;
  combo->List()->SendMessage(LB_RESETCONTENT);
  EXPECT_EQ(combo->FindListString(u"a", 0, false, true), -1);
}

TEST_F(StdCombo, TheFieldAndTheItemsArePainted) {
  Fill({u"漢字の項目", u"second", u"third"});
  combo->Engine()->SetText(u"入力 text", 1);
  ClickRow(1);
  ::SetFocus(hwnd);
  ::RedrawWindow(dlg.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  auto dark = [](HWND w, RECT r, bool light) {
    HDC dc = GetDC(w);
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        const COLORREF c = GetPixel(dc, x, y);
        const int sum = GetRValue(c) + GetGValue(c) + GetBValue(c);
        n += light ? sum > 600 : sum < 200;
      }
    ReleaseDC(w, dc);
    return n;
  };
  const int h = combo->ItemHeight();
  EXPECT_GT(dark(hwnd, RECT{3, 3, 80, h + 5}, false), 20);  // the field's text
  EXPECT_GT(dark(list, RECT{2, 0, 80, h}, false), 20);      // the first item's text
  // The chosen item: light text on the highlight.
  EXPECT_GT(dark(list, RECT{2, h, 80, 2 * h}, true), 10);
  if (const char* dir = std::getenv("PEL_TEST_PNG_DIR"))
    pel::gdi::SaveWindowPng(dlg.m_hWnd, std::string(dir) + "/stdcombo.png");
}

TEST_F(StdCombo, InputMethodResultsReachTheFieldFromTheComboAndFromItsList) {
  Fill({u"山田", u"山本", u"川"});
  auto open = [](HWND w) {
    HIMC context = ImmGetContext(w);
    ASSERT_NE(context, nullptr);
    ImmSetOpenStatus(context, TRUE);
    ImmReleaseContext(w, context);
  };
  ::SetFocus(hwnd);
  open(hwnd);
  ASSERT_TRUE(pel::user::ImeCommit(hwnd, u"山本"));
  EXPECT_EQ(TextOf(combo->Engine()), u"山本");
  EXPECT_EQ(dlg.events, (Events{{1}}));
  EXPECT_EQ(Sel(), -1);
  // Composing while the list has the focus: the result is the field's.
  ClickRow(2);
  ASSERT_EQ(::GetFocus(), list);
  combo->Engine()->SetCaret(0, 1);
  open(list);
  SendMessageA(list, WM_IME_STARTCOMPOSITION, 0, 0);
  ASSERT_TRUE(pel::user::ImeCommit(list, u"口"));
  EXPECT_EQ(TextOf(combo->Engine()), u"川口");
}

// Bound to an existing window, the combo takes its size from the window.
TEST(StdComboBound, SubclassingBuildsTheListFromTheWindowsSize) {
  CWnd host;
  ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr));
  HWND plain = CreateWindowExA(0, "Static", "", WS_CHILD | WS_VISIBLE, 0, 0, 120, 70, host.m_hWnd, nullptr, nullptr,
                               nullptr);
  auto* combo = new PLStandardCombo10;
  ASSERT_TRUE(combo->SubclassCtrl(plain));
  ASSERT_NE(combo->List()->m_hWnd, nullptr);
  RECT wr;
  ::GetWindowRect(plain, &wr);
  EXPECT_EQ((wr.bottom - wr.top - 12) % combo->ItemHeight(), 0);
  EXPECT_EQ(wr.right - wr.left, 120);
  combo->AddItem(u"x");
  // Deleted with its window still there: the list's strings are freed all the same.
  delete combo;
  ::DestroyWindow(plain);
  host.DestroyWindow();
}

}  // namespace
