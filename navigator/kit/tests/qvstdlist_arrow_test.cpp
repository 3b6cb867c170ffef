// The arrowhead style list: puts, user selections, the dot item and the drawn arrowheads.
#include <gtest/gtest.h>

#include "pel/canvas.h"
#include "qvkit/qvarrowstyle.h"
#include "qvstdctrl_fixture.h"

namespace {

using namespace qvstd_test;

constexpr DWORD kArrowStyle = 0x00A00111;

using ArrowStyles = StdCtrls;

// The y is one pixel into the row, so the row is hit only while the list is unscrolled: with rows
// 14 high, index 2 gives y = 29. The button-up completes the click.
void Click(CWnd* list, int index) {
  int h = int(Send(list, LB_GETITEMHEIGHT));
  Send(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, index * h + 1));
  Send(list, WM_LBUTTONUP, 0, MAKELPARAM(5, index * h + 1));
}

TEST_F(ArrowStyles, PutsAndClicksReportChangesOnlyAndTheDotComesAndGoes) {
  auto* list = Make<CQvArrowStyleList>("ListBox", kArrowStyle);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(Send(list, LB_GETCOUNT), 4);
  EXPECT_EQ(Send(list, LB_GETITEMHEIGHT), QvFontTextHeight(font));
  PutInt(list, 1, 5);  // no dot: nothing
  PutInt(list, 1, 0);
  // Taken empties the log, so each check sees just the events since the previous one.
  EXPECT_EQ(parent.Taken(), Log{});
  EXPECT_EQ(GetInt(list, 1), 0);
  // Property 1 counts from 1, with 0 for no selection, while the event carries the row from 0:
  // putting 2 reports 1(1).
  PutInt(list, 1, 2);
  EXPECT_EQ(parent.Taken(), (Log{"1(1)"}));
  // Row 1 is already selected by the put, so clicking it reports nothing.
  Click(list, 1);
  EXPECT_EQ(parent.Taken(), Log{});
  Click(list, 2);
  EXPECT_EQ(parent.Taken(), (Log{"1(3)"}));
  // The dot: shown, chosen, hidden while chosen.
  PutInt(list, 2, 1);
  EXPECT_EQ(Send(list, LB_GETCOUNT), 5);
  PutInt(list, 1, 5);
  EXPECT_EQ(parent.Taken(), (Log{"1(4)"}));
  // Removing the chosen dot moves the selection to the last row left, reported as row 3 and read
  // back as 4.
  PutInt(list, 2, 0);
  EXPECT_EQ(parent.Taken(), (Log{"1(3)"}));
  EXPECT_EQ(Send(list, LB_GETCOUNT), 4);
  EXPECT_EQ(GetInt(list, 1), 4);
  EXPECT_EQ(GetInt(list, 2), 0);
  // Enabled is the window's.
  PutInt(list, QV_DISPID_ENABLED, 0);
  EXPECT_FALSE(IsWindowEnabled(list->m_hWnd));
  EXPECT_EQ(GetInt(list, QV_DISPID_ENABLED), 0);
}

TEST_F(ArrowStyles, WithATextHeightOfTwelveBarbsAndTheDotSitWhereThePartPutsThem) {
  HFONT twelve = FontOfHeight(12);
  // The pixel positions below hold for this text height alone, so another height ends the test
  // here.
  ASSERT_EQ(QvFontTextHeight(twelve), 12);
  auto* list = Make<CQvArrowStyleList>("ListBox", kArrowStyle);
  ASSERT_NE(list, nullptr);
  PutInt(list, 2, 1);
  const COLORREF fore = GetSysColor(COLOR_WINDOWTEXT), back = GetSysColor(COLOR_WINDOW);
  // An item 100 wide and 20 high: mid 10, the tip at 10.
  auto draw = [&](int style, pel::testing::Canvas& c) {
    // The list keeps the fixture's font; the twelve-high one reaches the drawing through the DC
    // alone. It is deselected after each draw because it is deleted at the end.
    HGDIOBJ old = SelectObject(c.dc, twelve);
    DRAWITEMSTRUCT di{ODT_LISTBOX, UINT(list->GetDlgCtrlID()), UINT(style), ODA_DRAWENTIRE, 0, list->m_hWnd, c.dc,
                      RECT{0, 0, 100, 20}, 0};
    SendMessageA(parent.m_hWnd, WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
    SelectObject(c.dc, old);
  };
  {
    pel::testing::Canvas c(100, 20);
    draw(2, c);  // the filled arrowhead
    EXPECT_EQ(GetPixel(c.dc, 10, 10), fore);
    EXPECT_EQ(GetPixel(c.dc, 16, 7), fore);   // upper barb: 6 right, 3 up
    EXPECT_EQ(GetPixel(c.dc, 16, 13), fore);  // lower barb: 3 down
    EXPECT_EQ(GetPixel(c.dc, 16, 6), back);
    EXPECT_EQ(GetPixel(c.dc, 16, 14), back);
    EXPECT_EQ(GetPixel(c.dc, 17, 7), back);
    EXPECT_EQ(GetPixel(c.dc, 14, 10), fore);  // filled inside
    EXPECT_EQ(GetPixel(c.dc, 98, 10), fore);  // the shaft to right - 1
    EXPECT_EQ(GetPixel(c.dc, 7, 10), back);  // nothing left of the tip but its outline
  }
  {
    pel::testing::Canvas c(100, 20);
    draw(3, c);  // hollow: outlined, filled with the background
    EXPECT_EQ(GetPixel(c.dc, 16, 7), fore);
    // At x = 15 the upper edge runs near y = 7.5, so y = 9 is inside the head yet off the tip's
    // row, 10.
    EXPECT_EQ(GetPixel(c.dc, 15, 9), back);
  }
  {
    pel::testing::Canvas c(100, 20);
    draw(4, c);  // the dot: r = 3 over (10, 7) .. (16, 13)
    // The centre is (13, 10): rows 7 and 13 are the extremes, 6 and 14 just outside.
    EXPECT_EQ(GetPixel(c.dc, 13, 7), fore);
    EXPECT_EQ(GetPixel(c.dc, 13, 13), fore);
    EXPECT_EQ(GetPixel(c.dc, 13, 6), back);
    EXPECT_EQ(GetPixel(c.dc, 13, 14), back);
    EXPECT_EQ(GetPixel(c.dc, 17, 8), back);
  }
  DeleteObject(twelve);
}

TEST_F(ArrowStyles, TheDotSettingIsPersistedAndAnImpossibleValueRefused) {
  auto* list = Make<CQvArrowStyleList>("ListBox", kArrowStyle);
  ASSERT_NE(list, nullptr);
  PutInt(list, 2, 1);
  CQvPropWriter out;
  // The leading licence word, 0 for none, is written by the caller before the properties.
  out.U32(0);
  ASSERT_EQ(list->GetCtrl()->StorePropExchange(out), S_OK);
  std::vector<uint8_t> record = out.data();
  auto* other = Make<CQvArrowStyleList>("ListBox", kArrowStyle, 200, 10);
  ASSERT_EQ(QvSerializeFromRecord(other->GetCtrl(), record), S_OK);
  EXPECT_EQ(GetInt(other, 2), 1);
  EXPECT_EQ(Send(other, LB_GETCOUNT), 5);
  // The dot setting is the last byte, and it takes 0 or 1.
  record.back() = 2;
  EXPECT_NE(QvSerializeFromRecord(other->GetCtrl(), record), S_OK);
}

}  // namespace
