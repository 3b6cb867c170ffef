// The bitmap list control made by class name: bitmaps added by id range from the tests'
// resources, the current item through the dispatch methods, and its persisted data.
#include "qvkit/qvbitmaplist10.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "mfc/afxwin.h"
#include "qvkit/qvctrlclass.h"
#include "qvkit/qvpersist.h"
#include "user/controls.h"
#include "qventerloop.h"

namespace {

// Counts the list's DblClick events; runs the host's hook on each event of the list.
struct Parent : CWnd {
  size_t doubleClicks = 0;
  std::function<void()> onEvent;
  BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) override {
    if (code != QV_EVENT_CODE) return CWnd::OnCmdMsg(id, code, extra, info);
    auto* e = static_cast<QvCtrlEvent*>(extra);
    // Events with a dispid of zero or below are answered as handled, but neither counted nor
    // passed to the hook.
    if (e->dispid <= 0) return TRUE;
    // The count rises before the hook runs, so a hook reading doubleClicks already sees the event
    // in progress.
    if (e->dispid == 1) ++doubleClicks;
    if (onEvent) onEvent();
    return TRUE;
  }
};

struct BitmapListControl : ::testing::Test {
  void SetUp() override {
    record.Register(u"{212D42E3-C6E1-11D0-9D57-00C04F00081A}", u"KitBitmapListTest10", &QvMakeCtrl<PLBitmapList10>,
                    0x88, 0, 0);
    QvCtrlCreateRequest req{record.clsid, nullptr, WS_CHILD, 0};
    ASSERT_TRUE(QvResolveCtrlClsid(&req, nullptr));
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "p", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
    hwnd = CreateWindowExA(0, "KitBitmapListTest10", "", WS_CHILD | WS_VISIBLE, 5, 5, 150, 104, parent.m_hWnd,
                           reinterpret_cast<HMENU>(uintptr_t(43)), nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    // The window was made by class name, so the test has no object pointer of its own. The
    // permanent handle map finds the attached object without making a temporary wrapper.
    list = dynamic_cast<PLBitmapList10*>(CWnd::FromHandlePermanent(hwnd));
    ASSERT_NE(list, nullptr);
  }
  void TearDown() override {
    // TearDown also runs after a failed SetUp, when hwnd may still be null. The child goes before
    // its parent.
    if (hwnd) DestroyWindow(hwnd);
    parent.DestroyWindow();
  }
  // Invokes a method with one VT_I4 argument, which is 0 when the caller gives none. In this test
  // 7 reads the current index, 8 sets it and 9 counts the items; indexes start at 1 and 0 means
  // none.
  int Call(DISPID id, int arg = 0) {
    QvPropValue ret, a;
    a.value = arg;
    const BYTE types[] = {VT_I4, 0};
    // EXPECT is needed here because the ASSERT macros cannot be used in a function that returns a
    // value.
    EXPECT_EQ(list->GetCtrl()->InvokeHelper(id, DISPATCH_METHOD, VT_I4, &ret, types, &a), S_OK);
    return ret.value;
  }
  CQvCtrlClass record;
  Parent parent;
  HWND hwnd = nullptr;
  PLBitmapList10* list = nullptr;
};

TEST_F(BitmapListControl, RangesCurrentItemAndDialogCode) {
  EXPECT_EQ(Call(7), 0) << "empty";
  Call(8, 1);
  EXPECT_EQ(Call(7), 0) << "an empty list ignores SetListIndex";
  // The ends in either order; the items follow the ids upwards.
  EXPECT_EQ(SendMessageA(hwnd, QV_BL_ADDBITMAPS, 103, 101), TRUE);
  ASSERT_EQ(Call(9), 3);
  HRSRC first = FindResourceA(nullptr, MAKEINTRESOURCEA(101), RT_BITMAP);
  HRSRC third = FindResourceA(nullptr, MAKEINTRESOURCEA(103), RT_BITMAP);
  ASSERT_TRUE(first && third);
  // The addresses are compared, not the pixels: an item points straight at the resource's memory.
  // The ends were given as 103, 101, yet item 0 is 101.
  EXPECT_EQ(list->View().ItemAt(0)->picture, LockResource(LoadResource(nullptr, first)));
  EXPECT_EQ(list->View().ItemAt(2)->picture, LockResource(LoadResource(nullptr, third)));
  EXPECT_EQ(Call(7), 1) << "the first bitmap is current";
  // 107 is missing: the range fails, the others are still added.
  EXPECT_EQ(SendMessageA(hwnd, QV_BL_ADDBITMAPS, 105, 107), FALSE);
  // The three earlier items plus 105 and 106 make five.
  EXPECT_EQ(Call(9), 5);
  EXPECT_EQ(SendMessageA(hwnd, QV_BL_ADDBITMAPS, 0, 0), TRUE) << "id 0 adds nothing";
  EXPECT_EQ(Call(9), 5);
  Call(8, 4);
  EXPECT_EQ(Call(7), 4);
  Call(8, 9);
  EXPECT_EQ(Call(7), 4) << "out of range is ignored";
  Call(8, 0);
  EXPECT_EQ(Call(7), 0) << "none";
  EXPECT_EQ(SendMessageA(hwnd, WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS | DLGC_WANTCHARS);
  EXPECT_EQ(list->CtrlGetInputKind(), 4);
  // Index 0 left nothing current, so an item is chosen again before the Enter check.
  Call(8, 2);
  ExpectEnterHandledOnlyAfterANestedLoop(list, hwnd, parent.onEvent, [&] { return parent.doubleClicks; });
}

TEST(BitmapListSubclassed, ABoundWindowLaysOutAndTakesBitmaps) {
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, "p", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
  HWND hwnd = CreateWindowExA(0, "Static", "", WS_CHILD | WS_VISIBLE, 5, 5, 150, 104, parent.m_hWnd, nullptr, nullptr,
                              nullptr);
  ASSERT_NE(hwnd, nullptr);
  // Here the test makes the object and owns it. It must detach from the window before the delete,
  // so that later messages, including those of DestroyWindow, do not reach a freed object.
  auto* list = new PLBitmapList10;
  ASSERT_TRUE(list->SubclassCtrl(hwnd));
  EXPECT_GT(list->View().Layout()->GetCellCount(), 0);
  EXPECT_EQ(SendMessageA(hwnd, QV_BL_ADDBITMAPS, 101, 102), TRUE);
  EXPECT_EQ(list->View().Layout()->FirstVisible(), list->View().ItemAt(0));
  list->UnsubclassWindow();
  delete list;
  DestroyWindow(hwnd);
  parent.DestroyWindow();
}

TEST(BitmapListControlData, OnlyTheScrollBarSwitchIsApplied) {
  PLBitmapList10 writer;
  CQvPropWriter out;
  ASSERT_EQ(writer.CtrlStorePropExchange(out), S_OK);
  for (uint8_t bar : {uint8_t(0), uint8_t(7)}) {
    // Each pass starts from a fresh copy of the stored data, so the tails do not pile up.
    std::vector<uint8_t> data = out.data();
    // Ambient, FocusWidth 9, LostFocusWidth 3, VScrollBar.
    const uint8_t tail[] = {1, 9, 0, 0, 0, 3, 0, 0, 0, bar};
    // The tail is ten bytes, 1 + 4 + 4 + 1, with the low byte first: 9, 0, 0, 0 reads as 9.
    data.insert(data.end(), std::begin(tail), std::end(tail));
    PLBitmapList10 loaded;
    CQvPropReader in(data);
    ASSERT_EQ(loaded.CtrlDoPropExchange(in), S_OK);
    // A nonzero byte is normalised, so 7 loads as 1.
    EXPECT_EQ(loaded.View().wantVScroll, bar ? 1 : 0);
    EXPECT_EQ(loaded.View().drawFlags, 0) << "FocusWidth changes nothing";
    EXPECT_EQ(loaded.View().buttonStyle, 0);
    // Without the last byte the switch is missing, and the load must fail rather than fall back to
    // a default.
    data.pop_back();
    CQvPropReader cut(data);
    PLBitmapList10 shortened;
    EXPECT_EQ(shortened.CtrlDoPropExchange(cut), E_FAIL);
  }
}

}  // namespace
