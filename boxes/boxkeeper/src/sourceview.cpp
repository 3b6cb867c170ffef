#include "sourceview.h"

#include <vector>

#include "framelayout.h"
#include "paint.h"
#include "gdi/gdi.h"
#include "boxmodel/settings.h"
#include "user/menus.h"

namespace boxkeeper {

namespace {

// A getter of the tree asked for its length first, then for the text.
template <typename Get>
CString Fetch(Get get) {
  const int length = get(nullptr);
  if (length <= 0) return CString();
  std::vector<char> buffer(static_cast<size_t>(length) + 2, '\0');
  get(buffer.data());
  return CString(buffer.data());
}

}  // namespace

IMPLEMENT_DYNCREATE(CSourceTreeView, CView)
BEGIN_MESSAGE_MAP(CSourceTreeView, CView)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_SIZE()
  ON_WM_ERASEBKGND()
  ON_WM_DRAWITEM()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONUP()
  ON_MESSAGE(WM_SYSCOLORCHANGE, OnColours)
END_MESSAGE_MAP()

int CSourceTreeView::OnCreate(LPCREATESTRUCT cs) {
  if (CView::OnCreate(cs) == -1) return -1;
  ModifyStyle(0, WS_CLIPCHILDREN);
  const CRect none(0, 0, 0, 0);
  if (!m_tabs.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS, none, this, kTabId)) return -1;
  if (!m_logs.Create(WS_CHILD | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS |
                         LVS_OWNERDRAWFIXED,
                     none, this, kLogListId))
    return -1;
  const DWORD treeStyle = WS_CHILD | WS_BORDER | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                          TVS_SHOWSELALWAYS;
  struct {
    CLWExtTreeCtrl* tree;
    UINT id;
    int kind;
  } trees[] = {{&m_browsers, kBrowserTreeId, kTreeBrowsers}, {&m_mailers, kMailTreeId, kTreeMailers},
               {&m_files, kFileTreeId, kTreeFiles}};
  for (auto& t : trees) {
    if (!t.tree->Create(treeStyle, none, this, t.id)) return -1;
    t.tree->m_treeKind = t.kind;
  }
  if (!m_add.Create("&Add", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, none, this, kAddSourceKey) ||
      !m_remove.Create("&Delete", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, none, this, kRemoveSourceKey))
    return -1;
  m_tabImages.Create(131, 16, 0, RGB(255, 0, 255));
  m_tabImages.SetBkColor(GetSysColor(COLOR_BTNFACE));
  m_buttonImages.Create(132, 38, 0, RGB(0, 255, 0));
  m_buttonImages.SetBkColor(GetSysColor(COLOR_BTNFACE));
  m_tabs.SetImageList(&m_tabImages);
  static const char* const kTabs[4] = {"WWW", "メール", "ファイル", "通信ログ"};
  for (int i = 0; i < 4; ++i) m_tabs.InsertItem(i, kTabs[i], i);
  for (CWnd* w : {static_cast<CWnd*>(&m_tabs), static_cast<CWnd*>(&m_logs), static_cast<CWnd*>(&m_browsers),
                  static_cast<CWnd*>(&m_mailers), static_cast<CWnd*>(&m_files)})
    w->SetFont(GuiFont(), FALSE);
  SetSourceKind(0);
  return 0;
}

void CSourceTreeView::OnDestroy() {
  if (m_logColumns) {
    int widths[2] = {m_logs.GetColumnWidth(0), m_logs.GetColumnWidth(1)};
    WriteLogColumnWidths(widths);
  }
  CView::OnDestroy();
}

BOOL CSourceTreeView::OnEraseBkgnd(CDC* dc) {
  CRect r;
  GetClientRect(&r);
  Fill(dc->m_hDC, r, GetSysColor(COLOR_BTNFACE));
  return TRUE;
}

void CSourceTreeView::OnSize(UINT type, int cx, int cy) {
  CView::OnSize(type, cx, cy);
  layout();
}

CLWExtTreeCtrl& CSourceTreeView::Tree(int kind) { return kind == 1 ? m_mailers : kind == 2 ? m_files : m_browsers; }

CWnd* CSourceTreeView::VisibleControl() {
  if (m_kind < 0) return nullptr;
  if (m_kind == 3) return &m_logs;
  return &Tree(m_kind);
}

int CSourceTreeView::ControlOf(HWND hwnd) {
  if (!hwnd) return -1;
  if (hwnd == m_tabs.m_hWnd) return 3;
  if (CWnd* visible = VisibleControl(); visible && hwnd == visible->m_hWnd) return 4;
  if (hwnd == m_add.m_hWnd) return 5;
  if (hwnd == m_remove.m_hWnd) return 6;
  return -1;
}

HWND CSourceTreeView::ControlWindow(int index) {
  CWnd* visible = VisibleControl();
  switch (index) {
    case 3: return m_tabs.m_hWnd;
    case 4: return visible ? visible->m_hWnd : nullptr;
    case 5: return m_add.m_hWnd;
    case 6: return m_remove.m_hWnd;
    default: return nullptr;
  }
}

pel::user::UniqueMenu CSourceTreeView::PrepareContextMenu() {
  static const UINT kMenus[4] = {130, 131, 133, 132};
  if (m_kind < 0 || m_kind > 3) return {};
  pel::user::UniqueMenu menu(LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(kMenus[m_kind])));
  if (!menu) menu.reset(LoadMenuA(nullptr, MAKEINTRESOURCEA(kMenus[m_kind])));
  HMENU popup = menu ? GetSubMenu(menu.get(), 0) : nullptr;
  if (!popup) return {};
  CKVTLDBDoc* doc = GetDocument();
  static const DocumentViews plain;
  const bool can = doc && doc->CanAddSource((doc->views ? doc->views : &plain)->State(*doc));
  EnableMenuItem(popup, kAddSource, MF_BYCOMMAND | (can ? MF_ENABLED : MF_GRAYED));
  // The caller keeps the pop-up; its bar goes.
  RemoveMenu(menu.get(), 0, MF_BYPOSITION);
  return pel::user::UniqueMenu(popup);
}

void CSourceTreeView::ShowContextMenu(HWND control) {
  pel::user::UniqueMenu popup = PrepareContextMenu();
  if (!popup) return;
  // At the centre of the selected item, else of the control.
  RECT r{};
  ::GetClientRect(control, &r);
  if (m_kind < 3) {
    CLWExtTreeCtrl& tree = Tree(m_kind);
    if (HTREEITEM item = tree.GetSelectedItem()) tree.GetItemRect(item, &r, TRUE);
  } else if (m_logRow >= 0) {
    m_logs.GetItemRect(m_logRow, &r, LVIR_BOUNDS);
  }
  POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  ::ClientToScreen(control, &at);
  CWnd* owner = GetParentFrame();
  TrackPopupMenu(popup.get(), TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, owner ? owner->m_hWnd : m_hWnd,
                 nullptr);
}

bool CSourceTreeView::IsTreeOrList(HWND hwnd) const {
  return hwnd && (hwnd == m_browsers.m_hWnd || hwnd == m_mailers.m_hWnd || hwnd == m_files.m_hWnd ||
                  hwnd == m_logs.m_hWnd);
}

void CSourceTreeView::layout() {
  if (!m_tabs.m_hWnd) return;
  CRect view;
  GetClientRect(&view);
  CRect display = view;
  m_tabs.AdjustRect(FALSE, &display);
  const SourceViewRects r =
      LayOutSourceView(view, display, GetSystemMetrics(SM_CXBORDER), GetSystemMetrics(SM_CXDLGFRAME));
  m_tabs.MoveWindow(&r.tab);
  for (CWnd* w : {static_cast<CWnd*>(&m_browsers), static_cast<CWnd*>(&m_mailers), static_cast<CWnd*>(&m_files),
                  static_cast<CWnd*>(&m_logs)})
    w->MoveWindow(&r.content);
  m_add.MoveWindow(&r.add);
  m_remove.MoveWindow(&r.remove);
}

int CSourceTreeView::GetSourceKind() const { return m_tabs.m_hWnd ? m_tabs.GetCurSel() : -1; }

void CSourceTreeView::SetSourceKind(int kind) {
  if (kind < 0 || kind > 3) return;
  if (m_tabs.GetCurSel() != kind) m_tabs.SetCurSel(kind);
  showKind(kind);
}

void CSourceTreeView::showKind(int kind) {
  if (kind == m_kind) return;
  if (CWnd* old = VisibleControl()) {
    old->ShowWindow(SW_HIDE);
    if (m_kind == 3) m_logs.DeleteAllItems();
  }
  m_kind = kind;
  if (kind < 3 && !m_loaded[kind]) {
    CWaitCursor wait;
    CLWExtTreeCtrl& tree = Tree(kind);
    tree.DeleteAllItems();
    tree.AddFromRegistry();
    m_loaded[kind] = true;
  } else if (kind == 3) {
    fillLogList();
    if (m_logs.GetItemCount() > 0) m_logs.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  }
  layout();
  VisibleControl()->ShowWindow(SW_SHOW);
}

void CSourceTreeView::RefreshCurrentTree() {
  if (m_kind < 0 || m_kind > 2) return;
  const int kind = m_kind;
  m_loaded[kind] = false;
  Tree(kind).ShowWindow(SW_HIDE);
  m_kind = -1;
  showKind(kind);
}

void CSourceTreeView::fillLogList() {
  if (!m_logColumns) {
    int widths[2] = {-1, -1};
    if (ReadLogColumnWidths(widths) < 0 || widths[0] < 0 || widths[1] < 0) {
      CRect r;
      m_logs.GetClientRect(&r);
      widths[0] = widths[1] = r.Width() / 2;
    }
    m_logs.InsertColumn(0, "登録名", LVCFMT_LEFT, widths[0], 0);
    m_logs.InsertColumn(1, "実フォルダ名", LVCFMT_LEFT, widths[1], 1);
    m_logColumns = true;
  }
  m_logs.DeleteAllItems();
  m_logRow = -1;
  std::vector<CLogDefinition> definitions;
  ReadLogDefinitions(&definitions);
  for (const auto& d : definitions) {
    const int row = m_logs.InsertItem(LVIF_TEXT | LVIF_PARAM, m_logs.GetItemCount(), d.name.c_str(), 0, 0, 0,
                                      static_cast<LPARAM>(d.number));
    m_logs.SetItemText(row, 1, d.folder.c_str());
  }
}

void CSourceTreeView::ReloadLogList() {
  fillLogList();
  const int last = m_logs.GetItemCount() - 1;
  if (last >= 0) m_logs.SetItemState(last, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

int CSourceTreeView::SelectedLogRow(std::string* name, std::string* url, std::string* folder) const {
  if (name) *name = m_logName;
  if (url) *url = m_logUrl;
  if (folder) *folder = m_logFolder;
  return m_logRow;
}

void CSourceTreeView::GetSelectedPath(CString& text) {
  if (m_kind < 0 || m_kind > 2) return;
  CLWExtTreeCtrl& tree = Tree(m_kind);
  text = Fetch([&](char* b) { return tree.GetFullPath(b); });
}

void CSourceTreeView::GetSelectedURL(CString& text) {
  if (m_kind < 0 || m_kind > 2) return;
  CLWExtTreeCtrl& tree = Tree(m_kind);
  text = Fetch([&](char* b) { return tree.GetURL(b); });
}

int CSourceTreeView::GetSelectedLevel() { return m_kind == 0 ? m_browsers.GetLevel() : 1; }
int CSourceTreeView::GetSelectedSameSite() { return m_kind == 0 ? m_browsers.GetSameSite() : 1; }
int CSourceTreeView::GetItemType(int kind) { return kind == 2 ? m_files.GetItemType() : m_browsers.GetItemType(); }

void CSourceTreeView::GetMailUserName(CString& text) {
  text = Fetch([&](char* b) { return m_mailers.GetUserNameA(b); });
}
void CSourceTreeView::GetMailPassword(CString& text) {
  text = Fetch([&](char* b) { return m_mailers.GetPassword(b); });
}

bool CSourceTreeView::CanAddSelection() {
  switch (m_kind) {
    case 0: {
      const int type = m_browsers.GetItemType();
      return type >= 2 && type <= 5;
    }
    case 1:
      return m_mailers.GetSelectedItem() != nullptr;
    case 2: {
      if (m_files.GetItemType() != 2) return false;
      CString url;
      GetSelectedURL(url);
      return !url.IsEmpty();
    }
    case 3:
      return m_logRow >= 0;
    default:
      return false;
  }
}

void CSourceTreeView::UpdateButtons() {
  CKVTLDBDoc* doc = GetDocument();
  if (!doc) return;
  static const DocumentViews plain;
  const ViewState state = (doc->views ? doc->views : &plain)->State(*doc);
  m_add.EnableWindow(doc->CanAddSource(state));
  m_remove.EnableWindow(doc->IsEnabled(kRemoveSource, state));
}

BOOL CSourceTreeView::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  auto* hdr = reinterpret_cast<NMHDR*>(lParam);
  if (!hdr) return CView::OnNotify(wParam, lParam, result);
  switch (hdr->idFrom) {
    case kBrowserTreeId:
    case kMailTreeId:
    case kFileTreeId:
      if (hdr->code == TVN_BEGINDRAGA) {
        auto* tv = reinterpret_cast<NMTREEVIEWA*>(hdr);
        CLWExtTreeCtrl& tree = hdr->idFrom == kBrowserTreeId ? m_browsers : hdr->idFrom == kMailTreeId ? m_mailers
                                                                                                          : m_files;
        tree.SelectItem(tv->itemNew.hItem);
        BeginDrag(hdr->hwndFrom);
        *result = 0;
        return TRUE;
      }
      if (hdr->code == NM_RCLICK) {
        ShowContextMenu(hdr->hwndFrom);
        *result = TRUE;
        return TRUE;
      }
      if (hdr->code == TVN_ITEMEXPANDINGA || hdr->code == TVN_ITEMEXPANDEDA) {
        CLWExtTreeCtrl& tree = hdr->idFrom == kBrowserTreeId ? m_browsers : hdr->idFrom == kMailTreeId ? m_mailers
                                                                                                          : m_files;
        *result = tree.OnTreeNotify(static_cast<UINT>(hdr->idFrom), hdr);
        return TRUE;
      }
      break;
    case kTabId:
      if (hdr->code == TCN_SELCHANGE) {
        showKind(m_tabs.GetCurSel());
        m_tabs.SetFocus();
        *result = 0;
        return TRUE;
      }
      break;
    case kLogListId:
      if (hdr->code == LVN_ITEMCHANGED) {
        auto* n = reinterpret_cast<NMLISTVIEW*>(hdr);
        if ((n->uNewState & LVIS_SELECTED) && !(n->uOldState & LVIS_SELECTED) && n->iItem >= 0) {
          m_logRow = n->iItem;
          m_logName = static_cast<LPCSTR>(m_logs.GetItemText(n->iItem, 0));
          m_logFolder = static_cast<LPCSTR>(m_logs.GetItemText(n->iItem, 1));
          m_logUrl = "x-Log:///" + std::to_string(static_cast<int>(m_logs.GetItemData(n->iItem)));
        }
      } else if (hdr->code == NM_SETFOCUS || hdr->code == NM_KILLFOCUS) {
        if (m_logRow >= 0) m_logs.RedrawItems(m_logRow, m_logRow);
      } else if (hdr->code == LVN_BEGINDRAG) {
        BeginDrag(m_logs.m_hWnd);
      } else if (hdr->code == NM_RCLICK) {
        ShowContextMenu(m_logs.m_hWnd);
        *result = 0;
        return TRUE;
      }
      break;
    default:
      break;
  }
  return CView::OnNotify(wParam, lParam, result);
}

bool CSourceTreeView::BeginDrag(HWND from) {
  if (m_dragging || !CanAddSelection()) return false;
  CKVTLDBDoc* doc = GetDocument();
  static const DocumentViews plain;
  if (!doc || !doc->CanAddSource((doc->views ? doc->views : &plain)->State(*doc))) return false;
  m_dragging = true;
  m_dragFrom = from;
  SetCapture(m_hWnd);
  return true;
}

namespace {
// The box list view's source list under a screen point (the deepest window there).
bool OverSourceList(POINT screen) {
  HWND under = WindowFromPoint(screen);
  return under && GetDlgCtrlID(under) == 994;
}
}  // namespace

bool CSourceTreeView::EndDrag(POINT screen) {
  if (!m_dragging) return false;
  m_dragging = false;
  m_dragFrom = nullptr;
  if (GetCapture() == m_hWnd) ReleaseCapture();
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  if (!OverSourceList(screen)) return false;
  CWnd* frame = GetParentFrame();
  (frame ? frame : this)->SendMessage(WM_COMMAND, kAddSource);
  return true;
}

void CSourceTreeView::OnMouseMove(UINT flags, CPoint pt) {
  if (!m_dragging) return;
  POINT screen = pt;
  ClientToScreen(&screen);
  if (!(flags & MK_LBUTTON)) {
    // The button went up elsewhere: the drag ends without adding.
    m_dragging = false;
    if (GetCapture() == m_hWnd) ReleaseCapture();
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    return;
  }
  HCURSOR drop = LoadCursorA(AfxGetResourceHandle(), MAKEINTRESOURCEA(105));
  SetCursor(OverSourceList(screen) ? (drop ? drop : LoadCursorA(nullptr, IDC_ARROW)) : LoadCursorA(nullptr, IDC_CROSS));
}

void CSourceTreeView::OnLButtonUp(UINT, CPoint pt) {
  POINT screen = pt;
  ClientToScreen(&screen);
  EndDrag(screen);
}

LRESULT CSourceTreeView::OnColours(WPARAM, LPARAM) {
  m_tabImages.SetBkColor(GetSysColor(COLOR_BTNFACE));
  m_buttonImages.SetBkColor(GetSysColor(COLOR_BTNFACE));
  Invalidate();
  return 0;
}

void CSourceTreeView::OnDrawItem(int id, LPDRAWITEMSTRUCT draw) {
  if (id == static_cast<int>(kAddSourceKey)) drawButton(draw, 0);
  else if (id == static_cast<int>(kRemoveSourceKey)) drawButton(draw, 1);
  else if (id == static_cast<int>(kLogListId)) drawLogRow(draw);
}

void CSourceTreeView::drawButton(LPDRAWITEMSTRUCT draw, int image) {
  HDC dc = draw->hDC;
  RECT r = draw->rcItem;
  Fill(dc, r, GetSysColor(COLOR_BTNFACE));
  const bool pressed = (draw->itemState & ODS_SELECTED) != 0;
  const bool disabled = (draw->itemState & ODS_DISABLED) != 0;
  const bool focused = (draw->itemState & ODS_FOCUS) != 0;
  DrawEdge(dc, &r, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
  const int shift = pressed ? 1 : 0;
  const int x = (r.left + r.right - 38) / 2 + shift, y = (r.top + r.bottom - 38) / 2 + shift;
  ImageList_Draw(m_buttonImages, disabled ? image + 2 : image, dc, x, y, ILD_NORMAL);
  if (focused) {
    RECT inner = r;
    InflateRect(&inner, -4, -4);
    DrawFocusRect(dc, &inner);
    pel::gdi::UniqueBrush frame(CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME)));
    FrameRect(dc, &r, frame.get());
  }
}

void CSourceTreeView::drawLogRow(LPDRAWITEMSTRUCT draw) {
  HDC dc = draw->hDC;
  const int row = static_cast<int>(draw->itemID);
  HGDIOBJ old = BeginReportRow(*draw, m_logs.m_hWnd, GuiFont());
  int x = draw->rcItem.left;
  for (int c = 0; c < 2; ++c) {
    const int width = m_logs.GetColumnWidth(c);
    RECT cell{x + 2, draw->rcItem.top, x + width - 2, draw->rcItem.bottom};
    CString value = m_logs.GetItemText(row, c);
    DrawTextA(dc, value, -1, &cell, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
    x += width;
  }
  SelectObject(dc, old);
}

}  // namespace boxkeeper
