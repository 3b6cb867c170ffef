// Tool and status bars in a real frame: the frame's layout places them around the pane, idle
// updates set button and indicator states from the frame's handlers, and a clicked button
// reaches the frame as its command.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testapp.h"

namespace {

constexpr UINT kOpen = 0x8001, kSave = 0x8002, kOrphan = 0x8003;
constexpr UINT kNum = 310, kLine = 311;

class CBarFrame : public CFrameWnd {
 public:
  CToolBar toolBar;
  CStatusBar statusBar;
  CWnd pane;
  BOOL canSave = FALSE;
  std::vector<UINT> commands;
  CString lineText = "行 1";

  afx_msg int OnCreate(LPCREATESTRUCT cs) {
    if (CFrameWnd::OnCreate(cs) == -1) return -1;
    static const UINT buttons[] = {kOpen, ID_SEPARATOR, kSave, kOrphan};
    static const UINT indicators[] = {ID_SEPARATOR, kLine, kNum};
    if (!toolBar.Create(this) || !toolBar.SetButtons(buttons, 4)) return -1;
    if (!statusBar.Create(this) || !statusBar.SetIndicators(indicators, 3)) return -1;
    pane.CreateEx(0, AfxRegisterWndClass(0), "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, m_hWnd,
                  reinterpret_cast<HMENU>(static_cast<uintptr_t>(AFX_IDW_PANE_FIRST)));
    return 0;
  }
  afx_msg void OnOpen() { commands.push_back(kOpen); }
  afx_msg void OnSave() { commands.push_back(kSave); }
  afx_msg void OnUpdateSave(CCmdUI* ui) { ui->Enable(canSave); }
  afx_msg void OnUpdateLine(CCmdUI* ui) { ui->SetText(lineText); }
  void PostNcDestroy() override {}
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CBarFrame, CFrameWnd)
  ON_WM_CREATE()
  ON_COMMAND(kOpen, OnOpen)
  ON_COMMAND(kSave, OnSave)
  ON_UPDATE_COMMAND_UI(kSave, OnUpdateSave)
  ON_UPDATE_COMMAND_UI(kLine, OnUpdateLine)
END_MESSAGE_MAP()

// A frame on the stack: not deleted when its window goes.
class CKeptFrame : public CFrameWnd {
 public:
  void PostNcDestroy() override {}
};

bool Enabled(CToolBar& bar, UINT id) { return bar.SendMessage(TB_ISBUTTONENABLED, id) != 0; }

TEST(Bars, FramePlacesBarsAndIdleUpdatesThem) {
  CBarFrame f;
  ASSERT_TRUE(f.Create(nullptr, "枠", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 500, 300)));
  f.RecalcLayout();
  CRect client, tool, status, pane;
  f.GetClientRect(&client);
  auto place = [&](CWnd& w, CRect& r) {
    w.GetWindowRect(&r);
    f.ScreenToClient(&r);
  };
  place(f.toolBar, tool);
  place(f.statusBar, status);
  place(f.pane, pane);
  EXPECT_EQ(tool.top, 0);
  EXPECT_EQ(tool.Width(), client.Width());
  EXPECT_EQ(status.bottom, client.bottom);
  EXPECT_EQ(status.Width(), client.Width());
  EXPECT_EQ(pane.top, tool.bottom);
  EXPECT_EQ(pane.bottom, status.top);

  EXPECT_EQ(f.toolBar.GetCount(), 4);
  EXPECT_EQ(f.toolBar.CommandToIndex(kSave), 2);
  EXPECT_EQ(f.toolBar.GetItemID(1), static_cast<UINT>(ID_SEPARATOR));
  EXPECT_EQ(f.statusBar.CommandToIndex(kNum), 2);
  EXPECT_STREQ(f.statusBar.GetPaneText(2), "ＮＵＭ");

  // Idle: a handler disables Save, a button with no handler at all is disabled, Open stays.
  f.SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE);
  EXPECT_TRUE(Enabled(f.toolBar, kOpen));
  EXPECT_FALSE(Enabled(f.toolBar, kSave));
  EXPECT_FALSE(Enabled(f.toolBar, kOrphan));
  EXPECT_STREQ(f.statusBar.GetPaneText(1), "行 1");
  // An indicator with no handler keeps its text.
  EXPECT_STREQ(f.statusBar.GetPaneText(2), "ＮＵＭ");
  f.canSave = TRUE;
  f.lineText = "行 20";
  f.SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE);
  EXPECT_TRUE(Enabled(f.toolBar, kSave));
  char shown[32] = {};
  f.statusBar.SendMessage(SB_GETTEXTA, 1, reinterpret_cast<LPARAM>(shown));
  EXPECT_STREQ(shown, "行 20");

  // The stretching first pane takes the rest of the bar.
  CRect first, last;
  f.statusBar.GetItemRect(0, &first);
  f.statusBar.GetItemRect(2, &last);
  EXPECT_GT(first.Width(), last.Width());
  EXPECT_TRUE(f.statusBar.SetPaneText(0, "準備完了"));
  EXPECT_STREQ(f.statusBar.GetPaneText(0), "準備完了");
  EXPECT_FALSE(f.statusBar.SetPaneText(7, "x"));

  // Clicking a button reaches the frame; the disabled orphan sends nothing.
  for (UINT id : {kSave, kOrphan}) {
    CRect r;
    f.toolBar.GetItemRect(f.toolBar.CommandToIndex(id), &r);
    LPARAM at = MAKELPARAM(r.CenterPoint().x, r.CenterPoint().y);
    f.toolBar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
    f.toolBar.SendMessage(WM_LBUTTONUP, 0, at);
  }
  MSG m;
  while (::PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageA(&m);
  EXPECT_EQ(f.commands, (std::vector<UINT>{kSave}));

  // A hidden bar gives its room to the pane.
  f.statusBar.ShowWindow(SW_HIDE);
  f.RecalcLayout();
  place(f.pane, pane);
  EXPECT_EQ(pane.bottom, client.bottom);
  f.DestroyWindow();
}

// The colour the bar shows at a point, painted afresh.
COLORREF BarPixel(CWnd& w, POINT p) {
  w.Invalidate();
  w.UpdateWindow();
  HDC dc = ::GetDC(w.m_hWnd);
  COLORREF c = ::GetPixel(dc, p.x, p.y);
  ::ReleaseDC(w.m_hWnd, dc);
  return c;
}

TEST(Bars, ToolbarResourceNamesTheButtonsAndSizesThem) {
  CKeptFrame f;
  ASSERT_TRUE(f.Create(nullptr, "枠", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 400, 200)));
  CToolBar bar;
  ASSERT_TRUE(bar.Create(&f));
  ASSERT_TRUE(bar.LoadToolBar(400));
  ASSERT_EQ(bar.GetCount(), 4);
  std::vector<UINT> ids;
  for (int i = 0; i < bar.GetCount(); ++i) ids.push_back(bar.GetItemID(i));
  EXPECT_EQ(ids, (std::vector<UINT>{kOpen, ID_SEPARATOR, kSave, kOrphan}));
  // Buttons are the image size and a margin; each shows its own image from the strip.
  CRect first, save;
  bar.GetItemRect(0, &first);
  bar.GetItemRect(2, &save);
  EXPECT_EQ(first.Width(), 16 + 7);
  EXPECT_EQ(first.Height(), 15 + 7);
  EXPECT_EQ(BarPixel(bar, first.CenterPoint()), RGB(255, 0, 0));
  EXPECT_EQ(BarPixel(bar, save.CenterPoint()), RGB(0, 255, 0));
  UINT id, style;
  int image;
  bar.GetButtonInfo(3, id, style, image);
  EXPECT_EQ(image, 2);

  // A resource without its bitmap, or none at all, loads nothing.
  CToolBar other;
  ASSERT_TRUE(other.Create(&f, WS_CHILD | WS_VISIBLE | CBRS_TOP, AFX_IDW_TOOLBAR + 1));
  EXPECT_FALSE(other.LoadToolBar(401));
  EXPECT_FALSE(other.LoadToolBar(999));
  f.DestroyWindow();
}

class CDockFrame : public CKeptFrame {
 public:
  CToolBar tools, other;
  CStatusBar status;
  CWnd pane;
  afx_msg int OnCreate(LPCREATESTRUCT cs) {
    if (CFrameWnd::OnCreate(cs) == -1) return -1;
    static const UINT indicators[] = {ID_SEPARATOR, kNum};
    if (!tools.Create(this) || !tools.LoadToolBar(400)) return -1;
    if (!other.Create(this, WS_CHILD | WS_VISIBLE | CBRS_TOP, AFX_IDW_TOOLBAR + 6) || !other.LoadToolBar(400)) return -1;
    if (!status.Create(this) || !status.SetIndicators(indicators, 2)) return -1;
    pane.CreateEx(0, AfxRegisterWndClass(0), "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, m_hWnd,
                  reinterpret_cast<HMENU>(static_cast<uintptr_t>(AFX_IDW_PANE_FIRST)));
    tools.EnableDocking(CBRS_ALIGN_ANY);
    other.EnableDocking(CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM);
    EnableDocking(CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM | CBRS_ALIGN_LEFT);
    DockControlBar(&tools);
    return 0;
  }
  std::vector<UINT> commands;
  afx_msg void OnOpen() { commands.push_back(kOpen); }
  CRect Place(CWnd& w) {
    CRect r;
    w.GetWindowRect(&r);
    ScreenToClient(&r);
    return r;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CDockFrame, CFrameWnd)
  ON_WM_CREATE()
  ON_COMMAND(kOpen, OnOpen)
END_MESSAGE_MAP()

TEST(Bars, DockedBarsTakeTheirSidesAndTheLayoutGivesThePaneTheRest) {
  CDockFrame f;
  ASSERT_TRUE(f.Create(nullptr, "枠", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 500, 300)));
  f.RecalcLayout();
  CRect client;
  f.GetClientRect(&client);
  EXPECT_TRUE(f.tools.IsDocked());
  EXPECT_EQ(f.tools.GetBarStyle() & CBRS_ALIGN_ANY, static_cast<DWORD>(CBRS_ALIGN_TOP));
  // The bar never docked keeps its place before the docked one.
  CRect other = f.Place(f.other), tools = f.Place(f.tools), status = f.Place(f.status);
  EXPECT_EQ(other.top, 0);
  EXPECT_EQ(tools.top, other.bottom);
  EXPECT_EQ(status.bottom, client.bottom);
  EXPECT_EQ(f.Place(f.pane), CRect(0, tools.bottom, client.right, status.top));

  // At the left the buttons make a column, the bar as wide as one button and its margin.
  f.DockControlBar(&f.tools, AFX_IDW_DOCKBAR_LEFT);
  EXPECT_EQ(f.tools.GetBarStyle() & CBRS_ALIGN_ANY, static_cast<DWORD>(CBRS_ALIGN_LEFT));
  tools = f.Place(f.tools);
  EXPECT_EQ(tools, CRect(0, other.bottom, 16 + 7 + 6, status.top));
  EXPECT_EQ(f.Place(f.pane), CRect(tools.right, other.bottom, client.right, status.top));
  CRect open, save;
  f.tools.GetItemRect(0, &open);
  f.tools.GetItemRect(2, &save);
  EXPECT_EQ(open.left, save.left);
  EXPECT_GT(save.top, open.bottom);  // below it, past the gap
  EXPECT_EQ(BarPixel(f.tools, open.CenterPoint()), RGB(255, 0, 0));
  EXPECT_EQ(BarPixel(f.tools, save.CenterPoint()), RGB(0, 255, 0));

  // Sides the bar or the frame does not offer are refused; the bar stays where it was.
  f.DockControlBar(&f.other, AFX_IDW_DOCKBAR_LEFT);
  EXPECT_FALSE(f.other.IsDocked());
  f.DockControlBar(&f.tools, AFX_IDW_DOCKBAR_RIGHT);
  EXPECT_EQ(f.tools.GetBarStyle() & CBRS_ALIGN_ANY, static_cast<DWORD>(CBRS_ALIGN_LEFT));
  // Docked at the bottom, the second bar sits above the status bar; the left bar shortens.
  f.DockControlBar(&f.other, AFX_IDW_DOCKBAR_BOTTOM);
  other = f.Place(f.other);
  EXPECT_EQ(other.bottom, status.top);
  EXPECT_EQ(other.Width(), client.Width());
  tools = f.Place(f.tools);
  EXPECT_EQ(tools.top, 0);
  EXPECT_EQ(tools.bottom, other.top);

  // What the layout leaves, asked without moving anything; a hidden bar leaves its side.
  CRect rest;
  f.RepositionBars(AFX_IDW_CONTROLBAR_FIRST, AFX_IDW_CONTROLBAR_LAST, AFX_IDW_PANE_FIRST, CWnd::reposQuery, &rest);
  EXPECT_EQ(rest, f.Place(f.pane));
  f.ShowControlBar(&f.tools, FALSE, FALSE);
  EXPECT_EQ(f.Place(f.pane).left, 0);
  f.ShowControlBar(&f.tools, TRUE, FALSE);
  f.DestroyWindow();
}

TEST(Bars, FloatingBarKeepsReachingItsFrameAndDocksBack) {
  CDockFrame f;
  ASSERT_TRUE(f.Create(nullptr, "枠", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 500, 300)));
  f.tools.SetWindowText("道具");
  f.FloatControlBar(&f.tools, CPoint(600, 100));
  ASSERT_TRUE(f.tools.IsFloating());
  HWND holder = ::GetParent(f.tools.m_hWnd);
  ASSERT_NE(holder, f.m_hWnd);
  EXPECT_EQ(::GetWindow(holder, GW_OWNER), f.m_hWnd);
  EXPECT_TRUE(::IsWindowVisible(holder));
  char title[32] = {};
  ::GetWindowTextA(holder, title, sizeof title);
  EXPECT_STREQ(title, "道具");
  // The bar's window holds a row of buttons; the frame's layout no longer counts it.
  RECT inner;
  ::GetClientRect(holder, &inner);
  EXPECT_EQ(inner.bottom, 15 + 7 + 6);
  CRect other = f.Place(f.other);
  EXPECT_EQ(f.Place(f.pane).top, other.bottom);
  EXPECT_EQ(f.tools.GetDockingFrame(), &f);

  // A click reaches the frame; idle updates of the frame's handlers still reach the bar.
  CRect open;
  f.tools.GetItemRect(0, &open);
  f.tools.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(open.CenterPoint().x, open.CenterPoint().y));
  f.tools.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(open.CenterPoint().x, open.CenterPoint().y));
  MSG m;
  while (::PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageA(&m);
  EXPECT_EQ(f.commands, std::vector<UINT>{kOpen});
  ::SendMessageA(holder, WM_IDLEUPDATECMDUI, TRUE, 0);
  EXPECT_TRUE(Enabled(f.tools, kOpen));
  EXPECT_FALSE(Enabled(f.tools, kOrphan));

  // Closing its window hides the bar; docking brings it back into the frame.
  ::SendMessageA(holder, WM_CLOSE, 0, 0);
  EXPECT_FALSE(f.tools.IsWindowVisible());
  f.DockControlBar(&f.tools, AFX_IDW_DOCKBAR_LEFT);
  EXPECT_FALSE(f.tools.IsFloating());
  EXPECT_EQ(::GetParent(f.tools.m_hWnd), f.m_hWnd);
  EXPECT_FALSE(::IsWindow(holder));
  EXPECT_TRUE(f.tools.IsWindowVisible());
  EXPECT_EQ(f.Place(f.pane).left, f.Place(f.tools).right);
  f.DestroyWindow();
}

constexpr UINT kGo = 1042, kOff = 1043;

class CAddressFrame : public CKeptFrame {
 public:
  CDialogBar address;
  CWnd pane;
  std::vector<UINT> commands;
  afx_msg int OnCreate(LPCREATESTRUCT cs) {
    if (CFrameWnd::OnCreate(cs) == -1) return -1;
    if (!address.Create(this, 410, WS_VISIBLE | CBRS_TOP, AFX_IDW_CONTROLBAR_FIRST + 5)) return -1;
    pane.CreateEx(0, AfxRegisterWndClass(0), "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, m_hWnd,
                  reinterpret_cast<HMENU>(static_cast<uintptr_t>(AFX_IDW_PANE_FIRST)));
    return 0;
  }
  afx_msg void OnGo() { commands.push_back(kGo); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CAddressFrame, CFrameWnd)
  ON_WM_CREATE()
  ON_COMMAND(kGo, OnGo)
END_MESSAGE_MAP()

TEST(Bars, DialogBarFromATemplateSendsItsCommandsToTheFrame) {
  CAddressFrame f;
  ASSERT_TRUE(f.Create(nullptr, "枠", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 500, 300)));
  f.RecalcLayout();
  CRect client, bar, pane;
  f.GetClientRect(&client);
  f.address.GetWindowRect(&bar);
  f.ScreenToClient(&bar);
  f.pane.GetWindowRect(&pane);
  f.ScreenToClient(&pane);
  EXPECT_GT(f.address.m_sizeDefault.cy, 10);
  EXPECT_EQ(bar, CRect(0, 0, client.right, f.address.m_sizeDefault.cy));
  EXPECT_EQ(pane.top, bar.bottom);
  ASSERT_TRUE(f.address.GetDlgItem(1041));

  // Idle: a push button the frame handles stays enabled, one it does not is disabled.
  f.SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE);
  EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(f.address.m_hWnd, kGo)));
  EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(f.address.m_hWnd, kOff)));
  ::SendDlgItemMessageA(f.address.m_hWnd, kGo, BM_CLICK, 0, 0);
  MSG m;
  while (::PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageA(&m);
  EXPECT_EQ(f.commands, std::vector<UINT>{kGo});

  CDialogBar missing;
  EXPECT_FALSE(missing.Create(&f, 999, WS_VISIBLE | CBRS_TOP, AFX_IDW_CONTROLBAR_FIRST + 6));
  f.DestroyWindow();
}

TEST(Bars, ToolTipsAndFlyByHelpComeFromTheCommandStrings) {
  CDockFrame f;
  ASSERT_TRUE(f.Create(nullptr, "枠", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 500, 300)));
  HWND tips = reinterpret_cast<HWND>(f.tools.SendMessage(TB_GETTOOLTIPS));
  EXPECT_FALSE(tips);  // made without tips
  f.tools.SetBarStyle(f.tools.GetBarStyle() | CBRS_TOOLTIPS | CBRS_FLYBY);
  tips = reinterpret_cast<HWND>(f.tools.SendMessage(TB_GETTOOLTIPS));
  ASSERT_TRUE(tips);
  auto tipOf = [&](UINT id) {
    char text[80] = {};
    TOOLINFOA ti{};
    ti.cbSize = sizeof ti;
    ti.hwnd = f.tools.m_hWnd;
    ti.uId = id;
    ti.lpszText = text;
    ::SendMessageA(tips, TTM_GETTEXTA, 0, reinterpret_cast<LPARAM>(&ti));
    return std::string(text);
  };
  EXPECT_EQ(tipOf(kSave), "上書き保存");
  EXPECT_EQ(tipOf(kOrphan), "");  // a string without a tip part
  EXPECT_EQ(tipOf(kOpen), "");    // no string at all

  // While the tip shows, the status bar shows the prompt; then the idle message again.
  ::SendMessageA(tips, TTM_SETDELAYTIME, TTDT_INITIAL, 0);
  CRect save;
  f.tools.GetItemRect(f.tools.CommandToIndex(kSave), &save);
  MSG m{f.tools.m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(save.CenterPoint().x, save.CenterPoint().y), 0, {}};
  ::SendMessageA(tips, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
  EXPECT_TRUE(::IsWindowVisible(tips));
  EXPECT_STREQ(f.status.GetPaneText(0), "登録情報を上書きします");
  ::SendMessageA(tips, TTM_POP, 0, 0);
  EXPECT_STREQ(f.status.GetPaneText(0), "レディ");
  f.DestroyWindow();
}

}  // namespace
