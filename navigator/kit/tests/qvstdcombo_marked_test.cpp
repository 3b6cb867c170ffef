// The marked text list and combo and the history combo: selections, the drop-down's events,
// the recent entries and their logical indexes, and the marks they draw.
#include <gtest/gtest.h>

#include <string>

#include "pel/canvas.h"
#include "pel/testing.h"
#include "qvkit/qvmarkedtext.h"
#include "qvstdctrl_fixture.h"
#include "win32/stateroot.h"

namespace {

using namespace qvstd_test;

constexpr DWORD kMarkedListStyle = 0x00A00151, kMarkedComboStyle = 0x00200213, kHistoryStyle = 0x00200252;

void Fill(CWnd* c, bool combo, std::initializer_list<std::pair<const char*, LPARAM>> items) {
  for (auto& [text, data] : items) {
    LRESULT i = SendText(c, combo ? CB_ADDSTRING : LB_ADDSTRING, 0, text);
    Send(c, combo ? CB_SETITEMDATA : LB_SETITEMDATA, WPARAM(i), data);
  }
}

std::string ComboText(CWnd* c, int i) {
  char buffer[64] = {};
  if (Send(c, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(buffer)) < 0) return "<none>";
  return buffer;
}

std::string EditText(CWnd* c) {
  char buffer[64] = {};
  GetWindowTextA(c->m_hWnd, buffer, sizeof buffer);
  return buffer;
}

using MarkedText = StdCtrls;

TEST_F(MarkedText, ListReportsChangesWithTheItemTextAndPuttingTheSameValueDoesNothing) {
  auto* list = Make<CQvMarkedTextList>("ListBox", kMarkedListStyle);
  ASSERT_NE(list, nullptr);
  Fill(list, false, {{"alpha", 2}, {"beta", 0}, {"gamma", 4}});
  EXPECT_EQ(Send(list, LB_GETITEMHEIGHT), QvFontTextHeight(font));
  PutInt(list, 1, 2);
  EXPECT_EQ(parent.Taken(), (Log{"1(2,'beta')"}));
  EXPECT_EQ(GetInt(list, 1), 2);
  PutInt(list, 1, 2);
  PutInt(list, 1, -2);
  EXPECT_EQ(parent.Taken(), Log{});
  // The user: a click on the third row.
  int h = int(Send(list, LB_GETITEMHEIGHT));
  Send(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 2 * h + 1));
  Send(list, WM_LBUTTONUP, 0, MAKELPARAM(5, 2 * h + 1));
  EXPECT_EQ(parent.Taken(), (Log{"1(3,'gamma')"}));
  // Putting 0 clears the selection and says so with an empty text.
  PutInt(list, 1, 0);
  EXPECT_EQ(parent.Taken(), (Log{"1(0,'')"}));
  EXPECT_EQ(GetInt(list, 1), 0);
}

TEST_F(MarkedText, ComboOpenMoveAndEnterOrEscapeFireTheDropDownEventsInOrder) {
  auto* combo = Make<CQvMarkedTextCombo>("ComboBox", kMarkedComboStyle);
  ASSERT_NE(combo, nullptr);
  Fill(combo, true, {{"one", 2}, {"two", 4}, {"three", 0}});
  PutInt(combo, 1, 1);
  parent.Taken();
  // Enter: opening, the item moved to, the confirmed close.
  Send(combo, CB_SHOWDROPDOWN, TRUE);
  Key(combo, VK_DOWN);
  Key(combo, VK_RETURN);
  EXPECT_EQ(parent.Taken(), (Log{"2()", "1(2,'two')", "4(2,'two',1)"}));
  // Escape: back to the item selected at the opening, a cancelled close.
  Send(combo, CB_SHOWDROPDOWN, TRUE);
  Key(combo, VK_DOWN);
  Key(combo, VK_ESCAPE);
  EXPECT_EQ(parent.Taken(), (Log{"2()", "1(3,'three')", "1(2,'two')", "4(2,'two',0)"}));
  EXPECT_EQ(GetInt(combo, 1), 2);
  // A second closing without an opening reports no close.
  Notify(combo, CBN_SELENDCANCEL);
  EXPECT_EQ(parent.Taken(), Log{});
}

// A put shows the item's text in the field and keeps the item put selected, also where an
// earlier item has the same text or the text is empty.
TEST_F(MarkedText, ComboPutShowsTheItemsTextInTheField) {
  auto* combo = Make<CQvMarkedTextCombo>("ComboBox", kMarkedComboStyle);
  ASSERT_NE(combo, nullptr);
  Fill(combo, true, {{"", 0}, {"same", 2}, {"same", 4}, {"other", 0}});
  struct Case {
    int put;
    const char* field;
    int selected;
  } cases[] = {{4, "other", 3}, {3, "same", 2}, {2, "same", 1}, {0, "", -1}};
  for (const Case& c : cases) {
    PutInt(combo, 1, c.put);
    EXPECT_EQ(EditText(combo), c.field) << c.put;
    EXPECT_EQ(Send(combo, CB_GETCURSEL), c.selected) << c.put;
    EXPECT_EQ(GetInt(combo, 1), c.put) << c.put;
  }
}

void DrawInto(StdCtrls& t, CWnd* c, bool combo, int index, RECT rc, HDC dc, UINT state = 0);

// Whether a focus rectangle drawn for the item (4, 4) .. (60, 20) reaches column 3.
bool FocusOutside(StdCtrls& t, CWnd* combo) {
  pel::testing::Canvas c(70, 30);
  DrawInto(t, combo, true, 0, RECT{4, 4, 60, 20}, c.dc, ODS_FOCUS);
  for (int y = 0; y < 30; ++y)
    if (GetPixel(c.dc, 3, y) != RGB(255, 255, 255)) return true;
  return false;
}

TEST_F(MarkedText, ComboFieldIsTextHeightPlusTwoAndTheOldFieldPlusEight) {
  int th = QvFontTextHeight(font);
  auto* combo = Make<CQvMarkedTextCombo>("ComboBox", kMarkedComboStyle);
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(Send(combo, CB_GETITEMHEIGHT, WPARAM(-1)), th + 2);
  EXPECT_EQ(Send(combo, CB_GETITEMHEIGHT, 0), th);
  EXPECT_FALSE(combo->OldField());
  // Seven visible rows below the field when dropped.
  RECT drop{};
  Send(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&drop));
  RECT field{};
  GetWindowRect(combo->m_hWnd, &field);
  EXPECT_EQ(drop.bottom - field.bottom, 7 * th + 2);
  Fill(combo, true, {{"one", 0}});
  EXPECT_FALSE(FocusOutside(*this, combo));

  pel::testing::WriteFile(pel::StateRoot() + "/osversion", "nt351\n");
  auto* old = Make<CQvMarkedTextCombo>("ComboBox", kMarkedComboStyle, 10, 60);
  pel::testing::WriteFile(pel::StateRoot() + "/osversion", "");
  ASSERT_NE(old, nullptr);
  EXPECT_TRUE(old->OldField());
  EXPECT_EQ(Send(old, CB_GETITEMHEIGHT, WPARAM(-1)), th + 8);
  // The old field's focus rectangle is a pixel larger on every side.
  Fill(old, true, {{"one", 0}});
  EXPECT_TRUE(FocusOutside(*this, old));
}

// Draws item `index` of the control in a canvas, as the box asks its parent to.
void DrawInto(StdCtrls& t, CWnd* c, bool combo, int index, RECT rc, HDC dc, UINT state) {
  DRAWITEMSTRUCT di{UINT(combo ? ODT_COMBOBOX : ODT_LISTBOX), UINT(c->GetDlgCtrlID()), UINT(index), ODA_DRAWENTIRE,
                    state, c->m_hWnd, dc, rc,
                    ULONG_PTR(Send(c, combo ? CB_GETITEMDATA : LB_GETITEMDATA, WPARAM(index)))};
  SendMessageA(t.parent.m_hWnd, WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
}

TEST_F(MarkedText, MarksSitCentredInTheirSquareAndStretchIntoSmallItems) {
  auto* list = Make<CQvMarkedTextList>("ListBox", kMarkedListStyle);
  ASSERT_NE(list, nullptr);
  Fill(list, false, {{"", 2}, {"", 4}, {"", 1}});
  const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255), window = GetSysColor(COLOR_WINDOW);
  {
    // 20 pixels high: the 11 x 11 disc at (20 / 2 - 5) in both directions, its centre red.
    pel::testing::Canvas c(60, 20);
    DrawInto(*this, list, false, 0, RECT{0, 0, 60, 20}, c.dc);
    EXPECT_EQ(GetPixel(c.dc, 5 + 5, 5 + 5), red);
    EXPECT_EQ(GetPixel(c.dc, 5, 5), window);  // the disc's corner shows the item through
    EXPECT_EQ(GetPixel(c.dc, 4, 10), window);
    DrawInto(*this, list, false, 1, RECT{0, 0, 60, 20}, c.dc);
    EXPECT_EQ(GetPixel(c.dc, 5 + 4, 5 + 8), blue);  // a point of the check mark
    EXPECT_EQ(GetPixel(c.dc, 5 + 9, 5 + 9), window);
    DrawInto(*this, list, false, 2, RECT{0, 0, 60, 20}, c.dc);  // bit 0x01 alone: no mark
    EXPECT_EQ(GetPixel(c.dc, 10, 10), window);
  }
  {
    // 8 pixels high: the disc stretched to the whole 8 x 8 square.
    pel::testing::Canvas c(60, 8);
    DrawInto(*this, list, false, 0, RECT{0, 0, 60, 8}, c.dc);
    EXPECT_EQ(GetPixel(c.dc, 4, 4), red);
    EXPECT_EQ(GetPixel(c.dc, 0, 0), window);
    EXPECT_EQ(GetPixel(c.dc, 9, 4), window);  // nothing past the square
  }
}

using History = StdCtrls;

struct HistoryCombo {
  History& t;
  CQvHistoryCombo* combo;
  // Opens the list, moves to combo position p and presses Enter.
  void Confirm(int p) {
    Send(combo, CB_SHOWDROPDOWN, TRUE);
    Send(combo, CB_SETCURSEL, WPARAM(p));
    Key(combo, VK_RETURN);
  }
};

TEST_F(History, SixConfirmedItemsLeaveTheFiveNewestOnTopAndRecentOnesAreNotAddedAgain) {
  auto* combo = Make<CQvHistoryCombo>("ComboBox", kHistoryStyle);
  ASSERT_NE(combo, nullptr);
  Fill(combo, true, {{"a1", 2}, {"b2", 2}, {"c3", 4}, {"d4", 2}, {"e5", 2}, {"f6", 2}, {"zero", 0}});
  HistoryCombo h{*this, combo};
  h.Confirm(2);  // c3
  EXPECT_EQ(parent.Taken(), (Log{"2()", "5(3,'c3')", "6(3,'c3',1)"}));
  EXPECT_EQ(combo->RecentCount(), 1);
  EXPECT_EQ(ComboText(combo, 0), "c3");
  EXPECT_EQ(Send(combo, CB_GETITEMDATA, 0), 4);  // the chosen item's marks go with it
  EXPECT_EQ(Send(combo, CB_GETITEMDATA, 1), -1);
  EXPECT_EQ(EditText(combo), "c3");
  // Five more, each a dialog item found below the separator.
  for (const char* name : {"a1", "b2", "d4", "e5", "f6"}) {
    int at = int(SendText(combo, CB_FINDSTRINGEXACT, WPARAM(combo->RecentCount()), name));
    h.Confirm(at);
  }
  parent.Taken();
  EXPECT_EQ(combo->RecentCount(), 5);
  const char* expected[] = {"f6", "e5", "d4", "b2", "a1", ""};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(ComboText(combo, i), expected[i]) << i;
  EXPECT_EQ(Send(combo, CB_GETCOUNT), 5 + 1 + 7);
  // A recent entry confirmed again: reported by its dialog index, not added.
  h.Confirm(1);  // e5
  EXPECT_EQ(parent.Taken(), (Log{"2()", "5(5,'e5')", "6(5,'e5',1)"}));
  EXPECT_EQ(Send(combo, CB_GETCOUNT), 13);
  EXPECT_EQ(ComboText(combo, 0), "f6");
  // An item with data 0 is chosen but never recent.
  h.Confirm(12);
  EXPECT_EQ(parent.Taken(), (Log{"2()", "5(7,'zero')", "6(7,'zero',1)"}));
  EXPECT_EQ(Send(combo, CB_GETCOUNT), 13);
  EXPECT_EQ(ComboText(combo, 0), "f6");
}

TEST_F(History, LogicalIndexesSkipTheRecentEntriesAndArrowsStepOverTheSeparator) {
  auto* combo = Make<CQvHistoryCombo>("ComboBox", kHistoryStyle);
  ASSERT_NE(combo, nullptr);
  Fill(combo, true, {{"one", 2}, {"two", 2}, {"three", 2}});
  HistoryCombo h{*this, combo};
  h.Confirm(0);                                                           // one
  h.Confirm(int(SendText(combo, CB_FINDSTRINGEXACT, 1, "two")));          // two
  parent.Taken();
  ASSERT_EQ(combo->RecentCount(), 2);
  // R = 2: the dialog's third item is at position 5 and is logical index 3.
  EXPECT_EQ(ComboText(combo, 5), "three");
  PutInt(combo, 1, 3);
  EXPECT_EQ(parent.Taken(), (Log{"5(3,'three')"}));
  EXPECT_EQ(Send(combo, CB_GETCURSEL), 5);
  EXPECT_EQ(GetInt(combo, 1), 3);
  // Up through the dialog's items: over the separator to the last recent entry, and back down.
  Send(combo, CB_SHOWDROPDOWN, TRUE);
  Key(combo, VK_UP);
  Key(combo, VK_UP);
  EXPECT_EQ(Send(combo, CB_GETCURSEL), 3);
  Key(combo, VK_UP);
  EXPECT_EQ(Send(combo, CB_GETCURSEL), 1);
  EXPECT_EQ(GetInt(combo, 1), 1);  // the recent "one" is the dialog's first item
  Key(combo, VK_DOWN);
  EXPECT_EQ(Send(combo, CB_GETCURSEL), 3);
  Key(combo, VK_ESCAPE);
  EXPECT_NE(Send(combo, CB_GETCURSEL), 2);
  // The edit text goes with the TextString property.
  QvPropValue text;
  text.text = "typed";
  combo->GetCtrl()->SetProperty(2, VT_BSTR, text);
  EXPECT_EQ(EditText(combo), "typed");
}

TEST_F(History, TheEditTextIsPersistedAndAnOverlongRecordIsRefused) {
  auto* combo = Make<CQvHistoryCombo>("ComboBox", kHistoryStyle);
  ASSERT_NE(combo, nullptr);
  QvPropValue text;
  text.text = "saved";
  combo->GetCtrl()->SetProperty(2, VT_BSTR, text);
  CQvPropWriter out;
  out.U32(0);  // no licence
  ASSERT_EQ(combo->GetCtrl()->StorePropExchange(out), S_OK);
  std::vector<uint8_t> record = out.data();
  auto* other = Make<CQvHistoryCombo>("ComboBox", kHistoryStyle, 10, 60);
  ASSERT_EQ(QvSerializeFromRecord(other->GetCtrl(), record), S_OK);
  EXPECT_EQ(EditText(other), "saved");
  // The text's length byte past the record's end.
  record.back() = 'x';
  record[record.size() - 6] = 200;
  EXPECT_NE(QvSerializeFromRecord(other->GetCtrl(), record), S_OK);
}

}  // namespace
