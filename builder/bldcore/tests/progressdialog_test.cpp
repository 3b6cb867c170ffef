// The progress dialog on the screen: resource 101 on the dialog thread, refreshed by the
// counting thread, its bar drawn to the processed share, and Cancel stopping the run.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "fixture.h"
#include "lwdbbld/progress.h"
#include "pel/testing.h"
#include "user/commctrl.h"
#include "win32/windows.h"

using namespace lwdbbld;

namespace {

using bldtest::Eventually;

int CountTen(RunState& run, const std::string&) {
  run.total += 10;
  return 0;
}

std::string Text(HWND dialog, int id) {
  char buf[256] = "";
  GetDlgItemTextA(dialog, id, buf, sizeof buf);
  return buf;
}

std::string Dump(HWND dialog, const std::string& name) {
  std::string path = testing::TempDir() + name;
  EXPECT_TRUE(pel::gdi::SaveWindowPng(dialog, path));
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  remove(path.c_str());
  return bytes;
}

// How far the bar's fill reaches, as a share of its width in percent.
int FilledPercent(HWND bar) {
  RECT r;
  GetClientRect(bar, &r);
  HDC dc = GetDC(bar);
  int filled = 0;
  for (int x = 0; x < r.right; ++x) filled += GetPixel(dc, x, r.bottom / 2) == GetSysColor(COLOR_HIGHLIGHT);
  ReleaseDC(bar, dc);
  return r.right ? filled * 100 / r.right : 0;
}

TEST(ProgressDialog, ShowsTheCountAndTheBarAndCancels) {
  RunState run;
  DialogProgress sink;
  run.progressSink = &sink;
  run.command = kSource;
  run.arguments = {"LWDBBLDJ", "source", "listA"};
  SideThreads threads;
  ASSERT_TRUE(threads.Start(run, true, CountTen));
  ASSERT_TRUE(Eventually([&] { return sink.DialogExists() && Text(sink.Window(), kCounterText) == "0/10"; }));
  HWND dialog = sink.Window();
  EXPECT_EQ(run.dialog.load(), dialog);
  char title[64];
  GetWindowTextA(dialog, title, sizeof title);
  EXPECT_STREQ(title, "データベース更新・作成");
  EXPECT_TRUE(IsWindowVisible(dialog));
  EXPECT_EQ(pel::gdi::LookFaults(dialog), "");  // its ground, frame and caption as drawn
  HWND bar = GetDlgItem(dialog, kProgressBar);
  ASSERT_TRUE(bar);

  run.processed = 2;
  ASSERT_TRUE(Eventually([&] { return Text(dialog, kCounterText) == "2/10"; }));
  ASSERT_TRUE(Eventually([&] { return SendMessageA(bar, PBM_GETPOS, 0, 0) == 20; }));
  std::string first = Dump(dialog, "progress1.png");
  int early = FilledPercent(bar);
  run.processed = 7;
  ASSERT_TRUE(Eventually([&] { return SendMessageA(bar, PBM_GETPOS, 0, 0) == 70; }));
  std::string second = Dump(dialog, "progress2.png");
  int late = FilledPercent(bar);
  EXPECT_NEAR(early, 20, 3);
  EXPECT_NEAR(late, 70, 3);
  EXPECT_GT(first.size(), 8u);
  EXPECT_NE(first, second);

  HWND cancel = GetDlgItem(dialog, kCancelButton);
  EXPECT_EQ(Text(dialog, kCancelButton), "中断");
  SendMessageA(cancel, BM_CLICK, 0, 0);
  EXPECT_EQ(run.stop.load(), 1);
  EXPECT_FALSE(IsWindowEnabled(cancel));
  EXPECT_TRUE(threads.Stop(10000));
  EXPECT_FALSE(sink.DialogExists());
  EXPECT_FALSE(IsWindow(dialog));
}

}  // namespace
