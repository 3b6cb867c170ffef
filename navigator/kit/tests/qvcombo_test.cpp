// The two combos as children of a container that records their events, driven by the system
// combo-box messages, keys and mouse messages as a dialog would send them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "gdi/gdi.h"
#include "pel/canvas.h"
#include "pel/pixels.h"
#include "qvkit/qvcombo.h"
#include "qvkit/qvctrlclass.h"
#include "qvkit/qvdialog.h"
#include "qvkit/qvedittext.h"
#include "qvkit/qvregistry.h"
#include "qvkit/qvutil.h"
#include "qvkittemplate.h"
#include "qvtestcheck.h"
#include "user/controls.h"
#include "user/dialogs.h"
#include "user/imm.h"
#include "user/user.h"
#include "win32/testclock.h"

namespace {

const WCHAR kComboClsid[] = u"{145E23F3-03D5-11CF-96D6-0020AFD806F4}";
const WCHAR kDropListClsid[] = u"{18F4C063-B2AB-11D1-8D49-0060089D09A4}";

using Log = std::vector<std::string>;

// Records each event as "id(arg, arg)" in argument order; a VT_BOOL as 1 or 0.
struct Container : CWnd {
  Log events;
  HFONT font = nullptr;
  BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) override {
    if (code != QV_EVENT_CODE) return CWnd::OnCmdMsg(id, code, extra, info);
    auto* e = static_cast<QvCtrlEvent*>(extra);
    std::string s = std::to_string(e->dispid) + "(";
    for (int i = static_cast<int>(e->params->cArgs) - 1; i >= 0; --i) {
      const VARIANT& v = e->params->rgvarg[i];
      s += std::to_string(v.vt == VT_BOOL ? (v.boolVal ? 1 : 0) : v.lVal);
      if (i) s += ",";
    }
    events.push_back(s + ")");
    return TRUE;
  }
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_GETFONT && font) return reinterpret_cast<LRESULT>(font);
    return CWnd::WindowProc(msg, wParam, lParam);
  }
  // The control's own events since the last call (the stock mouse and key events left out).
  Log Taken() {
    Log out;
    for (const std::string& e : events)
      if (e[0] != '-') out.push_back(e);
    events.clear();
    return out;
  }
};

std::string ClassOf(const WCHAR* clsid) {
  QvCtrlCreateRequest req{clsid, nullptr, WS_CHILD, 0};
  CWnd* created = nullptr;
  if (!QvResolveCtrlClsid(&req, &created)) return {};
  std::string name;
  for (const WCHAR* c = req.className; *c; ++c) name += static_cast<char>(*c);
  return name;
}

LRESULT Send(HWND w, UINT msg, WPARAM wp = 0, LPARAM lp = 0) { return SendMessageA(w, msg, wp, lp); }
LRESULT SendText(HWND w, UINT msg, WPARAM wp, const char* text) {
  return SendMessageA(w, msg, wp, reinterpret_cast<LPARAM>(text));
}
void Key(HWND w, UINT vk) { SendMessageA(w, WM_KEYDOWN, vk, 1); }
void Type(HWND w, const char* text) {
  for (; *text; ++text) SendMessageA(w, WM_CHAR, static_cast<BYTE>(*text), 1);
}
// A mouse message at a screen point, in the window's client coordinates.
void MouseAt(HWND w, UINT msg, POINT screen, UINT flags = 0) {
  ScreenToClient(w, &screen);
  SendMessageA(w, msg, flags, MAKELPARAM(screen.x, screen.y));
}

struct Combos : ::testing::Test {
  void SetUp() override {
    parent.font = CreateFontA(16, 0, 0, 0, 400, 0, 0, 0, 128, 0, 0, 0, 0, "ＭＳ ゴシック");
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "p", WS_POPUP | WS_VISIBLE, 0, 0, 300, 120, nullptr, nullptr));
  }
  void TearDown() override {
    for (HWND w : made)
      if (IsWindow(w)) DestroyWindow(w);
    parent.DestroyWindow();
    DeleteObject(parent.font);
  }
  template <class T>
  T* Make(const WCHAR* clsid, int x = 10, int y = 10, int w = 140, int h = 22) {
    const std::string cls = ClassOf(clsid);
    HWND hwnd = CreateWindowExA(0, cls.c_str(), "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, x, y, w, h, parent.m_hWnd,
                                reinterpret_cast<HMENU>(uintptr_t(40 + made.size())), nullptr, nullptr);
    if (!hwnd) return nullptr;
    made.push_back(hwnd);
    return dynamic_cast<T*>(CWnd::FromHandlePermanent(hwnd));
  }
  Container parent;
  std::vector<HWND> made;
};

std::string LbText(HWND w, int i) {
  char buffer[64] = {};
  if (Send(w, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(buffer)) < 0) return "<err>";
  return buffer;
}

// The persisted stream: version and the core's part, then Sorted and Ambient.
std::vector<uint8_t> SortedStream(uint32_t sorted) {
  CQvPropWriter out;
  QvStockProps stock;
  stock.version = 0x00010000;
  QvWriteStockProps(out, true, stock);
  std::vector<uint8_t> data = out.data();
  for (int i = 0; i < 4; ++i) data.push_back(static_cast<uint8_t>(sorted >> (8 * i)));
  data.push_back(0);
  return data;
}

}  // namespace

// ---- the drop-down list

TEST_F(Combos, DropDownListSortedByItsPersistedOrderAddsFindsAndReadsBack) {
  auto* list = Make<PLDropDownList10>(kDropListClsid);
  ASSERT_NE(list, nullptr);
  HWND h = list->m_hWnd;
  auto data = SortedStream(1);
  CQvPropReader in(data);
  ASSERT_EQ(list->GetCtrl()->DoPropExchange(in), S_OK);
  EXPECT_EQ(list->List()->GetSortMode(), 1);
  EXPECT_EQ(list->Ambient(), 0);
  EXPECT_EQ(SendText(h, CB_ADDSTRING, 0, "pear"), 0);
  EXPECT_EQ(SendText(h, CB_ADDSTRING, 0, "apple"), 0);
  EXPECT_EQ(SendText(h, CB_ADDSTRING, 0, "apricot"), 1);
  EXPECT_EQ(SendText(h, CB_ADDSTRING, 0, "日本"), 3);
  EXPECT_EQ(Send(h, CB_GETCOUNT), 4);
  EXPECT_EQ(LbText(h, 0), "apple");
  EXPECT_EQ(LbText(h, 3), "日本");
  EXPECT_EQ(Send(h, CB_GETLBTEXTLEN, 3), 4);  // two double-byte characters
  EXPECT_EQ(LbText(h, 4), "<err>");
  EXPECT_EQ(Send(h, CB_GETLBTEXTLEN, 4), -1);
  // Searches start after the given position and come round to it last, folding case and width.
  struct Find {
    UINT msg;
    int start;
    const char* text;
    int found;
  } finds[] = {{CB_FINDSTRING, 2, "ap", 0},     {CB_FINDSTRING, 0, "ap", 1},      {CB_FINDSTRING, 1, "ap", 0},
               {CB_FINDSTRING, 2, "pe", 2},     {CB_FINDSTRING, -1, "AP", 0},     {CB_FINDSTRING, -1, "ＡＰＲ", 1},
               {CB_FINDSTRING, 3, "", 0},       {CB_FINDSTRINGEXACT, -1, "APPLE", 0}, {CB_FINDSTRINGEXACT, -1, "app", -1},
               {CB_FINDSTRING, 4, "ap", -1},    {CB_FINDSTRING, -2, "ap", -1},    {CB_FINDSTRING, -1, "日", 3}};
  for (const Find& f : finds)
    EXPECT_EQ(SendText(h, f.msg, f.start, f.text), f.found) << f.text << " from " << f.start;
  EXPECT_EQ(Send(h, CB_FINDSTRING, -1, 0), -1);  // no text at all
  // The first item added was chosen; events number items in insertion order.
  EXPECT_EQ(list->List()->Text(list->GetSelItem())->text, u"pear");
  parent.events.clear();
  EXPECT_EQ(SendText(h, CB_SELECTSTRING, -1, "APR"), 1);
  EXPECT_EQ(Send(h, CB_GETCURSEL), 1);
  EXPECT_EQ(parent.Taken(), (Log{"6(1,3)"}));
  EXPECT_EQ(Send(h, CB_GETTOPINDEX), 1);
  EXPECT_EQ(Send(h, CB_DELETESTRING, 0), 3);
  EXPECT_EQ(Send(h, CB_DELETESTRING, 3), -1);
  EXPECT_EQ(LbText(h, 0), "apricot");
  EXPECT_EQ(Send(h, CB_GETITEMHEIGHT, 0), qvtest::FontHeight(parent.font));
  EXPECT_EQ(Send(h, CB_GETITEMHEIGHT, 1), -1);
  const RECT f = list->GetFieldRect();
  EXPECT_EQ(Send(h, CB_GETITEMHEIGHT, -1), f.bottom - f.top + 1);
  EXPECT_EQ(Send(h, CB_RESETCONTENT), 0);
  EXPECT_EQ(Send(h, CB_GETCOUNT), 0);
  EXPECT_EQ(list->GetSelItem(), nullptr);
  EXPECT_EQ(list->Widest(), 0);
  // A storing exchange writes what the loading one reads back.
  CQvPropWriter out;
  ASSERT_EQ(list->GetCtrl()->StorePropExchange(out), S_OK);
  auto* fresh = Make<PLDropDownList10>(kDropListClsid);
  CQvPropReader back(out.data());
  ASSERT_EQ(fresh->GetCtrl()->DoPropExchange(back), S_OK);
  EXPECT_EQ(fresh->List()->GetSortMode(), 1);
  CQvPropReader cut(std::span<const uint8_t>(data.data(), data.size() - 2));
  EXPECT_TRUE(FAILED(fresh->GetCtrl()->DoPropExchange(cut)));
}

// Items appended after deletions emptied the open list's last rows lie beyond the rows:
// inserting before one of them, or painting, leaves the rows alone.
TEST_F(Combos, DropDownListInsertsBeforeItemsAppendedAfterTheRowsWereFilled) {
  auto* list = Make<PLDropDownList10>(kDropListClsid);
  ASSERT_NE(list, nullptr);
  HWND h = list->m_hWnd;
  for (int i = 0; i < 7; ++i) SendText(h, CB_ADDSTRING, 0, std::to_string(i).c_str());
  Send(h, CB_SHOWDROPDOWN, 1);
  UpdateWindow(list->Popup()->m_hWnd);
  ASSERT_EQ(list->List()->Layout()->GetCellCount(), 7);
  Send(h, CB_SHOWDROPDOWN, 0);
  for (int i = 0; i < 5; ++i) Send(h, CB_DELETESTRING, 2);
  ASSERT_EQ(list->List()->Layout()->LastCell()->item, nullptr);
  for (int i = 2; i < 12; ++i) SendText(h, CB_ADDSTRING, 0, std::to_string(i).c_str());
  EXPECT_EQ(list->List()->Layout()->FindCellOfItem(list->List()->Model()->GetItemAt(9)), -1);
  EXPECT_EQ(SendText(h, CB_INSERTSTRING, 9, "new"), 9);
  EXPECT_EQ(LbText(h, 9), "new");
  EXPECT_EQ(LbText(h, 10), "9");
  Send(h, CB_SETCURSEL, 10);
  Send(h, CB_SHOWDROPDOWN, 1);
  UpdateWindow(list->Popup()->m_hWnd);
  EXPECT_GE(list->List()->Layout()->FindCellOfItem(list->List()->Current()), 0);
  Send(h, CB_SHOWDROPDOWN, 0);
}

// Orders as the list keeps them: code units (a supplementary character's surrogates sort
// before the characters above U+D7FF), descending by reversing, insertion order restored.
TEST_F(Combos, DropDownListOrdersByUtf16CodeUnits) {
  auto* list = Make<PLDropDownList10>(kDropListClsid);
  ASSERT_NE(list, nullptr);
  HWND h = list->m_hWnd;
  auto order = [&] {
    std::vector<std::u16string> out;
    for (int i = 1; i <= list->GetCount(); ++i) out.push_back(list->GetItemText(i));
    return out;
  };
  list->SetSortMode(1);
  for (const char16_t* t : {u"b", u"\uFF41", u"\U0001F600", u"a", u"\U00020000x"})
    Send(h, QV_CB_ADDSTRINGW, 0, reinterpret_cast<LPARAM>(t));
  using V = std::vector<std::u16string>;
  EXPECT_EQ(order(), (V{u"a", u"b", u"\U0001F600", u"\U00020000x", u"\uFF41"}));
  list->SetSortMode(2);
  EXPECT_EQ(order(), (V{u"\uFF41", u"\U00020000x", u"\U0001F600", u"b", u"a"}));
  list->SetSortMode(0);
  EXPECT_EQ(order(), (V{u"b", u"\uFF41", u"\U0001F600", u"a", u"\U00020000x"}));
  list->SetSortMode(3);  // unknown: ignored
  EXPECT_EQ(list->List()->GetSortMode(), 0);
  EXPECT_EQ(list->GetItemText(0), u"");
  EXPECT_EQ(list->GetItemText(6), u"");
}

TEST_F(Combos, DropDownListMovesChooseAtOnceAndEscapeKeepsTheLastMove) {
  auto* list = Make<PLDropDownList10>(kDropListClsid);
  ASSERT_NE(list, nullptr);
  HWND h = list->m_hWnd;
  for (const char* t : {"one", "two", "three", "four", "five"}) SendText(h, CB_ADDSTRING, 0, t);
  EXPECT_EQ(Send(h, CB_SETCURSEL, 0), 0);
  parent.events.clear();
  Key(h, VK_DOWN);  // closed: opens
  ASSERT_TRUE(list->IsOpen());
  EXPECT_EQ(Send(h, CB_GETDROPPEDSTATE), 1);
  Key(h, VK_DOWN);
  Key(h, VK_DOWN);
  Key(h, VK_ESCAPE);
  EXPECT_FALSE(list->IsOpen());
  EXPECT_EQ(parent.Taken(), (Log{"2()", "6(1,2)", "6(2,3)", "5(3,0)"}));
  EXPECT_EQ(Send(h, CB_GETCURSEL), 2);
  EXPECT_EQ(list->List()->Text(list->GetSelItem())->text, u"three");
  // Closed, Left and Right go round the items.
  Send(h, CB_SETCURSEL, 0);
  parent.events.clear();
  Key(h, VK_LEFT);
  EXPECT_EQ(Send(h, CB_GETCURSEL), 4);
  Key(h, VK_RIGHT);
  EXPECT_EQ(Send(h, CB_GETCURSEL), 0);
  EXPECT_EQ(parent.Taken(), (Log{"6(1,5)", "6(5,1)"}));
  // Enter in the open list commits the item moved to; Alt+Up closes without commit.
  Key(h, VK_F4);
  Key(h, VK_END);
  Key(h, VK_RETURN);
  EXPECT_FALSE(list->IsOpen());
  EXPECT_EQ(parent.Taken(), (Log{"2()", "6(1,5)", "5(5,1)"}));
  Send(h, WM_SYSKEYDOWN, VK_UP, 0x20000000);
  EXPECT_TRUE(list->IsOpen());
  Send(h, WM_SYSKEYDOWN, VK_UP, 0x20000000);
  EXPECT_FALSE(list->IsOpen());
  // Clearing the choice.
  parent.events.clear();
  EXPECT_EQ(Send(h, CB_SETCURSEL, static_cast<WPARAM>(-1)), -1);
  EXPECT_EQ(parent.Taken(), (Log{"6(5,0)"}));
  EXPECT_EQ(list->GetSelItem(), nullptr);
  EXPECT_EQ(Send(h, CB_SETCURSEL, 5), -1);
  EXPECT_EQ(Send(h, CB_SETTOPINDEX, 1), 0);  // chooses without an event
  EXPECT_EQ(parent.Taken(), Log{});
  EXPECT_EQ(list->List()->Text(list->GetSelItem())->text, u"two");
}

// A drop list that reports a fixed height and lets the test set the widest item.
struct FixedDrop : PLDropDownList10 {
  int height = 100;
  int GetDropHeight() override { return height; }
  void SetWidest(int w) { widest_ = w; }
};

TEST_F(Combos, TheListOpensWhereTheScreenHasRoomAndIsWideEnough) {
  CQvCtrlClass record;
  record.Register(u"{6A0F1D52-0000-4000-8000-00000000C0B0}", u"KitFixedDropTest10", &QvMakeCtrl<FixedDrop>, 0x88, 0,
                  0);
  QvCtrlCreateRequest req{record.clsid, nullptr, WS_POPUP, 0};
  ASSERT_TRUE(QvResolveCtrlClsid(&req, nullptr));
  const int screenH = GetSystemMetrics(SM_CYSCREEN);
  ASSERT_GT(screenH, 360);
  auto make = [&](int top, int height, int width) {
    HWND w = CreateWindowExA(0, "KitFixedDropTest10", "", WS_POPUP | WS_VISIBLE, 20, top, width, height, nullptr,
                             nullptr, nullptr, nullptr);
    made.push_back(w);
    return dynamic_cast<FixedDrop*>(CWnd::FromHandlePermanent(w));
  };
  {
    FixedDrop* up = make(screenH - 30 - 22, 22, 80);  // 30 px above the bottom, plenty above
    ASSERT_NE(up, nullptr);
    for (int i = 0; i < 10; ++i) Send(up->m_hWnd, QV_CB_ADDSTRINGW, 0, reinterpret_cast<LPARAM>(u"x"));
    up->SetWidest(120);
    up->OpenDropList();
    RECT drop = up->GetDropRect(), control;
    GetWindowRect(up->m_hWnd, &control);
    EXPECT_EQ(drop.bottom, control.top + 1);
    EXPECT_EQ(drop.bottom - drop.top, 100);
    EXPECT_EQ(drop.right - drop.left, 120 + GetSystemMetrics(SM_CXVSCROLL));
    RECT shown;
    GetWindowRect(up->Popup()->m_hWnd, &shown);
    EXPECT_TRUE(EqualRect(&shown, &drop));
    RECT reported{};
    Send(up->m_hWnd, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&reported));
    EXPECT_TRUE(EqualRect(&reported, &drop));
    up->CloseDropList(0, 0);
    for (int i = 0; i < 5; ++i) Send(up->m_hWnd, CB_DELETESTRING, 0);
    up->SetWidest(120);
    EXPECT_EQ(up->GetDropWidth(), 120);
  }
  {
    FixedDrop* down = make(20, screenH - 50, 80);  // 20 px above, 30 below: below it is
    ASSERT_NE(down, nullptr);
    down->OpenDropList();
    RECT control;
    GetWindowRect(down->m_hWnd, &control);
    EXPECT_EQ(down->GetDropRect().top, control.bottom);
    down->CloseDropList(0, 0);
  }
  for (HWND w : made) DestroyWindow(w);
  made.clear();
  record.Unregister();
}

TEST_F(Combos, TheMouseOpensTracksCommitsAndCancels) {
  auto* list = Make<PLDropDownList10>(kDropListClsid);
  ASSERT_NE(list, nullptr);
  HWND h = list->m_hWnd;
  for (const char* t : {"one", "two", "three", "four"}) SendText(h, CB_ADDSTRING, 0, t);
  EXPECT_GT(list->Widest(), 2);  // measured in the parent's font before the list ever opened
  RECT field;
  GetWindowRect(h, &field);
  const POINT onField{field.left + 20, field.top + 10};
  parent.events.clear();
  // Pressed and released at once on the field: open, the pointer has not been over the list.
  MouseAt(h, WM_LBUTTONDOWN, onField, MK_LBUTTON);
  ASSERT_TRUE(list->IsOpen());
  EXPECT_EQ(GetCapture(), h);
  MouseAt(h, WM_LBUTTONUP, onField);
  ASSERT_TRUE(list->IsOpen());
  EXPECT_EQ(GetCapture(), h);
  // Over the list: the first move only arms it, the next moves the highlight.
  const RECT cell = list->List()->Layout()->GetCell(2)->rect;
  POINT onThree{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
  ClientToScreen(list->Popup()->m_hWnd, &onThree);
  MouseAt(h, WM_MOUSEMOVE, onThree);
  EXPECT_EQ(list->List()->GetCurNumber(), 0);
  MouseAt(h, WM_MOUSEMOVE, onThree);
  EXPECT_EQ(list->List()->GetCurNumber(), 2);
  // Escape after only hovering keeps the choice and leaves the highlight where it was.
  Key(h, VK_ESCAPE);
  EXPECT_FALSE(list->IsOpen());
  EXPECT_EQ(list->List()->Text(list->GetSelItem())->text, u"one");
  EXPECT_EQ(parent.Taken(), (Log{"2()", "5(3,0)"}));
  // Reopened, hovered and released over an item: committed.
  MouseAt(h, WM_LBUTTONDOWN, onField, MK_LBUTTON);
  MouseAt(h, WM_MOUSEMOVE, onThree, MK_LBUTTON);
  MouseAt(h, WM_MOUSEMOVE, onThree, MK_LBUTTON);
  MouseAt(h, WM_LBUTTONUP, onThree);
  EXPECT_FALSE(list->IsOpen());
  EXPECT_EQ(parent.Taken(), (Log{"2()", "6(1,3)", "5(3,1)"}));
  EXPECT_NE(GetCapture(), h);
  // Released away from both after having been over the list: cancelled.
  MouseAt(h, WM_LBUTTONDOWN, onField, MK_LBUTTON);
  MouseAt(h, WM_MOUSEMOVE, onThree, MK_LBUTTON);
  MouseAt(h, WM_LBUTTONUP, POINT{field.right + 40, field.top});
  EXPECT_FALSE(list->IsOpen());
  EXPECT_EQ(parent.Taken(), (Log{"2()", "5(3,0)"}));
  // An empty list closes on a click outside, without a commit.
  Send(h, CB_RESETCONTENT);
  MouseAt(h, WM_LBUTTONDOWN, onField, MK_LBUTTON);
  ASSERT_TRUE(list->IsOpen());
  MouseAt(h, WM_LBUTTONDOWN, POINT{field.right + 40, field.top}, MK_LBUTTON);
  EXPECT_FALSE(list->IsOpen());
  EXPECT_EQ(parent.Taken(), (Log{"2()", "5(0,0)"}));
}

// Held above the open list with the highlight in its first row, the list scrolls up one item
// every 30 ms of the popup's timers until the pointer comes back.
TEST_F(Combos, DraggingAboveTheOpenListScrollsItOnTheTimers) {
  ASSERT_TRUE(pel::win32::StartTestClock(1000));
  auto* list = Make<PLDropDownList10>(kDropListClsid);
  ASSERT_NE(list, nullptr);
  HWND h = list->m_hWnd;
  for (int i = 0; i < 20; ++i) SendText(h, CB_ADDSTRING, 0, std::to_string(i).c_str());
  Send(h, CB_SETCURSEL, 10);
  RECT field;
  GetWindowRect(h, &field);
  MouseAt(h, WM_LBUTTONDOWN, POINT{field.left + 20, field.top + 10}, MK_LBUTTON);
  ASSERT_TRUE(list->IsOpen());
  UpdateWindow(list->Popup()->m_hWnd);
  CQvListLayout* layout = list->List()->Layout();
  const int first = list->List()->Model()->IndexOf(layout->FirstVisible());
  ASSERT_GT(first, 2);
  const RECT cell = layout->GetCell(0)->rect;
  POINT top{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
  ClientToScreen(list->Popup()->m_hWnd, &top);
  MouseAt(h, WM_MOUSEMOVE, top, MK_LBUTTON);
  MouseAt(h, WM_MOUSEMOVE, top, MK_LBUTTON);
  EXPECT_EQ(list->List()->GetCurNumber(), first);
  RECT popup;
  GetWindowRect(list->Popup()->m_hWnd, &popup);
  MouseAt(h, WM_MOUSEMOVE, POINT{top.x, popup.top - 5}, MK_LBUTTON);
  auto tick = [](int ms) {
    pel::win32::AdvanceTestClock(ms);
    MSG m;
    while (PeekMessageA(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) DispatchMessageA(&m);
  };
  tick(30);
  tick(30);
  EXPECT_EQ(list->List()->GetCurNumber(), first - 2);
  EXPECT_EQ(list->List()->Model()->IndexOf(layout->FirstVisible()), first - 2);
  MouseAt(h, WM_MOUSEMOVE, top, MK_LBUTTON);  // back over the list: the timers stop
  tick(90);
  EXPECT_EQ(list->List()->GetCurNumber(), first - 2);
  MouseAt(h, WM_LBUTTONUP, top);
  EXPECT_FALSE(list->IsOpen());
  EXPECT_EQ(Send(h, CB_GETCURSEL), first - 2);
}

// The wheel and the scroll bar move the open list's rows, never its choice; the bar hands the
// capture back to the combo when its scroll ends.
TEST_F(Combos, TheWheelAndTheScrollBarMoveTheOpenListsRowsOnly) {
  auto* list = Make<PLDropDownList10>(kDropListClsid);
  ASSERT_NE(list, nullptr);
  HWND h = list->m_hWnd;
  for (int i = 0; i < 20; ++i) SendText(h, CB_ADDSTRING, 0, std::to_string(i).c_str());
  Send(h, CB_SHOWDROPDOWN, 1);
  ASSERT_TRUE(list->IsOpen());
  UpdateWindow(list->Popup()->m_hWnd);
  CQvListLayout* layout = list->List()->Layout();
  ASSERT_EQ(layout->GetCellCount(), 7);
  const int lines = QvGetWheelScrollLines();
  ASSERT_GT(lines, 0);
  EXPECT_EQ(Send(h, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0), 1);
  EXPECT_EQ(list->List()->Model()->IndexOf(layout->FirstVisible()), lines);
  Send(h, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
  EXPECT_EQ(list->List()->Model()->IndexOf(layout->FirstVisible()), 0);
  EXPECT_EQ(Send(h, CB_GETCURSEL), 0);
  // A press on the bar's lower arrow reaches the bar (posted); its release ends the scroll.
  EXPECT_EQ(GetCapture(), h);
  RECT popup;
  GetWindowRect(list->Popup()->m_hWnd, &popup);
  const POINT arrow{popup.right - 1 - GetSystemMetrics(SM_CXVSCROLL) / 2, popup.bottom - 4};
  MouseAt(h, WM_LBUTTONDOWN, arrow, MK_LBUTTON);
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  HWND bar = list->List()->VerticalBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(GetCapture(), bar);
  EXPECT_EQ(list->List()->Model()->IndexOf(layout->FirstVisible()), 1);
  MouseAt(bar, WM_LBUTTONUP, arrow);
  EXPECT_EQ(GetCapture(), h);
  EXPECT_TRUE(list->IsOpen());
  EXPECT_EQ(Send(h, CB_GETCURSEL), 0);
  Send(h, CB_SHOWDROPDOWN, 0);
  EXPECT_FALSE(list->IsOpen());
}

// The input method is off while the list has the focus and comes back after; a window
// subclassed by the control gets its button and answers the combo messages.
TEST_F(Combos, DropDownListFocusTurnsTheInputMethodOffAndSubclassingSetsItUp) {
  auto* list = Make<PLDropDownList10>(kDropListClsid);
  ASSERT_NE(list, nullptr);
  HWND h = list->m_hWnd;
  HIMC before = ImmGetContext(h);
  ASSERT_NE(before, nullptr);
  ImmReleaseContext(h, before);
  SetFocus(h);
  EXPECT_EQ(ImmGetContext(h), nullptr);
  SetFocus(parent.m_hWnd);
  HIMC after = ImmGetContext(h);
  EXPECT_EQ(after, before);
  ImmReleaseContext(h, after);

  CWnd plain;
  ASSERT_TRUE(plain.CreateEx(0, AfxRegisterWndClass(0), "", WS_CHILD | WS_VISIBLE, 10, 40, 120, 22, parent.m_hWnd,
                             nullptr));
  HWND w = plain.Detach();
  {
    PLDropDownList10 sub;
    ASSERT_TRUE(sub.SubclassCtrl(w));
    const RECT b = sub.GetDropButton()->GetRect(), want = sub.GetButtonRect();
    EXPECT_TRUE(EqualRect(&b, &want));
    EXPECT_GT(b.right, b.left);
    EXPECT_EQ(SendText(w, CB_ADDSTRING, 0, "one"), 0);
    EXPECT_EQ(Send(w, CB_GETCOUNT), 1);
    DestroyWindow(w);
  }
}

// ---- the editable combo

TEST_F(Combos, ComboTypingMovesTheOpenListsHighlight) {
  auto* combo = Make<PLCombo10>(kComboClsid);
  ASSERT_NE(combo, nullptr);
  HWND h = combo->m_hWnd;
  for (const char* t : {"apple", "apricot", "banana"}) SendText(h, CB_ADDSTRING, 0, t);
  SetFocus(h);
  combo->SetText(u"");
  Send(h, CB_SHOWDROPDOWN, 1);
  ASSERT_TRUE(combo->IsOpen());
  CQvDropListView* list = combo->List();
  auto highlighted = [&]() -> std::u16string {
    if (!list->Current() || !list->IsCurItemSelected()) return u"<none>";
    return list->Text(list->Current())->text;
  };
  EXPECT_EQ(highlighted(), u"<none>");
  parent.events.clear();
  Type(h, "ap");
  EXPECT_EQ(combo->Text(), u"ap");
  EXPECT_EQ(highlighted(), u"apple");
  combo->Engine()->SelectAll();
  Type(h, "b");
  EXPECT_EQ(highlighted(), u"banana");
  combo->Engine()->SelectAll();
  Type(h, "x");
  EXPECT_EQ(highlighted(), u"<none>");
  EXPECT_EQ(parent.Taken(), (Log{"5()", "5()", "5()", "5()"}));
  // Closed with typed text that matches nothing: the text stays; CloseUp says it changed.
  Key(h, VK_RETURN);
  EXPECT_FALSE(combo->IsOpen());
  EXPECT_EQ(combo->Text(), u"x");
  EXPECT_EQ(parent.Taken(), (Log{"4(0,1)"}));
}

TEST_F(Combos, ComboOpeningMatchesItsTextAndEscapeCommitsNothing) {
  auto* combo = Make<PLCombo10>(kComboClsid);
  ASSERT_NE(combo, nullptr);
  HWND h = combo->m_hWnd;
  for (const char* t : {"apple", "apricot", "banana"}) SendText(h, CB_ADDSTRING, 0, t);
  SetFocus(h);
  Send(h, CB_SETCURSEL, 0);
  combo->SetText(u"ban");
  parent.events.clear();
  Key(h, VK_DOWN);
  ASSERT_TRUE(combo->IsOpen());
  EXPECT_EQ(combo->Text(), u"banana");
  EXPECT_TRUE(combo->Engine()->IsAllSelected());
  EXPECT_EQ(parent.Taken(), (Log{"2(1,3)", "3()"}));
  Key(h, VK_UP);
  EXPECT_EQ(combo->Text(), u"apricot");
  Key(h, VK_ESCAPE);
  EXPECT_FALSE(combo->IsOpen());
  EXPECT_EQ(parent.Taken(), (Log{"2(3,2)", "4(2,0)"}));
  EXPECT_EQ(Send(h, CB_GETCURSEL), 1);
  // Opened by the mouse on the button, a release over an item commits it.
  const RECT b = combo->GetButtonRect();
  Send(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(b.left + 2, b.top + 2));
  ASSERT_TRUE(combo->IsOpen());
  EXPECT_TRUE(combo->GetDropButton()->Pressed());
  const RECT cell = combo->List()->Layout()->GetCell(0)->rect;
  POINT onFirst{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
  ClientToScreen(combo->Popup()->m_hWnd, &onFirst);
  MouseAt(h, WM_MOUSEMOVE, onFirst, MK_LBUTTON);
  MouseAt(h, WM_MOUSEMOVE, onFirst, MK_LBUTTON);
  MouseAt(h, WM_LBUTTONUP, onFirst);
  EXPECT_FALSE(combo->IsOpen());
  EXPECT_FALSE(combo->GetDropButton()->Pressed());
  EXPECT_EQ(combo->Text(), u"apple");
  EXPECT_EQ(Send(h, CB_GETCURSEL), 0);
}

TEST_F(Combos, ComboAnswersTheSystemComboMessages) {
  auto* combo = Make<PLCombo10>(kComboClsid);
  ASSERT_NE(combo, nullptr);
  HWND h = combo->m_hWnd;
  EXPECT_EQ(SendText(h, CB_INSERTSTRING, 0, "b"), 0);
  EXPECT_EQ(SendText(h, CB_INSERTSTRING, 0, "a"), 0);  // at the top
  EXPECT_EQ(SendText(h, CB_INSERTSTRING, 2, "c"), 2);  // at the count: appended
  EXPECT_EQ(SendText(h, CB_INSERTSTRING, 4, "x"), -1);
  EXPECT_EQ(SendText(h, CB_INSERTSTRING, static_cast<WPARAM>(-1), "d"), 3);
  EXPECT_EQ(SendText(h, CB_ADDSTRING, 0, "漢字"), 4);
  EXPECT_EQ(Send(h, CB_ADDSTRING, 0, 0), -1);
  EXPECT_EQ(Send(h, CB_GETCOUNT), 5);
  EXPECT_EQ(LbText(h, 0), "a");
  EXPECT_EQ(LbText(h, 4), "漢字");
  EXPECT_EQ(Send(h, CB_GETLBTEXTLEN, 4), 4);
  // The first item became the choice.
  EXPECT_EQ(Send(h, CB_GETCURSEL), 1);
  EXPECT_EQ(Send(h, CB_SETCURSEL, 2), 2);
  EXPECT_EQ(combo->Text(), u"c");
  EXPECT_EQ(Send(h, CB_SETCURSEL, 5), -1);
  // Select-string fills the field and leaves the list's choice alone.
  EXPECT_EQ(SendText(h, CB_SELECTSTRING, static_cast<WPARAM>(-1), "D"), 3);
  EXPECT_EQ(combo->Text(), u"d");
  EXPECT_EQ(Send(h, CB_GETCURSEL), 2);
  EXPECT_EQ(SendText(h, CB_FINDSTRINGEXACT, 3, "a"), 0);
  EXPECT_EQ(SendText(h, CB_FINDSTRING, static_cast<WPARAM>(-1), ""), -1);  // only an empty item
  EXPECT_EQ(SendText(h, CB_FINDSTRING, 5, "a"), -1);
  // The edit selection: the engine's end is the last selected character.
  combo->SetText(u"hello");
  EXPECT_EQ(Send(h, CB_SETEDITSEL, 0, MAKELPARAM(1, 2)), 1);
  WORD start = 9, end = 9;
  EXPECT_EQ(Send(h, CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end)),
            MAKELONG(1, 3));
  EXPECT_EQ(start, 1);
  EXPECT_EQ(end, 3);
  Send(h, CB_SETEDITSEL, 0, MAKELPARAM(0xFFFF, 0));
  EXPECT_EQ(Send(h, CB_GETEDITSEL, 0, 0), 0);
  EXPECT_EQ(Send(h, CB_LIMITTEXT, 30), 1);
  EXPECT_EQ(combo->Engine()->GetLimitText(), 30);
  RECT client;
  GetClientRect(h, &client);
  EXPECT_EQ(Send(h, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1)), client.bottom - 4);
  EXPECT_EQ(Send(h, CB_GETITEMHEIGHT, 0), qvtest::FontHeight(parent.font));
  EXPECT_EQ(Send(h, CB_GETITEMHEIGHT, 5), -1);
  // The edit commands that apply with part of the text selected.
  Send(h, CB_SETEDITSEL, 0, MAKELPARAM(1, 3));
  const UINT mask = combo->CommandMask();
  EXPECT_EQ(mask & (QV_EDITMASK_CUT | QV_EDITMASK_COPY | QV_EDITMASK_DELETE | QV_EDITMASK_SELECTALL),
            UINT(QV_EDITMASK_CUT | QV_EDITMASK_COPY | QV_EDITMASK_DELETE | QV_EDITMASK_SELECTALL));
  parent.events.clear();
  EXPECT_TRUE(combo->RunCommand(QV_EDITCMD_DELETE));
  EXPECT_EQ(combo->Text(), u"ho");
  EXPECT_EQ(parent.Taken(), (Log{"5()"}));
  EXPECT_FALSE(combo->RunCommand(QV_EDITCMD_SELECTALL + 1));
  EXPECT_EQ(Send(h, CB_DELETESTRING, 0), 4);
  EXPECT_EQ(Send(h, CB_DELETESTRING, 4), -1);
  // Through the dispatch interface, as the alias wrapper calls it.
  QvPropValue count;
  combo->GetCtrl()->GetProperty(9, VT_I4, &count);
  EXPECT_EQ(count.value, 4);
  QvPropValue arg;
  arg.text = "set";
  const BYTE types[] = {VT_VARIANT, 0};
  EXPECT_EQ(combo->GetCtrl()->InvokeHelper(17, DISPATCH_METHOD, VT_EMPTY, nullptr, types, &arg), S_OK);
  EXPECT_EQ(combo->Text(), u"set");
  EXPECT_EQ(combo->GetCtrl()->InvokeHelper(8, DISPATCH_METHOD, VT_EMPTY, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(Send(h, CB_GETCOUNT), 0);
  EXPECT_EQ(Send(h, CB_GETCURSEL), -1);
  EXPECT_EQ(Send(h, CB_RESETCONTENT), 0);
}

// ---- in a kit dialog, on the display

namespace {

// A classic in-memory template: a combo, a drop-down list and a default button.
std::vector<WORD> KitTemplate(const std::string& combo, const std::string& list) {
  const DWORD tab = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
  return QvTestDialogTemplate(200, 80, {{tab, 101, combo.c_str(), 5, 5, 100, 14},
                                        {tab, 102, list.c_str(), 5, 25, 100, 14},
                                        {tab | BS_DEFPUSHBUTTON, IDOK, "BUTTON", 5, 50, 100, 14}});
}

struct KeyCounter : CQvDialog {
  KeyCounter() : CQvDialog(0) {}
  int oks = 0, cancels = 0;
  void OnOK() override { ++oks; }
  void OnCancel() override { ++cancels; }
};

int CountColour(HWND hwnd, COLORREF colour, const RECT& r) { return pel::testing::CountWindowPixels(hwnd, r, colour); }

void Dump(HWND hwnd, const char* name) {
  const char* dir = std::getenv("PEL_TEST_PNG_DIR");
  pel::gdi::SaveWindowPng(hwnd, std::string(dir ? dir : ".") + "/" + name);
}

}  // namespace

TEST_F(Combos, OnTheDisplayInAKitDialogTheOpenListKeepsEnterAndEscape) {
  const std::vector<WORD> tmpl = KitTemplate(ClassOf(kComboClsid), ClassOf(kDropListClsid));
  KeyCounter dlg;
  ASSERT_TRUE(dlg.CreateIndirect(tmpl.data(), &parent, nullptr));
  HWND one = ::GetDlgItem(dlg.m_hWnd, 101), two = ::GetDlgItem(dlg.m_hWnd, 102);
  auto* combo = dynamic_cast<PLCombo10*>(CWnd::FromHandlePermanent(one));
  auto* list = dynamic_cast<PLDropDownList10*>(CWnd::FromHandlePermanent(two));
  ASSERT_NE(combo, nullptr);
  ASSERT_NE(list, nullptr);
  for (const char* t : {"apple", "apricot", "banana", "日本語", "cherry", "damson", "fig", "grape", "kiwi"}) {
    SendText(one, CB_ADDSTRING, 0, t);
    SendText(two, CB_ADDSTRING, 0, t);
  }
  auto key = [&](UINT vk) { qvtest::PressKey(dlg, vk); };
  ::SetFocus(one);
  // Opened on an empty text nothing is highlighted: the first Down takes the first item.
  for (const char16_t* expected : {u"apple", u"apricot"}) {
    key(VK_F4);
    ASSERT_TRUE(combo->IsOpen());
    key(VK_DOWN);
    key(VK_RETURN);
    EXPECT_FALSE(combo->IsOpen());
    EXPECT_EQ(combo->Text(), expected);
  }
  key(VK_F4);
  key(VK_ESCAPE);
  EXPECT_FALSE(combo->IsOpen());
  EXPECT_EQ(dlg.oks, 0);
  EXPECT_EQ(dlg.cancels, 0);
  key(VK_RETURN);  // closed: the dialog's default button
  EXPECT_EQ(dlg.oks, 1);
  EXPECT_EQ(::GetFocus(), one);

  // The focused, closed drop-down list: a highlighted field with the chosen text.
  ::SetFocus(two);
  EXPECT_EQ(::GetFocus(), two);
  RedrawWindow(dlg.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  const RECT f = list->GetFieldRect();
  EXPECT_GT(CountColour(two, GetSysColor(COLOR_HIGHLIGHT), f), (f.right - f.left) * (f.bottom - f.top) / 3);
  EXPECT_GT(CountColour(two, GetSysColor(COLOR_HIGHLIGHTTEXT), f), 10);
  Dump(dlg.m_hWnd, "qvcombo_dialog.png");
  // Opened: the field is plain again, the popup shows the choice highlighted with a scroll bar.
  key(VK_DOWN);
  ASSERT_TRUE(list->IsOpen());
  UpdateWindow(two);
  UpdateWindow(list->Popup()->m_hWnd);
  EXPECT_EQ(CountColour(two, GetSysColor(COLOR_HIGHLIGHT), f), 0);
  EXPECT_TRUE(list->List()->ScrollBars()->IsShown(1));
  const int cur = list->List()->Layout()->FindCellOfItem(list->List()->Current());
  ASSERT_GE(cur, 0);
  EXPECT_GT(CountColour(list->Popup()->m_hWnd, GetSysColor(COLOR_HIGHLIGHT), list->List()->Layout()->GetCell(cur)->rect), 0);
  // The focus mark on the highlighted row follows the combo's focus (the popup never has it).
  const RECT chosen = list->List()->Layout()->GetCell(cur)->rect;
  const RECT topRow{chosen.left, chosen.top, chosen.right, chosen.top + 1};
  EXPECT_LT(CountColour(list->Popup()->m_hWnd, GetSysColor(COLOR_HIGHLIGHT), topRow), (chosen.right - chosen.left) * 3 / 4);
  Dump(list->Popup()->m_hWnd, "qvcombo_droplist_open.png");
  key(VK_ESCAPE);
  EXPECT_FALSE(list->IsOpen());
  EXPECT_EQ(dlg.cancels, 0);
  // Disabled: the field in the button face colour, its text greyed.
  EnableWindow(two, FALSE);
  UpdateWindow(two);
  EXPECT_EQ(CountColour(two, GetSysColor(COLOR_HIGHLIGHT), f), 0);
  EXPECT_GT(CountColour(two, GetSysColor(COLOR_BTNFACE), f), (f.right - f.left) * (f.bottom - f.top) / 3);
  EXPECT_GT(CountColour(two, GetSysColor(COLOR_GRAYTEXT), f), 10);
  Dump(dlg.m_hWnd, "qvcombo_disabled.png");
  EnableWindow(two, TRUE);
  ::SetFocus(two);
  // An empty focused list: the highlight colour and a focus rectangle, no text.
  SendMessageA(two, CB_RESETCONTENT, 0, 0);
  UpdateWindow(two);
  EXPECT_GT(CountColour(two, GetSysColor(COLOR_HIGHLIGHT), f), 0);
  EXPECT_EQ(CountColour(two, GetSysColor(COLOR_HIGHLIGHTTEXT), f), 0);
  // The combo's open list on its text.
  ::SetFocus(one);
  combo->SetText(u"日");
  key(VK_F4);
  ASSERT_TRUE(combo->IsOpen());
  UpdateWindow(combo->Popup()->m_hWnd);
  EXPECT_EQ(combo->Text(), u"日本語");
  {
    // The editable combo's list has no focus mark.
    const int at = combo->List()->Layout()->FindCellOfItem(combo->List()->Current());
    ASSERT_GE(at, 0);
    const RECT row = combo->List()->Layout()->GetCell(at)->rect;
    EXPECT_EQ(CountColour(combo->Popup()->m_hWnd, GetSysColor(COLOR_HIGHLIGHT), RECT{row.left, row.top, row.right, row.top + 1}),
              row.right - row.left);
  }
  Dump(dlg.m_hWnd, "qvcombo_combo.png");
  Dump(combo->Popup()->m_hWnd, "qvcombo_combo_open.png");
  key(VK_ESCAPE);
  dlg.DestroyWindow();
}

namespace {

// A host drawing a combo before its window exists: the field's frame and the drop button stand
// in the rectangle given, wherever that rectangle lies in the device context.
TEST(ComboDrawing, WithoutAWindowTheDrawingFollowsTheRectangle) {
  PLDropDownList10 list;
  PLCombo10 combo;
  const struct {
    CQvComboBase* control;
    const char* name;
  } cases[] = {{&list, "drop-down list"}, {&combo, "combo"}};
  for (const auto& c : cases) {
    pel::testing::Canvas at0(200, 60), moved(200, 60);
    const RECT r0{0, 0, 140, 24}, r{30, 20, 170, 44};
    c.control->Draw(at0.dc, r0, r0);
    c.control->Draw(moved.dc, r, r);
    int differing = 0, outside = 0, button = 0;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 200; ++x) {
        const COLORREF m = GetPixel(moved.dc, x, y);
        const bool in = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
        if (!in) outside += m != RGB(255, 255, 255);
        if (in) differing += m != GetPixel(at0.dc, x - r.left, y - r.top);
        if (in && x >= r.right - 20 && m == GetSysColor(COLOR_BTNTEXT)) ++button;  // the arrow
      }
    EXPECT_EQ(outside, 0) << c.name;
    EXPECT_EQ(differing, 0) << c.name;
    EXPECT_GT(button, 3) << c.name << ": the drop button's arrow at the right end";
  }
}

}  // namespace
