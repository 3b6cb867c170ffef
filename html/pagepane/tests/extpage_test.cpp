// The extension page over two live controls, as a user drives it: what it shows, that its apply
// reaches both and always turns Java off, and that closing it after the scripts' switch changed
// switches the newest control's script controller.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "gdi/gdi.h"
#include "mfc/afxwnd.h"
#include "user/colordlg.h"
#include "pagepane/htmframe.h"
#include "pagepane/htmsettings.h"
#include "quiethost.h"
#include "user/resources.h"

namespace {

constexpr int kExtensionPage = 3;

struct ExtensionPage : ::testing::Test {
  QuietControlHost host;
  std::unique_ptr<CRURUrizareCtrl> older, newer;
  HWND frame = nullptr;

  void MakeControls() {
    older = std::make_unique<CRURUrizareCtrl>(&host);
    newer = std::make_unique<CRURUrizareCtrl>(&host);
    ASSERT_TRUE(older->Create(nullptr, {0, 0, 320, 240}));
    ASSERT_TRUE(newer->Create(nullptr, {0, 0, 320, 240}));
  }
  HWND Open() {
    frame = HtmCreatePropertyFrame(nullptr);
    if (!frame) return nullptr;
    SendMessageA(frame, PSM_SETCURSEL, kExtensionPage, 0);
    return reinterpret_cast<HWND>(SendMessageA(frame, PSM_GETCURRENTPAGEHWND, 0, 0));
  }
  void Close() {
    if (frame && IsWindow(frame)) DestroyWindow(frame);
    frame = nullptr;
  }
  void TearDown() override { Close(); }
  bool Apply() { return SendMessageA(frame, PSM_APPLY, 0, 0) != 0; }
  static void Click(HWND page, int id) { SendDlgItemMessageA(page, id, BM_CLICK, 0, 0); }
  static bool Checked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }
};

TEST_F(ExtensionPage, ShowsItsSwitchesWithTheAppletBoxHiddenAndAllowSelectedByDefault) {
  MakeControls();
  HWND page = Open();
  ASSERT_TRUE(page);
  if (const char* dir = std::getenv("PAGEPANE_PAGE_DUMP"))
    pel::gdi::SaveWindowPng(frame, std::string(dir) + "/page-extension-273.png");
  EXPECT_TRUE(Checked(page, 289));
  EXPECT_TRUE(Checked(page, 290));
  EXPECT_TRUE(Checked(page, 307)) << "no InterFrameExchange stored: allowed";
  EXPECT_FALSE(Checked(page, 308));
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(page, 288)));
  for (int id : {289, 290, 307, 308, 309}) EXPECT_TRUE(IsWindowVisible(GetDlgItem(page, id))) << id;
  // The radio buttons lie inside their group box.
  RECT box{}, radio{};
  GetWindowRect(GetDlgItem(page, 309), &box);
  for (int id : {307, 308}) {
    GetWindowRect(GetDlgItem(page, id), &radio);
    EXPECT_TRUE(radio.left > box.left && radio.right < box.right && radio.top > box.top && radio.bottom < box.bottom)
        << id;
  }
  char text[128] = {};
  GetDlgItemTextA(page, 309, text, sizeof text);
  EXPECT_STREQ(text, "JavaScriptでﾌｫｰﾑﾃﾞｰﾀのﾌﾚｰﾑ間参照");
}

TEST_F(ExtensionPage, ApplyReachesEveryControlAndJavaIsAlwaysOff) {
  HtmWriteSettingInt("Image", "Java", 1);
  MakeControls();
  HtmModule().java = 1;
  HWND page = Open();
  ASSERT_TRUE(page);
  EXPECT_TRUE(Checked(page, 288)) << "the hidden box shows the module's value";
  Click(page, 308);
  ASSERT_TRUE(Apply());
  EXPECT_EQ(HtmReadSettingInt("Image", "Java", 9), 0u);
  EXPECT_EQ(HtmModule().java, 0);
  EXPECT_EQ(HtmReadSettingInt("Image", "InterFrameExchange", 9), 1u);
  EXPECT_FALSE(older->Settings().framesMayExchange);
  EXPECT_FALSE(newer->Settings().framesMayExchange);
  Click(page, 307);
  ASSERT_TRUE(Apply());
  EXPECT_TRUE(older->Settings().framesMayExchange);
  EXPECT_TRUE(newer->Settings().framesMayExchange);
}

// The scripts' switch: turned off, the newest control's controller is suppressed when the page
// closes; turned on again, its mode bits are cleared; an apply that changes nothing leaves it.
TEST_F(ExtensionPage, ClosingAfterTheScriptsSwitchChangedSwitchesTheNewestControlsController) {
  MakeControls();
  HWND page = Open();
  ASSERT_TRUE(page);
  Click(page, 290);
  ASSERT_TRUE(Apply());
  EXPECT_EQ(HtmReadSettingInt("Image", "JavaScript", 9), 0u);
  EXPECT_EQ(newer->m_scriptHost.SuspendFlags(), 0u) << "nothing happens before the page closes";
  Close();
  EXPECT_EQ(newer->m_scriptHost.SuspendFlags(), 1u);
  EXPECT_EQ(older->m_scriptHost.SuspendFlags(), 0u);
  EXPECT_EQ(HtmModule().scriptChange, 0);

  // A paused controller (mode 5) is set going again by turning scripts on.
  newer->m_scriptHost.SetSuspendFlags(4);
  page = Open();
  ASSERT_TRUE(page);
  EXPECT_FALSE(Checked(page, 290));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, 307)));
  Click(page, 290);
  ASSERT_TRUE(Apply());
  Close();
  EXPECT_EQ(newer->m_scriptHost.SuspendFlags(), 0u);

  // Scripts on and the controller running: applying changes nothing there.
  newer->m_scriptHost.SetSuspendFlags(4);
  page = Open();
  ASSERT_TRUE(page);
  Click(page, 289);
  ASSERT_TRUE(Apply());
  Close();
  EXPECT_EQ(newer->m_scriptHost.SuspendFlags(), 4u);
}

}  // namespace
