// The alias wrappers over in-process kit controls, and unbound.
#include "qvkit/qvalias.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "com/control.h"
#include "com/oleauto.h"
#include "com/runtime.h"
#include "pel/testing.h"
#include "qvkit/qvcombo.h"
#include "qvkit/qvdialog.h"
#include "qvkit/qvedittext.h"
#include "qvkit/qvctrlclass.h"
#include "qvkit/qvlistbox10.h"
#include "qvkit/qvutil.h"
#include "qvtestcheck.h"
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

std::u16string Num(int n) {
  const std::string s = std::to_string(n);
  return std::u16string(s.begin(), s.end());
}

// The typed list-box calls over items "one", "Grüße", "three"; what each answer was. Run on the
// in-process control and on the hosted one, the two logs must agree.
std::vector<std::u16string> ListScript(CQvListBoxAlias& list) {
  std::vector<std::u16string> log;
  log.push_back(Num(list.GetListCount()));
  log.push_back(Num(list.GetListIndex()));
  list.SetListIndex(2);
  log.push_back(Num(list.GetListIndex()));
  for (int n : {2, 0, 9}) log.push_back(list.GetItemText(n));
  list.SetSelectMode(1);
  list.SetIncrementalSearch(TRUE);
  list.SetItemCheck(3, TRUE);
  list.SetItemCheck(9, TRUE);
  for (int n : {3, 1, 9}) log.push_back(Num(list.GetItemCheck(n)));
  list.RemoveItem(1);
  list.RemoveItem(7);
  log.push_back(Num(list.GetListCount()));
  log.push_back(Num(list.GetListIndex()));
  log.push_back(list.GetItemText(1));
  log.push_back(Num(list.GetItemCheck(2)));
  list.SetItemCheck(2, FALSE);
  log.push_back(Num(list.GetItemCheck(2)));
  list.Clear();
  log.push_back(Num(list.GetListCount()));
  log.push_back(Num(list.GetListIndex()));
  log.push_back(list.GetItemText(1));
  return log;
}
const std::vector<std::u16string> kListLog = {u"3", u"0", u"2", u"Grüße", u"", u"", u"1", u"0", u"0", u"2",
                                              u"1", u"Grüße", u"1", u"0", u"0", u"0", u""};

// The combo's typed calls over items "a", "b"; `text` reads the field as the control holds it.
template <class ReadText>
std::vector<std::u16string> ComboScript(CQvComboAlias& combo, ReadText text) {
  std::vector<std::u16string> log;
  log.push_back(Num(combo.GetListCount()));
  combo.SetText(u"Grüße");
  log.push_back(text());
  combo.SetText(static_cast<const WCHAR*>(nullptr));
  log.push_back(text());
  combo.RemoveItem(1);
  combo.RemoveItem(5);
  log.push_back(Num(combo.GetListCount()));
  combo.Clear();
  log.push_back(Num(combo.GetListCount()));
  return log;
}
const std::vector<std::u16string> kComboLog = {u"2", u"Grüße", u"", u"1", u"0"};

TEST(AliasWrappers, BstrVariantsCopyTheText) {
  VARIANT v;
  ASSERT_TRUE(MakeBstrVariant(u"漢字", &v));
  EXPECT_EQ(v.vt, VT_BSTR);
  BSTR taken = QvTakeVariantString(&v);
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(std::u16string(taken, SysStringLen(taken)), u"漢字");
  SysFreeString(taken);
  VariantClear(&v);
  ASSERT_TRUE(MakeBstrVariant(nullptr, &v));
  EXPECT_EQ(v.vt, VT_BSTR);
  EXPECT_EQ(SysStringLen(v.bstrVal), 0u) << "null gives an empty string";
  VariantClear(&v);
  EXPECT_FALSE(MakeBstrVariant(u"x", nullptr));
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
    list.SetSelectMode(0);
    for (const char16_t* text : {u"one", u"Grüße", u"three"}) list.AddItem(text);
    EXPECT_EQ(ListScript(list), kListLog);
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
    combo.InsertItem(CQvStringW(u"a"), 1);
    combo.InsertItem(CQvStringW(u"b"), 2);
    auto* control = dynamic_cast<PLCombo10*>(CWnd::FromHandlePermanent(comboWnd));
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(ComboScript(combo, [&] { return control->Text(); }), kComboLog);
    EXPECT_TRUE(combo.SetText(CQvStringW(u"kept")));
    CQvStringW got;
    combo.GetText(got);
    EXPECT_EQ(std::u16string(got.c_str()), u"kept");
    // Only the permitted characters are typed in.
    combo.SetText(u"");
    combo.SetPermitString(u"0123456789");
    for (char c : {'x', '7', 'y', '2'}) SendMessageA(comboWnd, WM_CHAR, WPARAM(c), 1);
    EXPECT_EQ(control->Text(), u"72");
  }
  EXPECT_TRUE(IsWindow(comboWnd));

  // Unbound, or bound to a window that is no kit control and has no site: nothing happens.
  CQvListBoxAlias unbound;
  EXPECT_EQ(unbound.GetListCount(), 0);
  EXPECT_EQ(unbound.GetItemText(1), u"");
  unbound.Clear();
  EXPECT_EQ(unbound.GetItemCheck(1), FALSE);
  unbound.SetItemCheck(1, TRUE);
  CQvComboAlias plain;
  plain.Bind(parent.m_hWnd);
  EXPECT_EQ(plain.GetListCount(), 0);
  EXPECT_EQ(plain.InsertItem(u"a", 1), -1);
  plain.SetText(u"x");
  plain.SetPermitString(u"x");
  EXPECT_FALSE(plain.SetText(CQvStringW(u"x")));
  CQvStringW none(u"stale");
  plain.GetText(none);
  EXPECT_TRUE(none.IsEmpty());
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

// The OLE tests' control server registered, COM up on this thread (the test uninitialises it).
bool RegisterTestControls() {
  return pel::testing::RunProgram(
             {pel::testing::BinPath("regsvr"), "/s", pel::testing::BinPath("ole_testcontrol.so")}) == 0 &&
         CoInitialize(nullptr) == S_OK;
}

// A kit dialog hosting the OLE tests' control: the alias drives it through its control site.
class SiteDialog : public qvtest::ShownDialog {
 public:
  SiteDialog() : ShownDialog(7110) {}
  int value = -1, bumped = -1, caption = -1, unknown = 0;
  int Shown() override {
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
    return 4;
  }
  bool alive = false;
};

TEST(AliasWrappers, OutsideControlThroughItsSite) {
  ASSERT_TRUE(RegisterTestControls());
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

// A kit dialog hosting the OLE tests' list and combo: the typed wrappers through the site.
class TypedSiteDialog : public CQvDialog {
 public:
  TypedSiteDialog() : CQvDialog(7112) {}
  std::vector<std::u16string> listLog, comboLog;
  std::u16string permit, comboText = u"unread";
  BOOL typedText = TRUE;
  bool alive = false, sited = false;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_INITDIALOG) {
      LRESULT r = CQvDialog::WindowProc(msg, wParam, lParam);
      PostMessage(WM_APP + 9);
      return r;
    }
    if (msg != WM_APP + 9) return CQvDialog::WindowProc(msg, wParam, lParam);
    {
      CQvListBoxAlias list;
      list.Bind(::GetDlgItem(m_hWnd, 1001));
      sited = list.ControlSite() != nullptr;
      // The hosted list has no typed adding: its own method fills it.
      for (const char16_t* text : {u"one", u"Grüße", u"three"}) Call(list.ControlSite(), 40, text);
      listLog = ListScript(list);
      CQvComboAlias combo;
      combo.Bind(::GetDlgItem(m_hWnd, 1002));
      for (const char16_t* text : {u"a", u"b"}) Call(combo.ControlSite(), 41, text);
      comboLog = ComboScript(combo, [&] { return Read(combo.ControlSite(), 40); });
      combo.SetPermitString(u"0123456789");
      permit = Read(combo.ControlSite(), 21);
      typedText = combo.SetText(CQvStringW(u"x"));
      CQvStringW text(u"stale");
      combo.GetText(text);
      comboText = text.c_str();
    }
    alive = ::IsWindow(::GetDlgItem(m_hWnd, 1001)) && ::IsWindow(::GetDlgItem(m_hWnd, 1002));
    EndDialog(5);
    return 0;
  }

 private:
  static void Call(pel::com::ControlSite* site, DISPID id, const char16_t* text) {
    if (!site) return;
    VARIANT v;
    MakeBstrVariant(text, &v);
    site->InvokeHelper(id, DISPATCH_METHOD, VT_EMPTY, nullptr, "\x08", std::span<VARIANT>(&v, 1));
    VariantClear(&v);
  }
  static std::u16string Read(pel::com::ControlSite* site, DISPID id) {
    VARIANT v;
    VariantInit(&v);
    std::u16string out = u"<none>";
    if (site && SUCCEEDED(site->GetProperty(id, VT_BSTR, &v)) && v.vt == VT_BSTR)
      out.assign(v.bstrVal, SysStringLen(v.bstrVal));
    VariantClear(&v);
    return out;
  }
};

TEST(AliasWrappers, TypedCallsGiveTheSameResultsThroughTheSite) {
  ASSERT_TRUE(RegisterTestControls());
  {
    TypedSiteDialog dlg;
    EXPECT_EQ(dlg.DoModal(), 5);
    EXPECT_TRUE(dlg.sited);
    EXPECT_EQ(dlg.listLog, kListLog);
    EXPECT_EQ(dlg.comboLog, kComboLog);
    EXPECT_EQ(dlg.permit, u"0123456789");
    EXPECT_FALSE(dlg.typedText) << "the string-object SetText has no automation road";
    EXPECT_EQ(dlg.comboText, u"");
    EXPECT_TRUE(dlg.alive);
  }
  CoUninitialize();
}

}  // namespace
