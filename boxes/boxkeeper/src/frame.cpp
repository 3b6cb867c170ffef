#include "frame.h"

#include "app.h"
#include "gdi/gdi.h"
#include "messages.h"
#include "user/menus.h"

namespace boxkeeper {
namespace {

constexpr UINT_PTR kPollTimer = 1;
constexpr UINT kPollMs = 3200;
constexpr UINT kVersionDialog = 31027;

// The enabling of one menu item, by position.
class MenuItemUI : public CCmdUI {
 public:
  explicit MenuItemUI(HMENU menu) : menu_(menu) {}
  void Enable(BOOL on) override {
    m_bEnableChanged = TRUE;
    EnableMenuItem(menu_, m_nIndex, MF_BYPOSITION | (on ? MF_ENABLED : MF_GRAYED));
  }
  void SetCheck(int check) override {
    CheckMenuItem(menu_, m_nIndex, MF_BYPOSITION | (check ? MF_CHECKED : MF_UNCHECKED));
  }
  void SetText(LPCSTR text) override {
    UINT state = GetMenuState(menu_, m_nIndex, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
    ModifyMenuA(menu_, m_nIndex, MF_BYPOSITION | MF_STRING | state, m_nID, text);
  }

 private:
  HMENU menu_;
};

}  // namespace

UINT CMainFrame::forward_ = ForwardMessage();

IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)
BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_TIMER()
  ON_REGISTERED_MESSAGE(forward_, OnComeForward)
  ON_MESSAGE(WM_INITMENU, OnInitMenu)
  ON_MESSAGE(WM_INITMENUPOPUP, OnInitMenuPopup)
  ON_COMMAND(kAbout, OnAbout)
  ON_COMMAND(kExit, OnExit)
END_MESSAGE_MAP()

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs) {
  cs.lpszClass = kWindowClass;
  return CFrameWnd::PreCreateWindow(cs);
}

CKVTLDBDoc* CMainFrame::Document() { return static_cast<CKVTLDBDoc*>(GetActiveDocument()); }

void CMainFrame::UpdateMenuItems(HMENU menu) {
  const int n = GetMenuItemCount(menu);
  for (int i = 0; i < n; ++i) {
    UINT id = GetMenuItemID(menu, i);
    if (id == 0 || id == static_cast<UINT>(-1)) continue;  // separators and pop-ups
    MenuItemUI ui(menu);
    ui.m_nID = id;
    ui.m_nIndex = static_cast<UINT>(i);
    ui.DoUpdate(this, TRUE);
    // An item whose command nobody carries out yet is greyed even where its rule allows it.
    AFX_CMDHANDLERINFO info{nullptr};
    if (!OnCmdMsg(id, CN_COMMAND, nullptr, &info)) ui.Enable(FALSE);
  }
}

void CMainFrame::UpdateScheduleMenu() {
  HMENU bar = ::GetMenu(m_hWnd);
  CKVTLDBDoc* doc = Document();
  if (!bar || !doc) return;
  static const DocumentViews plain;
  const bool on = doc->IsEnabled(kScheduleList, (doc->views ? doc->views : &plain)->State(*doc));
  const int state = on ? 0 : 1;
  if (state == doc->scheduleMenuState) return;
  doc->scheduleMenuState = state;
  EnableMenuItem(bar, kScheduleMenuPosition, MF_BYPOSITION | (on ? MF_ENABLED : MF_GRAYED));
  ::DrawMenuBar(m_hWnd);
}

void CMainFrame::UpdateMenuBar() {
  HMENU bar = ::GetMenu(m_hWnd);
  if (!bar) return;
  UpdateScheduleMenu();
  const int n = GetMenuItemCount(bar);
  for (int i = 0; i < n; ++i)
    if (HMENU sub = GetSubMenu(bar, i)) UpdateMenuItems(sub);
}

BOOL CMainFrame::PreTranslateMessage(MSG* msg) {
  // The layer checks an accelerator's menu item before it asks the frame, so the states must be
  // current when the key arrives.
  if (m_hAccelTable && (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN)) UpdateMenuBar();
  return CFrameWnd::PreTranslateMessage(msg);
}

BOOL CMainFrame::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (lParam == 0) {
    // A command of a menu or a key: refused while its enabling rule says no, as when the
    // state changed after the menu was drawn.
    struct Probe : CCmdUI {
      BOOL enabled = TRUE;
      void Enable(BOOL on) override {
        m_bEnableChanged = TRUE;
        enabled = on;
      }
      void SetCheck(int) override {}
      void SetText(LPCSTR) override {}
    } probe;
    probe.m_nID = LOWORD(wParam);
    probe.DoUpdate(this, FALSE);
    if (!probe.enabled) return TRUE;
  }
  return CFrameWnd::OnCommand(wParam, lParam);
}

LRESULT CMainFrame::OnComeForward(WPARAM, LPARAM) {
  ComeForward(m_hWnd);
  return 0;
}

LRESULT CMainFrame::OnInitMenu(WPARAM, LPARAM) {
  UpdateScheduleMenu();
  return 0;
}

LRESULT CMainFrame::OnInitMenuPopup(WPARAM wParam, LPARAM) {
  UpdateMenuItems(reinterpret_cast<HMENU>(wParam));
  return 0;
}

void CMainFrame::OnTimer(UINT_PTR id) {
  // The box list's poll: the scheduler's progress is seen only through the registry.
  CKVTLDBDoc* doc = Document();
  if (id != kPollTimer || !doc) return;
  doc->ReloadBoxes(true);
  doc->ReloadSchedules();
  doc->UpdateTitle();
  UpdateScheduleMenu();
}

int CMainFrame::OnCreate(LPCREATESTRUCT cs) {
  if (CFrameWnd::OnCreate(cs) == -1) return -1;
  SetTimer(kPollTimer, kPollMs, nullptr);
  return 0;
}

void CMainFrame::OnDestroy() {
  KillTimer(kPollTimer);
  CFrameWnd::OnDestroy();
}

void CMainFrame::OnAbout() {
  CDialog about(kVersionDialog, this);
  about.DoModal();
}

void CMainFrame::OnExit() { SendMessage(WM_CLOSE); }

IMPLEMENT_DYNCREATE(CKVTLDBView, CView)

BOOL CKVTLDBApp::InitApplication() {
  WNDCLASSA wc = {};
  wc.style = kWindowClassStyle;
  wc.lpfnWndProc = AfxWndProc;  // the library's procedure, so the frame gets its creation messages
  wc.hInstance = AfxGetInstanceHandle();
  wc.hIcon = LoadIconA(wc.hInstance, MAKEINTRESOURCEA(128));
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
  wc.lpszClassName = kWindowClass;
  RegisterClassA(&wc);  // a failure is ignored
  return CWinApp::InitApplication();
}

BOOL CKVTLDBApp::InitInstance() {
  if (StartupRefusal()) return FALSE;
  SetRegistryRoots();
  AddDocTemplate(new CSingleDocTemplate(128, RUNTIME_CLASS(CKVTLDBDoc), RUNTIME_CLASS(CMainFrame),
                                        RUNTIME_CLASS(CKVTLDBView)));
  // Every argument is ignored: the shell command is always a new document.
  struct IgnoreAll : CCommandLineInfo {
    void ParseParam(LPCSTR, BOOL, BOOL) override {}
  } line;
  ParseCommandLine(line);
  if (!ProcessShellCommand(line) || !m_pMainWnd) return FALSE;
  SetMessageOwner(m_pMainWnd->m_hWnd);
  if (auto* doc = static_cast<CKVTLDBDoc*>(static_cast<CFrameWnd*>(m_pMainWnd)->GetActiveDocument()))
    doc->views = &views_;
  m_pMainWnd->ShowWindow(SW_SHOW);
  return TRUE;
}

int CKVTLDBApp::ExitInstance() {
  SetMessageOwner(nullptr);
  UnregisterClassA(kWindowClass, AfxGetInstanceHandle());
  return CWinApp::ExitInstance();
}

}  // namespace boxkeeper
