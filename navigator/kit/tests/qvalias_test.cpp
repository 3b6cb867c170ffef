// The alias wrappers over in-process kit controls, and unbound.
#include "qvkit/qvalias.h"

#include <gtest/gtest.h>

#include <cstring>

#include "com/oleauto.h"
#include "com/runtime.h"
#include "pel/testing.h"
#include "qvkit/qvcombo.h"
#include "qvkit/qvdialog.h"
#include "qvkit/qvedittext.h"
#include "qvkit/qvctrlclass.h"
#include "qvkit/qvlistbox10.h"
#include "user/controls.h"

namespace {

HWND Make(CQvCtrlClass& record, const char16_t* clsid, const char16_t* name, QvCtrlFactory make, HWND parent, int id) {
  record.Register(clsid, name, make, 0x88, 0, 0);
  QvCtrlCreateRequest req{record.clsid, nullptr, WS_CHILD, 0};
  if (!QvResolveCtrlClsid(&req, nullptr)) return nullptr;
  std::string ansi(name, name + std::char_traits<char16_t>::length(name));
  return CreateWindowExA(0, ansi.c_str(), "", WS_CHILD | WS_VISIBLE, 5, 5, 120, 100, parent,
                         reinterpret_cast<HMENU>(uintptr_t(id)), nullptr, nullptr);
}

TEST(AliasWrappers, ListBoxAndComboInProcess) {
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, "p", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
  CQvCtrlClass listClass, comboClass;
  HWND listWnd = Make(listClass, u"{30B6FFE3-27E8-11D0-A8E8-0020AFD8084B}", u"KitAliasList10", &QvMakeCtrl<PLListBox10>,
                      parent.m_hWnd, 50);
  ASSERT_NE(listWnd, nullptr);
  {
    CQvListBoxAlias list;
    list.Bind(listWnd);
    list.AddItem(u"one");
    list.AddItem(u"two");
    list.InsertItem(u"x", 0);
    list.InsertItem(u"x", 4);
    EXPECT_EQ(list.GetListCount(), 2) << "0 and past count + 1 insert nothing";
    list.InsertItem(u"three", 3);
    EXPECT_EQ(list.GetListCount(), 3);
    EXPECT_EQ(list.GetListIndex(), 0) << "no current item chosen yet";
    list.SetListIndex(2);
    EXPECT_EQ(list.GetListIndex(), 2);
    EXPECT_EQ(list.GetItemText(3), u"three");
    EXPECT_EQ(list.GetItemText(9), u"");
    list.RemoveItem(1);
    EXPECT_EQ(list.GetListCount(), 2);
    list.SetSelectMode(2);
    EXPECT_EQ(SendMessageA(listWnd, LB_SETCURSEL, 0, 0), -1) << "mode 2 set through the alias";
    list.Clear();
    EXPECT_EQ(list.GetListCount(), 0);
  }
  EXPECT_TRUE(IsWindow(listWnd)) << "the alias leaves the control alive";

  HWND comboWnd = Make(comboClass, u"{6A0F1D52-0000-4000-8000-00000000C0B1}", u"KitAliasCombo10", &QvMakeCtrl<PLCombo10>,
                       parent.m_hWnd, 51);
  ASSERT_NE(comboWnd, nullptr);
  {
    CQvComboAlias combo;
    combo.Bind(comboWnd);
    EXPECT_EQ(combo.InsertItem(u"a", 0), -1);
    EXPECT_EQ(combo.InsertItem(u"a", 1), 0);
    EXPECT_EQ(combo.InsertItem(u"b", 9), 1);
    EXPECT_EQ(combo.GetListCount(), 2);
    combo.RemoveItem(1);
    EXPECT_EQ(combo.GetListCount(), 1);
    combo.Clear();
    EXPECT_EQ(combo.GetListCount(), 0);
  }
  EXPECT_TRUE(IsWindow(comboWnd));

  // Unbound, or bound to a window that is no kit control and has no site: nothing happens.
  CQvListBoxAlias unbound;
  EXPECT_EQ(unbound.GetListCount(), 0);
  EXPECT_EQ(unbound.GetItemText(1), u"");
  unbound.Clear();
  CQvComboAlias plain;
  plain.Bind(parent.m_hWnd);
  EXPECT_EQ(plain.GetListCount(), 0);
  EXPECT_EQ(plain.InsertItem(u"a", 1), -1);
  DestroyWindow(listWnd);
  DestroyWindow(comboWnd);
  parent.DestroyWindow();
}

TEST(AliasWrappers, EditTextDirectlyAndTheOthersUnbound) {
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, "p", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
  CQvCtrlClass editClass;
  HWND editWnd = Make(editClass, u"{6A0F1D52-0000-4000-8000-00000000C0B2}", u"KitAliasEdit10", &QvMakeCtrl<PLEditText10>,
                      parent.m_hWnd, 52);
  ASSERT_NE(editWnd, nullptr);
  CQvEditTextAlias edit;
  edit.Bind(editWnd);
  edit.SetText(u"漢字 text");
  EXPECT_EQ(edit.GetText(), u"漢字 text");
  edit.Enable(FALSE);
  EXPECT_FALSE(IsWindowEnabled(editWnd));
  edit.Enable(TRUE);
  EXPECT_TRUE(IsWindowEnabled(editWnd));
  // Bound to a window of another kind, the direct-only wrappers do nothing.
  CQvPopupMenuButtonAlias button;
  button.Bind(editWnd);
  EXPECT_FALSE(button.LoadPopupMenu(1));
  CQvMultiBitmapLabelAlias label;
  label.Bind(editWnd);
  EXPECT_EQ(label.AddLabelBitmap(nullptr, FALSE, FALSE), -1);
  CQvEditTextAlias unbound;
  EXPECT_EQ(unbound.GetTextCopy(), nullptr);
  EXPECT_EQ(unbound.GetText(), u"");
  DestroyWindow(editWnd);
  parent.DestroyWindow();
}

// A kit dialog hosting the OLE tests' control: the alias drives it through its control site.
class SiteDialog : public CQvDialog {
 public:
  SiteDialog() : CQvDialog(7110) {}
  int value = -1, bumped = -1, caption = -1, unknown = 0;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_INITDIALOG) {
      LRESULT r = CQvDialog::WindowProc(msg, wParam, lParam);
      PostMessage(WM_APP + 9);
      return r;
    }
    if (msg == WM_APP + 9) {
      CQvAliasWnd alias;
      alias.Bind(::GetDlgItem(m_hWnd, 1001));
      QvPropValue v;
      if (SUCCEEDED(alias.GetProperty(2, VT_I4, &v))) value = v.value;
      QvPropValue by;
      by.value = 5;
      const BYTE types[] = {VT_I4, 0};
      alias.InvokeHelper(11, DISPATCH_METHOD, VT_EMPTY, nullptr, types, &by, 1);
      if (SUCCEEDED(alias.GetProperty(2, VT_I4, &v))) bumped = v.value;
      QvPropValue text;
      text.text = "Yo";
      alias.SetProperty(1, VT_BSTR, text);
      QvPropValue got;
      if (SUCCEEDED(alias.GetProperty(1, VT_BSTR, &got))) caption = std::strcmp(static_cast<LPCSTR>(got.text), "Yo");
      unknown = FAILED(alias.GetProperty(99, VT_I4, &v)) ? 1 : 0;
      // A list box alias over a control without the list box's ids reports 0.
      CQvListBoxAlias list;
      list.Bind(::GetDlgItem(m_hWnd, 1001));
      if (list.GetListIndex() != 0) unknown = 0;
      alive = ::IsWindow(::GetDlgItem(m_hWnd, 1001));
      EndDialog(4);
      return 0;
    }
    return CQvDialog::WindowProc(msg, wParam, lParam);
  }
  bool alive = false;
};

TEST(AliasWrappers, OutsideControlThroughItsSite) {
  ASSERT_EQ(0, pel::testing::RunProgram(
                   {pel::testing::BinPath("regsvr"), "/s", pel::testing::BinPath("ole_testcontrol.so")}));
  ASSERT_EQ(S_OK, CoInitialize(nullptr));
  {
    SiteDialog dlg;
    EXPECT_EQ(dlg.DoModal(), 4);
    EXPECT_EQ(dlg.value, 7);
    EXPECT_EQ(dlg.bumped, 12);
    EXPECT_EQ(dlg.caption, 0);
    EXPECT_EQ(dlg.unknown, 1);
    EXPECT_TRUE(dlg.alive) << "destroying an alias leaves the control";
  }
  CoUninitialize();
}

}  // namespace
