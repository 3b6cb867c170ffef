// The text entry control as a child of a container that records its events and notifications.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gdi/gdi.h"
#include "qvkit/qvctrlclass.h"
#include "qvkit/qvdialog.h"
#include "qvkit/qvedittext.h"
#include "qvkit/qvregistry.h"
#include "qvkittemplate.h"
#include "qvtestcheck.h"
#include "user/clipboard.h"
#include "user/dialogs.h"
#include "user/imm.h"
#include "user/user.h"

namespace {

// Stands in for the form that would host the control. Kit events arrive through OnCmdMsg and
// readings through WM_NOTIFY, and both are stored in arrival order, so a test can compare a whole
// sequence. A test clears the vectors just before the step it measures.
struct Container : CWnd {
  std::vector<DISPID> events;
  std::vector<int> selectionStates;
  std::vector<std::u16string> readings;  // "<null>" for a null reading
  std::vector<std::pair<UINT, WPARAM>> menuKeys;
  bool menuShown = false;
  BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) override {
    if (code != QV_EVENT_CODE) return CWnd::OnCmdMsg(id, code, extra, info);
    auto* e = static_cast<QvCtrlEvent*>(extra);
    events.push_back(e->dispid);
    // The single argument is the selection state: 1 when a selection begins, 0 when it ends.
    if (e->dispid == QV_EDITEVENT_SELECTIONCHANGE && e->params->cArgs == 1)
      selectionStates.push_back(e->params->rgvarg[0].lVal);
    return TRUE;
  }
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    // Every WM_NOTIFY is taken for a reading, so another kind of notification would fail the code
    // check here. The text is copied because the structure belongs to the sender and need not
    // outlive the call.
    if (msg == WM_NOTIFY) {
      auto* n = reinterpret_cast<QvEditReadingNotify*>(lParam);
      EXPECT_EQ(n->code, UINT_PTR(QV_EDITN_READING));
      EXPECT_EQ(n->idFrom, wParam);
      readings.push_back(n->reading ? std::u16string(reinterpret_cast<const char16_t*>(n->reading)) : u"<null>");
      return 0;
    }
    if (msg == WM_GETFONT && font) return reinterpret_cast<LRESULT>(font);
    // Posted before the menu opens, so the menu's own message loop dispatches it while the pop-up
    // exists. The keys are posted as well, not sent, so that they pass through that same loop.
    if (msg == WM_APP) {  // plays the keys to the pop-up menu once its loop runs
      HWND popup = FindWindowA(POPUPMENU_CLASS, nullptr);
      menuShown = popup != nullptr;
      for (auto [message, key] : menuKeys) ::PostMessageA(popup, message, key, 0);
      return 0;
    }
    return CWnd::WindowProc(msg, wParam, lParam);
  }
  HFONT font = nullptr;
  // Counts over everything recorded since the last clear, not since the last step.
  int Changes() const {
    int n = 0;
    for (DISPID d : events) n += d == QV_EDITEVENT_CHANGE;
    return n;
  }
};

// GetTextCopy hands over a new[] array that the caller must delete[]. It answers both before the
// control has a window, from the waiting text, and afterwards.
std::u16string TextOf(PLEditText10* edit) {
  WCHAR* t = edit->GetTextCopy();
  std::u16string s(reinterpret_cast<const char16_t*>(t));
  delete[] t;
  return s;
}

// Registers the control under a test class name, then puts one instance in a visible container.
// The font is made before the container and the control because WM_GETFONT answers with it. A
// fatal failure in SetUp or in Make, which it calls, keeps the test body from running.
struct EditText : ::testing::Test {
  void SetUp() override {
    record.Register(u"{9D1E8628-ACF6-11D0-8930-00C04FDD6BD4}", u"KitEditTextTest10", &QvMakeCtrl<PLEditText10>,
                    0x88, 0, 0);
    QvCtrlCreateRequest req{record.clsid, nullptr, WS_CHILD, 0};
    ASSERT_TRUE(QvResolveCtrlClsid(&req, nullptr));
    parent.font = CreateFontA(12, 0, 0, 0, 400, 0, 0, 0, 128, 0, 0, 0, 0, "ＭＳ ゴシック");
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "p", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr));
    Make(0);
  }
  // Replaces the current control, so any earlier hwnd or edit pointer is dead after the call and
  // must be read again from the fixture.
  void Make(DWORD style) {
    if (hwnd) DestroyWindow(hwnd);
    hwnd = CreateWindowExA(0, "KitEditTextTest10", "", WS_CHILD | WS_VISIBLE | style, 5, 5, 150, 60, parent.m_hWnd,
                           reinterpret_cast<HMENU>(uintptr_t(42)), nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    // The window was created by class name alone, so the C++ object is recovered from the
    // permanent handle map. The cast gives null if the class made some other kind of control.
    edit = dynamic_cast<PLEditText10*>(CWnd::FromHandlePermanent(hwnd));
    ASSERT_NE(edit, nullptr);
  }
  // Windows go in order from child to container. The font goes after both windows that may use it,
  // and the class record last, once no instance is left.
  void TearDown() override {
    if (hwnd) DestroyWindow(hwnd);
    parent.DestroyWindow();
    DeleteObject(parent.font);
    record.Unregister();
  }
  // One WM_CHAR per UTF-16 unit through the ANSI call, so this suits ASCII only; kanji goes in
  // through SetTextOrPending or ImeCommit.
  void Type(const char16_t* text) {
    for (; *text; ++text) SendMessageA(hwnd, WM_CHAR, *text, 1);
  }
  CQvCtrlClass record;
  Container parent;
  HWND hwnd = nullptr;
  PLEditText10* edit = nullptr;
};

// The persisted stream: version and the core's part, then the control's own.
std::vector<uint8_t> Stream(std::initializer_list<uint8_t> own) {
  CQvPropWriter out;
  QvStockProps stock;
  stock.version = 0x00010002;
  // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function returning a
  // vector can't do.
  EXPECT_EQ(QvWriteStockProps(out, true, stock), S_OK);
  std::vector<uint8_t> data = out.data();
  data.insert(data.end(), own);
  return data;
}

// Loads into controls that never get a window, so the engine settings and the waiting text can be
// read back straight from the object.
TEST_F(EditText, PersistedPropertiesLoadAndBadBlocksAreRefused) {
  {
    PLEditText10 fresh;
    auto data = Stream({1, 0, 1, 1, 0, 1, 0, 0, 0, 0x20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xEE, 0xEE});
    CQvPropReader in(data);
    ASSERT_EQ(fresh.GetCtrl()->DoPropExchange(in), S_OK);
    EXPECT_EQ(fresh.Ambient(), 1);
    EXPECT_EQ(fresh.EnabledKana(), 0);
    EXPECT_EQ(fresh.EnabledMenu(), 1);
    EXPECT_EQ(fresh.EnabledMousePointer(), 1);
    EXPECT_EQ(fresh.Engine()->IsMultiLine(), 0);
    EXPECT_EQ(fresh.Engine()->GetBorderStyle(), 1);
    EXPECT_EQ(fresh.Engine()->GetScrollBarStyle(), 0);
    EXPECT_EQ(fresh.Engine()->GetLimitText(), 32);
    // An absent text leaves a null pointer, not an empty string; the permit and forbid strings
    // follow the same rule.
    EXPECT_EQ(fresh.PendingText(), nullptr);
    EXPECT_EQ(fresh.PermitString(), nullptr);
    EXPECT_EQ(fresh.ForbidString(), nullptr);
  }
  {
    // A Text block "ab", waiting for the window.
    PLEditText10 fresh;
    auto data = Stream({1, 1, 0, 1, 1, 1, 0, 0, 0, 0x20, 0, 0, 0, 6, 0, 0, 0, 'a', 0, 'b', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    CQvPropReader in(data);
    ASSERT_EQ(fresh.GetCtrl()->DoPropExchange(in), S_OK);
    EXPECT_EQ(TextOf(&fresh), u"ab");
    EXPECT_EQ(fresh.EnabledKana(), 1);
    EXPECT_EQ(fresh.EnabledMenu(), 0);
    EXPECT_EQ(fresh.Engine()->IsMultiLine(), 1);
  }
  struct Bad {
    const char* what;
    std::vector<uint8_t> own;
  } bad[] = {
      {"count past the data", {1, 0, 1, 1, 0, 1, 0, 0, 0, 0x20, 0, 0, 0, 0x40, 0, 0, 0, 'a', 0, 0, 0}},
      {"odd count", {1, 0, 1, 1, 0, 1, 0, 0, 0, 0x20, 0, 0, 0, 3, 0, 0, 0, 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"no terminator", {1, 0, 1, 1, 0, 1, 0, 0, 0, 0x20, 0, 0, 0, 2, 0, 0, 0, 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"cut before the counts", {1, 0, 1, 1, 0, 1, 0, 0, 0, 0x20, 0, 0}},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.what);
    // A new control for each block, so that nothing left by one refused load can hide or cause the
    // next result.
    PLEditText10 fresh;
    CQvPropWriter out;
    QvStockProps stock;
    stock.version = 0x00010002;
    QvWriteStockProps(out, true, stock);
    std::vector<uint8_t> data = out.data();
    // Joined by hand since Stream takes an initializer list and the case holds a vector.
    data.insert(data.end(), b.own.begin(), b.own.end());
    CQvPropReader in(data);
    EXPECT_TRUE(FAILED(fresh.GetCtrl()->DoPropExchange(in)));
    // A refused stream must not leave half-read text waiting for the window.
    EXPECT_EQ(fresh.PendingText(), nullptr);
  }
}

TEST_F(EditText, TextBeforeTheWindowWaitsAndWindowTextIsShiftJis) {
  PLEditText10 fresh;
  // This control has no window, so the text is only kept; the same call on edit below reaches a
  // live one. Null clears the text and reads back as empty.
  fresh.SetTextOrPending(u"漢字ab");
  EXPECT_EQ(TextOf(&fresh), u"漢字ab");
  fresh.SetTextOrPending(nullptr);
  EXPECT_EQ(TextOf(&fresh), u"");

  edit->SetTextOrPending(u"漢字ab");
  EXPECT_EQ(TextOf(edit), u"漢字ab");
  // Lengths are counted in Shift-JIS bytes: two kanji at 2 bytes each plus "ab" make 6, though the
  // string has 4 characters.
  EXPECT_EQ(SendMessageA(hwnd, WM_GETTEXTLENGTH, 0, 0), 6);
  char buffer[8];
  std::memset(buffer, 'x', sizeof buffer);
  // With a size of 0 there is no room even for the terminator, so the buffer must stay untouched;
  // the 'x' fill makes a stray write visible.
  EXPECT_EQ(SendMessageA(hwnd, WM_GETTEXT, 0, reinterpret_cast<LPARAM>(buffer)), 0);
  EXPECT_EQ(buffer[0], 'x');
  // The size includes the terminator: 4 gives 3 bytes and a zero. The cut is by bytes, so here it
  // falls after the first byte of the second kanji.
  EXPECT_EQ(SendMessageA(hwnd, WM_GETTEXT, 4, reinterpret_cast<LPARAM>(buffer)), 3);
  EXPECT_EQ(buffer[3], 0);
  EXPECT_EQ(SendMessageA(hwnd, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer)), 6);
  // The two kanji fill bytes 0 to 3, so "ab" starts at offset 4.
  EXPECT_STREQ(buffer + 4, "ab");
  // The Text property in the system code page.
  QvPropValue v;
  ASSERT_EQ(edit->GetCtrl()->GetProperty(9, VT_BSTR, &v), S_OK);
  EXPECT_STREQ(static_cast<LPCSTR>(v.text), "漢字ab");
}

TEST_F(EditText, KeyboardFocusSelectsAllAndAClickDoesNot) {
  edit->SetTextOrPending(u"hello");
  // The focus is moved away first, because SetFocus on the window that already has it sends no
  // WM_SETFOCUS and would select nothing.
  SetFocus(parent.m_hWnd);
  SetFocus(hwnd);
  EXPECT_TRUE(edit->Engine()->IsAllSelected());
  SetFocus(parent.m_hWnd);
  // The press itself brings the focus, and that way of arriving must place the caret instead of
  // selecting everything.
  SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
  EXPECT_EQ(GetFocus(), hwnd);
  EXPECT_FALSE(edit->Engine()->HasSelection());
  SendMessageA(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
}

TEST_F(EditText, ArrowsEnterAndTheDialogCode) {
  // Single line: Up gives the arrows to the dialog.
  MSG up{hwnd, WM_KEYDOWN, VK_UP, 1, 0, {0, 0}};
  // 0x81 is DLGC_WANTCHARS with DLGC_WANTARROWS. PreTranslateMessage sees a key before the dialog
  // code asks who wants it, so Up can drop the 0x01 bit for that key and the next key restores it.
  EXPECT_EQ(SendMessageA(hwnd, WM_GETDLGCODE, 0, 0), 0x81);
  edit->PreTranslateMessage(&up);
  EXPECT_EQ(SendMessageA(hwnd, WM_GETDLGCODE, 0, 0), 0x80);
  MSG other{hwnd, WM_KEYDOWN, 'A', 1, 0, {0, 0}};
  edit->PreTranslateMessage(&other);
  EXPECT_EQ(SendMessageA(hwnd, WM_GETDLGCODE, 0, 0), 0x81);
  // Single line: Enter is not the control's.
  MSG enter{hwnd, WM_KEYDOWN, VK_RETURN, 1, 0, {0, 0}};
  SetFocus(hwnd);
  Type(u"ab");
  // One Change for each typed character.
  EXPECT_EQ(parent.Changes(), 2);
  edit->PreTranslateMessage(&enter);
  EXPECT_EQ(edit->Engine()->GetLineCount(), 1);
  // Multi-line: Enter breaks the line, fires KeyDown and Change, and is consumed.
  edit->SetMultiLine(1);
  // Cleared after the switch to multi-line, so the list compared at the end holds only what Enter
  // caused.
  parent.events.clear();
  edit->PreTranslateMessage(&up);
  // With several lines Up moves the caret, so the arrows stay with the control.
  EXPECT_EQ(SendMessageA(hwnd, WM_GETDLGCODE, 0, 0), 0x81);
  EXPECT_TRUE(edit->PreTranslateMessage(&enter));
  EXPECT_EQ(edit->Engine()->GetLineCount(), 2);
  // The order matters: KeyDown (-602) comes first, then the Change for the new line.
  EXPECT_EQ(parent.events, (std::vector<DISPID>{-602, QV_EDITEVENT_CHANGE}));
}

TEST_F(EditText, TheCommandMaskFollowsTextSelectionUndoAndClipboard) {
  // The clipboard is shared with the rest of the session, and leftover text would set the paste
  // bit in the first cases.
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  CloseClipboard();
  SetFocus(hwnd);
  // The cases build on one another: each setup continues from the state the one before left, so
  // they can't be reordered or run alone. Copying, for instance, needs the selection of the case
  // before it and also drops it, which is why select all returns and cut, copy and delete go.
  struct Case {
    const char* what;
    void (*setup)(PLEditText10*, HWND);
    UINT mask;
  } cases[] = {
      {"empty", [](PLEditText10*, HWND) {}, 0},
      {"typed, nothing selected",
       [](PLEditText10*, HWND h) {
         SendMessageA(h, WM_CHAR, 'a', 1);
         SendMessageA(h, WM_CHAR, 'b', 1);
       },
       QV_EDITMASK_UNDO | QV_EDITMASK_SELECTALL},
      {"all selected", [](PLEditText10* e, HWND) { e->Engine()->SelectAll(); },
       QV_EDITMASK_UNDO | QV_EDITMASK_CUT | QV_EDITMASK_COPY | QV_EDITMASK_DELETE},
      {"copied", [](PLEditText10* e, HWND) { e->RunCommand(QV_EDITCMD_COPY); },
       QV_EDITMASK_UNDO | QV_EDITMASK_PASTE | QV_EDITMASK_SELECTALL},
      {"selection disabled", [](PLEditText10* e, HWND) { e->SetSelectionEnabled(0); },
       QV_EDITMASK_UNDO | QV_EDITMASK_PASTE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.setup(edit, hwnd);
    EXPECT_EQ(edit->CommandMask(), c.mask);
  }
  // The delete command through the window: Change and the modified flag.
  edit->SetSelectionEnabled(1);
  edit->Engine()->SelectAll();
  // Typing has already set the flag, so it is reset to prove that the delete sets it.
  edit->Engine()->SetModify(0);
  parent.events.clear();
  SendMessageA(hwnd, WM_COMMAND, QV_EDITCMD_DELETE, 0);
  EXPECT_EQ(TextOf(edit), u"");
  EXPECT_EQ(edit->Engine()->GetModify(), 1);
  EXPECT_EQ(parent.Changes(), 1);
  // Nothing to delete: no Change.
  SendMessageA(hwnd, WM_COMMAND, QV_EDITCMD_DELETE, 0);
  EXPECT_EQ(parent.Changes(), 1);
  // A command from a control (a handle) is not the menu's.
  SendMessageA(hwnd, WM_COMMAND, QV_EDITCMD_PASTE, reinterpret_cast<LPARAM>(hwnd));
  EXPECT_EQ(TextOf(edit), u"");
  SendMessageA(hwnd, WM_COMMAND, QV_EDITCMD_PASTE, 0);
  // Pastes the "ab" that the "copied" case put on the clipboard; the same command with a handle in
  // lParam left the text empty.
  EXPECT_EQ(TextOf(edit), u"ab");
}

TEST_F(EditText, AnInputMethodResultOverAllTheTextSendsANullReadingThenTheNewOne) {
  edit->SetEnabledKana(1);
  SetFocus(hwnd);
  edit->SetTextOrPending(u"old");
  edit->Engine()->SelectAll();
  HIMC context = ImmGetContext(hwnd);
  ASSERT_NE(context, nullptr);
  // The input method is switched on for this window before anything is committed; the context is
  // given back right after, as each ImmGetContext needs its release.
  ImmSetOpenStatus(context, TRUE);
  ImmReleaseContext(hwnd, context);
  parent.readings.clear();
  parent.events.clear();
  ASSERT_TRUE(pel::user::ImeCommit(hwnd, u"山田"));
  EXPECT_EQ(TextOf(edit), u"山田");
  // The null reading tells the parent to drop what it had collected for the replaced text, then
  // the new one follows. The replacement still counts as a single Change.
  EXPECT_EQ(parent.readings, (std::vector<std::u16string>{u"<null>", u"山田"}));
  EXPECT_EQ(parent.Changes(), 1);
  // Not everything selected: the reading goes at once.
  parent.readings.clear();
  ASSERT_TRUE(pel::user::ImeCommit(hwnd, u"太郎"));
  // After the first commit the caret stands behind the text with nothing selected, so the second
  // is appended and no null reading comes first.
  EXPECT_EQ(TextOf(edit), u"山田太郎");
  EXPECT_EQ(parent.readings, (std::vector<std::u16string>{u"太郎"}));
  // Readings reach the parent as full-width katakana, whichever kana the input method gave.
  parent.readings.clear();
  ASSERT_TRUE(pel::user::ImeCommit(hwnd, u"やまだ"));
  ASSERT_TRUE(pel::user::ImeCommit(hwnd, u"ﾀﾞﾛｳ"));
  // Hiragana is turned into katakana, and half-width signs are joined: the four units of the
  // second commit include a separate voicing mark and become three characters.
  EXPECT_EQ(parent.readings, (std::vector<std::u16string>{u"ヤマダ", u"ダロウ"}));
  // Without EnabledKana nothing is announced.
  edit->SetEnabledKana(0);
  parent.readings.clear();
  ASSERT_TRUE(pel::user::ImeCommit(hwnd, u"様"));
  EXPECT_TRUE(parent.readings.empty());
}

// Method 28 answers through the caller's two addresses, as methods 22 and 23 answer alone.
TEST_F(EditText, GetCaretPosWritesLineAndColumnThroughItsArguments) {
  Make(0);
  edit->SetMultiLine(1);
  edit->SetTextOrPending(u"first\r\nsecond line");
  QvPropValue at[2];
  // Line and column differ on purpose, so that swapped arguments or results would show. Method 13
  // places the caret from these two values.
  at[0].value = 1, at[1].value = 3;
  BYTE two[2] = {VT_I4, VT_I4};
  ASSERT_EQ(edit->CtrlInvoke(13, DISPATCH_METHOD, VT_EMPTY, nullptr, two, at), S_OK);
  QvPropValue line, column;
  ASSERT_EQ(edit->CtrlInvoke(22, DISPATCH_METHOD, VT_I4, &line, nullptr, nullptr), S_OK);
  ASSERT_EQ(edit->CtrlInvoke(23, DISPATCH_METHOD, VT_I4, &column, nullptr, nullptr), S_OK);
  EXPECT_EQ(line.value, 1);
  EXPECT_EQ(column.value, 3);
  // Neither answer can be -1, so a value left unwritten is noticed.
  int32_t l = -1, c = -1;
  QvPropValue refs[2];
  refs[0].ref = &l, refs[1].ref = &c;
  BYTE byRef[2] = {0x40 | VT_I4, 0x40 | VT_I4};  // bit 0x40 of a type byte: by reference
  ASSERT_EQ(edit->CtrlInvoke(28, DISPATCH_METHOD, VT_EMPTY, nullptr, byRef, refs), S_OK);
  EXPECT_EQ(l, 1);
  EXPECT_EQ(c, 3);
  // A missing address is skipped, the other still written.
  refs[0].ref = nullptr, c = -1;
  ASSERT_EQ(edit->CtrlInvoke(28, DISPATCH_METHOD, VT_EMPTY, nullptr, byRef, refs), S_OK);
  EXPECT_EQ(c, 3);
}

TEST_F(EditText, TheWheelScrollsOnlyReadOnlyText) {
  Make(0);
  edit->SetMultiLine(1);
  std::u16string many;
  // Thirty lines are far more than a control 60 pixels high can show, so there is room to scroll.
  for (int i = 0; i < 30; ++i) many += u"line\r\n";
  edit->SetTextOrPending(many.c_str());
  // The caret goes to the start so that the view has text below it to move to.
  edit->Engine()->SetSel(0, 0);
  const int first = edit->Engine()->GetFirstVisibleLine();
  // The wheel distance is the signed high word of wParam; -120 is one notch down and is stored as
  // 0xFF88. Editable text ignores it.
  SendMessageA(hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
  EXPECT_EQ(edit->Engine()->GetFirstVisibleLine(), first);
  edit->SetReadOnly(1);
  // A handled notch answers 1.
  EXPECT_EQ(SendMessageA(hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0), 1);
  EXPECT_GT(edit->Engine()->GetFirstVisibleLine(), first);
  const int down = edit->Engine()->GetFirstVisibleLine();
  SendMessageA(hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
  EXPECT_LT(edit->Engine()->GetFirstVisibleLine(), down);
}

TEST_F(EditText, SelectionChangeReportsTheStartAndEndOfASelection) {
  SetFocus(hwnd);
  Type(u"abc");
  // Typing may report states too; only the two calls below are to be compared.
  parent.selectionStates.clear();
  edit->Engine()->SelectAll();
  edit->Engine()->CancelSelection();
  EXPECT_EQ(parent.selectionStates, (std::vector<int>{1, 0}));
}

// The context menu 32000: its items follow the command mask and the chosen one runs.
TEST_F(EditText, TheContextMenuRunsTheChosenCommandAndGrayedOnesDoNothing) {
  edit->SetTextOrPending(u"abc");
  edit->Engine()->CancelSelection();
  // WM_CONTEXTMENU does not return until the menu closes, so WM_APP is queued first and runs
  // inside the menu's loop. The key list must therefore end in something that closes the menu, or
  // the call never returns. An lParam of -1 is the keyboard's way of asking, without a mouse
  // position.
  auto menu = [&](const std::vector<std::pair<UINT, WPARAM>>& keys, LPARAM at) {
    parent.menuKeys = keys;
    parent.menuShown = false;
    PostMessageA(parent.m_hWnd, WM_APP, 0, 0);
    SendMessageA(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), at);
    MSG m;  // the chosen command comes as a posted WM_COMMAND
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    EXPECT_TRUE(parent.menuShown);
    EXPECT_FALSE(FindWindowA(POPUPMENU_CLASS, nullptr));
  };
  menu({{WM_CHAR, 'A'}}, -1);  // select all
  EXPECT_TRUE(edit->Engine()->IsAllSelected());
  menu({{WM_CHAR, 'D'}}, MAKELPARAM(10, 10));  // delete the selection
  EXPECT_EQ(TextOf(edit), u"");
  // Nothing was cleared since SetUp, so this also shows that setting the text from code fires no
  // Change.
  EXPECT_EQ(parent.Changes(), 1);
  // Undo is there now; select all is not (no text): its mnemonic does nothing, Esc closes.
  menu({{WM_CHAR, 'A'}, {WM_KEYDOWN, VK_ESCAPE}}, -1);
  EXPECT_EQ(TextOf(edit), u"");
  menu({{WM_CHAR, 'U'}}, -1);
  EXPECT_EQ(TextOf(edit), u"abc");
  // Cut is grayed without a selection.
  edit->Engine()->CancelSelection();
  menu({{WM_CHAR, 'T'}, {WM_KEYDOWN, VK_ESCAPE}}, -1);
  EXPECT_EQ(TextOf(edit), u"abc");
  // Read-only text shows no menu at all.
  edit->SetReadOnly(1);
  // With no pop-up there is no window to receive keys, so none are listed.
  parent.menuKeys.clear();
  PostMessageA(parent.m_hWnd, WM_APP, 0, 0);
  EXPECT_EQ(SendMessageA(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(10, 10)), 0);
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  EXPECT_FALSE(parent.menuShown);
  MINMAXINFO info{};
  SendMessageA(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  // The smallest size is five base widths by one base height, plus 4 each way; base units of 8 by
  // 16 would give 44 by 20.
  EXPECT_EQ(info.ptMinTrackSize.x, 5 * LOWORD(GetDialogBaseUnits()) + 4);
  EXPECT_EQ(info.ptMinTrackSize.y, HIWORD(GetDialogBaseUnits()) + 4);
}

// The control's first paint shows the text set before it; the picture for a look.
TEST_F(EditText, TheFirstPaintShowsThePendingText) {
  edit->SetTextOrPending(u"漢字 text");
  InvalidateRect(hwnd, nullptr, TRUE);
  UpdateWindow(hwnd);
  // Once the window has the text, nothing may be left waiting.
  EXPECT_EQ(edit->PendingText(), nullptr);
  EXPECT_EQ(TextOf(edit), u"漢字 text");
  HDC dc = GetDC(hwnd);
  // Counts pixels with all three channels under 100, starting 2 pixels in to keep off the outer
  // edge. The threshold of 20 asks only that text was drawn, not how it looks.
  int dark = 0;
  for (int y = 2; y < 30; ++y)
    for (int x = 2; x < 100; ++x) {
      const COLORREF c = GetPixel(dc, x, y);
      dark += GetRValue(c) < 100 && GetGValue(c) < 100 && GetBValue(c) < 100;
    }
  ReleaseDC(hwnd, dc);
  EXPECT_GT(dark, 20);
  // The picture is written only when the variable names a directory; no check depends on it.
  if (const char* dir = std::getenv("PEL_TEST_PNG_DIR")) pel::gdi::SaveWindowPng(parent.m_hWnd, std::string(dir) + "/edittext.png");
}

}  // namespace

// ---- in a kit dialog: Tab, the arrows and Enter as the dialog's keyboard handling sees them

namespace {

// A classic in-memory template: two kit text controls (single- and multi-line style bits are
// the control's own, so both start single-line) and a default button.
std::vector<WORD> KitTemplate() {
  // The class name works only while the fixture's record is registered. The order of the entries
  // is the order in which Tab and the arrows walk.
  return QvTestDialogTemplate(200, 80,
                              {{WS_CHILD | WS_VISIBLE | WS_TABSTOP, 101, "KitEditTextTest10", 5, 5, 100, 14},
                               {WS_CHILD | WS_VISIBLE | WS_TABSTOP, 102, "KitEditTextTest10", 5, 25, 100, 14},
                               {WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, "BUTTON", 5, 50, 100, 14}});
}

// Counts Enter presses that reach the default button. The base OnOK is not called, so the dialog
// stays open for the next key.
struct OkCounter : CQvDialog {
  OkCounter() : CQvDialog(0) {}
  int oks = 0;
  void OnOK() override { ++oks; }
};

}  // namespace

TEST_F(EditText, InAKitDialogTabSelectsAllArrowsLeaveASingleLineAndEnterStaysInAMultiLine) {
  const std::vector<WORD> tmpl = KitTemplate();
  OkCounter dlg;
  ASSERT_TRUE(dlg.CreateIndirect(tmpl.data(), &parent, nullptr));
  HWND one = ::GetDlgItem(dlg.m_hWnd, 101), two = ::GetDlgItem(dlg.m_hWnd, 102);
  auto* first = dynamic_cast<PLEditText10*>(CWnd::FromHandlePermanent(one));
  auto* second = dynamic_cast<PLEditText10*>(CWnd::FromHandlePermanent(two));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  second->SetTextOrPending(u"xyz");
  auto key = [&](UINT vk) { qvtest::PressKey(dlg, vk); };
  ::SetFocus(one);
  // Keys pass through the dialog's own handling here, not straight to the control, so this joins
  // up what the tests above check separately: the focus rule, the dialog code and the Enter rule.
  key(VK_TAB);
  EXPECT_EQ(::GetFocus(), two);
  EXPECT_TRUE(second->Engine()->IsAllSelected());
  key(VK_UP);
  EXPECT_EQ(::GetFocus(), one);
  second->SetMultiLine(1);
  ::SetFocus(two);
  // The caret goes behind "xyz" with nothing selected, so Enter adds a line and replaces no text.
  second->Engine()->SetSel(3, 3);
  key(VK_RETURN);
  EXPECT_EQ(second->Engine()->GetLineCount(), 2);
  EXPECT_EQ(dlg.oks, 0);
  key(VK_UP);
  EXPECT_EQ(::GetFocus(), two);
  // Destroyed before dlg leaves scope and before TearDown removes its parent and the control
  // class.
  dlg.DestroyWindow();
}
