// The list box control through its system list box messages and its dispatch interface, made
// by class name as a dialog makes it.
#include "qvkit/qvlistbox10.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "com/oleauto.h"
#include "mfc/afxwin.h"
#include "qvkit/qvctrlclass.h"
#include "qventerloop.h"
#include "qvkit/qvpersist.h"
#include "gdi/gdi.h"
#include "user/controls.h"

namespace {

// Stands in for the dialog: it writes down the wParam of the WM_COMMAND messages it gets and the
// events the control routes through OnCmdMsg, so a test can compare whole sequences of them.
struct Parent : CWnd {
  std::vector<WPARAM> commands;
  // The list's own events (positive ids) as "id:arg,arg".
  std::vector<std::string> events;
  // What the host does on an event of the list (after it is written down).
  std::function<void()> onEvent;
  // Codes other than QV_EVENT_CODE go on to CWnd. A control event is reported as handled in either
  // case, but one with a dispatch id of 0 or below is not written down.
  BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) override {
    if (code != QV_EVENT_CODE) return CWnd::OnCmdMsg(id, code, extra, info);
    auto* e = static_cast<QvCtrlEvent*>(extra);
    if (e->dispid <= 0) return TRUE;
    std::string line = std::to_string(e->dispid) + ":";
    // rgvarg holds the arguments last first, so counting down from cArgs - 1 restores their
    // declared order. Event 4 with number 2 and a true flag becomes "4:2,true"; the comma is left
    // out after index 0, the last argument.
    for (UINT i = e->params ? e->params->cArgs : 0; i-- > 0;) {
      const VARIANT& v = e->params->rgvarg[i];
      // The UTF-16 units are narrowed one by one to char, so expected event texts have to stay
      // within ASCII.
      if (v.vt == VT_BSTR) line += std::string(v.bstrVal, v.bstrVal + SysStringLen(v.bstrVal));
      else if (v.vt == VT_BOOL) line += v.boolVal ? "true" : "false";
      else line += std::to_string(v.lVal);
      if (i) line += ",";
    }
    events.push_back(line);
    // The hook runs after the event is stored, so code it starts, such as a nested message loop,
    // already finds the event in the list.
    if (onEvent) onEvent();
    return TRUE;
  }
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    if (msg == WM_COMMAND) commands.push_back(w);
    return CWnd::WindowProc(msg, w, l);
  }
};

// Registers the control's class under a test name, creates a parent and then the control by that
// class name, and gets the C++ object back from MFC's permanent handle map. Tests can therefore
// reach the same control by messages, by its dispatch interface and directly.
struct ListBoxControl : ::testing::Test {
  void SetUp() override {
    record.Register(u"{30B6FFE3-27E8-11D0-A8E8-0020AFD8084B}", u"KitListBoxTest10", &QvMakeCtrl<PLListBox10>, 0x88,
                    0, 0);
    QvCtrlCreateRequest req{record.clsid, nullptr, WS_CHILD, 0};
    ASSERT_TRUE(QvResolveCtrlClsid(&req, nullptr));
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "p", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
    // For a child window the menu argument is the control id, so 42 comes back in the low word of
    // the WM_COMMAND parameter. The height of 104 matters to the geometry tests: two or three rows
    // leave y = 95 empty, and twenty do not fit.
    hwnd = CreateWindowExA(0, "KitListBoxTest10", "", WS_CHILD | WS_VISIBLE, 5, 5, 120, 104, parent.m_hWnd,
                           reinterpret_cast<HMENU>(uintptr_t(42)), nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    list = dynamic_cast<PLListBox10*>(CWnd::FromHandlePermanent(hwnd));
    ASSERT_NE(list, nullptr);
  }
  // A new control in place of the one the test has used.
  void Recreate() {
    DestroyWindow(hwnd);
    hwnd = CreateWindowExA(0, "KitListBoxTest10", "", WS_CHILD | WS_VISIBLE, 5, 5, 120, 104, parent.m_hWnd,
                           reinterpret_cast<HMENU>(uintptr_t(42)), nullptr, nullptr);
    // The old pointer belonged to the destroyed window, so `list` has to be fetched again from the
    // new handle. Settings and items of the former control do not carry over.
    list = dynamic_cast<PLListBox10*>(CWnd::FromHandlePermanent(hwnd));
    ASSERT_NE(list, nullptr);
  }
  // The windows go before the class record is unregistered, the child first and then its parent.
  void TearDown() override {
    if (hwnd) DestroyWindow(hwnd);
    parent.DestroyWindow();
    // The record goes with the test: the next test registers its class afresh.
    record.Unregister();
  }
  LRESULT Send(UINT msg, WPARAM w = 0, LPARAM l = 0) { return SendMessageA(hwnd, msg, w, l); }
  int Add(const char* text) { return int(Send(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text))); }
  void Fill(int n) {
    // The texts count from 0, so "item3" stands at position 3 of an unsorted list but has the
    // 1-based item number 4.
    for (int i = 0; i < n; ++i) Add(("item" + std::to_string(i)).c_str());
  }
  // S_OK is also the answer when the control ignores a value, such as a positive scroll offset, so
  // tests follow a doubtful Set with a Get.
  void Set(DISPID id, int value) {
    QvPropValue v;
    v.value = value;
    ASSERT_EQ(list->GetCtrl()->SetProperty(id, VT_I4, v), S_OK);
  }
  int Get(DISPID id) {
    QvPropValue v;
    EXPECT_EQ(list->GetCtrl()->GetProperty(id, VT_I4, &v), S_OK);
    return v.value;
  }
  // An indexed property or a method: get or method when `put` is null.
  QvPropValue Call(DISPID id, WORD flags, std::vector<QvPropValue> args, const std::vector<BYTE>& types) {
    QvPropValue ret;
    std::vector<BYTE> t = types;
    // InvokeHelper reads the argument types as a zero-terminated list; the end mark is added here
    // so that callers name just the types. Calls that are meant to fail go to InvokeHelper
    // directly, because S_OK is expected below.
    t.push_back(0);
    EXPECT_EQ(list->GetCtrl()->InvokeHelper(id, flags, VT_EMPTY, &ret, t.data(), args.data()), S_OK);
    return ret;
  }
  static QvPropValue Num(int n) {
    QvPropValue v;
    v.value = n;
    return v;
  }
  static QvPropValue Str(const char* text) {
    QvPropValue v;
    v.text = text;
    return v;
  }
  int ColumnPos(int index) { return Call(29, DISPATCH_PROPERTYGET, {Num(index)}, {VT_I4}).value; }
  std::string SubText(int number, int column) {
    return static_cast<LPCSTR>(Call(24, DISPATCH_PROPERTYGET, {Num(number), Num(column)}, {VT_I4, VT_I4}).text);
  }
  // Asks for the length first and turns a negative answer into "<err>", which no test text equals.
  // The buffer has one byte more for the terminating null, which is cut off again before the text
  // is returned.
  std::string Text(int position) {
    const LRESULT n = Send(LB_GETTEXTLEN, WPARAM(position));
    if (n < 0) return "<err>";
    std::string out(size_t(n) + 1, '\0');
    EXPECT_EQ(Send(LB_GETTEXT, WPARAM(position), reinterpret_cast<LPARAM>(out.data())), n);
    out.resize(size_t(n));
    return out;
  }
  CQvCtrlClass record;
  Parent parent;
  HWND hwnd = nullptr;
  PLListBox10* list = nullptr;
};

// In mode 0 the current item and the highlight are separate: LB_GETCARETINDEX tells the first,
// LB_GETCURSEL the second. Property 14 gives the highlighted item as a 1-based number, so position
// 1 reads as 2 and no highlight as 0.
TEST_F(ListBoxControl, SelectionInModeZeroAndTheCheckModes) {
  Add("alpha");
  EXPECT_EQ(Send(LB_GETCURSEL), -1) << "current but not highlighted";
  EXPECT_EQ(Send(LB_GETSEL, 0), 0);
  EXPECT_EQ(Get(14), 0);
  EXPECT_EQ(Send(LB_GETANCHORINDEX), -1);
  Add("beta");
  EXPECT_EQ(Send(LB_SETCURSEL, 1), 1);
  EXPECT_EQ(Send(LB_GETCURSEL), 1);
  EXPECT_EQ(Send(LB_GETSEL, 1), 1);
  EXPECT_EQ(Get(14), 2);
  // Taking the highlight off answers -1 although it succeeds, the same value as the refusal of
  // position 5 below, so the result alone does not tell the two apart.
  EXPECT_EQ(Send(LB_SETCURSEL, WPARAM(-1)), -1);
  EXPECT_EQ(Send(LB_GETCURSEL), -1);
  EXPECT_EQ(Send(LB_GETCARETINDEX), 1) << "the current item stays";
  EXPECT_EQ(Send(LB_SETCURSEL, 5), -1);
  EXPECT_EQ(Send(LB_SETSEL, 1, 0), -1) << "mode 0 has no checks";
  EXPECT_EQ(Send(LB_GETSELCOUNT), -1);

  // In the check modes LB_SETCURSEL is refused and the selection messages work on the check marks.
  // Each pass ends with no marks set, so the count of 1 in the next pass comes from its own
  // LB_SETSEL.
  for (int mode = 1; mode <= 3; ++mode) {
    SCOPED_TRACE(mode);
    Set(8, mode);
    EXPECT_EQ(Send(LB_SETCURSEL, 0), -1);
    EXPECT_EQ(Send(LB_SETSEL, 1, LPARAM(-1)), -1);
    EXPECT_EQ(Send(LB_SETSEL, 1, 1), 0);
    EXPECT_EQ(Send(LB_GETSEL, 1), 1);
    EXPECT_EQ(Send(LB_GETSELCOUNT), 1);
    // The 7s are fill values that no position in this two-item list can have, so an unwanted write
    // would be seen.
    int out[4] = {7, 7, 7, 7};
    EXPECT_EQ(Send(LB_GETSELITEMS, 0, reinterpret_cast<LPARAM>(out)), 0);
    EXPECT_EQ(out[0], 7) << "wParam 0 writes nothing";
    EXPECT_EQ(Send(LB_GETSELITEMS, 4, 0), -1) << "a null buffer is refused";
    // The low word is the first position and the high word the last. They are given in reverse
    // here, 1 to 0, and both items are still checked, whereas LB_SELITEMRANGEEX below takes the
    // reversed order as a request to clear.
    EXPECT_EQ(Send(LB_SELITEMRANGE, 1, MAKELPARAM(1, 0)), 0);
    EXPECT_EQ(Send(LB_GETSELITEMS, 4, reinterpret_cast<LPARAM>(out)), 2);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 1);
    EXPECT_EQ(Send(LB_SELITEMRANGEEX, 1, 0), 0) << "last before first clears";
    EXPECT_EQ(Send(LB_GETSELCOUNT), 0);
  }
}

TEST_F(ListBoxControl, TheMessageEdgeCasesOnFreshLists) {
  using Fixture = ListBoxControl;
  // The sort mode is set before the items are added. Positions then run alpha, bravo, charlie,
  // delta, while the item numbers keep the order of adding: delta 1, alpha 2, charlie 3, bravo 4.
  auto sorted = [](Fixture& f) {
    f.Set(1, 1);
    for (const char* t : {"delta", "alpha", "charlie", "bravo"}) f.Add(t);
  };
  // A case boils its results down to one string, so that cases with quite different calls can
  // share a single comparison.
  struct Case {
    const char* what;
    std::function<std::string(Fixture&)> run;
    std::string want;
  } cases[] = {
      {"mode 0: the first item added is current, not chosen",
       [](Fixture& f) {
         f.Add("a");
         std::string out = std::to_string(f.Send(LB_GETCURSEL));
         return out + " " + std::to_string(f.Send(LB_GETSEL, 0));
       },
       "-1 0"},
      {"LB_SETCURSEL in every check mode",
       [](Fixture& f) {
         f.Fill(3);
         std::string out;
         // A mode adds "-1" for the refused message and "0" for the unmoved current item, so the
         // expected text is three times "-1" followed by "0", not a row of minus tens.
         for (int mode = 1; mode <= 3; ++mode) {
           f.Set(8, mode);
           out += std::to_string(f.Send(LB_SETCURSEL, 1));
           out += std::to_string(f.Send(LB_GETCARETINDEX));
         }
         return out;
       },
       "-10-10-10"},
      {"LB_SETSEL for every item (-1) is refused",
       [](Fixture& f) { f.Fill(3); f.Set(8, 1); return std::to_string(f.Send(LB_SETSEL, 1, LPARAM(-1))); }, "-1"},
      {"LB_FINDSTRING from count - 1 starts at position 0",
       [](Fixture& f) {
         for (const char* t : {"x0", "x1", "x2"}) f.Add(t);
         // The search begins after the given position and wraps round. From position 2, the last,
         // "x" is first met at 0, while "x2" is found when the search comes back to position 2
         // itself.
         std::string out = std::to_string(f.Send(LB_FINDSTRING, 2, reinterpret_cast<LPARAM>("x")));
         return out + " " + std::to_string(f.Send(LB_FINDSTRING, 2, reinterpret_cast<LPARAM>("x2")));
       },
       "0 2"},
      {"LB_GETSELITEMS with wParam 0 writes nothing",
       [](Fixture& f) {
         f.Fill(3);
         f.Set(8, 2);
         // All three items are checked first, so the 0 returned comes from the buffer size of 0
         // and not from an empty selection.
         f.Send(LB_SELITEMRANGE, 1, MAKELPARAM(0, 2));
         int out[3] = {7, 7, 7};
         const LRESULT n = f.Send(LB_GETSELITEMS, 0, reinterpret_cast<LPARAM>(out));
         return std::to_string(n) + " " + std::to_string(out[0]);
       },
       "0 7"},
      {"LB_ITEMFROMPOINT on an empty list",
       [](Fixture& f) { return std::to_string(f.Send(LB_ITEMFROMPOINT, 0, MAKELPARAM(5, 5))); }, "65536"},
      {"LB_ITEMFROMPOINT below the last item: the nearest, outside",
       [](Fixture& f) { f.Fill(2); return std::to_string(f.Send(LB_ITEMFROMPOINT, 0, MAKELPARAM(10, 95))); },
       "65537"},
      {"LB_GETITEMRECT of a scrolled-out item: 0 with its rectangle",
       [](Fixture& f) {
         f.Fill(20);
         RECT r{};
         const LRESULT got = f.Send(LB_GETITEMRECT, 19, reinterpret_cast<LPARAM>(&r));
         // Dividing the top edge by the item height gives a row index, which makes the expected 19
         // independent of the font.
         return std::to_string(got) + " " + std::to_string(r.top / f.Send(LB_GETITEMHEIGHT));
       },
       "0 19"},
      {"sorted: ItemText(2) is the second added, LB_GETTEXT(1) the second shown",
       [&](Fixture& f) {
         sorted(f);
         QvPropValue ret;
         const BYTE types[] = {VT_I4, 0};
         QvPropValue arg = Num(2);
         // Property 25 takes the 1-based number in order of adding, so 2 names alpha; Text takes a
         // 0-based position in the sorted order, so 1 names bravo.
         f.list->GetCtrl()->InvokeHelper(25, DISPATCH_PROPERTYGET, VT_BSTR, &ret, types, &arg);
         std::string out(static_cast<LPCSTR>(ret.text));
         return out + " " + f.Text(1);
       },
       "alpha bravo"},
      {"sorted: LB_SETCURSEL 2 makes the third shown current",
       [&](Fixture& f) {
         sorted(f);
         std::string out = std::to_string(f.Send(LB_SETCURSEL, 2));
         out += " " + f.Text(int(f.Send(LB_GETCURSEL)));
         out += " " + std::to_string(f.Get(14));
         return out;
       },
       "2 charlie 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh control per case keeps the sort mode, check mode and items of one case out of the
    // next.
    Recreate();
    EXPECT_EQ(c.run(*this), c.want);
  }
}

TEST_F(ListBoxControl, ContentTextsAndSearch) {
  EXPECT_EQ(Send(LB_ADDSTRING, 0, 0), -1);
  EXPECT_EQ(Send(QV_LB_ADDSTRINGW, 0, 0), -1);
  Add("Apple");
  Add("banana");
  Add("Cherry");
  // The text goes in as UTF-16 and is read back in the ANSI code page, where the three characters
  // take two bytes each. The narrow literal compared with it must therefore be encoded in
  // Shift-JIS as well.
  EXPECT_EQ(Send(QV_LB_ADDSTRINGW, 0, reinterpret_cast<LPARAM>(u"日本語")), 3);
  EXPECT_EQ(Text(3), "日本語");
  EXPECT_EQ(Send(LB_GETTEXTLEN, 3), 6) << "Shift-JIS bytes";
  EXPECT_EQ(Send(LB_GETTEXT, 0, 0), -1);
  EXPECT_EQ(Send(LB_GETTEXT, 9, 0), -1);
  EXPECT_EQ(Text(9), "<err>");
  // A search starts after `start`, wraps at the end and disregards case: "ap" from position 1
  // passes 2 and 3 and finds Apple at 0. A start beyond the list or an empty text finds nothing,
  // and the exact search does not accept "appl" for Apple.
  struct Case {
    UINT msg;
    int start;
    const char* text;
    LRESULT want;
  } cases[] = {
      {LB_FINDSTRING, -1, "b", 1},     {LB_FINDSTRING, 3, "ap", 0},      {LB_FINDSTRING, 3, "cherry", 2},
      {LB_FINDSTRING, 1, "ap", 0},     {LB_FINDSTRING, 9, "ap", -1},     {LB_FINDSTRING, -1, "", -1},
      {LB_FINDSTRINGEXACT, -1, "appl", -1}, {LB_FINDSTRINGEXACT, -1, "APPLE", 0}, {LB_FINDSTRING, -1, "zz", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Send(c.msg, WPARAM(c.start), reinterpret_cast<LPARAM>(c.text)), c.want);
  }
  EXPECT_EQ(Send(LB_INSERTSTRING, 4, reinterpret_cast<LPARAM>("x")), -1) << "count is refused";
  // The system list box takes -1 here as a request to append. This control refuses it, just as it
  // refuses the position after the last item, so appending goes through LB_ADDSTRING.
  EXPECT_EQ(Send(LB_INSERTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>("x")), -1);
  EXPECT_EQ(Send(LB_INSERTSTRING, 1, reinterpret_cast<LPARAM>("inserted")), 1);
  EXPECT_EQ(Text(1), "inserted");
  // The answer is the number of items left: five with the inserted one, four after the deletion.
  // Position 4 is then one past the end and is refused.
  EXPECT_EQ(Send(LB_DELETESTRING, 1), 4);
  EXPECT_EQ(Send(LB_DELETESTRING, 4), -1);
  EXPECT_EQ(Send(LB_SELECTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>("ch")), 2);
  EXPECT_EQ(Send(LB_GETCURSEL), 2);
  EXPECT_EQ(Send(LB_RESETCONTENT), 0);
  EXPECT_EQ(Send(LB_GETCOUNT), 0);
  EXPECT_EQ(Send(LB_GETCURSEL), -1);
}

TEST_F(ListBoxControl, SortedNumbersAgainstPositions) {
  Set(1, 1);
  Add("delta");
  Add("alpha");
  Add("charlie");
  Add("bravo");
  EXPECT_EQ(Text(0), "alpha");
  EXPECT_EQ(Text(1), "bravo");
  // Item 2 is the second added; position 1 shows the second in order.
  QvPropValue ret;
  QvPropValue arg;
  arg.value = 2;
  const BYTE types[] = {VT_I4, 0};
  ASSERT_EQ(list->GetCtrl()->InvokeHelper(25, DISPATCH_PROPERTYGET, VT_BSTR, &ret, types, &arg), S_OK);
  EXPECT_STREQ(static_cast<LPCSTR>(ret.text), "alpha");
  // Method 19 turns a 1-based position into an item number. Position 2 is bravo here, added
  // fourth, whereas the 0-based LB_SETCURSEL 2 further down means charlie.
  arg.value = 2;
  ASSERT_EQ(list->GetCtrl()->InvokeHelper(19, DISPATCH_METHOD, VT_I4, &ret, types, &arg), S_OK);
  EXPECT_EQ(ret.value, 4) << "position 2 holds the fourth added";
  arg.value = 9;
  ASSERT_EQ(list->GetCtrl()->InvokeHelper(19, DISPATCH_METHOD, VT_I4, &ret, types, &arg), S_OK);
  EXPECT_EQ(ret.value, -1);
  EXPECT_EQ(Send(LB_SETCURSEL, 2), 2);
  EXPECT_EQ(Get(14), 3) << "charlie was added third";
  // Mode 2 sorts in descending order and rearranges the items that are already there, so delta
  // comes first without anything being added again.
  Set(1, 2);
  EXPECT_EQ(Text(0), "delta");
  EXPECT_EQ(Get(15), 4);
  // InsertItem counts from 1. With four items, 0 lies before the first place and 6 beyond even the
  // place after the last, so both give null and the count stays at 4.
  EXPECT_EQ(list->InsertItem(u"x", 0), nullptr);
  EXPECT_EQ(list->InsertItem(u"x", 6), nullptr);
  EXPECT_EQ(Send(LB_GETCOUNT), 4);
}

TEST_F(ListBoxControl, GeometryOfItemsAndPoints) {
  EXPECT_EQ(Send(LB_ITEMFROMPOINT, 0, MAKELPARAM(5, 5)), 0x10000);
  RECT r{};
  EXPECT_EQ(Send(LB_GETITEMRECT, 0, 0), -1);
  EXPECT_EQ(Send(LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r)), 1) << "position 0 of an empty list";
  Fill(20);
  const int h = int(Send(LB_GETITEMHEIGHT));
  ASSERT_GT(h, 0);
  // The message answers 1 for an item in view, 0 for one scrolled out and -1 for none. The
  // rectangle is measured from the first row and leaves out the 2-pixel margin, so position 1 has
  // its top at exactly h.
  EXPECT_EQ(Send(LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r)), 1);
  EXPECT_EQ(r.top, h);
  EXPECT_EQ(r.bottom, 2 * h);
  EXPECT_EQ(Send(LB_GETITEMRECT, 25, reinterpret_cast<LPARAM>(&r)), -1);
  EXPECT_TRUE(IsRectEmpty(&r));
  EXPECT_EQ(Send(LB_GETITEMRECT, 19, reinterpret_cast<LPARAM>(&r)), 0) << "scrolled out of view";
  EXPECT_EQ(r.top, 19 * h);
  // One wheel notch is 120, negative towards the user. The test asks only that the list moves, not
  // by how many lines, and that the opposite notch brings it back to the top.
  EXPECT_EQ(Send(WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(-120))), 1);
  const LRESULT scrolled = Send(LB_GETTOPINDEX);
  EXPECT_GT(scrolled, 0) << "a notch down scrolls lines";
  Send(WM_MOUSEWHEEL, MAKEWPARAM(0, 120));
  EXPECT_EQ(Send(LB_GETTOPINDEX), 0);
  EXPECT_EQ(Send(LB_SETTOPINDEX, 5), 0);
  EXPECT_EQ(Send(LB_GETTOPINDEX), 5);
  EXPECT_EQ(Send(LB_SETTOPINDEX, 30), -1);
  EXPECT_EQ(Send(LB_GETITEMRECT, 6, reinterpret_cast<LPARAM>(&r)), 1);
  // With position 5 on top, item 6 is the second row, so its top is one item height. The rectangle
  // follows the scrolling.
  EXPECT_EQ(r.top, h);
  // The cells start at the 2-pixel margin.
  EXPECT_EQ(Send(LB_ITEMFROMPOINT, 0, MAKELPARAM(10, 2 + h + h / 2)), 6);
  Send(LB_RESETCONTENT);
  Fill(2);
  EXPECT_EQ(Send(LB_ITEMFROMPOINT, 0, MAKELPARAM(10, 95)), 0x10000 | 1) << "below the last item";
  // The current item cannot be moved by this message; it is refused although position 0 exists.
  EXPECT_EQ(Send(LB_SETCARETINDEX, 0), -1);
}

TEST_F(ListBoxControl, DoubleClickCommandAndDialogCode) {
  Fill(3);
  EXPECT_EQ(Send(WM_GETDLGCODE), DLGC_WANTARROWS | DLGC_WANTCHARS);
  const int h = int(Send(LB_GETITEMHEIGHT));
  // y = 2 + h + 2 is the margin, one full row and two pixels more, which lies inside the second
  // item.
  Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 2 + h + 2));
  Send(WM_LBUTTONUP, 0, MAKELPARAM(10, 2 + h + 2));
  Send(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(10, 2 + h + 2));
  ASSERT_EQ(parent.commands.size(), 1u);
  // WM_COMMAND carries the notification code in the high word and the control id, 42, in the low
  // word.
  EXPECT_EQ(parent.commands[0], WPARAM((LBN_DBLCLK << 16) | 42));
  Send(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(10, 95));
  EXPECT_EQ(parent.commands.size(), 1u) << "no item under the click";
}

TEST_F(ListBoxControl, EnterFiresDblClickAndANestedLoopTakesTheKey) {
  MSG enter{hwnd, WM_KEYDOWN, VK_RETURN, 0x1C0001, 0, {}};
  // Without a current item the key is not consumed, so the caller can still give it to the
  // dialog's default handling.
  EXPECT_FALSE(list->PreTranslateMessage(&enter));
  EXPECT_EQ(parent.events, std::vector<std::string>{}) << "no current item";
  Fill(2);
  Send(LB_SETCURSEL, 1);
  // LB_SETCURSEL has itself fired selection events, which must not be counted with those of the
  // Enter key.
  parent.events.clear();
  // The helper receives the parent's event hook and a way to count the recorded events. Four
  // DblClick events result, each naming item 2, since position 1 is current.
  ExpectEnterHandledOnlyAfterANestedLoop(list, hwnd, parent.onEvent, [&] { return parent.events.size(); });
  EXPECT_EQ(parent.events, std::vector<std::string>(4, "2:2")) << "DblClick with the current item's number";
}

TEST_F(ListBoxControl, DisablingTheCurrentItemMovesIt) {
  Fill(6);
  // Property 23 takes the 1-based item number followed by the new state. The arguments are handed
  // over in declared order, the value last.
  auto enable = [&](int number, int on) {
    QvPropValue args[2];
    args[0].value = number;
    args[1].value = on;
    const BYTE types[] = {VT_I4, VT_BOOL, 0};
    ASSERT_EQ(list->GetCtrl()->InvokeHelper(23, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, types, args), S_OK);
  };
  // (disabled first, current, disable, expected current position)
  struct Case {
    // Position 3 with 4 already off has its nearest enabled neighbours at 2 and 5, distances 1 and
    // 2, so 2 becomes current. Position 2 with everything on has 1 and 3 at equal distance, and 3
    // wins.
    std::vector<int> off;
    int current;
    int disable;
    int want;
  } cases[] = {
      {{}, 2, 2, 3},        // a tie: the later one
      {{4}, 3, 3, 2},       // the earlier is nearer
      {{0}, 1, 1, 2},       // only one after
      {{4, 5}, 3, 3, 2},    // only one before
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.current);
    // The items that the previous case switched off are enabled again first. The current item is
    // chosen before the others go off, because a disabled item cannot be chosen.
    for (int i = 1; i <= 6; ++i) enable(i, 1);
    ASSERT_EQ(Send(LB_SETCURSEL, WPARAM(c.current)), c.current);
    for (int p : c.off) enable(p + 1, 0);
    enable(c.disable + 1, 0);
    EXPECT_EQ(Send(LB_GETCARETINDEX), c.want);
    EXPECT_EQ(Send(LB_GETCURSEL), c.want) << "still highlighted";
  }
  // The only enabled item stays current with its highlight off.
  for (int i = 1; i <= 6; ++i) enable(i, i == 3 ? 1 : 0);
  ASSERT_EQ(Send(LB_SETCURSEL, 2), 2);
  // With no enabled item left there is nowhere to move to: the current position stays at 2, but
  // the highlight goes and property 14 falls to 0.
  enable(3, 0);
  EXPECT_EQ(Send(LB_GETCARETINDEX), 2);
  EXPECT_EQ(Send(LB_GETCURSEL), -1);
  EXPECT_EQ(Get(14), 0);
  EXPECT_EQ(Send(LB_SETCURSEL, 2), -1) << "a disabled item cannot be chosen";
}

TEST_F(ListBoxControl, PaintsTheHighlightedRowAndCheckBoxes) {
  // As the parent dialog's font would give it.
  HFONT font = CreateFontA(-14, 0, 0, 0, 400, 0, 0, 0, 128, 0, 0, 0, 0, "ＭＳ ゴシック");
  list->CQvListBoxOwner::SetFont(font);
  Fill(3);
  Send(LB_SETCURSEL, 1);
  // Forces the pending paint now, so that the picture and the pixels read below show the new
  // highlight.
  UpdateWindow(hwnd);
  // The samples are taken at x = 100, well to the right of the short texts, and at half the row
  // height, so they meet the row's background and not a letter.
  const int h = int(Send(LB_GETITEMHEIGHT));
  const std::string png = std::string(PEL_BIN_DIR) + "/../qvlistbox10.png";
  ASSERT_TRUE(pel::gdi::SaveWindowPng(hwnd, png));
  HDC dc = GetDC(hwnd);
  // The second row carries the highlight; the first is on the window colour.
  EXPECT_EQ(GetPixel(dc, 100, 2 + h + h / 2), GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(GetPixel(dc, 100, 2 + h / 2), GetSysColor(COLOR_WINDOW));
  ReleaseDC(hwnd, dc);
  Set(8, 1);
  Send(LB_SETSEL, 1, 2);
  UpdateWindow(hwnd);
  ASSERT_TRUE(pel::gdi::SaveWindowPng(hwnd, std::string(PEL_BIN_DIR) + "/../qvlistbox10_checks.png"));
  // A second column: each sub-text starts at its dialog-unit position right of the check boxes.
  Call(21, DISPATCH_METHOD, {Num(40)}, {VT_I4});
  for (int n = 1; n <= 3; ++n)
    Call(24, DISPATCH_PROPERTYPUT, {Num(n), Num(1), Str("sub")}, {VT_I4, VT_I4, VT_BSTR});
  UpdateWindow(hwnd);
  ASSERT_TRUE(pel::gdi::SaveWindowPng(hwnd, std::string(PEL_BIN_DIR) + "/../qvlistbox10_columns.png"));
  // The control is still using this font, so it is taken away from the control before the handle
  // is deleted.
  list->CQvListBoxOwner::SetFont(nullptr);
  DeleteObject(font);
}

// Items added while the window had no room for cells are laid into the cells at the next paint.
TEST_F(ListBoxControl, APaintFillsTheFirstCellOfAListAddedToWhileItHadNoRoom) {
  HFONT font = CreateFontA(-14, 0, 0, 0, 400, 0, 0, 0, 128, 0, 0, 0, 0, "ＭＳ ゴシック");
  list->CQvListBoxOwner::SetFont(font);
  // A client height of 0 leaves no room for a row while the three items are added. Restoring the
  // height brings the cells back, and the paint below has to fill them.
  SetWindowPos(hwnd, nullptr, 0, 0, 120, 0, SWP_NOMOVE | SWP_NOZORDER);
  Fill(3);
  SetWindowPos(hwnd, nullptr, 0, 0, 120, 104, SWP_NOMOVE | SWP_NOZORDER);
  ASSERT_TRUE(list->View().Layout()->HasCells());
  UpdateWindow(hwnd);
  EXPECT_EQ(list->View().Layout()->FirstVisible(), list->View().ItemAt(0));
  ASSERT_TRUE(pel::gdi::SaveWindowPng(hwnd, std::string(PEL_BIN_DIR) + "/../qvlistbox10_late.png"));
  HDC dc = GetDC(hwnd);
  const int h = int(Send(LB_GETITEMHEIGHT));
  // Counts the pixels that have exactly the text colour, in the first 58 columns of the three
  // rows. The low limit of 20 shows that texts are there without depending on the shape of the
  // letters.
  int ink = 0;
  for (int x = 2; x < 60; ++x)
    for (int y = 2; y < 2 + 3 * h; ++y) ink += GetPixel(dc, x, y) == GetSysColor(COLOR_WINDOWTEXT);
  EXPECT_GT(ink, 20) << "the three texts are drawn";
  ReleaseDC(hwnd, dc);
  list->CQvListBoxOwner::SetFont(nullptr);
  DeleteObject(font);
}

TEST_F(ListBoxControl, FindCheckTopAndTheEmptyMessage) {
  Fill(12);
  const BYTE one[] = {VT_BSTR, 0};
  // Method 20 answers with a 1-based item number, so "item3" gives 4 and 0 is free to mean that
  // nothing was found.
  auto find = [&](const char* text) {
    QvPropValue arg, ret;
    arg.text = text;
    EXPECT_EQ(list->GetCtrl()->InvokeHelper(20, DISPATCH_METHOD, VT_I4, &ret, one, &arg), S_OK);
    return ret.value;
  };
  EXPECT_EQ(find("item3"), 4);
  EXPECT_EQ(find("ITEM3"), 0) << "with regard to case";
  EXPECT_EQ(find("item"), 0) << "whole text only";
  EXPECT_EQ(find(""), 0);
  QvPropValue args[2];
  args[0].value = 2;
  args[1].value = 1;
  const BYTE two[] = {VT_I4, VT_BOOL, 0};
  // The mark is put on item 2 while the list is still in mode 0. It is kept, and counts as a
  // selection once mode 1 is switched on.
  ASSERT_EQ(list->GetCtrl()->InvokeHelper(27, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, two, args), S_OK);
  Set(8, 1);
  EXPECT_EQ(Send(LB_GETSEL, 1), 1) << "the check mark is the check modes' selection";
  EXPECT_EQ(Get(12), 1);
  Send(LB_SETTOPINDEX, 4);
  // Property 12 is the 1-based counterpart of LB_GETTOPINDEX, so top position 4 reads as 5.
  EXPECT_EQ(Get(12), 5);
  Set(12, 3);
  EXPECT_EQ(Send(LB_GETTOPINDEX), 2) << "TopIndex put takes a 1-based number";
  Set(12, 5);
  EXPECT_EQ(Send(LB_GETTOPINDEX), 4) << "a visible item also moves into the first cell";
  Set(12, 99);
  EXPECT_EQ(Get(12), 5) << "no such item: nothing moves";
  Set(2, 2);
  EXPECT_EQ(Get(2), 2);
  Set(3, 3);
  EXPECT_NE(Get(3), 3) << "Lines is ignored while PriorityLines is off";
  QvPropValue text;
  text.text = "none";
  ASSERT_EQ(list->GetCtrl()->SetProperty(6, VT_BSTR, text), S_OK);
  QvPropValue got;
  ASSERT_EQ(list->GetCtrl()->GetProperty(6, VT_BSTR, &got), S_OK);
  EXPECT_STREQ(static_cast<LPCSTR>(got.text), "none");
}

TEST_F(ListBoxControl, ScrollSwitchesAndTheHorizontalExtent) {
  HFONT font = CreateFontA(-14, 0, 0, 0, 400, 0, 0, 0, 128, 0, 0, 0, 0, "ＭＳ ゴシック");
  list->CQvListBoxOwner::SetFont(font);
  Fill(12);
  Add("a text that is far wider than the list box's one hundred and twenty pixels");
  // Bar 1 is the vertical one, switched by property 5, and bar 2 the horizontal one, switched by
  // property 4.
  CQvScrollBarPair* bars = list->View().ScrollBars();
  EXPECT_EQ(Get(5), 1) << "on after construction";
  EXPECT_TRUE(bars->IsShown(1));
  EXPECT_EQ(Get(4), 0);
  EXPECT_EQ(Get(7), 0);
  EXPECT_EQ(Send(LB_GETHORIZONTALEXTENT), 0);
  // The horizontal offset runs from 0 down into negative values, so -10 shifts the contents ten
  // pixels to the left. Values outside that range leave the old offset in place.
  Set(13, -10);
  EXPECT_EQ(Get(13), 0) << "no offset without HorizontalScroll";

  Set(7, 1);
  EXPECT_EQ(Get(7), 1);
  const LRESULT hidden = Send(LB_GETHORIZONTALEXTENT);
  EXPECT_GT(hidden, 0) << "the widest item does not fit";
  // Several columns and horizontal scrolling exclude each other: whichever is on first blocks the
  // other, as the last steps on property 7 show from the opposite side.
  Set(2, 2);
  EXPECT_EQ(Get(2), 1) << "Columns stays while HorizontalScroll is on";
  Set(4, 1);
  EXPECT_EQ(Get(4), 1);
  EXPECT_TRUE(bars->IsShown(2));
  Set(13, -10);
  EXPECT_EQ(Get(13), -10);
  Set(13, 5);
  EXPECT_EQ(Get(13), -10) << "positive offsets are refused";
  Set(13, -int(hidden) - 100);
  EXPECT_EQ(Get(13), -10) << "past the extent is refused";
  Set(5, 0);
  EXPECT_EQ(Get(5), 0);
  EXPECT_FALSE(bars->IsShown(1));
  Set(5, 1);
  EXPECT_TRUE(bars->IsShown(1));
  // A longer text put into an item widens the extent; so does a sub-text.
  const char* longer = "a text longer still than the widest one before it, by a good deal more than a few letters";
  Call(25, DISPATCH_PROPERTYPUT, {Num(1), Str(longer)}, {VT_I4, VT_BSTR});
  const LRESULT wider = Send(LB_GETHORIZONTALEXTENT);
  EXPECT_GT(wider, hidden);
  // A column starting at 400 dialog units lies beyond the longest main text, so putting a sub-text
  // there must widen the extent once more.
  Call(21, DISPATCH_METHOD, {Num(400)}, {VT_I4});
  Call(24, DISPATCH_PROPERTYPUT, {Num(2), Num(1), Str("far right")}, {VT_I4, VT_I4, VT_BSTR});
  EXPECT_GT(Send(LB_GETHORIZONTALEXTENT), wider);

  Set(7, 0);
  EXPECT_EQ(Get(13), 0) << "switching off resets the offset";
  EXPECT_EQ(Send(LB_GETHORIZONTALEXTENT), 0);
  EXPECT_FALSE(bars->IsShown(2)) << "the bar goes with the extent";
  Set(2, 2);
  EXPECT_EQ(Get(2), 2);
  Set(7, 1);
  EXPECT_EQ(Get(7), 0) << "HorizontalScroll cannot switch while Columns > 1";

  EXPECT_EQ(Get(9), 0);
  Set(3, 3);
  EXPECT_NE(Get(3), 3);
  Set(9, 1);
  EXPECT_EQ(Get(9), 1);
  Set(3, 3);
  EXPECT_EQ(Get(3), 3) << "Lines applies once PriorityLines is on";
  list->CQvListBoxOwner::SetFont(nullptr);
  DeleteObject(font);
}

TEST_F(ListBoxControl, ColumnPositionsAndSubTexts) {
  Fill(3);
  const BYTE none = 0;
  EXPECT_EQ(ColumnPos(1), -1);
  EXPECT_EQ(ColumnPos(0), -1) << "entry 0 is not reachable";
  // Of the four calls, 40 and 80 are taken and become entries 1 and 2. Entry 0 belongs to the main
  // text and reads as -1.
  for (int x : {40, 40, -5, 80}) Call(21, DISPATCH_METHOD, {Num(x)}, {VT_I4});
  EXPECT_EQ(ColumnPos(1), 40);
  EXPECT_EQ(ColumnPos(2), 80);
  EXPECT_EQ(ColumnPos(3), -1) << "a repeated or negative position is not added";
  Call(29, DISPATCH_PROPERTYPUT, {Num(1), Num(80)}, {VT_I4, VT_I4});
  EXPECT_EQ(ColumnPos(1), 40) << "a value already present is refused";
  // Entry 0 counts too, so with 40 and 80 present the count is 3 and index 3 is the next free
  // place. Index 6 further down would leave a gap and is ignored, although the call still answers
  // S_OK.
  Call(29, DISPATCH_PROPERTYPUT, {Num(3), Num(120)}, {VT_I4, VT_I4});
  EXPECT_EQ(ColumnPos(3), 120) << "index = count appends";
  Call(29, DISPATCH_PROPERTYPUT, {Num(6), Num(7)}, {VT_I4, VT_I4});
  EXPECT_EQ(ColumnPos(6), -1);
  Call(29, DISPATCH_PROPERTYPUT, {Num(2), Num(60)}, {VT_I4, VT_I4});
  EXPECT_EQ(ColumnPos(2), 60);

  // The three puts succeed as calls, but only the first is stored: column 9 does not exist, and
  // neither does item 9.
  Call(24, DISPATCH_PROPERTYPUT, {Num(2), Num(1), Str("sub")}, {VT_I4, VT_I4, VT_BSTR});
  Call(24, DISPATCH_PROPERTYPUT, {Num(2), Num(9), Str("far")}, {VT_I4, VT_I4, VT_BSTR});
  Call(24, DISPATCH_PROPERTYPUT, {Num(9), Num(1), Str("nobody")}, {VT_I4, VT_I4, VT_BSTR});
  EXPECT_EQ(SubText(2, 1), "sub");
  EXPECT_EQ(SubText(2, 9), "") << "beyond the column count";
  EXPECT_EQ(SubText(2, 0), "") << "column 0 is the main text";
  EXPECT_EQ(SubText(9, 1), "");
  EXPECT_EQ(Text(1), "item1") << "the main text is untouched";

  // Too few arguments for what the member reads: refused, nothing read past them.
  QvPropValue one[1] = {Num(2)};
  // The type list names a single argument, while the puts need at least an index and a value.
  const BYTE oneType[] = {VT_I4, 0};
  for (DISPID id : {24, 25, 27, 29}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(list->GetCtrl()->InvokeHelper(id, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, oneType, one),
              DISP_E_BADPARAMCOUNT);
  }
  EXPECT_EQ(list->GetCtrl()->InvokeHelper(17, DISPATCH_METHOD, VT_EMPTY, nullptr, &none, nullptr),
            DISP_E_BADPARAMCOUNT);
  // The refused call of method 17 has added nothing.
  EXPECT_EQ(Send(LB_GETCOUNT), 3);
  list->GetCtrl()->InvokeHelper(30, DISPATCH_METHOD, VT_EMPTY, nullptr, &none, nullptr);
  EXPECT_EQ(ColumnPos(1), -1);
  EXPECT_EQ(SubText(2, 1), "") << "ClearColumns drops the sub-texts";
  EXPECT_EQ(Text(1), "item1");
}

TEST_F(ListBoxControl, CheckAndSearchEventsAndShowCurrent) {
  Fill(20);
  const int h = int(Send(LB_GETITEMHEIGHT));
  Set(8, 1);
  // The second row is pressed twice. Each press toggles the mark and fires events 4 and 5; event 3
  // with the old and new numbers comes just after the first, since item 2 is already current and
  // highlighted at the second.
  Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 2 + h + 2));
  Send(WM_LBUTTONUP, 0, MAKELPARAM(30, 2 + h + 2));
  Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 2 + h + 2));
  Send(WM_LBUTTONUP, 0, MAKELPARAM(30, 2 + h + 2));
  // The first press also makes item 2 current (from the implicit first item) and highlights it.
  EXPECT_EQ(parent.events, (std::vector<std::string>{"4:2,true", "5:2", "3:1,2", "3:0,2", "4:2,false", "5:2"}));
  parent.events.clear();
  // Checks put by messages and properties fire nothing.
  Send(LB_SETSEL, 1, 3);
  Call(27, DISPATCH_PROPERTYPUT, {Num(5), Num(1)}, {VT_I4, VT_BOOL});
  EXPECT_TRUE(parent.events.empty());

  Set(8, 0);
  Send(WM_CHAR, 'i');
  EXPECT_TRUE(parent.events.empty()) << "no search text without IncrementalSearch";
  Set(11, 1);
  Send(WM_CHAR, 'i');
  Send(WM_CHAR, 't');
  ASSERT_GE(parent.events.size(), 2u);
  // The search text as the search keeps it, folded.
  EXPECT_EQ(parent.events[0], "6:I");
  EXPECT_NE(std::find(parent.events.begin(), parent.events.end(), "6:IT"), parent.events.end());
  // The timer message is sent by hand, so the test need not wait for the typing pause to run out.
  Send(WM_TIMER, QVLB_TIMER_TYPEAHEAD);
  EXPECT_EQ(parent.events.back(), "6:") << "the reset is told as an empty text";

  ASSERT_EQ(Send(LB_SETCURSEL, 15), 15);
  // Scrolls back to the top so that position 15 is current but out of view, which is what
  // ShowCurrent has to mend.
  Send(LB_SETTOPINDEX, 0);
  ASSERT_EQ(Send(LB_GETTOPINDEX), 0);
  const BYTE none = 0;
  list->GetCtrl()->InvokeHelper(18, DISPATCH_METHOD, VT_EMPTY, nullptr, &none, nullptr);
  RECT r{};
  EXPECT_EQ(Send(LB_GETITEMRECT, 15, reinterpret_cast<LPARAM>(&r)), 1) << "ShowCurrent scrolled it in";
}

TEST_F(ListBoxControl, SelChangeTellsTheHighlightAndModeChangesDropTheMarking) {
  Fill(4);
  parent.events.clear();
  Send(LB_SETCURSEL, 2);
  Send(LB_SETCURSEL, WPARAM(-1));
  Send(LB_SETCURSEL, 2);
  // Event 3 carries the old and the new number, with 0 for no highlight. The last LB_SETCURSEL
  // gives a single event, because item 3 stayed current while its highlight was off.
  EXPECT_EQ(parent.events, (std::vector<std::string>{"3:0,1", "3:1,3", "3:3,0", "3:0,3"}))
      << "highlight on (old 0), then the move, then off (new 0)";

  Set(8, 2);
  Send(WM_KEYDOWN, VK_DOWN);
  Send(WM_KEYDOWN, VK_DOWN);
  ASSERT_EQ(list->View().selected.GetCount(), 1);
  // Extending to position 0 marks a range and needs an anchor. This builds the state that the
  // change to mode 3 must clear.
  list->View().ExtendTo(list->View().ItemAt(0));
  ASSERT_GT(list->View().selected.GetCount(), 1);
  EXPECT_NE(list->View().anchor, nullptr);
  Set(8, 3);
  EXPECT_TRUE(list->View().selected.IsEmpty()) << "the marking of mode 2 goes";
  EXPECT_EQ(list->View().anchor, nullptr) << "and so does the anchor";
  Set(8, 3);
  EXPECT_EQ(Get(8), 3);
  Set(8, 4);
  EXPECT_EQ(Get(8), 3) << "modes above 3 are ignored";
}

TEST(ListBoxControlData, PersistedDataIsBoundsChecked) {
  // The head (version and the core's block) as the control writes it, then the list's own values.
  PLListBox10 writer;
  CQvPropWriter out;
  // The leading bytes come from a default control and are not written out here, so they keep in
  // step with what the control really stores.
  ASSERT_EQ(writer.CtrlStorePropExchange(out), S_OK);
  const std::vector<uint8_t> head = out.data();
  auto with = [&](std::vector<uint8_t> tail) {
    std::vector<uint8_t> all = head;
    all.insert(all.end(), tail.begin(), tail.end());
    return all;
  };
  // flags: ascending, check mode 1; state 1; priority 0; message "none"; columns 1; lines 1
  const std::vector<uint8_t> good = with({0x05, 0, 0, 0, 1, 0, 0, 0, 0, 4, 0, 0, 0, 'n', 'o', 'n', 'e', 1, 0, 0, 0, 1, 0, 0, 0});
  PLListBox10 loaded;
  CQvPropReader in(good);
  ASSERT_EQ(loaded.CtrlDoPropExchange(in), S_OK);
  EXPECT_EQ(loaded.View().SortMode(), 1);
  EXPECT_EQ(loaded.View().CheckMode(), 1);
  EXPECT_EQ(std::u16string(loaded.View().GetEmptyText()), u"none");
  // The text length FF FF FF 7F reads as 0x7FFFFFFF, yet a single byte follows. Loading has to
  // fail on the length and not read past the data.
  const std::vector<uint8_t> huge = with({0, 0, 0, 0, 1, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 'x'});
  PLListBox10 refused;
  CQvPropReader bad(huge);
  EXPECT_EQ(refused.CtrlDoPropExchange(bad), E_FAIL);
  std::vector<uint8_t> cut = good;
  // The last value takes four bytes, so one byte of it is left and the load ends in the middle of
  // a number.
  cut.resize(cut.size() - 3);
  CQvPropReader shortIn(cut);
  PLListBox10 shortened;
  EXPECT_EQ(shortened.CtrlDoPropExchange(shortIn), E_FAIL);
  // Another version carries the stock properties alone: the list keeps its settings.
  std::vector<uint8_t> other = good;
  // Changing the first byte alters the version. The bytes for sorting, check mode and message are
  // still there but are not applied, and the load succeeds with the defaults in place.
  other[0] = 0x01;
  PLListBox10 kept;
  CQvPropReader otherIn(other);
  ASSERT_EQ(kept.CtrlDoPropExchange(otherIn), S_OK);
  EXPECT_EQ(kept.View().SortMode(), 0);
  EXPECT_EQ(kept.View().CheckMode(), 0);
  EXPECT_EQ(kept.View().GetEmptyText(), nullptr);
  EXPECT_EQ(kept.View().Layout()->GetColumns(), 1);
}

}  // namespace
