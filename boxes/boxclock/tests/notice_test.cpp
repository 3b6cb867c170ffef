// The busy notice is dialog 103 over its owner: shown once, brought forward when shown again,
// closed by its button or by the scheduler.
#include <gtest/gtest.h>

#include "gdi/gdi.h"
#include "notice.h"
#include "user/dialogs.h"

namespace {

TEST(BusyNotice, Dialog103OverItsOwner) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "LWSDMGR";
  RegisterClassA(&wc);
  HWND owner = CreateWindowExA(0, "LWSDMGR", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                               nullptr, nullptr);
  ASSERT_TRUE(owner);
  boxclock::DialogNotice notice;
  ASSERT_TRUE(notice.Show(owner));
  HWND dlg = notice.Window();
  ASSERT_TRUE(IsWindowVisible(dlg));
  char text[64];
  GetWindowTextA(dlg, text, sizeof text);
  EXPECT_STREQ(text, "dizuriziraz");
  EXPECT_EQ(GetWindow(dlg, GW_OWNER), owner);
  EXPECT_TRUE(FindWindowExA(dlg, nullptr, "Static", "実行待ちになります。"));
  EXPECT_EQ(pel::gdi::LookFaults(dlg), "");  // its ground, frame and caption as drawn
  EXPECT_TRUE(notice.Show(owner));
  EXPECT_EQ(notice.Window(), dlg);  // the one notice, brought forward
  SendDlgItemMessageA(dlg, IDOK, BM_CLICK, 0, 0);
  EXPECT_FALSE(IsWindow(dlg));
  ASSERT_TRUE(notice.Show(owner));  // a new one after the user closed the first
  HWND again = notice.Window();
  notice.Close();
  EXPECT_FALSE(IsWindow(again));
  DestroyWindow(owner);
}

}  // namespace
