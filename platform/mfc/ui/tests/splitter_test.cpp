// The static splitter in a frame: the hidden second column of a pane with the greatest width,
// column sizes, a bar dragged by the mouse that stops at the minimum, and the frame's bars
// around it.
#include <gtest/gtest.h>

#include "testapp.h"

class CPaneView : public CView {
  DECLARE_DYNCREATE(CPaneView)
 public:
  void OnDraw(CDC*) override {}
};
IMPLEMENT_DYNCREATE(CPaneView, CView)

class CSplitFrame : public CFrameWnd {
 public:
  CSplitterWnd split;
  BOOL OnCreateClient(LPCREATESTRUCT, CCreateContext* context) override {
    if (!split.CreateStatic(this, 1, 2)) return FALSE;
    if (!split.CreateView(0, 0, RUNTIME_CLASS(CPaneView), CSize(10000, 0), context)) return FALSE;
    if (!split.CreateView(0, 1, RUNTIME_CLASS(CPaneView), CSize(0, 0), context)) return FALSE;
    split.SetColumnInfo(0, 10000, 200);
    split.SetColumnInfo(1, 0, 200);
    return TRUE;
  }
};

namespace {

CRect PaneRect(CSplitterWnd& s, int col) {
  CRect r;
  s.GetPane(0, col)->GetWindowRect(&r);
  s.ScreenToClient(&r);
  return r;
}

TEST(SplitterTest, ColumnsHideResizeAndDrag) {
  auto* frame = new CSplitFrame;
  ASSERT_TRUE(frame->Create(nullptr, "分割", WS_OVERLAPPEDWINDOW, CRect(0, 0, 600, 400)));
  frame->RecalcLayout();
  CSplitterWnd& s = frame->split;
  CRect client;
  s.GetClientRect(&client);
  ASSERT_GT(client.Width(), 400);

  int cur, min;
  s.GetColumnInfo(1, cur, min);
  EXPECT_EQ(cur, 0);
  EXPECT_FALSE(s.GetPane(0, 1)->GetStyle() & WS_VISIBLE);
  EXPECT_EQ(PaneRect(s, 0).Width(), client.Width());

  s.SetColumnInfo(0, 250, 200);
  s.RecalcLayout();
  EXPECT_TRUE(s.GetPane(0, 1)->GetStyle() & WS_VISIBLE);
  EXPECT_EQ(PaneRect(s, 0).Width(), 250);
  EXPECT_EQ(PaneRect(s, 1).left, 250 + s.m_cxSplitter);
  EXPECT_EQ(PaneRect(s, 1).right, client.right);

  // Drag the bar 40 pixels right, then far left: it stops at the first column's minimum.
  int bar = 250 + s.m_cxSplitter / 2;
  EXPECT_EQ(s.HitTest(CPoint(bar, 10)), 100);
  s.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(bar, 10));
  s.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(bar + 40, 10));
  s.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(bar + 40, 10));
  s.GetColumnInfo(0, cur, min);
  EXPECT_EQ(cur, 290);
  s.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(290 + s.m_cxSplitter / 2, 10));
  s.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(20, 10));
  s.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(20, 10));
  s.GetColumnInfo(0, cur, min);
  EXPECT_EQ(cur, 200);

  // A second column narrower than its minimum is hidden again.
  s.SetColumnInfo(0, client.Width() - 100, 200);
  s.RecalcLayout();
  s.GetColumnInfo(1, cur, min);
  EXPECT_EQ(cur, 0);
  EXPECT_EQ(PaneRect(s, 0).Width(), client.Width());

  // Bars of the frame keep their heights: the status bar at the bottom, a tool bar at the top.
  HWND tool = CreateWindowExA(0, WC_STATICA, "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 30, frame->m_hWnd,
                              reinterpret_cast<HMENU>(static_cast<uintptr_t>(AFX_IDW_TOOLBAR)), nullptr, nullptr);
  HWND status = CreateWindowExA(0, WC_STATICA, "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 20, frame->m_hWnd,
                                reinterpret_cast<HMENU>(static_cast<uintptr_t>(AFX_IDW_STATUS_BAR)), nullptr, nullptr);
  frame->RecalcLayout();
  CRect fc, sr;
  frame->GetClientRect(&fc);
  s.GetWindowRect(&sr);
  frame->ScreenToClient(&sr);
  EXPECT_EQ(sr.top, 30);
  EXPECT_EQ(sr.bottom, fc.bottom - 20);
  EXPECT_EQ(sr.Width(), fc.Width());
  (void)tool;
  (void)status;

  frame->InitialUpdateFrame(nullptr, FALSE);
  EXPECT_EQ(frame->GetActiveView(), s.GetPane(0, 0));
  frame->DestroyWindow();  // frame and views delete themselves
}

}  // namespace
