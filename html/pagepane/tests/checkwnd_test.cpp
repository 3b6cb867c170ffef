// The form check box's own window on a page nginx serves: clicks, the space key, a release
// outside the box, the focus with its border and rectangle, Tab through the form, the faces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "gdi/gdi.h"
#include "loadhelpers.h"
#include "pagepane/htmcommands.h"
#include "pagepane/htmformctrl.h"
#include "user/dialogs.h"

namespace {

class CheckBoxWindow : public Loading {
 protected:
  void TearDown() override {
    CHtmFormControl::EventHook() = nullptr;
    Loading::TearDown();
  }
  // The page's form controls with their windows made and shown in a row.
  std::vector<CHtmFormControl*> Show(const std::string& html) {
    std::vector<CHtmFormControl*> controls;
    if (!server.Serve({{"f.html", html}}) || !Load(server.Url("/f.html"))) return controls;
    HWND view = Top().GetViewHwnd();
    int x = 4;
    for (CHtmNode* n = Top().m_document.FirstNode(); n; n = n->m_pNext)
      if (auto* c = dynamic_cast<CHtmFormControl*>(n)) {
        EXPECT_EQ(c->Realize(view, 100, nullptr), 1);
        c->MoveControl({x, 8}, TRUE);
        c->ShowControl();
        x += c->m_nWidth + 6;
        controls.push_back(c);
      }
    CHtmFormControl::EventHook() = [this](CHtmFormControl* c, int code, const std::string& text) {
      events.push_back(c->m_strName + " " + std::to_string(code) + " " + text);
      return 1;
    };
    PumpFor(100);
    return controls;
  }
  static CHtmControlChild* Child(CHtmFormControl* c) { return CHtmControlChild::FromHandle(c->Window()); }
  static bool Bordered(HWND w) { return (GetWindowLongA(w, GWL_STYLE) & WS_BORDER) != 0; }

  Nginx server;
  std::vector<std::string> events;
};

constexpr char kPage[] =
    "<form action=/x><input type=text name=t onfocus=\"f()\">"
    "<input type=checkbox name=a onclick=\"c()\" onfocus=\"g()\" onblur=\"b()\">"
    "<input type=checkbox name=b checked></form>";

TEST_F(CheckBoxWindow, ClicksAndSpaceToggleOnlyWhenFocusedAndReleasedInside) {
  if (access("/usr/sbin/nginx", X_OK) != 0) GTEST_SKIP() << "nginx is missing";
  HtmSetScripting(true);
  std::vector<CHtmFormControl*> controls = Show(kPage);
  ASSERT_EQ(controls.size(), 3u);
  auto* box = dynamic_cast<CHtmCheckBoxElement*>(controls[1]);
  ASSERT_TRUE(box && Child(box)) << "a check box has its own window kind";
  EXPECT_EQ(Child(controls[0]), nullptr);
  HWND w = box->Window();
  struct Case {
    const char* what;
    std::vector<std::pair<UINT, LPARAM>> input;  // messages with their pointer position
    bool toggles;
  } cases[] = {
      {"press and release inside", {{WM_LBUTTONDOWN, MAKELPARAM(3, 3)}, {WM_LBUTTONUP, MAKELPARAM(3, 3)}}, true},
      {"release outside", {{WM_LBUTTONDOWN, MAKELPARAM(3, 3)}, {WM_LBUTTONUP, MAKELPARAM(40, 3)}}, false},
      {"space while focused", {{WM_LBUTTONDOWN, MAKELPARAM(3, 3)}, {WM_KEYDOWN, VK_SPACE}}, true},
      {"double click then release", {{WM_LBUTTONDBLCLK, MAKELPARAM(2, 2)}, {WM_LBUTTONUP, MAKELPARAM(2, 2)}}, true},
  };
  for (const Case& c : cases) {
    SetFocus(controls[0]->Window());
    events.clear();
    const bool before = box->GetChecked();
    for (const auto& [msg, arg] : c.input)
      SendMessageA(w, msg, msg == WM_KEYDOWN ? WPARAM(arg) : 0, msg == WM_KEYDOWN ? 0 : arg);
    EXPECT_EQ(box->GetChecked() != before, c.toggles) << c.what;
    EXPECT_EQ(std::count(events.begin(), events.end(), "a 4 c()"), c.toggles ? 1 : 0) << c.what;
    EXPECT_FALSE(Child(box)->m_dwState & CHtmControlChild::kPressed) << c.what;
    EXPECT_EQ((Child(box)->m_dwState & CHtmControlChild::kChecked) != 0, box->GetChecked()) << c.what;
  }
  // A release that reaches an unfocused box (the press was elsewhere) does nothing.
  SetFocus(controls[0]->Window());
  const bool before = box->GetChecked();
  SendMessageA(w, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
  EXPECT_EQ(box->GetChecked(), before);
  HtmSetScripting(false);
}

TEST_F(CheckBoxWindow, FocusBringsBorderAndRectangleTogetherAndTabWalksTheForm) {
  if (access("/usr/sbin/nginx", X_OK) != 0) GTEST_SKIP() << "nginx is missing";
  HtmSetScripting(true);
  std::vector<CHtmFormControl*> controls = Show(kPage);
  ASSERT_EQ(controls.size(), 3u);
  HWND a = controls[1]->Window(), b = controls[2]->Window();
  SetFocus(a);
  EXPECT_EQ(GetFocus(), a);
  EXPECT_TRUE(Child(controls[1])->m_dwState & CHtmControlChild::kFocused);
  EXPECT_TRUE(Bordered(a));
  EXPECT_NE(std::find(events.begin(), events.end(), "a 5 g()"), events.end()) << "the focus script ran";
  // Tab: the next control of the form; the box left loses border and rectangle together.
  SendMessageA(a, WM_KEYDOWN, VK_TAB, 0);
  EXPECT_EQ(GetFocus(), b);
  EXPECT_FALSE(Child(controls[1])->m_dwState & CHtmControlChild::kFocused);
  EXPECT_FALSE(Bordered(a));
  EXPECT_TRUE(Bordered(b));
  EXPECT_NE(std::find(events.begin(), events.end(), "a 3 b()"), events.end()) << "the blur script ran";
  // Shift+Tab from the first box goes back to the text field, as the form decides.
  SetFocus(a);
  pel::user::SetKeyDown(VK_SHIFT, true);
  SendMessageA(a, WM_KEYDOWN, VK_TAB, 0);
  pel::user::SetKeyDown(VK_SHIFT, false);
  EXPECT_EQ(GetFocus(), controls[0]->Window());
  EXPECT_FALSE(Bordered(a));
  HtmSetScripting(false);
}

// The faces: the check mark's dark pixels only on the checked box; the pressed bit changes
// nothing; the window's picture is dumped for a look (PAGEPANE_PAGE_DUMP).
TEST_F(CheckBoxWindow, CheckedAndUncheckedFacesAreTheBitmaps) {
  if (access("/usr/sbin/nginx", X_OK) != 0) GTEST_SKIP() << "nginx is missing";
  std::vector<CHtmFormControl*> controls = Show(kPage);
  ASSERT_EQ(controls.size(), 3u);
  auto darkInside = [](HWND w) {
    RECT r{};
    GetClientRect(w, &r);
    HDC dc = GetDC(w);
    int dark = 0;
    for (int y = 3; y < r.bottom - 3; ++y)
      for (int x = 3; x < r.right - 3; ++x)
        if ((GetPixel(dc, x, y) & 0xFFFFFF) == 0) ++dark;
    ReleaseDC(w, dc);
    return dark;
  };
  UpdateWindow(controls[1]->Window());
  UpdateWindow(controls[2]->Window());
  EXPECT_EQ(darkInside(controls[1]->Window()), 0) << "unchecked: white inside";
  EXPECT_GT(darkInside(controls[2]->Window()), 8) << "checked: the mark";
  Child(controls[2])->m_dwState |= CHtmControlChild::kPressed;
  InvalidateRect(controls[2]->Window(), nullptr, FALSE);
  UpdateWindow(controls[2]->Window());
  EXPECT_GT(darkInside(controls[2]->Window()), 8);
  if (const char* dir = std::getenv("PAGEPANE_PAGE_DUMP")) {
    SetFocus(controls[2]->Window());
    PumpFor(50);
    pel::gdi::SaveWindowPng(controls[1]->Window(), std::string(dir) + "/checkbox-off.png");
    pel::gdi::SaveWindowPng(controls[2]->Window(), std::string(dir) + "/checkbox-on-focused.png");
  }
}

}  // namespace
