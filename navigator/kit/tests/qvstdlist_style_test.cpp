// The style entry list and combo: entries in and out, the selection events of each, and the
// samples they draw.
#include <gtest/gtest.h>

#include <string>

#include "pel/canvas.h"
#include "qvkit/qvstyleentry.h"
#include "qvstdctrl_fixture.h"

namespace {

using namespace qvstd_test;

constexpr DWORD kStyleList = 0x00A00111, kStyleCombo = 0x00200013;

void FillEntries(CQvEntryArray& a, std::initializer_list<std::pair<int, int>> entries) {
  for (auto [kind, value] : entries) {
    CQvEntry e;
    e.first = kind;
    e.second = value;
    e.text = kind == kQvStyleText ? "text" : "";
    a.Add(e);
  }
}

using StyleEntries = StdCtrls;

TEST_F(StyleEntries, PuttingTheThirdAfterTheFirstFiresTwoInTheListAndThreeInTheCombo) {
  CQvEntryArray entries;
  FillEntries(entries, {{0, 0}, {1, 3}, {2, 4}, {3, 2}});
  auto* list = Make<CQvStyleEntryList>("ListBox", kStyleList);
  auto* combo = Make<CQvStyleEntryCombo>("ComboBox", kStyleCombo, 200, 10, 160, 24);
  ASSERT_TRUE(list && combo);
  // The entries go in and come out through property 1, which names the caller's array.
  for (CWnd* c : {static_cast<CWnd*>(list), static_cast<CWnd*>(combo)}) {
    IQvCtrl* ctrl = dynamic_cast<CQvCtrlWnd*>(c)->GetCtrl();
    QvPropValue put;
    put.pointer = &entries;
    ASSERT_EQ(ctrl->SetProperty(1, VT_I4, put), S_OK);
    EXPECT_EQ(Send(c, c == list ? LB_GETCOUNT : CB_GETCOUNT), 4);
    CQvEntryArray back;
    CQvEntry stale{9, 9, "stale"};
    back.Add(stale);
    QvPropValue get;
    get.pointer = &back;
    ASSERT_EQ(ctrl->GetProperty(1, VT_I4, &get), S_OK);
    ASSERT_EQ(back.GetSize(), 4);  // a copy of the entries, in place of what the array held
    CQvEntry third;
    ASSERT_TRUE(back.GetAt(2, third));
    EXPECT_EQ(third.first, 2);
    EXPECT_EQ(third.second, 4);
    // No array named: refused, nothing changes.
    EXPECT_EQ(ctrl->SetProperty(1, VT_I4, QvPropValue{}), E_POINTER);
    QvPropValue nowhere;
    EXPECT_EQ(ctrl->GetProperty(1, VT_I4, &nowhere), E_POINTER);
    EXPECT_EQ(Send(c, c == list ? LB_GETCOUNT : CB_GETCOUNT), 4);
  }
  PutInt(list, 2, 1);
  PutInt(combo, 2, 1);
  parent.Taken();
  PutInt(list, 2, 3);
  PutInt(combo, 2, 3);
  EXPECT_EQ(parent.Taken(), (Log{"1(2)", "1(3)"}));
  PutInt(list, 2, 5);  // past the entries
  PutInt(list, 2, 0);
  EXPECT_EQ(parent.Taken(), Log{});
  EXPECT_EQ(GetInt(list, 2), 3);
  // A click in the list reports the 1-based entry.
  int h = int(Send(list, LB_GETITEMHEIGHT));
  Send(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 3 * h + 1));
  Send(list, WM_LBUTTONUP, 0, MAKELPARAM(5, 3 * h + 1));
  EXPECT_EQ(parent.Taken(), (Log{"1(4)"}));
  // An empty array empties the control and says nothing.
  CQvEntryArray none;
  list->SetEntries(none);
  EXPECT_EQ(Send(list, LB_GETCOUNT), 0);
  EXPECT_EQ(parent.Taken(), Log{});
  // A new font re-measures the list's rows.
  HFONT big = FontOfHeight(20);
  Send(list, WM_SETFONT, reinterpret_cast<WPARAM>(big), 0);
  EXPECT_EQ(Send(list, LB_GETITEMHEIGHT), 20);
  EXPECT_EQ(list->Core().fontHandle, big);  // the core has it too
  EXPECT_EQ(reinterpret_cast<HFONT>(Send(list, WM_GETFONT)), big);
  Send(list, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
  DeleteObject(big);
}

TEST_F(StyleEntries, SamplesAreDrawnInTheirPlacesAndAnUnknownValueLeavesTheItemBlank) {
  CQvEntryArray entries;
  FillEntries(entries, {{1, 7}, {1, 16}, {2, 2}, {3, 7}, {1, 2}});
  auto* list = Make<CQvStyleEntryList>("ListBox", kStyleList, 10, 10, 160, 200);
  ASSERT_NE(list, nullptr);
  list->SetEntries(entries);
  const COLORREF fore = GetSysColor(COLOR_WINDOWTEXT), back = GetSysColor(COLOR_WINDOW), marker = RGB(1, 2, 3);
  auto draw = [&](int index, pel::testing::Canvas& c) {
    RECT all{0, 0, c.w, c.h};
    HBRUSH b = CreateSolidBrush(marker);
    FillRect(c.dc, &all, b);
    DeleteObject(b);
    DRAWITEMSTRUCT di{ODT_LISTBOX, UINT(list->GetDlgCtrlID()), UINT(index), ODA_DRAWENTIRE, 0, list->m_hWnd, c.dc,
                      RECT{0, 0, 39, 11}, 0};
    SendMessageA(parent.m_hWnd, WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
  };
  auto row = [&](pel::testing::Canvas& c, int y) {
    std::string s;
    for (int x = 0; x < 40; ++x) s += GetPixel(c.dc, x, y) == fore ? '#' : GetPixel(c.dc, x, y) == back ? '.' : '?';
    return s;
  };
  {
    pel::testing::Canvas c(41, 13);
    draw(0, c);  // line type 7: dots from left + 5 to right - 5 at mid 5, the edges painted too
    EXPECT_EQ(row(c, 5), ".....#.#.#.#.#.#.#.#.#.#.#.#.#.#.#......");
    EXPECT_EQ(row(c, 11), std::string(40, '.'));  // the bottom edge included
    EXPECT_EQ(GetPixel(c.dc, 40, 12), marker);
  }
  {
    pel::testing::Canvas c(41, 13);
    draw(1, c);  // value 16: not even the background
    EXPECT_EQ(GetPixel(c.dc, 0, 0), marker);
    EXPECT_EQ(GetPixel(c.dc, 20, 5), marker);
  }
  {
    pel::testing::Canvas c(41, 13);
    draw(2, c);  // dash style 2 (1-1) with width code 2: rows 4 and 5
    EXPECT_EQ(row(c, 5).substr(5, 8), "#.#.#.#.");
    EXPECT_EQ(row(c, 4).substr(5, 8), "#.#.#.#.");
    EXPECT_EQ(row(c, 6).substr(5, 8), "........");
  }
  {
    pel::testing::Canvas c(41, 13);
    draw(3, c);  // fill pattern 7 (dots) from (1, 1)
    EXPECT_EQ(row(c, 0).substr(0, 6), "......");
    EXPECT_EQ(row(c, 1).substr(0, 6), ".#.#.#");
    EXPECT_EQ(row(c, 2).substr(0, 6), "..#.#.");
  }
}

TEST_F(StyleEntries, AnItemCutByTheBottomEdgeToLessThanHalfStaysBlank) {
  CQvEntryArray entries;
  FillEntries(entries, {{1, 1}, {1, 1}});
  auto* list = Make<CQvStyleEntryList>("ListBox", kStyleList, 10, 10, 160, 60);
  ASSERT_NE(list, nullptr);
  list->SetEntries(entries);
  RECT client{};
  GetClientRect(list->m_hWnd, &client);
  const COLORREF marker = RGB(1, 2, 3);
  for (int shown : {3, 8}) {
    SCOPED_TRACE(shown);
    pel::testing::Canvas c(160, 80);
    RECT all{0, 0, 160, 80};
    HBRUSH b = CreateSolidBrush(marker);
    FillRect(c.dc, &all, b);
    DeleteObject(b);
    RECT item{0, client.bottom - shown, 100, client.bottom - shown + 14};
    DRAWITEMSTRUCT di{ODT_LISTBOX, UINT(list->GetDlgCtrlID()), 1, ODA_DRAWENTIRE, 0, list->m_hWnd, c.dc, item, 0};
    SendMessageA(parent.m_hWnd, WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
    bool painted = GetPixel(c.dc, 2, client.bottom - 1) != marker;
    EXPECT_EQ(painted, shown == 8);
    EXPECT_EQ(GetPixel(c.dc, 2, client.bottom + 1), marker);  // never below the client area
  }
}

}  // namespace
