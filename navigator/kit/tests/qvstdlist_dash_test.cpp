// The dash style list and combo: the items of each view, the caption, the events, the runs a
// user pattern draws and the persisted properties.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pel/canvas.h"
#include "qvkit/qvdashstyle.h"
#include "qvstdctrl_fixture.h"

namespace {

using namespace qvstd_test;

constexpr DWORD kDashStyle = 0x00A00111, kDashComboStyle = 0x00200013;

std::vector<int> Runs(int bits, uint32_t pattern) {
  int runs[40];
  int n = QvDashRuns(bits, pattern, runs, 40);
  return std::vector<int>(runs, runs + n);
}

TEST(QvDashRuns, TheFirstRunIsOnAndCountsEqualBits) {
  EXPECT_EQ(Runs(4, QvDashBytes(0x60)), (std::vector<int>{0, 1, 2, 1}));  // 0110
  EXPECT_EQ(Runs(1, QvDashBytes(0x80)), (std::vector<int>{1}));
  EXPECT_EQ(Runs(2, QvDashBytes(0x80)), (std::vector<int>{1, 1}));
  EXPECT_EQ(Runs(20, QvDashBytes(0xFF, 0xFF, 0xA0)), (std::vector<int>{17, 1, 1, 1}));
  EXPECT_EQ(Runs(20, QvDashBytes(0xFF, 0xFE, 0xA0)), (std::vector<int>{15, 1, 1, 1, 1, 1}));
  EXPECT_EQ(Runs(0, 0xFFFFFFFF), std::vector<int>{});
  // Lengths past 32 bits are cut to the pattern; the run count to the room given.
  EXPECT_EQ(Runs(99, 0xFFFFFFFF), (std::vector<int>{32}));
  int two[2];
  EXPECT_EQ(QvDashRuns(8, QvDashBytes(0xAA), two, 2), 2);
}

// The kinds and indexes of the items, as "k.i" each.
template <class T>
std::string Items(T* c, bool combo) {
  std::string s;
  int n = int(Send(c, combo ? CB_GETCOUNT : LB_GETCOUNT));
  for (int i = 0; i < n; ++i) {
    auto data = ULONG_PTR(Send(c, combo ? CB_GETITEMDATA : LB_GETITEMDATA, WPARAM(i)));
    const QvDashItem* item = c->Model().Find(data);
    if (!item) return "<foreign>";
    s += (s.empty() ? "" : " ") + std::to_string(item->kind) + "." + std::to_string(item->index);
  }
  return s;
}

using DashStyles = StdCtrls;

TEST_F(DashStyles, ViewsListTheirItemsAndTheSwitchToBothAppendsOrRebuilds) {
  std::vector<QvDashPattern> table{{4, QvDashBytes(0x60)}, {8, QvDashBytes(0xF0)}};
  auto* list = Make<CQvDashStyleList>("ListBox", kDashStyle);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(Items(list, false), "0.0 1.0 1.1 1.2 1.3 1.4");
  EXPECT_EQ(std::string(list->Model().Find(ULONG_PTR(Send(list, LB_GETITEMDATA, 0)))->text), "なし");
  list->AttachPatterns(&table);
  auto firstData = Send(list, LB_GETITEMDATA, 1);
  PutInt(list, 3, 2);  // 0 -> 2: the patterns appended, nothing cleared
  EXPECT_EQ(Items(list, false), "0.0 1.0 1.1 1.2 1.3 1.4 2.0 2.1");
  EXPECT_EQ(Send(list, LB_GETITEMDATA, 1), firstData);
  PutInt(list, 3, 1);  // the user's patterns and the create-new item
  EXPECT_EQ(Items(list, false), "0.0 2.0 2.1 0.1");
  PutInt(list, 3, 2);  // 1 -> 2: cleared and rebuilt
  EXPECT_EQ(Items(list, false), "0.0 1.0 1.1 1.2 1.3 1.4 2.0 2.1");
  EXPECT_NE(Send(list, LB_GETITEMDATA, 1), firstData);
  PutInt(list, 3, 3);
  EXPECT_EQ(GetInt(list, 3), 2);
  EXPECT_EQ(GetInt(list, 4), 8);

  auto* combo = Make<CQvDashStyleCombo>("ComboBox", kDashComboStyle, 200, 10, 160, 24);
  ASSERT_NE(combo, nullptr);
  PutInt(combo, 3, 1);  // no table: the none item alone, never create-new
  EXPECT_EQ(Items(combo, true), "0.0");
}

TEST_F(DashStyles, ListEventsAndTheCaptionKeepTheSameEntrySelected) {
  auto* list = Make<CQvDashStyleList>("ListBox", kDashStyle);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(GetInt(list, 2), 1);
  PutInt(list, 2, 4);  // the third built-in style
  EXPECT_EQ(parent.Taken(), (Log{"2(1,4)"}));
  PutInt(list, 2, 4);
  EXPECT_EQ(parent.Taken(), Log{});
  PutInt(list, 2, 1);
  EXPECT_EQ(parent.Taken(), (Log{"3()"}));
  PutInt(list, 2, 4);
  parent.Taken();
  PutInt(list, 6, 0);  // the none item goes: the same style is now item 3
  EXPECT_EQ(Send(list, LB_GETCURSEL), 2);
  EXPECT_EQ(GetInt(list, 2), 3);
  PutInt(list, 6, 1);
  EXPECT_EQ(Send(list, LB_GETCURSEL), 3);
  EXPECT_EQ(GetInt(list, 2), 4);
  EXPECT_EQ(parent.Taken(), Log{});
}

TEST_F(DashStyles, ComboOpenChooseAndConfirmFireOneFourFiveOnce) {
  auto* combo = Make<CQvDashStyleCombo>("ComboBox", kDashComboStyle);
  ASSERT_NE(combo, nullptr);
  Send(combo, CB_SHOWDROPDOWN, TRUE);
  Key(combo, VK_DOWN);
  Key(combo, VK_RETURN);
  EXPECT_EQ(parent.Taken(), (Log{"1()", "4(1,2)", "5(2,1)"}));
  Notify(combo, CBN_SELENDOK);
  Notify(combo, CBN_SELENDCANCEL);
  EXPECT_EQ(parent.Taken(), Log{});
  Send(combo, CB_SHOWDROPDOWN, TRUE);
  Key(combo, VK_UP);
  Key(combo, VK_ESCAPE);
  EXPECT_EQ(parent.Taken(), (Log{"1()", "6()", "5(1,0)"}));
}

TEST_F(DashStyles, AUserPatternDrawsItsRunsAndBuiltInStylesTheirs) {
  std::vector<QvDashPattern> table{{4, QvDashBytes(0x60)}, {0, 0}};
  auto* list = Make<CQvDashStyleList>("ListBox", kDashStyle);
  ASSERT_NE(list, nullptr);
  list->AttachPatterns(&table);
  PutInt(list, 3, 2);
  auto draw = [&](int index) {
    pel::testing::Canvas c(40, 10);
    DRAWITEMSTRUCT di{ODT_LISTBOX, UINT(list->GetDlgCtrlID()), UINT(index), ODA_DRAWENTIRE, 0, list->m_hWnd, c.dc,
                      RECT{0, 0, 40, 10}, ULONG_PTR(Send(list, LB_GETITEMDATA, WPARAM(index)))};
    SendMessageA(parent.m_hWnd, WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
    std::string row;
    for (int x = 5; x < 35; ++x) row += GetPixel(c.dc, x, 5) == GetSysColor(COLOR_WINDOWTEXT) ? '#' : '.';
    std::string above;
    for (int x = 0; x < 40; ++x) above += GetPixel(c.dc, x, 2) == GetSysColor(COLOR_WINDOW) ? '.' : '?';
    EXPECT_EQ(above, std::string(40, '.'));
    return row;
  };
  // 0110: a gap, a dash of 2, a gap of 2, and so on, from left + 5 to right - 5.
  EXPECT_EQ(draw(6), ".##..##..##..##..##..##..##..#");
  EXPECT_EQ(draw(1), std::string(30, '#'));               // built-in 0: solid
  EXPECT_EQ(draw(3), "##..##..##..##..##..##..##..##");  // built-in 2
  EXPECT_EQ(draw(7), std::string(30, '.'));              // no bits: nothing
}

TEST_F(DashStyles, PersistedViewAndCaptionAreReadForTheirVersionAndBoundsChecked) {
  auto* list = Make<CQvDashStyleList>("ListBox", kDashStyle);
  ASSERT_NE(list, nullptr);
  PutInt(list, 6, 0);
  PutInt(list, 3, 0);
  CQvPropWriter out;
  out.U32(0);
  ASSERT_EQ(list->GetCtrl()->StorePropExchange(out), S_OK);
  std::vector<uint8_t> record = out.data();
  auto* other = Make<CQvDashStyleList>("ListBox", kDashStyle, 200, 10);
  ASSERT_EQ(QvSerializeFromRecord(other->GetCtrl(), record), S_OK);
  EXPECT_EQ(GetInt(other, 6), 0);
  EXPECT_EQ(Items(other, false), "1.0 1.1 1.2 1.3 1.4");
  EXPECT_EQ(Send(other, LB_GETCURSEL), 0);
  // A view of 3 could never have been set: the record is refused.
  record[record.size() - 2] = 3;
  EXPECT_NE(QvSerializeFromRecord(other->GetCtrl(), record), S_OK);
  // Another version: the properties are not read.
  std::vector<uint8_t> older = out.data();
  older[4] = 0x01;  // version 0x10001
  older[older.size() - 3] = 1;
  ASSERT_EQ(QvSerializeFromRecord(other->GetCtrl(), older), S_OK);
  EXPECT_EQ(GetInt(other, 6), 0);
}

}  // namespace
