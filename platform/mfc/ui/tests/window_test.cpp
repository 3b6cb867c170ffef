// Message maps through real windows: entries of every kind, a derived map over its base,
// the default procedure behind unhandled messages, and objects that end with their window.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "testapp.h"

namespace {
std::vector<std::string> g_log;
UINT g_registered = RegisterWindowMessageA("PelMfcTestMessage");
int g_ended = 0;
}  // namespace

class CBaseWnd : public CWnd {
 public:
  afx_msg int OnCreate(LPCREATESTRUCT cs) {
    g_log.push_back(std::string("create:") + cs->lpszName);
    return CWnd::OnCreate(cs);
  }
  afx_msg void OnCommandA() { g_log.push_back("base:100"); }
  afx_msg void OnSizeSeen(UINT, int, int) {}
  afx_msg LRESULT OnUser(WPARAM w, LPARAM l) {
    g_log.push_back("user:" + std::to_string(w) + "," + std::to_string(l));
    return 77;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CBaseWnd, CWnd)
  ON_WM_CREATE()
  ON_COMMAND(100, OnCommandA)
  ON_MESSAGE(WM_USER + 5, OnUser)
END_MESSAGE_MAP()

class CDerivedWnd : public CBaseWnd {
 public:
  afx_msg void OnCommandA() { g_log.push_back("derived:100"); }
  afx_msg void OnRange(UINT id) { g_log.push_back("range:" + std::to_string(id)); }
  afx_msg void OnButton() { g_log.push_back("clicked"); }
  afx_msg void OnNotifyClick(NMHDR* n, LRESULT* result) {
    g_log.push_back("notify:" + std::to_string(n->idFrom));
    *result = 5;
  }
  afx_msg LRESULT OnRegistered(WPARAM w, LPARAM) {
    g_log.push_back("registered:" + std::to_string(w));
    return 1;
  }
  afx_msg void OnTimer(UINT_PTR id) {
    g_log.push_back("timer:" + std::to_string(id));
    KillTimer(id);
  }
  afx_msg void OnDestroy() {
    g_log.push_back("destroy");
    CBaseWnd::OnDestroy();
  }
  void PostNcDestroy() override {
    ++g_ended;
    delete this;
  }
  CButton button;
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CDerivedWnd, CBaseWnd)
  ON_COMMAND(100, OnCommandA)
  ON_COMMAND_RANGE(200, 210, OnRange)
  ON_BN_CLICKED(300, OnButton)
  ON_NOTIFY((UINT)-2, 400, OnNotifyClick)
  ON_REGISTERED_MESSAGE(g_registered, OnRegistered)
  ON_WM_TIMER()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

// A window that refuses its creation and deletes itself when it ends, as frames do.
class CRefusingWnd : public CWnd {
 public:
  afx_msg int OnCreate(LPCREATESTRUCT) { return -1; }
  void PostNcDestroy() override {
    ++g_ended;
    delete this;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CRefusingWnd, CWnd)
  ON_WM_CREATE()
END_MESSAGE_MAP()

class CThrowingWnd : public CWnd {
 public:
  afx_msg LRESULT OnThrow(WPARAM, LPARAM) { AfxThrowFileException(CFileException::diskFull, 112, "x.dat"); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CThrowingWnd, CWnd)
  ON_MESSAGE(WM_USER + 6, OnThrow)
END_MESSAGE_MAP()

namespace {

TEST(MessageMapTest, EntriesDispatchThroughRealWindows) {
  g_log.clear();
  auto* w = new CDerivedWnd;
  ASSERT_TRUE(w->CreateEx(0, AfxRegisterWndClass(0), "主窓", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr));
  HWND h = w->m_hWnd;
  EXPECT_EQ(CWnd::FromHandlePermanent(h), w);
  ASSERT_TRUE(w->button.Create("押す", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(5, 5, 80, 30), w, 300));
  EXPECT_EQ(CWnd::FromHandlePermanent(w->button.m_hWnd), &w->button);

  SendMessageA(h, WM_COMMAND, 100, 0);               // the derived handler hides the base one
  SendMessageA(h, WM_COMMAND, 205, 0);               // a range
  SendMessageA(h, WM_COMMAND, 211, 0);               // outside every entry: nothing
  w->button.SendMessage(BM_CLICK);                   // the control notifies its parent
  EXPECT_EQ(SendMessageA(h, WM_USER + 5, 3, 4), 77);  // from the base map
  EXPECT_EQ(SendMessageA(h, g_registered, 9, 0), 1);
  NMHDR n{w->button.m_hWnd, 400, static_cast<UINT>(-2)};
  EXPECT_EQ(SendMessageA(h, WM_NOTIFY, 400, reinterpret_cast<LPARAM>(&n)), 5);
  NMHDR other{w->button.m_hWnd, 401, static_cast<UINT>(-2)};
  EXPECT_EQ(SendMessageA(h, WM_NOTIFY, 401, reinterpret_cast<LPARAM>(&other)), 0);

  // Unhandled messages reach the default procedure.
  w->SetWindowText("新しい題");
  CString title;
  w->GetWindowText(title);
  EXPECT_STREQ(title, "新しい題");

  w->SetTimer(7, 1);
  MSG m;
  for (int i = 0; i < 200 && std::find(g_log.begin(), g_log.end(), "timer:7") == g_log.end(); ++i) {
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    Sleep(5);
  }

  w->DestroyWindow();  // the object deletes itself after WM_NCDESTROY
  EXPECT_EQ(g_ended, 1);
  EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);
  EXPECT_EQ(g_log, (std::vector<std::string>{"create:主窓", "derived:100", "range:205", "clicked", "user:3,4",
                                              "registered:9", "notify:400", "timer:7", "destroy"}));
}

// A creation refused in WM_CREATE fails, and the object that deleted itself is not touched again
// (AddressSanitizer reports it if it is).
TEST(MessageMapTest, RefusedCreationOfASelfDeletingWindowFails) {
  const int ended = g_ended;
  auto* w = new CRefusingWnd;
  EXPECT_FALSE(w->CreateEx(0, AfxRegisterWndClass(0), "拒否", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr));
  EXPECT_EQ(g_ended, ended + 1);
}

TEST(MessageMapTest, TemporaryWrappersAndHandlerExceptions) {
  HWND plain = CreateWindowExA(0, WC_STATICA, "x", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  CWnd* temp = CWnd::FromHandle(plain);
  ASSERT_NE(temp, nullptr);
  EXPECT_EQ(CWnd::FromHandle(plain), temp);
  EXPECT_EQ(CWnd::FromHandlePermanent(plain), nullptr);
  CString text;
  temp->GetWindowText(text);
  EXPECT_STREQ(text, "x");
  DestroyWindow(plain);
  CWnd::DeleteTempMap();

  // An exception from a handler is reported and stops at the window.
  TestApp().answers.push_back(IDOK);
  TestApp().shown.clear();
  CThrowingWnd t;
  ASSERT_TRUE(t.CreateEx(0, AfxRegisterWndClass(0), "t", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
  EXPECT_EQ(t.SendMessage(WM_USER + 6), 0);
  ASSERT_EQ(TestApp().shown.size(), 1u);
  EXPECT_NE(TestApp().shown[0].find("x.dat"), std::string::npos);
  t.DestroyWindow();
}

}  // namespace

#include "mfc/afxgdi.h"
#include "pel/canvas.h"

// The frame's corners: top right and bottom left belong to the dark side.
TEST(CDCTest, Draw3dRectEdges) {
  pel::testing::Canvas c(6, 5);
  CDC dc;
  dc.m_hDC = c.dc;
  const COLORREF light = RGB(255, 0, 0), dark = RGB(0, 0, 255), white = RGB(255, 255, 255);
  RECT r{1, 1, 5, 5};
  dc.Draw3dRect(&r, light, dark);
  dc.Draw3dRect(0, 0, 0, 3, light, dark);  // empty: nothing
  dc.m_hDC = nullptr;
  const COLORREF expect[5][6] = {
      {white, white, white, white, white, white}, {white, light, light, light, dark, white},
      {white, light, white, white, dark, white},  {white, light, white, white, dark, white},
      {white, dark, dark, dark, dark, white}};
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(GetPixel(c.dc, x, y), expect[y][x]) << x << "," << y;
}
