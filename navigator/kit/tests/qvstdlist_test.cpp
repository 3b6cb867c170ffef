// The nine controls named by CLSID alone in a dialog template, and the icon list over a file
// with icons.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <typeinfo>

#include "pel/testing.h"
#include "qvkit/qvarrowstyle.h"
#include "qvkit/qvdashstyle.h"
#include "qvkit/qvdialog.h"
#include "qvkit/qviconlist.h"
#include "qvkit/qvmarkedtext.h"
#include "qvkit/qvregistry.h"
#include "qvkit/qvstyleentry.h"
#include "qvstdctrl_fixture.h"
#include "qvtestcheck.h"
#include "user/imm.h"

namespace {

using namespace qvstd_test;

class NineDialog : public qvtest::ShownDialog {
 public:
  NineDialog() : ShownDialog(7410) {}
  std::function<void(NineDialog&)> step;
  int Shown() override {
    if (step) step(*this);
    return 1;
  }
};

TEST(StdCtrlTemplates, EachClsidGivesAStandardBoxWithItsStyleAndABoundObjectThatAnswersTheQuery) {
  struct Row {
    int id;
    const char* cls;
    DWORD style;
    const std::type_info& type;
  } rows[] = {
      {1101, "ListBox", 0x00901310, typeid(CQvIconListCtrl)},
      {1102, "ListBox", 0x00A00111, typeid(CQvArrowStyleList)},
      {1103, "ListBox", 0x00A00111, typeid(CQvStyleEntryList)},
      {1104, "ListBox", 0x00A00151, typeid(CQvMarkedTextList)},
      {1105, "ListBox", 0x00A00111, typeid(CQvDashStyleList)},
      {1106, "ComboBox", 0x00200013, typeid(CQvStyleEntryCombo)},
      {1107, "ComboBox", 0x00200013, typeid(CQvDashStyleCombo)},
      {1108, "ComboBox", 0x00200213, typeid(CQvMarkedTextCombo)},
      {1109, "ComboBox", 0x00200252, typeid(CQvHistoryCombo)},
  };
  int checked = 0;
  NineDialog dlg;
  dlg.step = [&](NineDialog& d) {
    for (const Row& r : rows) {
      SCOPED_TRACE(r.id);
      HWND w = ::GetDlgItem(d.m_hWnd, r.id);
      ASSERT_NE(w, nullptr);
      char cls[32] = {};
      GetClassNameA(w, cls, sizeof cls);
      EXPECT_STREQ(cls, r.cls);
      // The scroll bars come and go with the rows; the other bits stay.
      const DWORD bars = WS_VSCROLL | WS_HSCROLL;
      EXPECT_EQ(DWORD(GetWindowLongA(w, GWL_STYLE)) & r.style & ~bars, r.style & ~bars);
      CWnd* object = CWnd::FromHandlePermanent(w);
      ASSERT_NE(object, nullptr);
      EXPECT_EQ(typeid(*object), r.type);
      auto* ctrl = dynamic_cast<CQvCtrlWnd*>(object);
      ASSERT_NE(ctrl, nullptr);
      LRESULT answer = SendMessageA(w, QV_WM_GETIQVCTRL, 0, 0);
      EXPECT_EQ(reinterpret_cast<IQvCtrl*>(answer), ctrl->GetCtrl());
      EXPECT_EQ(QvFindCtrlByHwnd(w), ctrl->GetCtrl());
      // The input method is off for the window.
      EXPECT_EQ(ImmGetContext(w), nullptr);
      ++checked;
    }
    // The dash list was filled when bound, the arrow list has its four arrowheads.
    EXPECT_EQ(::SendDlgItemMessageA(d.m_hWnd, 1105, LB_GETCOUNT, 0, 0), 6);
    EXPECT_EQ(::SendDlgItemMessageA(d.m_hWnd, 1102, LB_GETCOUNT, 0, 0), 4);
  };
  EXPECT_EQ(dlg.DoModal(), 1);
  EXPECT_EQ(checked, 9);
}

// three.ico: three 16 x 16 icons in blue, green and red.
const std::string kThree = pel::testing::DataPath("three.ico");

using IconList = StdCtrls;

TEST_F(IconList, AFileOfThreeIconsShowsThreeCellsWithoutSelectionAndClicksReportOtherCells) {
  pel::testing::ScratchDir dir("iconlist");
  const std::string three = kThree, none = dir / "notes.txt";
  pel::testing::WriteFile(none, "no icons here\n");
  auto* list = Make<CQvIconListCtrl>("ListBox", 0x00901310, 10, 10, 200, 40);
  ASSERT_NE(list, nullptr);
  list->SetFileName(three.c_str());
  EXPECT_EQ(parent.Taken(), (Log{"1(0)"}));
  EXPECT_EQ(Send(list, LB_GETCOUNT), 3);
  EXPECT_EQ(Send(list, LB_GETCURSEL), -1);
  RECT client{};
  GetClientRect(list->m_hWnd, &client);
  RECT second{};
  Send(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second));
  EXPECT_EQ(second.left, client.right / 5);  // five cells to the width
  EXPECT_EQ(second.bottom - second.top, client.bottom);
  // A click on the second cell, then on it again.
  for (int round = 0; round < 2; ++round) {
    LPARAM at = MAKELPARAM(second.left + 3, 5);
    Send(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
    Send(list, WM_LBUTTONUP, 0, at);
  }
  EXPECT_EQ(parent.Taken(), (Log{"1(2)"}));
  // The same name in other case: nothing reloads.
  std::string upper = three;
  for (size_t i = upper.rfind('/') + 1; i < upper.size(); ++i) upper[i] = char(toupper(upper[i]));
  list->SetFileName(upper.c_str());
  EXPECT_EQ(parent.Taken(), Log{});
  EXPECT_EQ(Send(list, LB_GETCURSEL), 1);
  // A file without icons empties the list and still reports no icon.
  list->SetFileName(none.c_str());
  EXPECT_EQ(parent.Taken(), (Log{"1(0)"}));
  EXPECT_EQ(Send(list, LB_GETCOUNT), 0);
  QvPropValue name;
  list->GetCtrl()->GetProperty(3, VT_BSTR, &name);
  EXPECT_EQ(std::string(name.text), none);
}

TEST_F(IconList, CellsDrawTheirIconsCentredInARaisedOrSunkenFrame) {
  const std::string three = kThree;
  auto* list = Make<CQvIconListCtrl>("ListBox", 0x00901310, 10, 10, 200, 40);
  ASSERT_NE(list, nullptr);
  list->SetFileName(three.c_str());
  PutInt(list, 4, 2);
  EXPECT_EQ(GetInt(list, 4), 2);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, 60, 60);
  HGDIOBJ old = SelectObject(dc, bmp);
  auto draw = [&](int index, UINT state) {
    DRAWITEMSTRUCT di{ODT_LISTBOX, UINT(list->GetDlgCtrlID()), UINT(index), ODA_DRAWENTIRE, state, list->m_hWnd, dc,
                      RECT{0, 0, 60, 60}, ULONG_PTR(Send(list, LB_GETITEMDATA, WPARAM(index)))};
    SendMessageA(parent.m_hWnd, WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
  };
  int cx = GetSystemMetrics(SM_CXICON);
  draw(1, ODS_SELECTED);  // the green icon, stretched to the system size
  EXPECT_EQ(GetPixel(dc, 30, 30), RGB(0, 255, 0));
  EXPECT_EQ(GetPixel(dc, 59, 30), GetSysColor(COLOR_BTNHIGHLIGHT));  // sunken: light right edge
  EXPECT_EQ(GetPixel(dc, 0, 30), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(GetPixel(dc, (60 - cx) / 2 - 1, 30), GetSysColor(COLOR_BTNFACE));
  draw(2, 0);  // the red one, raised
  EXPECT_EQ(GetPixel(dc, 30, 30), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 59, 30), GetSysColor(COLOR_BTNSHADOW));
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
}

}  // namespace
