// The numeric entry field in a container: typing, leaving, the spin pair's presses on the test
// clock, and the persisted properties.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "gdi/gdi.h"
#include "qvkit/qvctrlclass.h"
#include "qvkit/qveditvalue.h"
#include "user/dialogs.h"
#include "user/user.h"
#include "win32/testclock.h"

namespace {

// Counts Change events and swallows the other kit events. Tests set changes to 0 after their own
// property setup, so that only the user's actions are counted.
struct Container : CWnd {
  int changes = 0;
  HFONT font = nullptr;
  BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) override {
    if (code != QV_EVENT_CODE) return CWnd::OnCmdMsg(id, code, extra, info);
    if (static_cast<QvCtrlEvent*>(extra)->dispid == QV_VALUEEVENT_CHANGE) ++changes;
    return TRUE;
  }
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_GETFONT && font) return reinterpret_cast<LRESULT>(font);
    return CWnd::WindowProc(msg, wParam, lParam);
  }
};

// Holds one numeric field and a plain static child, which serves only as a place to move the focus
// to. The test clock starts before any window exists, so the repeat timers of the spin pair
// advance only when a test calls Tick.
struct EditValue : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(pel::win32::StartTestClock(2000));
    record.Register(u"{145E2023-03D5-11CF-96D6-0020AFD806F4}", u"KitEditValueTest10", &QvMakeCtrl<PLEditValue10>,
                    0x88, 0, 0);
    QvCtrlCreateRequest req{record.clsid, nullptr, WS_CHILD, 0};
    ASSERT_TRUE(QvResolveCtrlClsid(&req, nullptr));
    parent.font = CreateFontA(12, 0, 0, 0, 400, 0, 0, 0, 128, 0, 0, 0, 0, "ＭＳ ゴシック");
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "p", WS_POPUP | WS_VISIBLE, 0, 0, 200, 60, nullptr, nullptr));
    other = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 150, 5, 10, 10, parent.m_hWnd, nullptr, nullptr,
                            nullptr);
    hwnd = CreateWindowExA(0, "KitEditValueTest10", "", WS_CHILD | WS_VISIBLE, 5, 5, 80, 20, parent.m_hWnd,
                           reinterpret_cast<HMENU>(uintptr_t(43)), nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(parent.font), 0);
    value = dynamic_cast<PLEditValue10*>(CWnd::FromHandlePermanent(hwnd));
    ASSERT_NE(value, nullptr);
    UpdateWindow(hwnd);
  }
  void TearDown() override {
    // The key state outlives the test, so the button is let go here in case a failed check ended
    // the test between Press and Release.
    pel::user::SetKeyDown(VK_LBUTTON, false);
    DestroyWindow(hwnd);
    parent.DestroyWindow();
    DeleteObject(parent.font);
    record.Unregister();
  }
  // Properties go by number: 0 is the value, 1 and 2 the upper and lower limit, 25 the count of
  // decimals, 10 the automatic step change, 19 the single Change at the release and 23 the signed
  // offset.
  void Set(DISPID id, int v) {
    QvPropValue p;
    p.value = v;
    ASSERT_EQ(value->GetCtrl()->SetProperty(id, VT_I4, p), S_OK);
  }
  int Get(DISPID id) {
    QvPropValue p;
    EXPECT_EQ(value->GetCtrl()->GetProperty(id, VT_I4, &p), S_OK);
    return p.value;
  }
  std::string Shown() {
    char buffer[32] = {};
    SendMessageA(hwnd, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer));
    return buffer;
  }
  // Works for digits only, whose virtual key codes equal their characters; the point and the signs
  // are sent by key code.
  void Keys(const char* keys) {
    for (; *keys; ++keys) SendMessageA(hwnd, WM_KEYDOWN, static_cast<BYTE>(*keys), 1);
  }
  POINT UpButton() {
    // Aims at the middle of the pair, 2 pixels below its top, which lies in the upper button.
    const RECT& r = value->SpinRect();
    return {(r.left + r.right) / 2, r.top + 2};
  }
  void Press() {
    // The key state is set before the message, so a control that polls the button while it is held
    // sees the same as the message says. Release does the reverse.
    pel::user::SetKeyDown(VK_LBUTTON, true);
    const POINT p = UpButton();
    SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
  }
  void Release() {
    pel::user::SetKeyDown(VK_LBUTTON, false);
    const POINT p = UpButton();
    SendMessageA(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
  }
  // Moves the clock, then dispatches only timer messages. One call yields one step in these tests,
  // even when it spans 500 ms, so several steps take several calls.
  void Tick(int ms) {
    pel::win32::AdvanceTestClock(ms);
    MSG m;
    while (PeekMessageA(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) DispatchMessageA(&m);
  }
  CQvCtrlClass record;
  Container parent;
  HWND hwnd = nullptr, other = nullptr;
  PLEditValue10* value = nullptr;
};

TEST_F(EditValue, TypedDigitsWithDecimalsAndLeavingCompletesThem) {
  Set(25, 2);
  SetFocus(hwnd);
  Keys("3");
  EXPECT_EQ(Shown(), "3");
  // The value is a whole number scaled by the decimals: with two of them "3" is 300 and "3.5" is
  // 350.
  EXPECT_EQ(Get(0), 300);
  SetFocus(other);
  // Digits typed so far are shown as they are; losing the focus fills in the missing decimals.
  EXPECT_EQ(Shown(), "3.00");
  SetFocus(hwnd);
  // After the focus returns, the first digit replaces the old number instead of extending it.
  Keys("3");
  SendMessageA(hwnd, WM_KEYDOWN, 0x6E, 1);  // the keypad's point
  Keys("5");
  EXPECT_EQ(Shown(), "3.5");
  EXPECT_EQ(Get(0), 350);
  EXPECT_EQ(SendMessageA(hwnd, WM_GETTEXTLENGTH, 0, 0), 3);
  char small[3];
  // Three bytes hold two characters and the terminator.
  EXPECT_EQ(SendMessageA(hwnd, WM_GETTEXT, sizeof small, reinterpret_cast<LPARAM>(small)), 2);
  EXPECT_STREQ(small, "3.");
}

TEST_F(EditValue, ATenthDigitStartsANewNumberAndTheMinusKeyNeedsARangeBelowZero) {
  // The limit is raised so that all nine digits fit.
  Set(1, 999999999);
  SetFocus(hwnd);
  Keys("123456789");
  EXPECT_EQ(Get(0), 123456789);
  Keys("7");
  EXPECT_EQ(Get(0), 7);
  // Min 0: the minus key does nothing.
  SendMessageA(hwnd, WM_KEYDOWN, 0x6D, 1);
  EXPECT_EQ(Get(22), 0);
  Set(2, -10);
  // Leaving and returning starts a new entry under the new lower limit.
  SetFocus(other);
  SetFocus(hwnd);
  SendMessageA(hwnd, WM_KEYDOWN, 0x6D, 1);
  // The sign is kept and shown before any digit gives it a value.
  EXPECT_EQ(Shown(), "-0");
  Keys("5");
  EXPECT_EQ(Shown(), "-5");
  EXPECT_EQ(Get(0), -5);
  // The key VkKeyScanA gives for the minus character toggles it back.
  SendMessageA(hwnd, WM_KEYDOWN, VkKeyScanA('-') & 0xFF, 1);
  EXPECT_EQ(Get(0), 5);
}

TEST_F(EditValue, ThePlusKeyIsTheOneThatCarriesPlusOnTheJapaneseKeyboard) {
  EXPECT_EQ(VkKeyScanA(';') & 0xFF, 0xBB);
  Set(23, 1);  // an offset: -|Max| .. |Max| with an explicit sign
  SetFocus(hwnd);
  SendMessageA(hwnd, WM_KEYDOWN, 0xBB, 1);
  Keys("4");
  EXPECT_EQ(Shown(), "+4");
  EXPECT_EQ(Get(22), 2);
  SendMessageA(hwnd, WM_KEYDOWN, 0x6D, 1);
  EXPECT_EQ(Shown(), "-4");
  EXPECT_EQ(Get(0), -4);
  // Deleting the only digit also removes the sign.
  SendMessageA(hwnd, WM_KEYDOWN, VK_BACK, 1);
  EXPECT_EQ(Shown(), "0");
}

TEST_F(EditValue, HoldingUpStopsAtTheLimitAndTheNextClickWrapsRound) {
  Set(1, 10);
  Set(0, 8);
  // An empty rectangle would mean no spin pair, and the press would hit the field.
  ASSERT_GT(value->SpinRect().right, value->SpinRect().left);
  parent.changes = 0;
  Press();
  EXPECT_EQ(Get(0), 9);
  Tick(500);
  EXPECT_EQ(Get(0), 10);
  Tick(500);
  Tick(500);
  EXPECT_EQ(Get(0), 10);
  Release();
  // One for 9 and one for 10; ticks at the limit change nothing and fire nothing.
  EXPECT_EQ(parent.changes, 2);
  Press();
  // Holding stops at 10, but a new press there goes round to the lower limit, 0.
  EXPECT_EQ(Get(0), 0);
  Release();
}

TEST_F(EditValue, ChangeEventDeterFiresOnceAtTheRelease) {
  Set(19, 1);
  parent.changes = 0;
  Press();  // 1
  Tick(500);  // 2
  // After the first 500 ms the repeats come every 50 ms.
  for (int i = 0; i < 3; ++i) Tick(50);  // 3, 4, 5
  EXPECT_EQ(Get(0), 5);
  EXPECT_EQ(parent.changes, 0);
  Release();
  EXPECT_EQ(parent.changes, 1);
}

TEST_F(EditValue, AutoStepChangeMovesToTheNextTenAndStepsByTenUntilTheRelease) {
  Set(10, 1);
  Set(0, 7);
  Press();
  // From 7 the press goes to the next multiple of ten, not to 8 or 17, and the step stays 10 until
  // the release.
  EXPECT_EQ(Get(0), 10);
  EXPECT_EQ(value->StepValue(), 10);
  Tick(500);
  EXPECT_EQ(Get(0), 20);
  Release();
  EXPECT_EQ(value->StepValue(), 1);
}

TEST_F(EditValue, PersistedPropertiesLoadAndImpossibleOnesAreRefused) {
  auto stream = [](std::initializer_list<uint8_t> own) {
    CQvPropWriter out;
    QvStockProps stock;
    stock.version = 0x00010007;
    QvWriteStockProps(out, true, stock);
    std::vector<uint8_t> data = out.data();
    data.insert(data.end(), own);
    return data;
  };
  {
    PLEditValue10 fresh;
    auto data = stream({1, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x67, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1});
    CQvPropReader in(data);
    ASSERT_EQ(fresh.GetCtrl()->DoPropExchange(in), S_OK);
    QvPropValue p;
    // The fixture's Get reads the control in the window; this one reads the fresh object that took
    // the stream.
    auto get = [&](DISPID id) {
      fresh.GetCtrl()->GetProperty(id, VT_I4, &p);
      return p.value;
    };
    EXPECT_EQ(get(10), 0);
    EXPECT_EQ(get(19), 0);
    EXPECT_EQ(get(23), 0);
    EXPECT_EQ(get(24), 8);
    EXPECT_EQ(get(25), 0);
    EXPECT_EQ(get(0), 0);
    EXPECT_EQ(get(2), 0);
    EXPECT_EQ(get(1), 359);
    EXPECT_EQ(get(4), 1);
    EXPECT_EQ(get(22), 0);
    EXPECT_EQ(get(3), 1);
  }
  // The second block repeats the accepted one with a figure count of 10 in place of 8, so that
  // value alone causes the refusal.
  for (auto own : {std::vector<uint8_t>{1, 0, 0, 0, 8, 0, 0, 0, 0, 0},                                  // cut
                   std::vector<uint8_t>{1, 0, 0, 0, 0x0A, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x67, 1, 0, 0,
                                        1, 0, 0, 0, 0, 0, 1}}) {  // Figure 10
    PLEditValue10 fresh;
    CQvPropWriter out;
    QvStockProps stock;
    stock.version = 0x00010007;
    QvWriteStockProps(out, true, stock);
    std::vector<uint8_t> data = out.data();
    data.insert(data.end(), own.begin(), own.end());
    CQvPropReader in(data);
    EXPECT_TRUE(FAILED(fresh.GetCtrl()->DoPropExchange(in)));
  }
}

TEST_F(EditValue, DrawsTheValueRightAlignedBesideTheSpinPair) {
  Set(25, 2);
  Set(0, 1234);
  InvalidateRect(hwnd, nullptr, TRUE);
  UpdateWindow(hwnd);
  // 1234 with two decimals reads 12.34.
  EXPECT_EQ(Shown(), "12.34");
  if (const char* dir = std::getenv("PEL_TEST_PNG_DIR")) pel::gdi::SaveWindowPng(parent.m_hWnd, std::string(dir) + "/editvalue.png");
  EXPECT_EQ(SendMessageA(hwnd, WM_GETDLGCODE, 0, 0), DLGC_WANTCHARS);
}

}  // namespace
