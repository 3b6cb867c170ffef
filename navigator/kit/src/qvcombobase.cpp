// What both combos share: the field, the drop button, the popup and the open list's rules.
#include <algorithm>
#include <cstring>

#include "gdi/owned.h"
#include "qvkit/qvcombo.h"
#include "qvkit/qvdropplace.h"
#include "qvkit/qvutil.h"
#include "sundries32/sundries32.h"
#include "user/messages.h"
#include "user/user.h"

namespace {
// Mouse coordinates are signed 16-bit values. While the list holds the capture the pointer can be
// left of or above the control, so a low word of 0xFFFB has to become -5 and not 65531.
POINT PointOf(LPARAM l) { return POINT{static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l))}; }
}  // namespace

CQvComboBase::CQvComboBase() = default;

// Only the button is deleted here. The popup is left to the derived class, which deletes it in its
// own destructor.
CQvComboBase::~CQvComboBase() { delete button_; }

// A limit below 1 is ignored and the old one stays, because GetDropHeight multiplies a line's
// height by it. ShowDropList copies the limit to the list again at each opening.
void CQvComboBase::SetLineLimit(int lines) {
  if (lines < 1) return;
  lineLimit_ = lines;
  if (List()) List()->lineLimit = lines;
}

LRESULT CQvComboBase::CtrlOnMnemonic(MSG*) {
  if (!IsOpen()) OpenDropList();
  return 0;
}

// The handle still belongs to the parent and must not be deleted here. Null comes back without a
// window or a parent, and also when the parent answers that it uses the system font.
HFONT CQvComboBase::ParentFont() const {
  HWND parent = m_hWnd ? ::GetParent(m_hWnd) : nullptr;
  return parent ? reinterpret_cast<HFONT>(::SendMessageA(parent, WM_GETFONT, 0, 0)) : nullptr;
}

// ------------------------------------------------------------------------------- geometry

RECT CQvComboBase::GetButtonRect() {
  RECT c{0, 0, 0, 0};
  if (m_hWnd) ::GetClientRect(m_hWnd, &c);
  // With a client area of 100 by 20 and a scroll bar width of 17, this gives left 81, top 2, right
  // 98, bottom 18.
  return RECT{c.right - 2 - GetSystemMetrics(SM_CXVSCROLL), c.top + 2, c.right - 2, c.bottom - 2};
}

RECT CQvComboBase::GetFieldRect() {
  RECT c{0, 0, 0, 0};
  if (m_hWnd) ::GetClientRect(m_hWnd, &c);
  RECT f{c.left + GetLeftFrame(), c.top + GetTopFrame(), c.right - GetRightFrame(), c.bottom - GetBottomFrame()};
  // The field gives up one pixel less than a scroll bar's width, so with a width of 17 its right
  // edge moves in by 16.
  f.right -= GetSystemMetrics(SM_CXVSCROLL) - 1;
  return f;
}

// The right and bottom edges count as outside. Without a window the rectangle stays empty and no
// point is inside.
bool CQvComboBase::Inside(int x, int y) const {
  RECT c{0, 0, 0, 0};
  if (m_hWnd) ::GetClientRect(m_hWnd, &c);
  return x >= c.left && x < c.right && y >= c.top && y < c.bottom;
}

// Takes a point in this control's client coordinates and goes through screen coordinates to reach
// the popup's. The output is written only when the answer is true; on false the caller's point
// keeps its old value, and OnMouseMove then converts it by itself.
bool CQvComboBase::OverList(int x, int y, POINT* inList) const {
  if (!popup_ || !popup_->m_hWnd || !m_hWnd) return false;
  POINT p{x, y};
  ::ClientToScreen(m_hWnd, &p);
  RECT w;
  ::GetWindowRect(popup_->m_hWnd, &w);
  if (p.x < w.left || p.x >= w.right || p.y < w.top || p.y >= w.bottom) return false;
  ::ScreenToClient(popup_->m_hWnd, &p);
  *inList = p;
  return true;
}

int CQvComboBase::GetDropWidth() {
  if (!m_hWnd) return 0;
  RECT c;
  ::GetClientRect(m_hWnd, &c);
  return QvDropListWidth(c.right - c.left, widest_, GetCount(), lineLimit_, GetSystemMetrics(SM_CXVSCROLL));
}

// Each line is as high as the inside of the field, and an empty list still gets one line. With an
// inner height of 16, 20 items and a limit of 8, the result is 16 * 8 = 128 plus the two list
// frames.
int CQvComboBase::GetDropHeight() {
  RECT c{0, 0, 0, 0};
  if (m_hWnd) ::GetClientRect(m_hWnd, &c);
  const int inner = c.bottom - c.top - GetTopFrame() - GetBottomFrame();
  if (inner < 0) return 0;
  const int n = GetCount();
  const int k = n ? std::min(n, lineLimit_) : 1;
  return inner * k + GetListFrame3() + GetListFrame4();
}

// ------------------------------------------------------------------------------- selection

int CQvComboBase::NumberOf(CqvListItem* item) {
  // The result counts from 0 and is -1 for no item, so callers that report numbers from 1 add 1
  // and get 0 for none.
  if (!item || !List()) return -1;
  List()->Model()->IndexOf(item);  // brings the numbers up to date
  return item->index;
}

// Changes the selection without telling anyone. Code that wants the change reported goes through
// OnSelChange instead.
void CQvComboBase::SetSelItem(CqvListItem* item) {
  if (List()) List()->SetSelectionItem(item);
  Repaint();
}

CqvListItem* CQvComboBase::GetSelItem() { return List() ? List()->SelectionItem() : nullptr; }

int CQvComboBase::GetCurSel() { return IsListEmpty() ? -1 : List()->GetCurNumber(); }

void CQvComboBase::EnsureListCurrentVisible() {
  if (List()) List()->ScrollCurrentIntoView();
}

// The button is made on first use, so drawing without a window and messages that arrive before
// OnCreate both find one.
CQvDropButton* CQvComboBase::GetDropButton() {
  if (!button_) button_ = new CQvDropButton;
  return button_;
}

// ------------------------------------------------------------------------------- opening

void CQvComboBase::ShowDropList(int x, int y, int width, int height) {
  if (!popup_) return;
  popup_->SetComboWindow(m_hWnd);
  List()->lineLimit = lineLimit_;
  // The rectangle is recorded only after the popup was really shown, so a failed attempt leaves
  // the previous one for CB_GETDROPPEDCONTROLRECT.
  if (!popup_->ShowAt(x, y, width, height)) return;
  dropRect_ = RECT{x, y, x + width, y + height};
}

void CQvComboBase::OpenDropList() {
  if (!m_hWnd || !popup_) return;
  // The focus has to be here before the list opens, because losing it is what makes OnKillFocus
  // close the list.
  if (::GetFocus() != m_hWnd) ::SetFocus(m_hWnd);
  // This hook runs before anything is measured, so items added in it still count in the height and
  // width below.
  OnBeforeDropDown();
  // kNotYetOver stays set until the pointer first enters the list. kChanged is cleared so that
  // ChangedBit tells only of changes made during this opening.
  state_ |= kOpen | kNotYetOver;
  state_ &= ~kChanged;
  // The primary screen's size is the fallback. It is replaced when the DC's clip box can be read
  // and is not empty.
  RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (pel::gdi::WindowDC dc(nullptr); dc) {
    RECT box;
    if (GetClipBox(dc.get(), &box) != RGN_ERROR && box.right > box.left) screen = box;
  }
  RECT control;
  ::GetWindowRect(m_hWnd, &control);
  const int height = GetDropHeight();
  const RECT at = QvPlaceDropList(screen, control, GetDropWidth(), height);
  ShowDropList(at.left, at.top, at.right - at.left, height);
  // Scrolling to the chosen item comes after ShowDropList, which has just handed the line limit to
  // the list.
  if (CqvListItem* chosen = GetSelItem()) List()->Layout()->EnsureVisible(chosen);
  // The capture is taken last. From then on mouse messages come to this control even over the
  // popup, and the handlers below pass them on through OverList.
  OnAfterDropDown();
  ::SetCapture(m_hWnd);
}

// notify is handed to OnCloseUp. A commit of 1 makes the highlighted item the selection; otherwise
// the highlight goes back to the item that was selected.
void CQvComboBase::CloseDropList(int notify, int commit) {
  // Only the control's own capture is released; one that another window has taken in the meantime
  // stays.
  if (m_hWnd && ::GetCapture() == m_hWnd) ::ReleaseCapture();
  if (popup_) popup_->Hide();
  // The open bit goes before any hook runs, so OnSelChange and OnCloseUp already find IsOpen()
  // false and draw or react as for a closed combo.
  state_ &= ~(kOpen | kNotYetOver);
  CQvDropListView* list = List();
  CqvListItem* cur = list ? list->Current() : nullptr;
  bool committed = commit == 1;
  // An empty list has nothing to commit, and its closing is reported as no change whatever the
  // caller passed.
  if (IsListEmpty()) {
    notify = 0;
    committed = false;
  }
  if (!committed) {
    // GetSelItem answers null when there is no list, so the list pointer is valid inside this
    // branch.
    if (CqvListItem* chosen = GetSelItem()) list->OnCurrentChange(cur, chosen, TRUE);
  } else if (!(state_ & kEscaped)) {
    // An Escape leaves the choice the moves made, and the highlight where it is.
    if (GetSelItem() != cur) OnSelChange(GetSelItem(), cur);
  }
  OnCloseUp(notify);
  // Cleared after the hooks, since a commit through OnSelChange can set kChanged once more and it
  // must not last beyond this closing.
  state_ &= ~(kChanged | kEscaped);
  ReleaseDropButton();
}

// Feeds the button a made-up release one pixel inside its corner. While the list is open the real
// release may go to the list or land elsewhere, and the button would otherwise stay pressed.
void CQvComboBase::ReleaseDropButton() {
  if (!button_) return;
  const RECT r = button_->GetRect();
  LRESULT ignored = 0;
  button_->HandleMessage(WM_LBUTTONUP, 0, MAKELPARAM(r.left + 1, r.top + 1), &ignored);
}

void CQvComboBase::ToggleDropList() {
  if (!IsOpen())
    OpenDropList();
  else
    CloseDropList(ChangedBit(), 0);
}

// Enter works both ways: it commits the highlighted item in an open list and opens a closed one.
void CQvComboBase::OnListEnter(CqvListItem*, CqvListItem*, int) {
  if (IsOpen())
    CloseDropList(ChangedBit(), 1);
  else
    OpenDropList();
}

void CQvComboBase::OnListEscape(int) {
  if (!IsOpen()) return;
  // The flag works together with the commit of 1 below. The 1 skips the branch that puts the
  // highlight back, and kEscaped skips the one that commits, so neither is done.
  state_ |= kEscaped;
  CloseDropList(0, 1);
}

// The selection follows the highlight while the list is still open, so a later close without
// commit goes back to the last item moved to and not to the one chosen at opening.
void CQvComboBase::OnListMove(CqvListItem*, CqvListItem* n, int changed) {
  if (changed) OnSelChange(GetSelItem(), n);
}

void CQvComboBase::OnListClick(CqvListItem*, CqvListItem*, int changed) {
  if (IsOpen()) CloseDropList(changed, 1);
}

// ------------------------------------------------------------------------------- drawing

void CQvComboBase::DrawFieldFrame(HDC dc, const RECT& rect, const RECT&) {
  QvListDraw3dRect(dc, rect, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
  const RECT inner{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
  QvListDraw3dRect(dc, inner, GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_BTNFACE));
}

void CQvComboBase::UpdateButtonColors() {
  CQvDropButton* b = GetDropButton();
  // Without a window the control counts as enabled.
  const bool enabled = !m_hWnd || ::IsWindowEnabled(m_hWnd);
  b->arrowColor = GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_BTNSHADOW);
  b->faceColor = GetSysColor(COLOR_BTNFACE);
}

void CQvComboBase::Draw(HDC dc, const RECT& rect, const RECT& clip) {
  DrawFieldFrame(dc, rect, clip);
  CQvDropButton* b = GetDropButton();
  if (!m_hWnd) {
    // Painting into a foreign DC: the button from the field's inner rectangle, relative to the
    // rectangle's corner as the button is drawn from there.
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    const RECT inner{GetLeftFrame(), GetTopFrame(), w - GetRightFrame(), h - GetBottomFrame()};
    // The button's rectangle is relative to the corner of the drawn area. For an area of 100 by 20
    // with frames of 2 and a scroll bar width of 17, it becomes left 82, top 1, right 99, bottom
    // 18.
    b->SetRect(RECT{inner.right - GetSystemMetrics(SM_CXVSCROLL) + 1, inner.top - 1, inner.right + 1, inner.bottom});
  }
  // The colours are read again at each drawing, so a change of the enabled state or of the system
  // colours shows with the next paint.
  UpdateButtonColors();
  const RECT br = b->GetRect();
  if (br.right > br.left && br.bottom > br.top) {
    POINT old;
    // The origin is moved by an offset and not set outright, so an origin the caller's DC already
    // has is kept. The old one is put back after the button is drawn.
    OffsetViewportOrgEx(dc, rect.left, rect.top, &old);
    b->Draw(dc);
    SetViewportOrgEx(dc, old.x, old.y, nullptr);
  }
  if (IsOpen() && popup_ && popup_->m_hWnd) ::InvalidateRect(popup_->m_hWnd, nullptr, TRUE);
}

// ------------------------------------------------------------------------------- messages

int CQvComboBase::OnCreate(CREATESTRUCTA* create) {
  // A null argument comes from PreSubclassWindow, where the window already exists and has no
  // creation message to pass on. The -1 makes the creation fail.
  if (create && Default(WM_CREATE, 0, reinterpret_cast<LPARAM>(create)) == -1) return -1;
  GetDropButton()->Attach(m_hWnd, QV_COMBO_BUTTON_ID, GetButtonRect());
  if (popup_) popup_->SetComboWindow(m_hWnd);
  return 0;
}

void CQvComboBase::PreSubclassWindow() {
  OnCreate(nullptr);
  CQvCtrlWnd::PreSubclassWindow();
}

LRESULT CQvComboBase::OnSize(UINT type, int cx, int cy) {
  const LRESULT r = Default(WM_SIZE, type, MAKELPARAM(cx, cy));
  // The button's place is derived from the client area, so it has to be worked out again after
  // each change of size.
  GetDropButton()->SetRect(GetButtonRect());
  return r;
}

// The replaced context is kept only when it is not null. A second focus message, with the input
// method already off, therefore doesn't overwrite the saved one, which OnKillFocus puts back.
LRESULT CQvComboBase::OnSetFocus(HWND previous) {
  // The input method stays off while the combo has the focus.
  if (HIMC old = ImmAssociateContext(m_hWnd, nullptr)) savedContext_ = old;
  return Default(WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
}

LRESULT CQvComboBase::OnKillFocus(HWND next) {
  HIMC now = ImmGetContext(m_hWnd);
  if (savedContext_ && now != savedContext_) ImmAssociateContext(m_hWnd, savedContext_);
  // ImmGetContext has to be paired with a release, whether or not the saved context was put back.
  if (now) ImmReleaseContext(m_hWnd, now);
  const LRESULT r = Default(WM_KILLFOCUS, reinterpret_cast<WPARAM>(next), 0);
  // Moving the focus away closes the list without a commit, so an item that is merely highlighted
  // is not taken.
  if (IsOpen()) CloseDropList(ChangedBit(), 0);
  return r;
}

LRESULT CQvComboBase::OnLButtonDown(UINT flags, int x, int y) { return Press(WM_LBUTTONDOWN, flags, x, y); }

// Handles single and double clicks alike. A press on the control opens or closes the list, one
// over the popup is passed to it in its own coordinates, and one elsewhere may close it.
LRESULT CQvComboBase::Press(UINT msg, UINT flags, int x, int y) {
  const bool dbl = msg == WM_LBUTTONDBLCLK;
  if (::GetFocus() != m_hWnd) ::SetFocus(m_hWnd);
  if (Inside(x, y)) {
    if (!IsOpen()) {
      // The default handling runs while the list is still closed, so the capture that OpenDropList
      // takes comes after it.
      DefaultMouse(msg, flags, x, y);
      OpenDropList();
    } else {
      CloseDropList(ChangedBit(), 0);
    }
    return 0;
  }
  if (!IsOpen()) return dbl ? DefaultMouse(msg, flags, x, y) : 0;
  POINT p;
  if (IsListEmpty()) {
    CloseDropList(0, 0);
  } else if (OverList(x, y, &p)) {
    if (dbl)
      popup_->ListDblClk(flags, p.x, p.y);
    else
      popup_->ListLButtonDown(flags, p.x, p.y);
  } else if (state_ & kNotYetOver) {
    CloseDropList(ChangedBit(), 0);
  }
  return 0;
}

LRESULT CQvComboBase::OnLButtonUp(UINT flags, int x, int y) {
  if (IsOpen() && popup_) List()->StopScrollTimers();
  LRESULT r = 0;
  POINT p;
  if (!IsOpen()) {
    r = DefaultMouse(WM_LBUTTONUP, flags, x, y);
  } else if (!Inside(x, y) && OverList(x, y, &p)) {
    popup_->ListLButtonUp(flags, p.x, p.y);
  } else if (!(state_ & kNotYetOver)) {
    CloseDropList(ChangedBit(), 0);
  } else {
    r = DefaultMouse(WM_LBUTTONUP, flags, x, y);
  }
  // The handling above may have cost the control its capture. It is taken again only if the list
  // is still open, as a click in the list may have closed it.
  if (IsOpen()) ::SetCapture(m_hWnd);
  return r;
}

LRESULT CQvComboBase::OnLButtonDblClk(UINT flags, int x, int y) { return Press(WM_LBUTTONDBLCLK, flags, x, y); }

LRESULT CQvComboBase::OnMouseMove(UINT flags, int x, int y) {
  if (!IsOpen()) return Inside(x, y) ? DefaultMouse(WM_MOUSEMOVE, flags, x, y) : 0;
  POINT p{0, 0};
  const bool over = OverList(x, y, &p);
  // The first move over the list only clears the flag below; forwarding starts with the move after
  // it.
  if (!(state_ & kNotYetOver)) {
    // Points outside the popup are forwarded too, converted to its coordinates, so y can be
    // negative when the pointer is above it.
    if (!over && popup_->m_hWnd) {
      p = POINT{x, y};
      ::ClientToScreen(m_hWnd, &p);
      ::ScreenToClient(popup_->m_hWnd, &p);
    }
    popup_->ListMouseMove(flags, p.x, p.y);
  }
  if (over) state_ &= ~kNotYetOver;
  return 0;
}

LRESULT CQvComboBase::OnRButtonDown(UINT flags, int x, int y) {
  return IsOpen() ? 0 : DefaultMouse(WM_RBUTTONDOWN, flags, x, y);
}

LRESULT CQvComboBase::OnRButtonUp(UINT flags, int x, int y) {
  if (!IsOpen()) return DefaultMouse(WM_RBUTTONUP, flags, x, y);
  List()->StopScrollTimers();
  ::SetCapture(m_hWnd);
  return 0;
}

LRESULT CQvComboBase::OnMButtonUp(UINT flags, int x, int y) {
  const LRESULT r = DefaultMouse(WM_MBUTTONUP, flags, x, y);
  if (IsOpen()) ::SetCapture(m_hWnd);
  return r;
}

// Steps from the selected item and wraps around: with three items and the last one chosen, next
// finds nothing and takes the head. With no selection, next starts at the head and previous at the
// tail. The list must not be empty, which the callers check.
void CQvComboBase::ChooseNeighbour(bool next) {
  CQvListModel* model = List()->Model();
  CqvListItem* chosen = GetSelItem();
  CqvListItem* item = chosen ? (next ? model->GetNextItem(chosen) : model->GetPrevItem(chosen)) : nullptr;
  if (!item) item = next ? model->GetHeadItem() : model->GetTailItem();
  // Read before the selection changes, so that the old item can still be reported afterwards.
  CqvListItem* old = List()->Current();
  SetSelItem(item);
  List()->OnCurrentChange(old, item, FALSE);
  OnSelChange(old, item);
}

LRESULT CQvComboBase::OnKeyDown(UINT vk, UINT repeat, UINT flags) {
  const LRESULT l = MAKELPARAM(repeat, flags);
  if (IsOpen()) {
    switch (vk) {
      case VK_RETURN: case VK_ESCAPE: case VK_PRIOR: case VK_NEXT: case VK_END:
      case VK_HOME: case VK_LEFT: case VK_UP: case VK_RIGHT: case VK_DOWN:
        popup_->ListKeyDown(vk);
        break;
      // F4 acts as Enter in an open list, so it commits the highlighted item.
      case VK_F4: popup_->ListKeyDown(VK_RETURN); break;
      default: break;
    }
    return Default(WM_KEYDOWN, vk, l);
  }
  if (vk == VK_UP || vk == VK_DOWN || vk == VK_F4)
    OpenDropList();
  else if ((vk == VK_LEFT || vk == VK_RIGHT) && !IsListEmpty())
    ChooseNeighbour(vk == VK_RIGHT);
  return Default(WM_KEYDOWN, vk, l);
}

LRESULT CQvComboBase::OnSysKeyDown(WPARAM w, LPARAM l) {
  if (w == VK_UP || w == VK_DOWN) {
    if (!IsOpen())
      OpenDropList();
    else if (HIWORD(l) & 0x2000)
      CloseDropList(0, 0);
  }
  return Default(WM_SYSKEYDOWN, w, l);
}

LRESULT CQvComboBase::OnMouseWheel(WPARAM w) {
  CQvDropListView* list = List();
  if (!list) return 1;
  const int lines = QvGetWheelScrollLines();
  const bool down = static_cast<short>(HIWORD(w)) < 0;
  CQvScrollBarPair* bars = list->ScrollBars();
  // A value of -1 is the system setting for scrolling a page at a time. Otherwise a setting of 3
  // gives three line steps, and 0 gives none.
  if (lines == -1) {
    if (down)
      bars->PageDown();
    else
      bars->PageUp();
  } else {
    for (int i = 0; i < lines; ++i) {
      if (down)
        bars->LineDown();
      else
        bars->LineUp();
    }
  }
  return 1;
}

BOOL CQvComboBase::PreTranslateMessage(MSG* msg) {
  // Enter and Escape belong to the open list, not to the dialog's default and cancel keys.
  if (IsOpen() && msg->message == WM_KEYDOWN && msg->hwnd == m_hWnd &&
      (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE)) {
    // Returning TRUE keeps the message from being dispatched, so the key has to be handled by a
    // direct call.
    OnKeyDown(static_cast<UINT>(msg->wParam), LOWORD(msg->lParam), HIWORD(msg->lParam));
    return TRUE;
  }
  return CQvCtrlWnd::PreTranslateMessage(msg);
}

LRESULT CQvComboBase::WindowProc(UINT msg, WPARAM w, LPARAM l) {
  LRESULT ignored = 0;
  // The button sees each message first. A press it doesn't take counts as one on the field, but
  // OnMessage runs in both cases.
  const int took = GetDropButton()->HandleMessage(msg, w, l, &ignored);
  if (!took && (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK)) {
    const POINT p = PointOf(l);
    OnFieldButtonDown(msg, static_cast<UINT>(w), p.x, p.y);
  }
  return OnMessage(msg, w, l);
}

LRESULT CQvComboBase::OnMessage(UINT msg, WPARAM w, LPARAM l) {
  const POINT p = PointOf(l);
  const UINT flags = static_cast<UINT>(w);
  switch (msg) {
    case WM_CREATE: return OnCreate(reinterpret_cast<CREATESTRUCTA*>(l));
    case WM_SIZE: return OnSize(flags, LOWORD(l), HIWORD(l));
    case WM_SETFOCUS: return OnSetFocus(reinterpret_cast<HWND>(w));
    case WM_KILLFOCUS: return OnKillFocus(reinterpret_cast<HWND>(w));
    case WM_KEYDOWN: return OnKeyDown(flags, LOWORD(l), HIWORD(l));
    case WM_GETDLGCODE: return OnGetDlgCode();
    case WM_MOUSEMOVE: return OnMouseMove(flags, p.x, p.y);
    case WM_LBUTTONDOWN: return OnLButtonDown(flags, p.x, p.y);
    case WM_LBUTTONUP: return OnLButtonUp(flags, p.x, p.y);
    case WM_LBUTTONDBLCLK: return OnLButtonDblClk(flags, p.x, p.y);
    case WM_RBUTTONDOWN: return OnRButtonDown(flags, p.x, p.y);
    case WM_RBUTTONUP: return OnRButtonUp(flags, p.x, p.y);
    case WM_MBUTTONUP: return OnMButtonUp(flags, p.x, p.y);
    case WM_SYSKEYDOWN: return OnSysKeyDown(w, l);
    case WM_MOUSEWHEEL: return OnMouseWheel(w);
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = ::BeginPaint(m_hWnd, &ps);
      RECT client, clip;
      ::GetClientRect(m_hWnd, &client);
      GetClipBox(dc, &clip);
      Draw(dc, client, clip);
      ::EndPaint(m_hWnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: return 1;  // Draw covers the whole control
    default: return Default(msg, w, l);
  }
}

// ------------------------------------------------------------------------------- combo messages

bool CQvComboBase::TextFromAnsi(LPARAM text, std::u16string* out) {
  const char* s = reinterpret_cast<const char*>(text);
  if (!s) return false;
  const int bytes = static_cast<int>(std::strlen(s));
  out->assign(static_cast<size_t>(bytes) + 1, u'\0');
  const int n = bytes ? SunSjisToWide(s, bytes, out->data(), bytes + 1, 0) : 0;
  if (bytes && n <= 0) return false;
  out->resize(static_cast<size_t>(n));
  return true;
}

std::string CQvComboBase::TextToAnsi(const char16_t* text) {
  std::string out;
  int n = 0;
  if (text)
    while (text[n]) ++n;
  if (!n) return out;
  // Two bytes per UTF-16 unit is the most Shift-JIS needs, with one more for the end. A failed
  // conversion gives an empty string.
  out.assign(static_cast<size_t>(n) * 2 + 1, '\0');
  const int bytes = SunWideToSjis(text, n, out.data(), static_cast<int>(out.size()), 0);
  out.resize(bytes > 0 ? static_cast<size_t>(bytes) : 0);
  return out;
}

// The search begins after the start position and wraps, so the start item is tried last. With five
// items and start 3 the order is 4, 0, 1, 2, 3; start -1 begins at the head. Any start outside the
// list gives -1.
int CQvComboBase::FindFrom(WPARAM start, LPARAM text, bool exact, bool emptyExact) {
  const int count = GetCount();
  const int s = static_cast<int>(start);
  std::u16string want;
  if (s < -1 || s >= count || !TextFromAnsi(text, &want) || !count) return -1;
  CQvDropListView* list = List();
  CqvListItem* first = s == -1 ? nullptr : list->ListModel()->FindByIndex(s);
  first = first ? list->Model()->GetNextItem(first) : nullptr;
  if (!first) first = list->Model()->GetHeadItem();
  // An empty prefix would match the first item tried; with emptyExact it matches only an item
  // whose text is empty.
  if (want.empty() && emptyExact) exact = true;
  for (char16_t& c : want) c = SunFoldChar(c);
  CqvListItem* it = first;
  do {
    const std::u16string& t = list->Text(it)->text;
    // This length check also keeps the comparison below within the item's text.
    if (exact ? t.size() == want.size() : t.size() >= want.size()) {
      size_t i = 0;
      while (i < want.size() && SunFoldChar(t[i]) == want[i]) ++i;
      if (i == want.size()) return list->Model()->IndexOf(it);
    }
    it = list->Model()->GetNextItem(it);
    if (!it) it = list->Model()->GetHeadItem();
  } while (it != first);
  return -1;
}

// Returns true when the message was dealt with, even if the answer in result is -1. On false the
// result is untouched and the caller goes on to the default handling.
bool CQvComboBase::CommonComboMessage(UINT msg, WPARAM w, LPARAM l, LRESULT* result) {
  const int count = GetCount();
  const int at = static_cast<int>(w);
  auto itemAt = [&](int position) -> CqvDropListTextItem* {
    if (position < 0 || position >= count) return nullptr;
    return List()->Text(List()->ListModel()->FindByIndex(position));
  };
  switch (msg) {
    case CB_GETCOUNT: *result = count; return true;
    case CB_GETDROPPEDCONTROLRECT:
      if (l) *reinterpret_cast<RECT*>(l) = dropRect_;
      *result = 0;
      return true;
    case CB_GETDROPPEDSTATE: *result = IsOpen() ? 1 : 0; return true;
    case CB_GETLBTEXT: {
      CqvDropListTextItem* item = itemAt(at);
      if (!item || !l) {
        *result = -1;
        return true;
      }
      const std::string ansi = TextToAnsi(item->text.c_str());
      // The ending zero is copied as well, so the caller's buffer needs one byte more than
      // CB_GETLBTEXTLEN reports.
      std::memcpy(reinterpret_cast<char*>(l), ansi.c_str(), ansi.size() + 1);
      *result = static_cast<LRESULT>(ansi.size());
      return true;
    }
    case CB_GETLBTEXTLEN: {
      // The length is counted in Shift-JIS bytes: three kanji give 6, not 3.
      CqvDropListTextItem* item = itemAt(at);
      *result = item ? static_cast<LRESULT>(TextToAnsi(item->text.c_str()).size()) : -1;
      return true;
    }
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT: *result = FindFrom(w, l, msg == CB_FINDSTRINGEXACT); return true;
    default: return false;
  }
}
