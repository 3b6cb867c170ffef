// The application state in the real registry and the MDI frame's handlers.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "pel/testing.h"
#include "qvkit/qvappstate.h"
#include "qvkit/qvctrlclass.h"
#include "qvkit/qvregistry.h"
#include "user/placement.h"
#include "win32/process.h"

namespace {

class TestApp : public CQvWinApp {
 public:
  TestApp() : CQvWinApp("QvAppStateTest", "QvAppStateTest") {}
  BOOL CanCloseFrame() override { return mayClose; }
  void OnAppEnd() override { ++ends; }
  LRESULT OnQueryMultiExec() override { return 71; }
  LRESULT OnMultiExec(WPARAM w, LPARAM l) override { return static_cast<LRESULT>(w + l); }
  BOOL mayClose = TRUE;
  int ends = 0;
};

int Stored(const char* name) {
  CQvProfile p;
  p.Open("QvAppStateTest");
  int v = -999;
  p.GetInt("USER\\System\\State", name, &v, -999);
  return v;
}

class QvAppStateTest : public ::testing::Test {
 protected:
  void SetUp() override { QvSetAppTitle(nullptr); }
  void TearDown() override { QvSetAppTitle(nullptr); }
  // A frame deletes itself when its window goes.
  static HWND MakeFrame(CQvMDIFrame*& f) {
    f = new CQvMDIFrame;
    EXPECT_TRUE(f->CreateEx(0, nullptr, "Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 30, 400, 300, nullptr, nullptr));
    return f->m_hWnd;
  }
  pel::testing::FreshStateRoot root;
  TestApp app;
};

TEST_F(QvAppStateTest, TheProductNameDefaultsAndTheTitleIsItsFirstWord) {
  char name[64] = {};
  app.GetAppState().GetProductName(name, sizeof name);
  EXPECT_STREQ(name, "PlApplication");
  char title[64] = "unchanged";
  app.GetAppTitle(title, sizeof title);
  EXPECT_STREQ(title, "PlApplication");  // no blank: the whole name

  QvSetAppTitle(nullptr);
  ASSERT_NE(app.GetAppState().Profile().WriteString("SETUP\\ProductName", "Detail", "概念 Navigator 3"), 0);
  char exact[5] = "xxxx";  // "概念" is 4 bytes: a buffer of 4 is too small
  app.GetAppTitle(exact, 4);
  EXPECT_STREQ(exact, "xxxx");
  app.GetAppTitle(exact, 5);
  EXPECT_STREQ(exact, "概念");
}

TEST_F(QvAppStateTest, DestroyingAMinimisedFrameStoresShowNormalAndTheNormalPlace) {
  {
    CQvMDIFrame* f = nullptr;
    HWND h = MakeFrame(f);
    ShowWindow(h, SW_MINIMIZE);
    WINDOWPLACEMENT p{};
    p.length = sizeof p;
    GetWindowPlacement(h, &p);
    f->DestroyWindow();
    EXPECT_EQ(Stored("ShowCmd"), 1);
    EXPECT_EQ(Stored("Left"), p.rcNormalPosition.left);
    EXPECT_EQ(Stored("Top"), p.rcNormalPosition.top);
    EXPECT_EQ(Stored("Width"), p.rcNormalPosition.right - p.rcNormalPosition.left);
    EXPECT_EQ(Stored("Height"), p.rcNormalPosition.bottom - p.rcNormalPosition.top);
    EXPECT_EQ(app.ends, 1);
  }
  {
    // Maximised: the placement's normal place, whatever rectangle the frame keeps.
    CQvMDIFrame* f = nullptr;
    HWND h = MakeFrame(f);
    f->hasRestoreRect_ = TRUE;
    f->restoreRect_ = RECT{1, 2, 3, 4};
    ShowWindow(h, SW_MAXIMIZE);
    f->DestroyWindow();
    EXPECT_EQ(Stored("ShowCmd"), 3);
    EXPECT_EQ(Stored("Left"), 40);
    EXPECT_EQ(Stored("Width"), 400);
  }
  {
    // Restored with a rectangle of its own: that one, moved as the window is.
    CQvMDIFrame* f = nullptr;
    HWND h = MakeFrame(f);
    f->hasRestoreRect_ = TRUE;
    f->restoreRect_ = RECT{10, 20, 110, 220};
    (void)h;
    f->DestroyWindow();
    EXPECT_EQ(Stored("ShowCmd"), 1);
    EXPECT_EQ(Stored("Left"), 10);
    EXPECT_EQ(Stored("Top"), 20);
    EXPECT_EQ(Stored("Width"), 100);
    EXPECT_EQ(Stored("Height"), 200);
  }
}

TEST_F(QvAppStateTest, CloseCheckOneShotSystemCommandAndTheApplicationsMessages) {
  CQvMDIFrame* f = nullptr;
  HWND h = MakeFrame(f);
  EXPECT_EQ(f->wheelMessage_, 0u);  // Windows NT 4: the system setting, no wheel message
  app.mayClose = FALSE;
  SendMessageA(h, WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(h));
  f->swallowNextSysCommand_ = TRUE;
  SendMessageA(h, WM_SYSCOMMAND, SC_MINIMIZE | 0x3, 0);
  EXPECT_FALSE(IsIconic(h));
  EXPECT_FALSE(f->swallowNextSysCommand_);
  SendMessageA(h, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_TRUE(IsIconic(h));
  ASSERT_NE(QV_WM_QUERYMULTIEXEC, 0u);
  EXPECT_EQ(SendMessageA(h, QV_WM_QUERYMULTIEXEC, 0, 0), 71);
  EXPECT_EQ(SendMessageA(h, QV_WM_MULTIEXEC, 5, 6), 11);
  static int released = 0;
  QvSetPrinterCacheRelease([] { ++released; });
  SendMessageA(h, WM_SETTINGCHANGE, 0, 0);
  SendMessageA(h, WM_FONTCHANGE, 0, 0);
  EXPECT_EQ(released, 2);
  QvSetPrinterCacheRelease(nullptr);
  f->options_ = 1;
    MINMAXINFO info{};
  SendMessageA(h, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.ptMaxSize.x, 0);  // the base limit is empty
  app.mayClose = TRUE;
  SendMessageA(h, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(h));
}

class LimitedFrame : public CQvMDIFrame {
 public:
  void GetLimitRect(RECT* r) override { *r = RECT{10, 20, 310, 220}; }
};

TEST_F(QvAppStateTest, MaximisingKeepsToTheFramesLimitWhenAsked) {
  auto* f = new LimitedFrame;
  ASSERT_TRUE(f->CreateEx(0, nullptr, "Frame", WS_OVERLAPPEDWINDOW, 40, 30, 400, 300, nullptr, nullptr));
  HWND h = f->m_hWnd;
  MINMAXINFO info{};
  info.ptMaxSize = POINT{1, 1};
  SendMessageA(h, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.ptMaxSize.x, 1);  // option off: the framework's answer
  f->options_ = 1;
  SendMessageA(h, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.ptMaxSize.x, 300);
  EXPECT_EQ(info.ptMaxSize.y, 200);
  EXPECT_EQ(info.ptMaxPosition.x, 10);
  EXPECT_EQ(info.ptMaxPosition.y, 20);
  EXPECT_EQ(info.ptMaxTrackSize.x, 300);
  SendMessageA(h, WM_ENDSESSION, TRUE, 0);
  EXPECT_EQ(app.ends, 1);
  DestroyWindow(h);
}

TEST_F(QvAppStateTest, OldSystemsRegisterTheWheelMessage) {
  std::ofstream(root.path() + "/osversion") << "win95\n";
  CQvMDIFrame* f = nullptr;
  MakeFrame(f);
  EXPECT_NE(f->wheelMessage_, 0u);
  EXPECT_EQ(f->wheelMessage_, RegisterWindowMessageA("MSWHEEL_ROLLMSG"));
  f->DestroyWindow();
}

}  // namespace
