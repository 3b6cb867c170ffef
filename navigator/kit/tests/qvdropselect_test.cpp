// The drop-down colour select over its base: cells, keys, the popup's choice and its events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pel/canvas.h"
#include "pel/testing.h"
#include "qvcolorhost.h"
#include "qvkit/qvdropselect.h"
#include "user/controls.h"

namespace {

// Drives the drop-down selects as child windows of a real parent, through key and mouse messages,
// dispatch properties and direct calls, and compares the events that reach that parent. Make
// creates a control, Get and Put reach its properties by dispatch id, and Parent turns a fired
// event into an id with plain numbers so that whole lists can be compared. Setup steps may fire
// events of their own, so tests clear the recorded list just before the step they check. Two
// further tests look at pixels and update regions instead of events.
struct Event {
  DISPID id;
  std::vector<int64_t> args;
  bool operator==(const Event&) const = default;
};

// Records the events with their boolean arguments too.
struct Parent : CWnd {
  std::vector<Event> fired;
  // Control events arrive here as command messages with QV_EVENT_CODE; other codes go on to CWnd.
  // Negative ids are answered as handled but left out of the list, so an exact comparison of fired
  // sees the control's own events and no stock ones.
  BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) override {
    if (code != QV_EVENT_CODE) return CWnd::OnCmdMsg(id, code, extra, info);
    auto* e = static_cast<QvCtrlEvent*>(extra);
    if (e->dispid < 0) return TRUE;
    Event f{e->dispid, {}};
    // The argument array holds the last argument first, so it is read from the end to restore the
    // declared order. An event without params is recorded with an empty args.
    if (e->params)
      for (UINT i = e->params->cArgs; i > 0; --i) {
        const VARIANT& v = e->params->rgvarg[i - 1];
        // VARIANT_TRUE is -1, so a boolean is brought to 0 or 1 before it is stored; a closed
        // event then compares as {-1, 1, 1}.
        f.args.push_back(v.vt == VT_BOOL ? (v.boolVal != 0) : qvtest::Number(v));
      }
    fired.push_back(f);
    return TRUE;
  }
};

// Dispatches what is queued and returns once the queue is empty, without waiting. Keys are not
// translated, so no WM_CHAR comes out of it.
void Pump() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
}

// The class id is resolved before the window is created by its class name. FromHandlePermanent
// finds just objects attached to their handle, so the control must have attached itself during
// creation. A missing object or one of another type gives null, which callers must assert on.
template <class T>
T* Make(CWnd& host, const WCHAR* clsid, const char* cls) {
  QvCtrlCreateRequest req{clsid, nullptr, WS_CHILD, 0};
  EXPECT_TRUE(QvResolveCtrlClsid(&req, nullptr));
  // The size matters to the mouse tests: at 120 pixels wide, a click at x 110 lands ten pixels
  // from the right edge, where it opens the popup.
  HWND hwnd = CreateWindowExA(0, cls, "", WS_CHILD | WS_VISIBLE, 4, 4, 120, 22, host.m_hWnd,
                              reinterpret_cast<HMENU>(uintptr_t(7)), nullptr, nullptr);
  return dynamic_cast<T*>(CWnd::FromHandlePermanent(hwnd));
}

// Reads by dispatch id instead of a C++ getter, so a test can hold the numbering of a property,
// often from 1, against the index the object itself uses.
int32_t Get(CQvCtrlWnd* c, DISPID id) {
  QvPropValue v;
  c->GetCtrl()->GetProperty(id, VT_I4, &v);
  return v.value;
}

void Put(CQvCtrlWnd* c, DISPID id, int32_t value) {
  QvPropValue v;
  v.value = value;
  c->GetCtrl()->SetPropertyV(id, VT_I4, v);
}

// root is declared first, so the fresh store exists before the windows and outlives host. sel is
// not deleted here; its window goes down with the host's.
struct Select : ::testing::Test {
  pel::testing::FreshStateRoot root;
  Parent host;
  PLDropDownColorSelect10* sel = nullptr;

  void SetUp() override {
    ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, 20, 20, 200, 60, nullptr, nullptr));
    sel = Make<PLDropDownColorSelect10>(host, u"{9C55C987-AEB0-11D1-BE74-0020AF9CADDB}", "PLDropDownColorSelect10");
    ASSERT_NE(sel, nullptr);
  }
  // TearDown runs even when SetUp stopped at a failed assertion, so the host may have no window
  // yet.
  void TearDown() override {
    if (host.m_hWnd) host.DestroyWindow();
  }
  // Entry i is RGB(i * 10, 255 - i, i): entry 3 is RGB(30, 252, 3) and entry 10 is RGB(100, 245,
  // 10), the values the tests expect. RGB keeps the low byte of each part, so entries repeat from
  // 256 on, as in Palette(300).
  void Palette(int n) {
    CQvColorPalette p;
    p.SetName("test");
    for (int i = 0; i < n; ++i) p.AddColor(RGB(i * 10, 255 - i, i));
    sel->SetPalette(&p);
  }
  void Prop(DISPID id, int32_t value) { Put(sel, id, value); }
  // The qualified name is needed: a plain Get would find this member and hide the free function.
  int32_t Get(DISPID id) { return ::Get(sel, id); }
  // Sent straight to the window procedure, so the effect is complete on return, and
  // PreTranslateMessage is not involved.
  void Key(UINT vk) { ::SendMessageA(sel->m_hWnd, WM_KEYDOWN, vk, 0); }
};

TEST_F(Select, ItStartsOnTheCurrentPalettesFirstColour) {
  EXPECT_EQ(sel->GetCellCount(), 144);  // the standard palette, current in a fresh store
  EXPECT_EQ(sel->GetCurSel(), 0);
  EXPECT_EQ(sel->GetColor(), 0xFFFFFF);
  // 144 cells at 8 to a row fill 18 rows exactly.
  EXPECT_EQ(sel->Grid()->GetRows(), 18);
  EXPECT_EQ(sel->Grid()->GetColumns(), 8);
}

TEST_F(Select, TheNoChangeCellLeadsTheCellsAndReportsNoColour) {
  Palette(16);
  host.fired.clear();
  Prop(7, 1);
  EXPECT_EQ(sel->GetCellCount(), 17);
  EXPECT_EQ(sel->GetCurSel(), 1);  // the same colour, one cell on
  EXPECT_TRUE(sel->Grid()->HasLeadCell());
  host.fired.clear();
  ASSERT_EQ(sel->DropDown(), 1);
  // Home goes to cell 0, which is the no-change cell while property 7 is on, and the colour
  // becomes -1.
  Key(VK_HOME);
  EXPECT_EQ(sel->GetCurSel(), 0);
  EXPECT_EQ(sel->GetColor(), -1);
  Key(VK_RETURN);
  EXPECT_FALSE(sel->IsOpen());
  // The list is exact, so moving onto the no-change cell must not fire a changed event. The closed
  // event gives the colour, -1 for none; its second argument is 1 here and 0 when a click picks a
  // real colour.
  std::vector<Event> want = {{QV_COLORSELECT_OPENING, {}}, {QV_COLORSELECT_NOCHANGE, {}},
                             {QV_COLORSELECT_CLOSED, {-1, 1, 1}}};
  EXPECT_EQ(host.fired, want);
  // Off again: index 0 is now the first colour, the colour stays unset.
  Prop(7, 0);
  EXPECT_EQ(sel->GetCellCount(), 16);
  EXPECT_EQ(sel->GetCurSel(), 0);
  EXPECT_EQ(sel->GetColor(), -1);
}

TEST_F(Select, TurningTheNoChangeCellOnMovesTheIndexUp) {
  Palette(16);
  Prop(6, 3);  // index 2
  ASSERT_EQ(sel->GetCurSel(), 2);
  COLORREF color = static_cast<COLORREF>(sel->GetColor());
  Prop(7, 1);
  EXPECT_EQ(sel->GetCurSel(), 3);
  // Property 6 counts from 1: 3 meant index 2 before the switch, and index 3 now reads as 4.
  EXPECT_EQ(Get(6), 4);
  EXPECT_EQ(static_cast<COLORREF>(sel->GetColor()), color);
}

TEST_F(Select, AColourOutsideThePaletteShowsTheQuestionBox) {
  Palette(16);
  host.fired.clear();
  // The 0 says that no cell has this colour. It is kept all the same, with the index at -1.
  EXPECT_EQ(sel->SetColor(RGB(1, 2, 3)), 0);
  EXPECT_EQ(sel->GetCurSel(), -1);
  EXPECT_EQ(sel->GetColor(), static_cast<int32_t>(RGB(1, 2, 3)));
  EXPECT_EQ(sel->SetColor(0x1000000), 0);  // not a colour: none
  EXPECT_EQ(sel->GetColor(), -1);
  ::UpdateWindow(sel->m_hWnd);
  // The window was updated just before, so the picture and the pixels read below show the question
  // box instead of the previous cell.
  ASSERT_TRUE(pel::gdi::SaveWindowPng(sel->m_hWnd, "qvdropselect_question.png"));
  RECT v = sel->ValueRect();
  HDC dc = ::GetDC(sel->m_hWnd);
  // The inner frame in the window text colour, the ground in the window colour.
  EXPECT_EQ(::GetPixel(dc, v.left + 3, v.top + 8), ::GetSysColor(COLOR_WINDOWTEXT));
  EXPECT_EQ(::GetPixel(dc, v.left + 1, v.top + 8), ::GetSysColor(COLOR_WINDOW));
  ::ReleaseDC(sel->m_hWnd, dc);
  // A palette colour selects its cell.
  EXPECT_EQ(sel->SetColor(RGB(30, 252, 3)), 1);
  EXPECT_EQ(sel->GetCurSel(), 3);
  // Still 1 for the colour already selected: the result tells whether the palette holds it, not
  // whether anything changed.
  EXPECT_EQ(sel->SetColor(RGB(30, 252, 3)), 1);
  ASSERT_GE(host.fired.size(), 2u);
  // Old colour first, then the new one: the select stood on entry 0, RGB(0, 255, 0).
  EXPECT_EQ(host.fired.front(), (Event{QV_COLORSELECT_CHANGED, {RGB(0, 255, 0), RGB(1, 2, 3)}}));
}

// Down, F4, a click on the button and the direct call are each tried on an empty palette, where
// the index is -1.
TEST_F(Select, WithoutCellsNothingOpens) {
  Palette(0);
  EXPECT_EQ(sel->GetCurSel(), -1);
  Key(VK_DOWN);
  Key(VK_F4);
  ::SendMessageA(sel->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(110, 10));
  ::SendMessageA(sel->m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(110, 10));
  EXPECT_FALSE(sel->IsOpen());
  EXPECT_EQ(sel->DropDown(), 0);
}

TEST_F(Select, KeysWhileClosedWrapAndWhileOpenMoveThroughTheGrid) {
  Palette(20);
  Key(VK_LEFT);
  EXPECT_EQ(sel->GetCurSel(), 19);
  Key(VK_RIGHT);
  EXPECT_EQ(sel->GetCurSel(), 0);
  // The first Down opens the popup and leaves the index at 0; the second moves down a row of 8
  // cells.
  Key(VK_DOWN);
  ASSERT_TRUE(sel->IsOpen());
  Key(VK_DOWN);
  EXPECT_EQ(sel->GetCurSel(), 8);
  Key(VK_END);
  EXPECT_EQ(sel->GetCurSel(), 19);
  EXPECT_EQ(sel->Grid()->GetCurCell(), 19);
  // Escape closes and keeps what the keys chose.
  host.fired.clear();
  Key(VK_ESCAPE);
  EXPECT_FALSE(sel->IsOpen());
  EXPECT_EQ(sel->GetCurSel(), 19);
  ASSERT_EQ(host.fired.size(), 1u);
  EXPECT_EQ(host.fired[0].id, QV_COLORSELECT_CLOSED);
  EXPECT_EQ(host.fired[0].args[2], 1);
}

TEST_F(Select, EnterInADialogStaysWithTheOpenPopup) {
  Palette(16);
  ASSERT_EQ(sel->DropDown(), 1);
  // Built by hand and passed to PreTranslateMessage directly, the place where a dialog would
  // otherwise take Enter for its default button.
  MSG m{sel->m_hWnd, WM_KEYDOWN, VK_RETURN, 0, 0, {}};
  EXPECT_TRUE(sel->PreTranslateMessage(&m));
  EXPECT_FALSE(sel->IsOpen());
  EXPECT_FALSE(sel->PreTranslateMessage(&m));  // closed: the dialog has it
}

TEST_F(Select, AWheelNotchScrollsTheOpenPopupByTheLinesSetting) {
  Palette(300);  // 38 rows
  ASSERT_EQ(sel->DropDown(), 1);
  EXPECT_EQ(sel->Grid()->GetTop(), 0);
  // The distance sits in the high word, so -120, one notch towards the user, is cast to WORD
  // first. The result is 1 while the popup is open and 0 once it is closed.
  EXPECT_EQ(::SendMessageA(sel->m_hWnd, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0), 1);
  Pump();
  // GetTop counts cells, not rows: three lines of 8 cells make 24.
  EXPECT_EQ(sel->Grid()->GetTop(), 3 * 8);
  sel->CloseUp(sel->GetCurSel(), false);
  EXPECT_EQ(::SendMessageA(sel->m_hWnd, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0), 0);
}

TEST_F(Select, AClickOnACellInThePopupChoosesIt) {
  Palette(16);
  host.fired.clear();
  ::SendMessageA(sel->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(110, 10));
  ASSERT_TRUE(sel->IsOpen());
  EXPECT_TRUE(sel->State() & CQvDropSelectBase::kPushed);
  ::SendMessageA(sel->m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(110, 10));
  // Releasing the button ends the pushed look but leaves the popup open for the click that
  // follows.
  EXPECT_FALSE(sel->State() & CQvDropSelectBase::kPushed);
  CQvCellGrid* g = sel->Grid();
  RECT cell;
  // The grid gives the rectangle in its own client coordinates, so the click below needs no
  // knowledge of cell sizes.
  ASSERT_EQ(g->CellRect(10, &cell, nullptr), 1);
  ::UpdateWindow(g->m_hWnd);
  ASSERT_TRUE(pel::gdi::SaveWindowPng(g->m_hWnd, "qvdropselect_popup.png"));
  ::SendMessageA(g->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(cell.left + 3, cell.top + 3));
  ::SendMessageA(g->m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(cell.left + 3, cell.top + 3));
  EXPECT_FALSE(sel->IsOpen());
  EXPECT_EQ(sel->GetCurSel(), 10);
  ASSERT_FALSE(host.fired.empty());
  EXPECT_EQ(host.fired.back(), (Event{QV_COLORSELECT_CLOSED, {RGB(100, 245, 10), 0, 1}}));
  ::UpdateWindow(sel->m_hWnd);
  ASSERT_TRUE(pel::gdi::SaveWindowPng(sel->m_hWnd, "qvdropselect_value.png"));
}

// A palette realised by another window repaints the kit's colour controls; their own
// realisation does not (it would repaint forever).
TEST(PaletteChange, AnotherWindowsPaletteRepaintsTheColourControls) {
  pel::testing::FreshStateRoot root;
  Parent host;
  ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, 20, 20, 200, 60, nullptr, nullptr));
  const struct {
    const WCHAR* clsid;
    const char* cls;
  } controls[] = {
      {u"{9C55C987-AEB0-11D1-BE74-0020AF9CADDB}", "PLDropDownColorSelect10"},
      {u"{001EAA83-98B4-11D1-BE74-0020AF9CADDB}", "PLDropDownGradationSelect10"},
      {u"{C4A314E7-707D-11D1-BE74-0020AF9CADDB}", "PLDropDownHatchingPatternSelect10"},
      {u"{BFA613E3-7437-11D0-954E-0020AFD8084B}", "PLImageList10"},
      {u"{C1D68A33-0852-11CF-96E0-0020AFD806F4}", "PLGradationBar10"},
      {u"{C1D68D33-0852-11CF-96E0-0020AFD806F4}", "PLGradationEdit10"},
      {u"{DA8AE983-4EE1-11D1-BE74-0020AF9CADDB}", "PLHatchingPatternEdit10"},
      {u"{C1D68B33-0852-11CF-96E0-0020AFD806F4}", "PLColorEdit10"},
      {u"{C1D68C33-0852-11CF-96E0-0020AFD806F4}", "PLColorBar10"},
  };
  for (const auto& c : controls) {
    auto* w = Make<CQvCtrlWnd>(host, c.clsid, c.cls);
    ASSERT_NE(w, nullptr) << c.cls;
    Pump();
    RECT r;
    // Clears what creation left invalid. Otherwise the first check would fail and the second would
    // pass without any repaint being asked for.
    ValidateRect(w->m_hWnd, nullptr);
    // wParam names the window that realised its palette, here the control itself.
    SendMessageA(w->m_hWnd, WM_PALETTECHANGED, reinterpret_cast<WPARAM>(w->m_hWnd), 0);
    EXPECT_FALSE(GetUpdateRect(w->m_hWnd, &r, FALSE)) << c.cls << ": its own palette";
    SendMessageA(w->m_hWnd, WM_PALETTECHANGED, reinterpret_cast<WPARAM>(host.m_hWnd), 0);
    EXPECT_TRUE(GetUpdateRect(w->m_hWnd, &r, FALSE)) << c.cls << ": another window's palette";
    w->DestroyWindow();
  }
  host.DestroyWindow();
}

TEST(DropButton, ArrowAndFaceFollowTheState) {
  pel::testing::Canvas c(17, 20);
  RECT b{0, 0, 17, 20};
  // State 1 is pushed and moves the arrow from (8, 12) to (9, 13); state 2 is disabled and draws
  // it in grey.
  for (int state : {0, 1, 2}) {
    CQvDropSelectBase::DrawDropButton(c.dc, b, state);
    // a = (17 - 7) / 3 = 3; the tip at (8, 10 + 3 - 1) (+1 + 1 when pushed)
    int dx = state == 1 ? 1 : 0;
    COLORREF ink = ::GetSysColor(state == 2 ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
    EXPECT_EQ(::GetPixel(c.dc, 8 + dx, 12 + dx), ink) << state;
    EXPECT_EQ(::GetPixel(c.dc, 8 + dx, 12 + dx - 2), ink) << state;
    EXPECT_EQ(::GetPixel(c.dc, 3, 3), ::GetSysColor(COLOR_BTNFACE)) << state;
    if (state == 2) {
      // The disabled arrow has a highlight copy one pixel right and down, which shows beside the
      // tip.
      EXPECT_EQ(::GetPixel(c.dc, 9, 13), ::GetSysColor(COLOR_BTNHIGHLIGHT));
    }
  }
}

// Supplies just the store and the host; each test makes the kind of select it needs.
struct Fill : ::testing::Test {
  pel::testing::FreshStateRoot root;
  Parent host;
  void SetUp() override {
    ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, 20, 20, 200, 60, nullptr, nullptr));
  }
  void TearDown() override {
    if (host.m_hWnd) host.DestroyWindow();
  }
};

TEST_F(Fill, HatchingNumbersFollowTheView) {
  auto* h = Make<PLDropDownHatchingPatternSelect10>(host, u"{C4A314E7-707D-11D1-BE74-0020AF9CADDB}",
                                                    "PLDropDownHatchingPatternSelect10");
  ASSERT_NE(h, nullptr);
  CxplHatchingPatternTable patterns;
  patterns.Add("FF00FF00FF00FF00", nullptr, nullptr, nullptr);
  patterns.Add(nullptr, "FFFF0000FFFF0000FFFF0000FFFF0000FFFF0000FFFF0000FFFF0000FFFF0000", nullptr, nullptr);
  patterns.Add("8142241818244281", nullptr, nullptr, nullptr);
  h->SetPatterns(&patterns);
  EXPECT_EQ(Get(h, 8), 90);  // view 0: the built-in styles whatever the list holds
  EXPECT_EQ(Get(h, 9), 1);
  host.fired.clear();
  Put(h, 7, 1);
  EXPECT_EQ(Get(h, 8), 3);
  std::vector<int> numbers;
  for (int i = 0; i < 3; ++i) numbers.push_back(h->NumberOf(i));
  // List patterns are numbered after the 90 built-in styles, so the three entries are 91 to 93
  // even in view 1, which shows them alone.
  EXPECT_EQ(numbers, (std::vector<int>{91, 92, 93}));
  EXPECT_EQ(Get(h, 9), 91);
  Put(h, 9, 92);
  EXPECT_EQ(h->GetCurSel(), 1);
  EXPECT_EQ(host.fired.back(), (Event{QV_FILLSELECT_CHANGED, {91, 92}}));
  Put(h, 9, 95);  // no such cell
  EXPECT_EQ(h->GetCurSel(), 1);
  Put(h, 7, 2);
  EXPECT_EQ(Get(h, 8), 93);
  // View 2 shows both: 90 styles and 3 patterns make 93 cells, and index 92 is number 93.
  EXPECT_EQ(h->NumberOf(92), 93);
  ASSERT_EQ(h->DropDown(), 1);
  // Layout writes wait until the popup is closed.
  Put(h, 2, 2);
  EXPECT_EQ(Get(h, 2), 4);
  ::UpdateWindow(h->Grid()->m_hWnd);
  ASSERT_TRUE(pel::gdi::SaveWindowPng(h->Grid()->m_hWnd, "qvdropselect_hatching.png"));
  ::SendMessageA(h->m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_FALSE(h->IsOpen());
}

TEST_F(Fill, GradationsComeFromTheStoreAndResyncToTheLastEntry) {
  auto* g = Make<PLDropDownGradationSelect10>(host, u"{001EAA83-98B4-11D1-BE74-0020AF9CADDB}",
                                              "PLDropDownGradationSelect10");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->GetCellCount(), 24);
  EXPECT_EQ(Get(g, 1), 4);
  EXPECT_EQ(Get(g, 2), 3);
  Put(g, 5, 20);
  EXPECT_EQ(g->GetCurSel(), 19);
  ASSERT_EQ(g->DropDown(), 1);
  ::UpdateWindow(g->Grid()->m_hWnd);
  ASSERT_TRUE(pel::gdi::SaveWindowPng(g->Grid()->m_hWnd, "qvdropselect_gradation.png"));
  g->CloseUp(g->GetCurSel(), false);
  // The list shrinks behind the select's back; a re-synchronisation selects its last entry.
  while (g->GetList()->GetCount() > 5) g->GetList()->RemoveAt(5);
  host.fired.clear();
  QvPropValue none;
  // The shortened list is noticed on this call: index 19 no longer exists, so the last of 5
  // entries, index 4, is taken. The event reports both as numbers from 1, 20 and 5.
  g->GetCtrl()->InvokeHelperV(QV_DISPID_REFRESH, DISPATCH_METHOD, VT_EMPTY, &none, nullptr, nullptr);
  EXPECT_EQ(g->GetCurSel(), 4);
  EXPECT_EQ(host.fired, (std::vector<Event>{{QV_FILLSELECT_CHANGED, {20, 5}}}));
  // A new list starts over at its first entry.
  CxplGradationTable two;
  two.AddNew(2, 50, 50, 0);
  two.AddNew(4, 20, 80, 0);
  g->SetList(&two);
  EXPECT_EQ(g->GetCurSel(), 0);
  ::UpdateWindow(g->m_hWnd);
  ASSERT_TRUE(pel::gdi::SaveWindowPng(g->m_hWnd, "qvdropselect_gradation_value.png"));
}

}  // namespace
