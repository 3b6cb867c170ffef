// The colour edit dialog run modally from its kit template, driven by posted steps.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gdi/gdi.h"
#include "qvkit/qvcolordlg.h"
#include "qvkit/qvcoloredit.h"
#include "qvkit/qvregistry.h"

namespace {

// Tests the helper that cuts typed numbers down to range, then the whole colour dialog in its
// modal loop. DoModal blocks the test, so Driven queues its work as steps: WM_INITDIALOG posts the
// first step message, and each step posts the next while any are left. The last step has to press
// a button, or DoModal would not return. Values read inside the steps are kept in the test's
// locals and mostly checked after the dialog has closed.
TEST(QvBringIntoRange, DividesTheAbsoluteValueByTenWhileOutOfRange) {
  struct Case {
    int in, limit, out;
  } cases[] = {{999, 360, 99}, {360, 360, 36}, {359, 360, 359}, {-30, 256, 30}, {2600, 256, 26},
               {400, 360, 40}, {255, 256, 255}, {0, 256, 0}, {-2147483647 - 1, 360, 214}};
  // 2600 needs two divisions, 260 and then 26. The smallest int has no positive counterpart in an
  // int, yet must still come out as 2147483648 cut down seven times to 214.
  for (const Case& c : cases) EXPECT_EQ(QvBringIntoRange(c.in, c.limit), c.out) << c.in;
}

class Driven : public CQvColorEditDialog {
 public:
  std::vector<std::function<void(Driven&)>> steps;
  static constexpr UINT kStep = WM_APP + 9;

  // Goes through the control's property 5 rather than the window text; a missing control fails the
  // test and reads as the initial value.
  int Field(int id) {
    QvPropValue v;
    IQvCtrl* c = QvFindCtrlByHwnd(::GetDlgItem(m_hWnd, id));
    EXPECT_NE(c, nullptr) << id;
    if (c) c->GetProperty(5, VT_I4, &v);
    return v.value;
  }
  // Typing into a field as the user does: focus, the digits, then the focus away.
  void Type(int id, const char* digits) {
    HWND field = ::GetDlgItem(m_hWnd, id);
    ::SetFocus(field);
    // More backspaces than any field has digits, so the old number is gone wherever the caret
    // stood. Key messages work for the digits because '0' to '9' are also their virtual key codes.
    for (int i = 0; i < 6; ++i) ::SendMessageA(field, WM_KEYDOWN, VK_BACK, 1);
    for (const char* d = digits; *d; ++d) ::SendMessageA(field, WM_KEYDOWN, static_cast<BYTE>(*d), 1);
    ::SetFocus(::GetDlgItem(m_hWnd, 9));
  }
  // Null if the window is not a PLColorEdit10.
  PLColorEdit10* Plane() { return dynamic_cast<PLColorEdit10*>(CWnd::FromHandlePermanent(::GetDlgItem(m_hWnd, 1216))); }
  COLORREF SamplePixel() {
    RECT r;
    ::GetClientRect(Sample()->m_hWnd, &r);
    HDC dc = ::GetDC(Sample()->m_hWnd);
    COLORREF c = ::GetPixel(dc, r.right / 2, r.bottom / 2) & 0xFFFFFF;
    ::ReleaseDC(Sample()->m_hWnd, dc);
    return c;
  }
  // Posted, so the running step finishes before the dialog handles the button. Id 1 is OK and 2 is
  // Cancel.
  void Press(int id) { ::PostMessageA(m_hWnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_INITDIALOG) {
      // The base class sets up the controls first; the steps rely on them.
      LRESULT r = CQvColorEditDialog::WindowProc(msg, wParam, lParam);
      PostMessage(kStep);
      return r;
    }
    if (msg == kStep) {
      // The index moves on before the step runs, so a step is not entered twice.
      if (next_ < steps.size()) steps[next_++](*this);
      if (next_ < steps.size()) PostMessage(kStep);
      return 0;
    }
    return CQvColorEditDialog::WindowProc(msg, wParam, lParam);
  }

 private:
  size_t next_ = 0;
};

struct ColorDialog : ::testing::Test {
  void SetUp() override {
    // Clears what an earlier test in this process registered, so each test starts from a new
    // registration.
    QvUnregisterBuiltinCtrlClasses();
    QvRegisterBuiltinCtrlClasses();
  }
};

TEST_F(ColorDialog, OpensOnTheCallersColourInBothNotations) {
  Driven d;
  d.color = RGB(0, 0, 255);
  int fields[6] = {};
  RECT sample{}, plane{}, red{}, client{};
  d.steps.push_back([&](Driven& t) {
    // Ids 1208 to 1213 are hue, saturation, value, red, green and blue, in that order.
    for (int i = 0; i < 6; ++i) fields[i] = t.Field(1208 + i);
    ::GetWindowRect(t.Sample()->m_hWnd, &sample);
    ::GetWindowRect(::GetDlgItem(t.m_hWnd, 1216), &plane);
    ::GetWindowRect(::GetDlgItem(t.m_hWnd, 1211), &red);
    ::GetClientRect(t.m_hWnd, &client);
    ::MapWindowPoints(nullptr, t.m_hWnd, reinterpret_cast<POINT*>(&sample), 2);
    ::MapWindowPoints(nullptr, t.m_hWnd, reinterpret_cast<POINT*>(&plane), 2);
    ::MapWindowPoints(nullptr, t.m_hWnd, reinterpret_cast<POINT*>(&red), 2);
    EXPECT_EQ(t.SamplePixel(), RGB(0, 0, 255));
    pel::gdi::SaveWindowPng(t.m_hWnd, std::string(PEL_BIN_DIR) + "/../qvcolordlg_blue.png");
    t.Press(2);
  });
  EXPECT_EQ(d.DoModal(), IDCANCEL);
  EXPECT_EQ(fields[0], 240);
  EXPECT_EQ(fields[1], 255);
  EXPECT_EQ(fields[2], 255);
  EXPECT_EQ(fields[3], 0);
  EXPECT_EQ(fields[5], 255);
  EXPECT_EQ(sample.left, plane.left);
  EXPECT_EQ(sample.top, red.top);
  // The sample is a square whose side is what remains of the client height below the plane's top,
  // less the red field's top offset.
  EXPECT_EQ(sample.bottom - sample.top, client.bottom - plane.top - red.top);
  EXPECT_EQ(sample.right - sample.left, sample.bottom - sample.top);
  EXPECT_EQ(d.color, RGB(0, 0, 255));  // Cancel leaves the caller's colour
}

TEST_F(ColorDialog, TypedHuesAreBroughtIntoRange) {
  Driven d;
  d.color = RGB(255, 0, 0);
  // Start values no field can show, so a step that did not run fails the checks.
  int after999 = -1, after360 = -1;
  COLORREF sample999 = 0;
  d.steps.push_back([&](Driven& t) { t.Type(1208, "999"); });
  // Reading waits for a step of its own, so messages posted by the typing are handled first.
  d.steps.push_back([&](Driven& t) {
    after999 = t.Field(1208);
    sample999 = t.SamplePixel();
    t.Type(1208, "360");
  });
  d.steps.push_back([&](Driven& t) {
    after360 = t.Field(1208);
    t.Press(1);
  });
  EXPECT_EQ(d.DoModal(), IDOK);
  EXPECT_EQ(after999, 99);
  EXPECT_EQ(after360, 36);
  EXPECT_EQ(sample999, PLColorEdit10::HSVToRGB(99, 255, 255));
  EXPECT_EQ(d.color, PLColorEdit10::HSVToRGB(36, 255, 255));  // OK returns the sample's colour
}

TEST_F(ColorDialog, TypedRedKeepsItsValueThroughTheBarsEcho) {
  Driven d;
  d.color = RGB(0, 0, 0);
  int fields[6] = {};
  QvHsv plane{};
  COLORREF sample = 1;
  d.steps.push_back([&](Driven& t) { t.Type(1211, "255"); });
  d.steps.push_back([&](Driven& t) {
    for (int i = 0; i < 6; ++i) fields[i] = t.Field(1208 + i);
    plane = t.Plane()->Hsv();
    sample = t.SamplePixel();
    pel::gdi::SaveWindowPng(t.m_hWnd, std::string(PEL_BIN_DIR) + "/../qvcolordlg_red.png");
    t.Press(1);
  });
  EXPECT_EQ(d.DoModal(), IDOK);
  // From black, red 255 gives a largest channel of 255 and a smallest of 0: hue 0, saturation 255,
  // value 255. The red field must still read 255 after the other controls have been updated.
  EXPECT_EQ(fields[0], 0);
  EXPECT_EQ(fields[1], 255);
  EXPECT_EQ(fields[2], 255);
  EXPECT_EQ(fields[3], 255);
  EXPECT_EQ(fields[4], 0);
  EXPECT_EQ(fields[5], 0);
  EXPECT_EQ(plane, (QvHsv{0, 255, 255}));
  EXPECT_EQ(sample, RGB(255, 0, 0));
  EXPECT_EQ(d.color, RGB(255, 0, 0));
}

}  // namespace
