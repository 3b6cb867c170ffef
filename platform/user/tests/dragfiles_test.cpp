// Dropped files: the accepting window (or its nearest accepting ancestor) gets WM_DROPFILES, and
// the drop handle reads back its names and point, also when it is damaged.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "user/dragfiles.h"
#include "user/messages.h"
#include "win32/windows.h"

namespace {

std::vector<std::string> Names(HDROP drop) {
  std::vector<std::string> out;
  UINT n = DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0);
  for (UINT i = 0; i < n; ++i) {
    std::string name(DragQueryFileA(drop, i, nullptr, 0), '\0');
    char buf[300];
    UINT got = DragQueryFileA(drop, i, buf, sizeof buf);
    if (got == name.size()) name.assign(buf, got);
    out.push_back(name);
  }
  return out;
}

struct DragFiles : ::testing::Test {
  HWND top = nullptr, child = nullptr;
  void SetUp() override {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "DropTop";
    RegisterClassA(&wc);
    top = CreateWindowExA(0, "DropTop", "t", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    child = CreateWindowExA(0, "DropTop", "c", WS_CHILD | WS_VISIBLE, 20, 10, 100, 100, top, nullptr, nullptr, nullptr);
    ASSERT_TRUE(top && child);
  }
  void TearDown() override { DestroyWindow(top); }
  HDROP Posted(HWND to, POINT* pt) {
    MSG m{};
    if (!PeekMessageA(&m, to, WM_DROPFILES, WM_DROPFILES, PM_REMOVE)) return nullptr;
    HDROP drop = reinterpret_cast<HDROP>(m.wParam);
    DragQueryPoint(drop, pt);
    return drop;
  }
};

TEST_F(DragFiles, DropReachesTheAcceptingAncestorWithItsNamesAndPoint) {
  const char* names[] = {"/tmp/a b.htm", "C:\\ブック\\mark.htm", ""};
  // Nobody accepts: nothing is posted.
  EXPECT_FALSE(PelDropFiles(child, names, 2, POINT{5, 6}));
  DragAcceptFiles(top, TRUE);
  EXPECT_TRUE(GetWindowLongA(top, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
  ASSERT_TRUE(PelDropFiles(child, names, 2, POINT{5, 6}));
  POINT pt{};
  HDROP drop = Posted(top, &pt);
  ASSERT_TRUE(drop);
  EXPECT_EQ(pt.x, 25);  // in the accepting window's client coordinates
  EXPECT_EQ(pt.y, 16);
  EXPECT_EQ(Names(drop), (std::vector<std::string>{"/tmp/a b.htm", "C:\\ブック\\mark.htm"}));
  // A short buffer gets a NUL-ended start; an index past the end gives 0.
  char small[5];
  EXPECT_EQ(DragQueryFileA(drop, 0, small, sizeof small), 4u);
  EXPECT_STREQ(small, "/tmp");
  EXPECT_EQ(DragQueryFileA(drop, 2, small, sizeof small), 0u);
  DragFinish(drop);
  DragAcceptFiles(top, FALSE);
  EXPECT_FALSE(PelDropFiles(top, names, 1, POINT{}));
}

TEST_F(DragFiles, DamagedHandlesReadAsNoNames) {
  EXPECT_EQ(DragQueryFileA(nullptr, 0xFFFFFFFFu, nullptr, 0), 0u);
  // Offset past the block, wide names, a last name without its NUL.
  struct Case {
    DWORD offset;
    BOOL wide;
    std::string tail;
    UINT count;
  } cases[] = {{4096, FALSE, std::string("a\0\0", 3), 0}, {sizeof(DROPFILES), TRUE, std::string("a\0\0", 3), 0},
               {sizeof(DROPFILES), FALSE, "abc", 0}, {sizeof(DROPFILES), FALSE, std::string("abc\0de", 6), 1}};
  for (const Case& c : cases) {
    HGLOBAL h = GlobalAlloc(GHND, sizeof(DROPFILES) + c.tail.size());
    auto* p = static_cast<char*>(GlobalLock(h));
    DROPFILES head{};
    head.pFiles = c.offset;
    head.fWide = c.wide;
    std::memcpy(p, &head, sizeof head);
    std::memcpy(p + sizeof head, c.tail.data(), c.tail.size());
    GlobalUnlock(h);
    EXPECT_EQ(DragQueryFileA(h, 0xFFFFFFFFu, nullptr, 0), c.count) << c.offset << " " << c.tail.size();
    DragFinish(h);
  }
}

}  // namespace
