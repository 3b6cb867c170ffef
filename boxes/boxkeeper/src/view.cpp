#include "view.h"

#include <algorithm>
#include <cstring>

#include "frame.h"
#include "paint.h"
#include "gdi/gdi.h"
#include "boxmodel/settings.h"
#include "sourceview.h"
#include "user/menus.h"

namespace boxkeeper {

namespace {

constexpr int kInfoBarHeight = 26;
constexpr int kBoxColumnWidth = 80;
constexpr UINT kDetailsButtonId = 1;

int TextWidth(HDC dc, const std::string& text) {
  SIZE size{};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
  return size.cx;
}

}  // namespace

// ---- info bar

BEGIN_MESSAGE_MAP(CBoxInfoBar::DetailsButton, CButton)
  ON_WM_KEYDOWN()
END_MESSAGE_MAP()

void CBoxInfoBar::DetailsButton::OnKeyDown(UINT key, UINT, UINT) {
  if (key == 13 || key == 43) {
    PostMessage(BM_CLICK);
    return;
  }
  Default();
}

BEGIN_MESSAGE_MAP(CBoxInfoBar, CWnd)
  ON_WM_CREATE()
  ON_WM_PAINT()
END_MESSAGE_MAP()

BOOL CBoxInfoBar::Create(CWnd* parent, UINT id) {
  LPCSTR cls = AfxRegisterWndClass(0, LoadCursorA(nullptr, IDC_ARROW),
                                   reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_BTNFACE + 1)));
  return CWnd::Create(cls, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, CRect(0, 0, 0, 0), parent, id);
}

int CBoxInfoBar::OnCreate(LPCREATESTRUCT cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  if (!m_button.Create("詳細...", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | WS_DISABLED,
                       CRect(3, 3, 3 + 62, 3 + 18), this, kDetailsButtonId))
    return -1;
  m_button.SetFont(GuiFont(), FALSE);
  SetFont(GuiFont(), FALSE);
  return 0;
}

BOOL CBoxInfoBar::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == kDetailsButtonId && HIWORD(wParam) == BN_CLICKED) {
    GetParent()->PostMessage(WM_COMMAND, kProperties);
    return TRUE;
  }
  return CWnd::OnCommand(wParam, lParam);
}

void CBoxInfoBar::ShowBox(CInfoBox* box, BOOL repaint) {
  m_box = box;
  m_button.EnableWindow(box != nullptr);
  if (repaint) Invalidate();
}

void CBoxInfoBar::OnPaint() {
  CPaintDC paint(this);
  HDC dc = paint.m_hDC;
  CRect r;
  GetClientRect(&r);
  Fill(dc, r, GetSysColor(COLOR_BTNFACE));
  // The 3-D border: highlight top and left, shadow bottom and right.
  pel::gdi::UniquePen light(CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT)));
  pel::gdi::UniquePen dark(CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW)));
  HGDIOBJ old = SelectObject(dc, light.get());
  MoveToEx(dc, r.left, r.bottom - 1, nullptr);
  LineTo(dc, r.left, r.top);
  LineTo(dc, r.right - 1, r.top);
  SelectObject(dc, dark.get());
  LineTo(dc, r.right - 1, r.bottom - 1);
  LineTo(dc, r.left, r.bottom - 1);
  SelectObject(dc, old);
  if (!m_box) return;
  HGDIOBJ oldFont = SelectObject(dc, GuiFont());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  const std::string text = InfoBarText(*m_box);
  TextOutA(dc, 72, 5, text.c_str(), static_cast<int>(text.size()));
  SelectObject(dc, oldFont);
}

// ---- the view

IMPLEMENT_DYNCREATE(CKVTLDBView, CView)
BEGIN_MESSAGE_MAP(CKVTLDBView, CView)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_SIZE()
  ON_WM_TIMER()
  ON_WM_DRAWITEM()
  ON_WM_ERASEBKGND()
  ON_WM_CONTEXTMENU()
  ON_MESSAGE(WM_SYSCOLORCHANGE, OnColours)
END_MESSAGE_MAP()

LRESULT CKVTLDBView::OnColours(WPARAM, LPARAM) {
  m_large.SetBkColor(GetSysColor(COLOR_WINDOW));
  m_small.SetBkColor(GetSysColor(COLOR_WINDOW));
  Invalidate();
  return 0;
}

int CKVTLDBView::OnCreate(LPCREATESTRUCT cs) {
  if (CView::OnCreate(cs) == -1) return -1;
  ModifyStyle(0, WS_CLIPCHILDREN);
  const DWORD common = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_SINGLESEL | LVS_SHOWSELALWAYS;
  if (!m_boxes.Create(common | LVS_ICON, CRect(0, 0, 0, 0), this, kBoxListId)) return -1;
  if (!m_sources.Create(common | LVS_REPORT | LVS_OWNERDRAWFIXED, CRect(0, 0, 0, 0), this, kSourceListId)) return -1;
  if (!m_info.Create(this, 0)) return -1;
  m_large.Create(130, 32, 0, RGB(0, 255, 0));
  m_small.Create(131, 16, 0, RGB(255, 0, 255));
  m_large.SetBkColor(GetSysColor(COLOR_WINDOW));
  m_small.SetBkColor(GetSysColor(COLOR_WINDOW));
  m_boxes.SetImageList(&m_large, LVSIL_NORMAL);
  m_sources.SetImageList(&m_small, LVSIL_SMALL);
  m_font = GuiFont();
  m_boxes.SetFont(m_font, FALSE);
  m_sources.SetFont(m_font, FALSE);
  m_info.SetFont(m_font, FALSE);
  if (CKVTLDBDoc* doc = GetDocument()) doc->views = this;
  // The poll runs from the document's creation on, so the scheduler's progress shows by itself.
  SetTimer(kPollTimer, kPollMilliseconds);
  return 0;
}

void CKVTLDBView::OnDestroy() {
  KillTimer(kPollTimer);
  if (m_shown) {
    int widths[3];
    for (int c = 0; c < 3; ++c) widths[c] = m_sources.GetColumnWidth(c);
    WriteSourceColumnWidths(widths);
  }
  if (CKVTLDBDoc* doc = GetDocument(); doc && doc->views == this) doc->views = nullptr;
  CView::OnDestroy();
}

BOOL CKVTLDBView::OnEraseBkgnd(CDC* dc) {
  CRect r;
  GetClientRect(&r);
  Fill(dc->m_hDC, r, GetSysColor(COLOR_WINDOW));
  return TRUE;
}

void CKVTLDBView::OnInitialUpdate() {
  CView::OnInitialUpdate();
  if (m_shown) return;
  m_shown = true;
  static const char* const kHeads[3] = {"種類", "内容", "サブフォルダ"};
  static const int kFormats[3] = {LVCFMT_CENTER, LVCFMT_LEFT, LVCFMT_CENTER};
  int widths[3] = {-1, -1, -1};
  if (ReadSourceColumnWidths(widths) < 0 || widths[0] < 0) {
    // No stored widths: the frame takes its placement first, and the defaults follow its size.
    if (auto* frame = DYNAMIC_DOWNCAST(CMainFrame, GetParentFrame())) frame->TakeStoredPlacement();
    pel::gdi::WindowDC dc(m_sources.m_hWnd);
    HGDIOBJ old = SelectObject(dc.get(), m_font);
    widths[0] = TextWidth(dc.get(), kHeads[0]) + 15;
    widths[2] = TextWidth(dc.get(), kHeads[2]) + 15;
    SelectObject(dc.get(), old);
    CRect client;
    m_sources.GetClientRect(&client);
    widths[1] = std::max(client.Width() - widths[0] - widths[2], 0);
  }
  for (int c = 0; c < 3; ++c) m_sources.InsertColumn(c, kHeads[c], kFormats[c], widths[c], c);
  if (CKVTLDBDoc* doc = GetDocument()) {
    RefreshLists(15);
    OfferSchedulerAtStart(*doc);
  }
}

void CKVTLDBView::OnSize(UINT type, int cx, int cy) {
  CView::OnSize(type, cx, cy);
  Layout(cx, cy);
}

void CKVTLDBView::Layout(int width, int height) {
  if (!m_boxes.m_hWnd) return;
  if (width <= 0 || height <= 0) {
    CRect client;
    GetClientRect(&client);
    width = client.Width();
    height = client.Height();
  }
  const int listsHeight = std::max(height - kInfoBarHeight, 0);
  m_info.MoveWindow(0, listsHeight, width, kInfoBarHeight);
  int boxWidth = kBoxColumnWidth;
  m_boxes.MoveWindow(0, 0, boxWidth, listsHeight);
  // Icons that need more room than the client: the list widens by a scroll bar.
  RECT need{}, client{};
  m_boxes.SendMessage(LVM_GETVIEWRECT, 0, reinterpret_cast<LPARAM>(&need));
  m_boxes.GetClientRect(&client);
  if (need.right - need.left > client.right - client.left) {
    boxWidth += GetSystemMetrics(SM_CXVSCROLL);
    m_boxes.MoveWindow(0, 0, boxWidth, listsHeight);
  }
  m_sources.MoveWindow(boxWidth, 0, std::max(width - boxWidth, 0), listsHeight);
}

// ---- box rows

int CKVTLDBView::rowOfBox(int boxId) const {
  for (int i = 0; i < m_boxes.GetItemCount(); ++i)
    if (static_cast<int>(m_boxes.GetItemData(i)) == boxId) return i;
  return -1;
}

void CKVTLDBView::AddBoxRow(int boxId, BOOL select) {
  if (rowOfBox(boxId) < 0) {
    LVITEMA it{};
    it.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
    it.iItem = m_boxes.GetItemCount();
    it.pszText = LPSTR_TEXTCALLBACKA;
    it.iImage = I_IMAGECALLBACK;
    it.lParam = boxId;
    m_boxes.InsertItem(&it);
    SortBoxes();
  }
  if (select) SelectBoxRow(boxId);
}

void CKVTLDBView::SelectBoxRow(int boxId) {
  int row = rowOfBox(boxId);
  if (row >= 0) SelectRow(m_boxes, row);
}

void CKVTLDBView::UpdateBoxRowText(int boxId) {
  int row = rowOfBox(boxId);
  if (row >= 0) m_boxes.Update(row);
}

void CKVTLDBView::RemoveRow(CListCtrl& list, int row) {
  if (row < 0) list.DeleteAllItems();
  else list.DeleteItem(row);
}

void CKVTLDBView::SelectRow(CListCtrl& list, int row) {
  list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  list.EnsureVisible(row, FALSE);
}

void CKVTLDBView::RedrawBoxRows(int first, int last) {
  if (m_boxes.GetItemCount() == 0) return;
  m_boxes.RedrawItems(first, last);
  m_boxes.UpdateWindow();
}

void CKVTLDBView::RedrawSourceRows(int first, int last) {
  if (m_sources.GetItemCount() == 0) return;
  m_sources.RedrawItems(first, last);
  m_sources.UpdateWindow();
}

namespace {
int CALLBACK CompareBoxes(LPARAM a, LPARAM b, LPARAM data) {
  auto* doc = reinterpret_cast<CKVTLDBDoc*>(data);
  auto x = doc->boxes.find(static_cast<int>(a)), y = doc->boxes.find(static_cast<int>(b));
  if (x == doc->boxes.end() || y == doc->boxes.end()) return 0;
  return strcmp(x->second->record.Name, y->second->record.Name);
}

int CALLBACK CompareSources(LPARAM a, LPARAM b, LPARAM data) {
  auto* sort = reinterpret_cast<const SourceSort*>(data);
  auto* x = reinterpret_cast<const CBoxSource*>(a);
  auto* y = reinterpret_cast<const CBoxSource*>(b);
  return sort->Before(*x, *y) ? -1 : sort->Before(*y, *x) ? 1 : 0;
}
}  // namespace

void CKVTLDBView::SortBoxes() {
  if (CKVTLDBDoc* doc = GetDocument()) m_boxes.SortItems(CompareBoxes, reinterpret_cast<DWORD_PTR>(doc));
}

void CKVTLDBView::SortSources(int code) {
  if (code) m_sort.Click(code == 1 ? 0 : code == 2 ? 1 : 2);
  m_sources.SortItems(CompareSources, reinterpret_cast<DWORD_PTR>(&m_sort));
}

void CKVTLDBView::AddSourceRow(CBoxSource* source, BOOL select) {
  LVITEMA it{};
  it.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
  it.iItem = m_sources.GetItemCount();
  it.pszText = LPSTR_TEXTCALLBACKA;
  it.iImage = I_IMAGECALLBACK;
  it.lParam = reinterpret_cast<LPARAM>(source);
  const int row = m_sources.InsertItem(&it);
  SortSources(0);
  if (select && row >= 0) {
    LVFINDINFOA find{LVFI_PARAM, nullptr, reinterpret_cast<LPARAM>(source), {}, 0};
    const int at = m_sources.FindItem(&find);
    if (at >= 0) SelectRow(m_sources, at);
  }
}

void CKVTLDBView::UpdateSourceRow(CBoxSource* source) {
  LVFINDINFOA find{LVFI_PARAM, nullptr, reinterpret_cast<LPARAM>(source), {}, 0};
  const int at = m_sources.FindItem(&find);
  if (at >= 0) RedrawSourceRows(at, at);
}

void CKVTLDBView::fillBoxRows() {
  CKVTLDBDoc* doc = GetDocument();
  if (!doc) return;
  // Rows of boxes that are gone leave; new boxes come in.
  for (int i = m_boxes.GetItemCount() - 1; i >= 0; --i)
    if (!doc->boxes.count(static_cast<int>(m_boxes.GetItemData(i)))) m_boxes.DeleteItem(i);
  for (const auto& [id, box] : doc->boxes) AddBoxRow(id, FALSE);
  if (doc->currentBox) SelectBoxRow(doc->currentBox->id);
}

void CKVTLDBView::fillSourceRows() {
  m_sources.DeleteAllItems();
  CKVTLDBDoc* doc = GetDocument();
  if (!doc || !doc->currentBox) return;
  for (const auto& source : doc->currentBox->sources) AddSourceRow(source.get(), source.get() == doc->currentSource);
}

void CKVTLDBView::RefreshLists(int hint) {
  CKVTLDBDoc* doc = GetDocument();
  if (!doc || !m_boxes.m_hWnd) return;
  if (hint & 7) fillBoxRows();
  if (hint & 1) RedrawBoxRows(0, m_boxes.GetItemCount() - 1);
  if (hint & 4) m_info.ShowBox(doc->currentBox, TRUE);
  if (hint & 8) fillSourceRows();
}

void CKVTLDBView::BoxRemoved(int boxId) {
  int row = rowOfBox(boxId);
  if (row < 0) return;
  m_boxes.DeleteItem(row);
  const int count = m_boxes.GetItemCount();
  CKVTLDBDoc* doc = GetDocument();
  if (count > 0 && doc) {
    const int next = std::min(row, count - 1);
    SelectRow(m_boxes, next);
    doc->SelectBox(static_cast<int>(m_boxes.GetItemData(next)));
  } else if (doc) {
    m_info.ClearBox(TRUE);
    m_sources.DeleteAllItems();
  }
}

int CKVTLDBView::PaneOf(HWND hwnd) const {
  if (!hwnd) return -1;
  if (hwnd == m_boxes.m_hWnd) return 0;
  if (hwnd == m_info.m_button.m_hWnd) return 1;
  if (hwnd == m_sources.m_hWnd) return 2;
  return -1;
}

HWND CKVTLDBView::PaneWindow(int pane) const {
  return pane == 0 ? m_boxes.m_hWnd : pane == 1 ? m_info.m_button.m_hWnd : pane == 2 ? m_sources.m_hWnd : nullptr;
}

int CKVTLDBView::NextPane(int pane, bool forward) const {
  int next = pane < 0 ? (forward ? 0 : 2) : pane + (forward ? 1 : -1);
  if (next == 1 && !::IsWindowEnabled(m_info.m_button.m_hWnd)) next += forward ? 1 : -1;
  return next >= 0 && next <= 2 ? next : -1;
}

bool CKVTLDBView::HasSelectedBox() const { return m_boxes.GetNextItem(-1, LVNI_SELECTED) >= 0; }
bool CKVTLDBView::HasSelectedSource() const { return m_sources.GetNextItem(-1, LVNI_SELECTED) >= 0; }

void CKVTLDBView::EnableDetailsButton() { m_info.Button().EnableWindow(HasSelectedBox()); }

bool CKVTLDBView::CanRemoveSource() const {
  CKVTLDBDoc* doc = GetDocument();
  return doc && doc->IsEnabled(kRemoveSource, State(*doc));
}

ViewState CKVTLDBView::State(const CKVTLDBDoc&) const {
  ViewState v;
  v.boxRowSelected = HasSelectedBox();
  v.sourceRows = m_sources.GetItemCount();
  v.sourceSelected = HasSelectedSource();
  auto* frame = DYNAMIC_DOWNCAST(CMainFrame, GetParentFrame());
  CSourceTreeView* tree = frame ? frame->SourceView() : nullptr;
  v.sourceTreeShown = frame && frame->IsSourceColumnShown();
  v.treeItemAddable = tree && v.sourceTreeShown && tree->CanAddSelection();
  HWND focus = ::GetFocus();
  if (!focus) v.focus = Focus::kNone;
  else if (focus == m_sources.m_hWnd) v.focus = Focus::kSourceList;
  else if (tree && tree->IsTreeOrList(focus)) v.focus = Focus::kSourceTree;
  else if (tree && tree->IsButton(focus)) v.focus = Focus::kTreeButtons;
  else v.focus = Focus::kOther;
  return v;
}

bool CKVTLDBView::Selection(TreeSelection* out) {
  auto* frame = DYNAMIC_DOWNCAST(CMainFrame, GetParentFrame());
  CSourceTreeView* tree = frame && frame->IsSourceColumnShown() ? frame->SourceView() : nullptr;
  if (!tree || !tree->CanAddSelection()) return false;
  const int kind = tree->GetSourceKind();
  if (kind == sourcepath::kKindLog) {
    TreeSelection s;
    s.tree = kind;
    std::string folder;
    if (tree->SelectedLogRow(&s.name, &s.address, &folder) < 0 || s.address.empty()) return false;
    *out = s;
    return true;
  }
  if (kind < sourcepath::kKindWeb || kind > sourcepath::kKindFolder) return false;
  return SelectionFromTree(tree->Tree(kind).SelectedModel(), kind, out);
}

void CKVTLDBView::TitleChanged(const std::string&) {
  if (CFrameWnd* frame = GetParentFrame()) frame->OnUpdateFrameTitle(TRUE);
}

void CKVTLDBView::Poll() {
  CKVTLDBDoc* doc = GetDocument();
  if (!doc) return;
  const int bits = PollRegistry(*doc);
  if (bits) {
    if (bits & 2) {
      // The box of the selected row, searched from the last row up, becomes current.
      CInfoBox* selected = nullptr;
      for (int i = m_boxes.GetItemCount() - 1; i >= 0 && !selected; --i)
        if (m_boxes.GetItemState(i, LVIS_SELECTED) & LVIS_SELECTED) {
          auto it = doc->boxes.find(static_cast<int>(m_boxes.GetItemData(i)));
          if (it != doc->boxes.end()) selected = it->second.get();
        }
      doc->currentBox = selected;
      m_info.ShowBox(selected, TRUE);
    }
    RedrawBoxRows(0, m_boxes.GetItemCount() - 1);
    RedrawSourceRows(0, m_sources.GetItemCount() - 1);
    m_info.Invalidate();
  }
  if (auto* frame = DYNAMIC_DOWNCAST(CMainFrame, GetParentFrame())) frame->UpdateScheduleMenu();
}

void CKVTLDBView::OnTimer(UINT_PTR id) {
  if (id == kPollTimer) Poll();
}

// ---- notifications and drawing

BOOL CKVTLDBView::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  auto* hdr = reinterpret_cast<NMHDR*>(lParam);
  CKVTLDBDoc* doc = GetDocument();
  if (!hdr || !doc || (hdr->idFrom != kBoxListId && hdr->idFrom != kSourceListId))
    return CView::OnNotify(wParam, lParam, result);
  const bool boxes = hdr->idFrom == kBoxListId;
  switch (hdr->code) {
    case LVN_GETDISPINFOA: {
      auto* d = reinterpret_cast<NMLVDISPINFOA*>(hdr);
      if (boxes) {
        auto it = doc->boxes.find(static_cast<int>(d->item.lParam));
        if (it == doc->boxes.end()) break;
        if ((d->item.mask & LVIF_TEXT) && d->item.pszText && d->item.cchTextMax > 0) {
          strncpy(d->item.pszText, it->second->record.Name, static_cast<size_t>(d->item.cchTextMax) - 1);
          d->item.pszText[d->item.cchTextMax - 1] = '\0';
        }
        if (d->item.mask & LVIF_IMAGE) d->item.iImage = BoxIconIndex(*it->second);
      } else {
        auto* source = reinterpret_cast<CBoxSource*>(d->item.lParam);
        if (!source) break;
        if (d->item.mask & LVIF_IMAGE) d->item.iImage = source->kind;
        if ((d->item.mask & LVIF_TEXT) && d->item.pszText && d->item.cchTextMax > 0) {
          std::string text = d->item.iSubItem == 1 ? source->name
                             : d->item.iSubItem == 2 ? (source->subfolders ? "○" : "×")
                                                     : "";
          strncpy(d->item.pszText, text.c_str(), static_cast<size_t>(d->item.cchTextMax) - 1);
          d->item.pszText[d->item.cchTextMax - 1] = '\0';
        }
      }
      *result = 0;
      return TRUE;
    }
    case LVN_ITEMCHANGED: {
      auto* n = reinterpret_cast<NMLISTVIEW*>(hdr);
      const bool gained = (n->uNewState & LVIS_FOCUSED) && !(n->uOldState & LVIS_FOCUSED);
      if (gained && n->iItem >= 0) {
        if (boxes) {
          doc->SelectBox(static_cast<int>(m_boxes.GetItemData(n->iItem)));
        } else {
          doc->SelectSource(reinterpret_cast<CBoxSource*>(m_sources.GetItemData(n->iItem)));
        }
      }
      *result = 0;
      return TRUE;
    }
    case LVN_COLUMNCLICK:
      if (!boxes && m_sources.GetItemCount() > 1) {
        const int column = reinterpret_cast<NMLISTVIEW*>(hdr)->iSubItem;
        SortSources(column == 0 ? 1 : column == 1 ? 2 : 4);
      }
      *result = 0;
      return TRUE;
    case NM_RCLICK: {
      POINT pt = reinterpret_cast<NMLISTVIEW*>(hdr)->ptAction;  // in the list's client
      ::ClientToScreen(hdr->hwndFrom, &pt);
      ShowContextMenu(hdr->hwndFrom, pt, false);
      *result = 0;
      return TRUE;
    }
    case NM_SETFOCUS:
    case NM_KILLFOCUS:
      if (!boxes) {
        const int focused = m_sources.GetNextItem(-1, LVNI_FOCUSED);
        if (focused >= 0) RedrawSourceRows(focused, focused);
      }
      break;
    default:
      break;
  }
  return CView::OnNotify(wParam, lParam, result);
}

pel::user::UniqueMenu CKVTLDBView::PrepareContextMenu(HWND list) {
  CKVTLDBDoc* doc = GetDocument();
  const bool boxes = list == m_boxes.m_hWnd;
  if (!doc || (!boxes && list != m_sources.m_hWnd)) return {};
  pel::user::UniqueMenu menu(LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(boxes ? 129 : 134)));
  if (!menu) menu.reset(LoadMenuA(nullptr, MAKEINTRESOURCEA(boxes ? 129 : 134)));
  HMENU popup = menu ? GetSubMenu(menu.get(), 0) : nullptr;
  if (!popup) return {};
  auto grey = [popup](UINT id, bool off) { EnableMenuItem(popup, id, MF_BYCOMMAND | (off ? MF_GRAYED : MF_ENABLED)); };
  if (boxes) {
    const bool selected = HasSelectedBox() && doc->currentBox;
    grey(kProperties, !selected);
    grey(kExportRegistration, !selected);
    grey(kImportRegistration, !selected || doc->currentBox->locked);
  } else {
    const ViewState state = State(*doc);
    grey(kChangeCollection, !doc->IsEnabled(kChangeCollection, state));
    grey(kRemoveSource, !doc->IsEnabled(kRemoveSource, state));
  }
  // The caller keeps the pop-up; its bar goes.
  RemoveMenu(menu.get(), 0, MF_BYPOSITION);
  return pel::user::UniqueMenu(popup);
}

void CKVTLDBView::ShowContextMenu(HWND list, POINT screen, bool keyboard) {
  pel::user::UniqueMenu popup = PrepareContextMenu(list);
  if (!popup) return;
  if (keyboard) {
    // The focused row's centre, not right of the client's centre; else the client's centre.
    RECT client{};
    ::GetClientRect(list, &client);
    POINT at{(client.left + client.right) / 2, (client.top + client.bottom) / 2};
    CListCtrl& ctrl = list == m_boxes.m_hWnd ? m_boxes : m_sources;
    const int row = ctrl.GetNextItem(-1, LVNI_FOCUSED);
    RECT r{};
    if (row >= 0 && ctrl.GetItemRect(row, &r, LVIR_BOUNDS))
      at = {std::min((r.left + r.right) / 2, at.x), (r.top + r.bottom) / 2};
    ::ClientToScreen(list, &at);
    screen = at;
  }
  CWnd* owner = GetParentFrame();
  TrackPopupMenu(popup.get(), TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, 0,
                 owner ? owner->m_hWnd : m_hWnd, nullptr);
}

void CKVTLDBView::OnContextMenu(CWnd* wnd, CPoint pt) {
  HWND list = wnd ? wnd->m_hWnd : nullptr;
  if (list != m_boxes.m_hWnd && list != m_sources.m_hWnd) return;
  const bool keyboard = pt.x == -1 && pt.y == -1;
  ShowContextMenu(list, pt, keyboard);
}

std::string CKVTLDBView::CellText(const std::string& text, int width) {
  pel::gdi::WindowDC dc(m_sources.m_hWnd);
  HGDIOBJ old = SelectObject(dc.get(), m_font);
  std::string shown = FitCellText(text, width, [&dc](const std::string& s) { return TextWidth(dc.get(), s); });
  SelectObject(dc.get(), old);
  return shown;
}

void CKVTLDBView::OnDrawItem(int id, LPDRAWITEMSTRUCT draw) {
  if (id == static_cast<int>(kSourceListId)) drawSourceRow(draw);
}

void CKVTLDBView::drawSourceRow(LPDRAWITEMSTRUCT draw) {
  auto* source = reinterpret_cast<CBoxSource*>(draw->itemData);
  if (!source) source = reinterpret_cast<CBoxSource*>(m_sources.GetItemData(static_cast<int>(draw->itemID)));
  if (!source) return;
  HDC dc = draw->hDC;
  const bool selected = (draw->itemState & ODS_SELECTED) != 0;
  HGDIOBJ oldFont = BeginReportRow(*draw, m_sources.m_hWnd, m_font);
  int x = draw->rcItem.left;
  for (int c = 0; c < 3; ++c) {
    const int width = m_sources.GetColumnWidth(c);
    RECT cell{x, draw->rcItem.top, x + width, draw->rcItem.bottom};
    if (c == 0) {
      const int ix = cell.left + (width - 16) / 2, iy = cell.top + (cell.bottom - cell.top - 16) / 2;
      ImageList_Draw(m_small, source->kind, dc, ix, iy, selected ? ILD_SELECTED : ILD_NORMAL);
    } else {
      std::string value = SourceCellText(*source, c);
      LVCOLUMNA column{};
      column.mask = LVCF_FMT;
      m_sources.GetColumn(c, &column);
      const UINT align = (column.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT    ? DT_RIGHT
                         : (column.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER ? DT_CENTER
                                                                              : DT_LEFT;
      RECT inner{cell.left + 2, cell.top, cell.right - 2, cell.bottom};
      value = FitCellText(value, inner.right - inner.left, [dc](const std::string& s) { return TextWidth(dc, s); });
      DrawTextA(dc, value.c_str(), static_cast<int>(value.size()), &inner,
                DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | align);
    }
    x += width;
  }
  SelectObject(dc, oldFont);
}

}  // namespace boxkeeper
