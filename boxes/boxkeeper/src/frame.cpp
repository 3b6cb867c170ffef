#include "frame.h"

#include <algorithm>

#include "app.h"
#include "gdi/gdi.h"
#include "gdi/owned.h"
#include "linkwatch.h"
#include "messages.h"
#include "boxmodel/settings.h"
#include "sourceview.h"
#include "user/menus.h"
#include "view.h"

namespace boxkeeper {
namespace {

constexpr UINT kVersionDialog = 31027;
constexpr UINT kSourceColumn = 32804, kFirstKind = 32782, kLastKind = 32785;
constexpr int kViewMenuPosition = 2;
constexpr UINT kContextCommand = 32812, kNextControl = 32813, kPreviousControl = 32814;
const char kFrameKey[] = "SOFTWARE\\Pellucrane\\boxkeeper\\Frame";
const char kViewKey[] = "SOFTWARE\\Pellucrane\\boxkeeper\\View";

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
  ON_MESSAGE(kLinkEditorChanged, OnLinkEditor)
  ON_MESSAGE(kLinkEditorExited, OnLinkEditorExited)
  ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdate)
  ON_COMMAND(kSourceColumn, OnSourceColumn)
  ON_UPDATE_COMMAND_UI(kSourceColumn, OnUpdateSourceColumn)
  ON_COMMAND_RANGE(kFirstKind, kLastKind, OnSourceKind)
  ON_COMMAND(kNextControl, OnNextControl)
  ON_COMMAND(kPreviousControl, OnPreviousControl)
  ON_COMMAND(kContextCommand, OnContextCommand)
  ON_WM_ACTIVATE()
  ON_UPDATE_COMMAND_UI_RANGE(kFirstKind, kLastKind, OnUpdateSourceKind)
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
  // The source-kind submenu is greyed as a whole while the source column is hidden.
  if (HMENU view = GetSubMenu(bar, kViewMenuPosition))
    EnableMenuItem(view, 1, MF_BYPOSITION | (IsSourceColumnShown() ? MF_ENABLED : MF_GRAYED));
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
  HMENU menu = reinterpret_cast<HMENU>(wParam);
  UpdateMenuItems(menu);
  HMENU bar = ::GetMenu(m_hWnd);
  if (bar && menu == GetSubMenu(bar, kViewMenuPosition))
    EnableMenuItem(menu, 1, MF_BYPOSITION | (IsSourceColumnShown() ? MF_ENABLED : MF_GRAYED));
  return 0;
}

int CMainFrame::OnCreate(LPCREATESTRUCT cs) {
  if (CFrameWnd::OnCreate(cs) == -1) return -1;
  static const UINT kButtons[] = {kNewBox, kWizard, kScheduleList, kUpdateNow, ID_SEPARATOR, kSourceColumn};
  if (!m_toolbar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC))
    return -1;
  m_toolbar.SetSizes(SIZE{45, 38}, SIZE{16, 16});
  // The pictures are handed over as a bitmap: the bar's own loader takes a null module handle
  // (the program's resources) for a bitmap handle.
  pel::gdi::UniqueBitmap pictures(LoadBitmapA(AfxGetResourceHandle(), MAKEINTRESOURCEA(128)));
  if (!pictures) pictures.reset(LoadBitmapA(nullptr, MAKEINTRESOURCEA(128)));
  if (!pictures) return -1;
  TBADDBITMAP add{nullptr, reinterpret_cast<UINT_PTR>(pictures.get())};
  const LRESULT added = m_toolbar.SendMessage(TB_ADDBITMAP, 5, reinterpret_cast<LPARAM>(&add));
  pictures.reset();
  if (added < 0 || !m_toolbar.SetButtons(kButtons, 6)) return -1;
  static const UINT kPanes[] = {ID_SEPARATOR};
  if (!m_status.Create(this) || !m_status.SetIndicators(kPanes, 1)) return -1;
  RecalcLayout();
  return 0;
}

BOOL CMainFrame::OnCreateClient(LPCREATESTRUCT, CCreateContext* context) {
  if (!m_splitter.CreateStatic(this, 1, 2)) return FALSE;
  // The box list takes all the room; the source column starts hidden.
  if (!m_splitter.CreateView(0, 0, RUNTIME_CLASS(CKVTLDBView), SIZE{0x7FFF, 0}, context) ||
      !m_splitter.CreateView(0, 1, RUNTIME_CLASS(CSourceTreeView), SIZE{0, 0}, context))
    return FALSE;
  m_splitter.SetMinimumWidth(0, kMinColumnWidth);
  m_splitter.SetMinimumWidth(1, kMinColumnWidth);
  if (CKVTLDBView* view = BoxView()) SetActiveView(view, FALSE);
  return TRUE;
}

CKVTLDBView* CMainFrame::BoxView() const {
  return m_splitter.m_hWnd ? DYNAMIC_DOWNCAST(CKVTLDBView, m_splitter.GetPane(0, 0)) : nullptr;
}

CSourceTreeView* CMainFrame::SourceView() const {
  return m_splitter.m_hWnd ? DYNAMIC_DOWNCAST(CSourceTreeView, m_splitter.GetPane(0, 1)) : nullptr;
}

bool CMainFrame::IsSourceColumnShown() const {
  if (!m_splitter.m_hWnd) return false;
  int current = 0, minimum = 0;
  m_splitter.GetColumnInfo(1, current, minimum);
  return current > 0;
}

void CMainFrame::HideSourceColumn() {
  if (!IsSourceColumnShown()) return;
  int left = 0, minimum = 0;
  m_splitter.GetColumnInfo(0, left, minimum);
  CRect client;
  m_splitter.GetClientRect(&client);
  CSourceTreeView* source = SourceView();
  HWND focus = ::GetFocus();
  const bool focusInSource = source && focus && (focus == source->m_hWnd || ::IsChild(source->m_hWnd, focus));
  m_splitter.SetColumnInfo(0, boxkeeper::HideSourceColumn(left, client.Width(), &m_leftWidth), minimum);
  m_splitter.RecalcLayout();
  if (focusInSource)
    if (CKVTLDBView* view = BoxView()) {
      SetActiveView(view);
      view->BoxList().SetFocus();
    }
}

void CMainFrame::ShowSourceColumn() {
  if (IsSourceColumnShown()) return;
  CRect client;
  m_splitter.GetClientRect(&client);
  int current = 0, minimum = 0;
  m_splitter.GetColumnInfo(0, current, minimum);
  m_splitter.SetColumnInfo(0, boxkeeper::ShowSourceColumn(client.Width(), m_leftWidth), minimum);
  m_splitter.RecalcLayout();
}

void CMainFrame::OnSourceColumn() {
  if (IsSourceColumnShown()) HideSourceColumn();
  else ShowSourceColumn();
}

void CMainFrame::OnUpdateSourceColumn(CCmdUI* ui) {
  ui->Enable(TRUE);
  ui->SetCheck(IsSourceColumnShown() ? 1 : 0);
}

void CMainFrame::OnSourceKind(UINT id) {
  if (CSourceTreeView* source = SourceView(); source && IsSourceColumnShown())
    source->SetSourceKind(static_cast<int>(id - kFirstKind));
}

void CMainFrame::OnUpdateSourceKind(CCmdUI* ui) { ui->Enable(IsSourceColumnShown()); }

BOOL CMainFrame::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* handlerInfo) {
  if ((nID == kSourceColumn || (nID >= kFirstKind && nID <= kLastKind)) &&
      CWnd::OnCmdMsg(nID, nCode, pExtra, handlerInfo))
    return TRUE;
  return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, handlerInfo);
}

int CMainFrame::GetControlIndex(HWND hwnd) {
  int index = -1;
  if (CKVTLDBView* view = BoxView()) index = view->PaneOf(hwnd);
  if (index < 0)
    if (CSourceTreeView* source = SourceView()) index = source->ControlOf(hwnd);
  m_lastControl = index;
  return index;
}

HWND CMainFrame::ControlWindow(int index) const {
  if (index >= 0 && index <= 2) return BoxView() ? BoxView()->PaneWindow(index) : nullptr;
  if (index >= 3 && index <= 6) return SourceView() ? SourceView()->ControlWindow(index) : nullptr;
  return nullptr;
}

void CMainFrame::MoveFocus(bool forward) {
  CKVTLDBView* view = BoxView();
  CSourceTreeView* source = SourceView();
  if (!view || !source) return;
  const bool shown = IsSourceColumnShown();
  int at = GetControlIndex(::GetFocus());
  // The source view's controls in order; Add and Delete only while enabled.
  auto sourceNext = [&](int from) {
    for (int i = from + (forward ? 1 : -1); i >= 3 && i <= 6; i += forward ? 1 : -1)
      if (i < 5 || ::IsWindowEnabled(source->ControlWindow(i))) return i;
    return -1;
  };
  int next = -1;
  if (at <= 2) {
    next = view->NextPane(at, forward);
    if (next < 0 && shown) next = sourceNext(forward ? 2 : 7);
    if (next < 0) next = view->NextPane(-1, forward);
  } else {
    next = sourceNext(at);
    if (next < 0) next = view->NextPane(-1, forward);
  }
  HWND target = ControlWindow(next);
  if (!target) return;
  CView* owner = next <= 2 ? static_cast<CView*>(view) : static_cast<CView*>(source);
  if (GetActiveView() != owner) SetActiveView(owner);
  ::SetFocus(target);
  m_lastControl = next;
}

void CMainFrame::OnActivate(UINT state, CWnd*, BOOL) {
  Default();
  if (state == WA_INACTIVE) {
    // Kept as it is while the application stays inactive.
    HWND focus = ::GetFocus();
    if (focus && ::IsChild(m_hWnd, focus)) m_savedFocus = focus;
  } else if (m_savedFocus && ::IsWindow(m_savedFocus) && ::IsChild(m_hWnd, m_savedFocus)) {
    ::SetFocus(m_savedFocus);
  }
}

void CMainFrame::OnContextCommand() {
  HWND focus = ::GetFocus();
  CKVTLDBView* view = BoxView();
  if (view && focus && (focus == view->m_hWnd || ::IsChild(view->m_hWnd, focus))) {
    view->ShowContextMenu(focus, POINT{0, 0}, true);
  } else if (CSourceTreeView* source = SourceView()) {
    source->ShowContextMenu(focus ? focus : source->m_hWnd);
  }
}

LRESULT CMainFrame::OnIdleUpdate(WPARAM wParam, LPARAM lParam) {
  CFrameWnd::OnIdleUpdateCmdUI(wParam, lParam);
  if (CKVTLDBView* view = BoxView()) view->EnableDetailsButton();
  if (CSourceTreeView* source = SourceView()) source->UpdateButtons();
  return 0;
}

LRESULT CMainFrame::OnLinkEditor(WPARAM wParam, LPARAM) {
  if (CKVTLDBDoc* doc = Document())
    OnLinkEditorMessage(*doc, kLinkEditorChanged, wParam, [this] {
      if (CSourceTreeView* source = SourceView()) {
        CWaitCursor wait;
        source->SetSourceKind(0);
        source->RefreshCurrentTree();
      }
    });
  return 0;
}

LRESULT CMainFrame::OnLinkEditorExited(WPARAM wParam, LPARAM) {
  if (CKVTLDBDoc* doc = Document()) OnLinkEditorMessage(*doc, kLinkEditorExited, wParam, nullptr);
  return 0;
}

void CMainFrame::GetStoredPlacement(RECT* rect, BOOL* maximized) const {
  StoredFrame stored;
  DWORD v = 0;
  if ((stored.hasX = ReadDword(kFrameKey, "x", &v))) stored.x = static_cast<int>(v);
  if ((stored.hasY = ReadDword(kFrameKey, "y", &v))) stored.y = static_cast<int>(v);
  if ((stored.hasMaximized = ReadDword(kFrameKey, "Maximized", &v))) stored.maximized = static_cast<int>(v);
  if (ReadDword(kFrameKey, "Width", &v)) stored.width = static_cast<int>(v);
  if (ReadDword(kFrameKey, "Height", &v)) stored.height = static_cast<int>(v);
  const RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  bool max = false;
  *rect = FramePlacement(stored, work, &max);
  *maximized = max;
}

void CMainFrame::TakeStoredPlacement() {
  if (m_placed) return;
  m_placed = true;
  RECT r{};
  BOOL maximized = FALSE;
  GetStoredPlacement(&r, &maximized);
  MoveWindow(&r, FALSE);
}

void CMainFrame::ActivateFrame(int cmdShow) {
  if (m_shownOnce) {
    CFrameWnd::ActivateFrame(cmdShow);
    return;
  }
  m_shownOnce = true;
  TakeStoredPlacement();
  RECT r{};
  BOOL maximized = FALSE;
  GetStoredPlacement(&r, &maximized);
  DWORD mode = 0, left = 0;
  if (ReadDword(kViewKey, "Source", &left)) m_leftWidth = static_cast<int>(left);
  if (CKVTLDBView* view = BoxView()) {
    SetActiveView(view);
    view->BoxList().SetFocus();
  }
  if (ReadDword(kViewKey, "InfoViewMode", &mode) && mode) ShowSourceColumn();
  if (CKVTLDBDoc* doc = Document()) doc->UpdateAllViews(nullptr, 10);
  CFrameWnd::ActivateFrame(maximized ? SW_SHOWMAXIMIZED : (cmdShow == -1 ? SW_SHOW : cmdShow));
}

void CMainFrame::OnUpdateFrameTitle(BOOL addToTitle) {
  CDocument* doc = GetActiveDocument();
  if (addToTitle && doc && !doc->GetTitle().IsEmpty())
    SetWindowText(m_strTitle + " - " + doc->GetTitle());
  else
    SetWindowText(m_strTitle);
}

void CMainFrame::saveState() {
  RECT r{};
  ::GetWindowRect(m_hWnd, &r);
  const bool normal = !IsZoomed() && !IsIconic();
  if (normal) {
    WriteDword(kFrameKey, "x", static_cast<DWORD>(r.left));
    WriteDword(kFrameKey, "y", static_cast<DWORD>(r.top));
    WriteDword(kFrameKey, "Width", static_cast<DWORD>(r.right - r.left));
    WriteDword(kFrameKey, "Height", static_cast<DWORD>(r.bottom - r.top));
  }
  WriteDword(kFrameKey, "Maximized", normal ? 0 : 1);
  const bool shown = IsSourceColumnShown();
  WriteDword(kViewKey, "InfoViewMode", shown ? 1 : 0);
  int left = m_leftWidth, minimum = 0;
  if (shown) m_splitter.GetColumnInfo(0, left, minimum);
  if (left >= 0) WriteDword(kViewKey, "Source", static_cast<DWORD>(left));
}

void CMainFrame::OnDestroy() {
  if (m_shownOnce) saveState();
  CFrameWnd::OnDestroy();
}

// ---- splitter

BEGIN_MESSAGE_MAP(CSpritterWndHFDB, CSplitterWnd)
  ON_WM_LBUTTONDOWN()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

void CSpritterWndHFDB::SetMinimumWidth(int column, int width) {
  if (column < 0) return;
  if (m_minimums.empty()) m_minimums.assign(static_cast<size_t>(std::max(GetColumnCount(), column + 1)), 0);
  if (static_cast<size_t>(column) >= m_minimums.size()) m_minimums.resize(static_cast<size_t>(column) + 1, 0);
  m_minimums[static_cast<size_t>(column)] = width;
  // Set while the columns are made: the box list wants all the room, the source column none.
  // The base hides a column below its minimum, which is how the source column closes.
  SetColumnInfo(column, column == 0 ? 0x7FFF : 0, width);
}

int CSpritterWndHFDB::MinimumWidth(int column) const {
  return column >= 0 && static_cast<size_t>(column) < m_minimums.size() ? m_minimums[static_cast<size_t>(column)] : 0;
}

int CSpritterWndHFDB::LimitBar(int left) const {
  CRect client;
  GetClientRect(&client);
  return TrackSplitterBar(client.Width(), m_cxSplitter, MinimumWidth(0), MinimumWidth(1),
                          GetSystemMetrics(SM_CXBORDER), left);
}

void CSpritterWndHFDB::OnLButtonDown(UINT flags, CPoint pt) {
  int left = 0, minimum = 0;
  GetColumnInfo(0, left, minimum);
  m_grab = pt.x - left;
  m_focus = ::GetFocus();
  CSplitterWnd::OnLButtonDown(flags, pt);
}

void CSpritterWndHFDB::OnMouseMove(UINT flags, CPoint pt) {
  // The pointer is moved to where the limited bar lies, so that the base follows the limit.
  const int wanted = pt.x - m_grab;
  pt.x = LimitBar(wanted) + m_grab;
  CSplitterWnd::OnMouseMove(flags, pt);
}

void CSpritterWndHFDB::OnLButtonUp(UINT flags, CPoint pt) {
  CSplitterWnd::OnLButtonUp(flags, pt);
  auto* frame = DYNAMIC_DOWNCAST(CMainFrame, GetParentFrame());
  if (!frame || !m_focus) return;
  CSourceTreeView* source = frame->SourceView();
  const bool wasSource = source && ::IsChild(source->m_hWnd, m_focus);
  if (!frame->IsSourceColumnShown() && wasSource) {
    if (CKVTLDBView* view = frame->BoxView()) view->BoxList().SetFocus();
  } else if (::IsWindow(m_focus)) {
    ::SetFocus(m_focus);
  }
  m_focus = nullptr;
}

void CMainFrame::OnAbout() {
  CDialog about(kVersionDialog, this);
  about.DoModal();
}

void CMainFrame::OnExit() { SendMessage(WM_CLOSE); }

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
  m_pMainWnd->ShowWindow(SW_SHOW);
  return TRUE;
}

int CKVTLDBApp::ExitInstance() {
  SetMessageOwner(nullptr);
  UnregisterClassA(kWindowClass, AfxGetInstanceHandle());
  return CWinApp::ExitInstance();
}

}  // namespace boxkeeper
