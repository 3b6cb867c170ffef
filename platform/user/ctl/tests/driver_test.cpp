// The layer's own windows driven at an X display with real key and pointer events (the display
// driver, pel/screendriver.h), under a window manager and the tests' input method (the test
// "ctl_tests.display-driven"): a dialog with controls in a group box, a property sheet and a
// wizard, each put through every check of the driver; and drawing by every road reaching the
// display.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "pel/screendriver.h"
#include "user/commctrl.h"
#include "user/dialogs.h"
#include "win32/windows.h"
#include "pump.h"

namespace {

using pel::testing::DriveRow;

std::vector<DriveRow> g_rows;
std::thread g_driver;

// Drives the window from a thread of its own while its modal loop serves it, then closes it.
void DriveThenClose(HWND top) {
  g_driver = std::thread([top] {
    g_rows = pel::testing::DriveWindow(top);
    PostMessageA(top, WM_CLOSE, 0, 0);
  });
}

INT_PTR CALLBACK DriveDialog(HWND d, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      DriveThenClose(d);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDCANCEL || LOWORD(wParam) == IDOK) EndDialog(d, LOWORD(wParam));
      return TRUE;
  }
  return FALSE;
}

INT_PTR CALLBACK Page(HWND page, UINT msg, WPARAM, LPARAM) {
  if (msg == WM_INITDIALOG) {
    SendDlgItemMessageA(page, 1004, UDM_SETRANGE32, 1, 1000);
    return TRUE;
  }
  return FALSE;
}

INT_PTR RunSheet(DWORD flags) {
  PROPSHEETPAGEA pages[2]{};
  for (int i = 0; i < 2; ++i) {
    pages[i].dwSize = sizeof(PROPSHEETPAGEA);
    pages[i].pszTemplate = MAKEINTRESOURCEA(110 + i);
    pages[i].pfnDlgProc = Page;
  }
  PROPSHEETHEADERA h{};
  h.dwSize = sizeof h;
  h.dwFlags = PSH_PROPSHEETPAGE | PSH_USECALLBACK | flags;
  h.pszCaption = "シートの試験";
  h.nPages = 2;
  h.ppsp = pages;
  h.pfnCallback = [](HWND sheet, UINT message, LPARAM) -> int {
    if (message == PSCB_INITIALIZED) DriveThenClose(sheet);
    return 0;
  };
  return PropertySheetA(&h);
}

std::string Faults(const std::vector<DriveRow>& rows) {
  std::string out;
  for (const DriveRow& r : rows)
    for (const std::string& f : r.faults) out += r.check + ": " + f + "\n";
  return out;
}

int Tried(const std::vector<DriveRow>& rows, const std::string& check) {
  int n = 0;
  for (const DriveRow& r : rows) n += r.check == check ? r.tried : 0;
  return n;
}

struct Driven : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(pel::user::DisplayConnected()) << "runs under xvfb-run (the test ctl_tests.display-driven)";
    g_rows.clear();
  }
  void TearDown() override {
    if (g_driver.joinable()) g_driver.join();
  }
};

TEST_F(Driven, ADialogTakesKeysClicksTabsAndMnemonicsThroughItsGroupBox) {
  DialogBoxParamA(nullptr, MAKEINTRESOURCEA(130), nullptr, DriveDialog, 0);
  g_driver.join();
  EXPECT_EQ(Faults(g_rows), "") << pel::testing::FormatRows(g_rows);
  // Both edits typed into, the kana through the input method in the text one; the check box,
  // both radio buttons and both push buttons clicked (the group box is no target); every
  // mnemonic of a control and of the label tried.
  EXPECT_EQ(Tried(g_rows, "type"), 2);
  EXPECT_EQ(Tried(g_rows, "japanese"), 1);
  EXPECT_EQ(Tried(g_rows, "click"), 5);
  EXPECT_EQ(Tried(g_rows, "tab"), 1);
  EXPECT_EQ(Tried(g_rows, "mnemonic"), 4);
  EXPECT_GE(Tried(g_rows, "screen"), 2);
}

TEST_F(Driven, ASheetsPagesTakeTheirClicksAndAPageChangeLeavesTheSheetWhereItWas) {
  RunSheet(0);
  g_driver.join();
  EXPECT_EQ(Faults(g_rows), "") << pel::testing::FormatRows(g_rows);
  EXPECT_GE(Tried(g_rows, "creep"), 2);  // to the second tab and back
  EXPECT_GE(Tried(g_rows, "type"), 2);   // the page's edits
  EXPECT_GE(Tried(g_rows, "click"), 4);  // the page's check box and the sheet's buttons
}

TEST_F(Driven, AWizardsNextAndBackLeaveItWhereItWas) {
  RunSheet(PSH_WIZARD);
  g_driver.join();
  EXPECT_EQ(Faults(g_rows), "") << pel::testing::FormatRows(g_rows);
  EXPECT_EQ(Tried(g_rows, "creep"), 2);
}

// ---- drawing by every road reaches the display, not only a released DC

int g_step = 0, g_painted = 0, g_drawn = 0;
HDC g_heldDc = nullptr;

LRESULT CALLBACK Painter(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      HBRUSH b = CreateSolidBrush(RGB(20 * g_step, 100, 200 - 10 * g_step));
      RECT r{10, 10, 60, 40};
      FillRect(dc, &r, b);
      DeleteObject(b);
      EndPaint(h, &ps);
      ++g_painted;
      return 0;
    }
    case WM_TIMER: {
      // A redraw of its own, on a DC the window keeps and never gives back.
      if (!g_heldDc) g_heldDc = GetDC(h);
      HBRUSH b = CreateSolidBrush(RGB(200, 30 * g_step, 40));
      RECT r{70, 10, 120, 40};
      FillRect(g_heldDc, &r, b);
      DeleteObject(b);
      KillTimer(h, wParam);
      ++g_drawn;
      return 0;
    }
  }
  return DefWindowProcA(h, msg, wParam, lParam);
}

TEST_F(Driven, DrawingByEveryRoadReachesTheDisplay) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = Painter;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = "DrivenPainter";
  RegisterClassA(&wc);
  HWND top = CreateWindowExA(0, wc.lpszClassName, "描画の道", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60, 60, 320, 200, nullptr,
                             nullptr, nullptr, nullptr);
  HWND child = CreateWindowExA(WS_EX_CLIENTEDGE, WC_EDITA, "child", WS_CHILD | WS_VISIBLE, 10, 60, 200, 24, top,
                               nullptr, nullptr, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return pel::user::DisplayWindowOf(top) != 0; }));
  pel::testing::ScreenDriver x;
  ASSERT_TRUE(x.ok());
  // Once the drawing is done: the display shows it while the thread serves its messages (and
  // does nothing else that would tell the display).
  auto shows = [&](const char* road) {
    std::string why;
    std::atomic<bool> done{false};
    bool same = false;
    std::thread reader([&] {
      same = x.ShowsSurface(top, &why, 3000);
      done = true;
    });
    PumpUntil([&] { return done.load(); }, 6000);
    reader.join();
    EXPECT_TRUE(same) << road << ": " << why;
  };
  Pump();
  shows("the first paint");
  // A paint asked for and served by BeginPaint/EndPaint.
  ++g_step;
  const int painted = g_painted;
  InvalidateRect(top, nullptr, TRUE);
  ASSERT_TRUE(PumpUntil([&] { return g_painted > painted; }));
  shows("BeginPaint");
  // Drawn at once on GetDC/ReleaseDC.
  HDC dc = GetDC(top);
  PatBlt(dc, 130, 10, 40, 30, BLACKNESS);
  ReleaseDC(top, dc);
  shows("GetDC");
  // A child's own paint.
  SetWindowTextA(child, "changed");
  Pump(100);
  shows("a child");
  // A timer's redraw through a DC the window holds.
  for (const char* road : {"a held DC from a timer", "the same DC again"}) {
    const int drawn = g_drawn;
    ++g_step;
    SetTimer(top, 1, 10, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return g_drawn > drawn; }));
    shows(road);
  }
  ReleaseDC(top, g_heldDc);
  g_heldDc = nullptr;
  DestroyWindow(top);
}

}  // namespace
