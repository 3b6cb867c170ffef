/*
 * Ties C++ objects to Win32 windows and device contexts and routes window messages to handlers.
 * Creation parks the object in a thread-local slot, the shared window procedure attaches it at the
 * window's first message, and later messages find it through a mutex-guarded handle map.
 * WindowProc hands a message to OnWndMsg, which tries command routing, the message map or the
 * child control concerned, and falls back to the default procedure. WM_NCDESTROY breaks the link
 * again. Command state updates, a cache of window classes and a message box hook build on this.
 */
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "internal.h"
#include "mfc/afxwin.h"
#include "mfc/ui_hooks.h"

namespace {

// One lock guards both the permanent and the temporary map. It is not recursive, so code that
// holds it must not call FromHandle, FromHandlePermanent, Attach or Detach.
std::mutex& MapLock() {
  static std::mutex m;
  return m;
}
std::unordered_map<HWND, CWnd*>& Permanent() {
  static std::unordered_map<HWND, CWnd*> map;
  return map;
}
// Wrappers of handles without an object; those left at exit go with the process.
struct TempMap : std::unordered_map<HWND, CWnd*> {
  ~TempMap() {
    for (auto& [h, w] : *this) {
      // With a null handle ~CWnd skips its cleanup, so deleting a wrapper neither looks up the
      // maps again nor destroys a window it does not own.
      w->m_hWnd = nullptr;
      delete w;
    }
  }
};
std::unordered_map<HWND, CWnd*>& Temporary() {
  static TempMap map;
  return map;
}

// The object whose window is being created on this thread (attached at its first message).
thread_local CWnd* t_creating = nullptr;
// The object whose window ended last on this thread: a window refused in WM_CREATE is destroyed
// inside CreateWindowEx, and its object may have deleted itself before CreateEx returns.
thread_local CWnd* t_ended = nullptr;

// The message being handled on this thread, for Default().
struct CurrentMessage {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
// Points at a record on the stack of the innermost WindowProc of this thread, and is null when no
// message is being handled.
thread_local CurrentMessage* t_current = nullptr;

// Kept per thread, so it needs no lock; wrappers still in it are deleted when the thread ends.
struct TempDCMap : std::unordered_map<HDC, CDC*> {
  ~TempDCMap() {
    for (auto& [h, w] : *this) delete w;
  }
};
std::unordered_map<HDC, CDC*>& TempDCs() {
  static thread_local TempDCMap map;
  return map;
}


}  // namespace

// ---- device contexts

IMPLEMENT_DYNAMIC(CDC, CObject)
IMPLEMENT_DYNAMIC(CPaintDC, CDC)
IMPLEMENT_DYNAMIC(CClientDC, CDC)

CDC::~CDC() = default;

CDC* CDC::FromHandle(HDC dc) {
  if (!dc) return nullptr;
  auto& map = TempDCs();
  auto it = map.find(dc);
  if (it != map.end()) return it->second;
  // Wrappers of a thread are few (one per live device context handed to a handler).
  if (map.size() > 64) {
    // The 66th distinct handle finds 65 entries and drops them all, so a pointer from FromHandle
    // is good for the current handler and must not be stored.
    for (auto& [h, w] : map) delete w;
    map.clear();
  }
  CDC* wrapper = new CDC;
  wrapper->m_hDC = dc;
  map[dc] = wrapper;
  return wrapper;
}

void CDC::FillSolidRect(LPCRECT rect, COLORREF color) {
  HBRUSH b = CreateSolidBrush(color);
  ::FillRect(m_hDC, rect, b);
  DeleteObject(b);
}

void CDC::Draw3dRect(LPCRECT rect, COLORREF topLeft, COLORREF bottomRight) {
  if (rect) Draw3dRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, topLeft, bottomRight);
}

void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight) {
  if (cx <= 0 || cy <= 0) return;
  // Edges are one pixel thick, and the bottom right colour owns the two shared corners. For x=0,
  // y=0, cx=10, cy=5, top covers columns 0 to 8 and left covers rows 0 to 3, while right fills
  // column 9 and bottom fills row 4 in full length.
  const RECT top{x, y, x + cx - 1, y + 1}, left{x, y, x + 1, y + cy - 1};
  const RECT right{x + cx - 1, y, x + cx, y + cy}, bottom{x, y + cy - 1, x + cx, y + cy};
  FillSolidRect(&top, topLeft);
  FillSolidRect(&left, topLeft);
  FillSolidRect(&right, bottomRight);
  FillSolidRect(&bottom, bottomRight);
}

// The handle is copied, so EndPaint gets the same window even if the object is detached while
// painting. The window object must not be null here.
CPaintDC::CPaintDC(CWnd* wnd) : m_hWnd(wnd->m_hWnd) { m_hDC = BeginPaint(m_hWnd, &m_ps); }
CPaintDC::~CPaintDC() {
  EndPaint(m_hWnd, &m_ps);
  m_hDC = nullptr;
}

// A null window gives GetDC a null handle, which yields the device context of the screen.
CClientDC::CClientDC(CWnd* wnd) : m_hWnd(wnd ? wnd->m_hWnd : nullptr) { m_hDC = GetDC(m_hWnd); }
CClientDC::~CClientDC() {
  ReleaseDC(m_hWnd, m_hDC);
  m_hDC = nullptr;
}

// ---- command state

void CCmdUI::Enable(BOOL on) {
  // Set for either value of the argument: it tells DoUpdate that a handler has decided, so the
  // default greying is not applied on top.
  m_bEnableChanged = TRUE;
  if (m_pMenu) {
    // A pop-up item is enabled in the menu that holds it.
    CMenu* holder = m_pSubMenu && m_pParentMenu ? m_pParentMenu : m_pMenu;
    holder->EnableMenuItem(m_nIndex, MF_BYPOSITION | (on ? MF_ENABLED : MF_GRAYED));
    return;
  }
  if (!m_pOther) return;
  // Focus moves to the next tab stop before the control is disabled, as a disabled window that
  // keeps the focus would leave the keyboard dead.
  if (!on && ::GetFocus() == m_pOther->m_hWnd) {
    HWND parent = ::GetParent(m_pOther->m_hWnd);
    if (parent) ::SetFocus(GetNextDlgTabItem(parent, m_pOther->m_hWnd, FALSE));
  }
  m_pOther->EnableWindow(on);
}

void CCmdUI::SetCheck(int check) {
  if (m_pMenu) {
    if (!m_pSubMenu) m_pMenu->CheckMenuItem(m_nIndex, MF_BYPOSITION | (check ? MF_CHECKED : MF_UNCHECKED));
    return;
  }
  // BM_SETCHECK has its meaning for buttons alone, so other control classes are left untouched.
  if (m_pOther && pel::mfc::ClassIs(m_pOther->m_hWnd, WC_BUTTONA)) m_pOther->SendMessage(BM_SETCHECK, static_cast<WPARAM>(check));
}

void CCmdUI::SetRadio(BOOL on) {
  // An item that opens a pop-up falls through to SetCheck, which does nothing for it.
  if (m_pMenu && !m_pSubMenu) {
    m_pMenu->CheckMenuItem(m_nIndex, MF_BYPOSITION | (on ? MF_CHECKED : MF_UNCHECKED));
    if (on) {
      // The round mark of a choice among several.
      MENUITEMINFOA info{};
      info.cbSize = sizeof info;
      info.fMask = MIIM_FTYPE;
      if (m_pMenu->GetMenuItemInfo(m_nIndex, &info, TRUE)) {
        info.fType |= MFT_RADIOCHECK;
        m_pMenu->SetMenuItemInfo(m_nIndex, &info, TRUE);
      }
    }
    return;
  }
  SetCheck(on ? 1 : 0);
}

void CCmdUI::SetText(LPCSTR text) {
  if (m_pMenu) {
    if (m_pSubMenu) return;
    // The text changes; the item keeps its id and its grey and check state.
    UINT state = m_pMenu->GetMenuState(m_nIndex, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
    m_pMenu->ModifyMenu(m_nIndex, MF_BYPOSITION | MF_STRING | state, m_nID, text);
    return;
  }
  if (m_pOther) m_pOther->SetWindowText(text);
}

// Runs the update handler for this id on the target's route. A handler that sets
// m_bContinueRouting counts as not having handled it.
BOOL CCmdUI::DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler) {
  m_bEnableChanged = FALSE;
  m_bContinueRouting = FALSE;
  BOOL handled = target->OnCmdMsg(m_nID, static_cast<int>(CN_UPDATE_COMMAND_UI), this, nullptr);
  if (m_bContinueRouting) handled = FALSE;
  if (!handled && disableIfNoHandler && !m_bEnableChanged) {
    // Passing a handler info record asks whether someone would take the command without carrying
    // it out; with no taker the item is disabled.
    AFX_CMDHANDLERINFO info{nullptr};
    if (!target->OnCmdMsg(m_nID, CN_COMMAND, this, &info)) Enable(FALSE);
  }
  return handled;
}

// ---- windows

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

const AFX_MSGMAP* CWnd::GetThisMessageMap() {
  // CWnd adds no entries of its own: the zero entry ends the table, and the map links on to the
  // one of CCmdTarget.
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr, nullptr}};
  static const AFX_MSGMAP map = {&CCmdTarget::GetThisMessageMap, &entries[0]};
  return &map;
}
const AFX_MSGMAP* CWnd::GetMessageMap() const { return GetThisMessageMap(); }

CWnd::CWnd() = default;

CWnd::~CWnd() {
  // A temporary wrapper or a detached object fails this test and leaves the window alone. A
  // subclassed window gets its own procedure back and lives on; one made by the library is
  // destroyed. By now the derived part of the object is gone, so messages sent during the
  // destruction reach the virtual methods of CWnd, not their overrides.
  if (m_hWnd && FromHandlePermanent(m_hWnd) == this) {
    if (m_pfnSuper)
      UnsubclassWindow();
    else
      ::DestroyWindow(m_hWnd);
    // Normally WM_NCDESTROY has detached already; this removes the map entry if the window could
    // not be destroyed, so that no dead object stays in the map.
    if (m_hWnd) Detach();
  }
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd) {
  if (!hwnd) return nullptr;
  std::lock_guard<std::mutex> lock(MapLock());
  auto it = Permanent().find(hwnd);
  return it == Permanent().end() ? nullptr : it->second;
}

// Gives the permanent object if there is one, else a wrapper that is made once per handle and
// reused. The map owns the wrapper, and DeleteTempMap frees it after its window has gone.
CWnd* CWnd::FromHandle(HWND hwnd) {
  if (!hwnd) return nullptr;
  std::lock_guard<std::mutex> lock(MapLock());
  auto it = Permanent().find(hwnd);
  if (it != Permanent().end()) return it->second;
  auto& temp = Temporary();
  auto t = temp.find(hwnd);
  if (t != temp.end()) return t->second;
  CWnd* wrapper = pel::mfc::NewTempWrapper(hwnd);
  wrapper->m_hWnd = hwnd;
  temp[hwnd] = wrapper;
  return wrapper;
}

void CWnd::DeleteTempMap() {
  CMenu::DeleteTempMap();
  std::lock_guard<std::mutex> lock(MapLock());
  auto& temp = Temporary();
  for (auto it = temp.begin(); it != temp.end();) {
    if (!::IsWindow(it->first)) {
      it->second->m_hWnd = nullptr;
      delete it->second;
      it = temp.erase(it);
    } else {
      ++it;
    }
  }
}

BOOL CWnd::Attach(HWND hwnd) {
  // One object holds one window and one window has one permanent object; a second pairing from
  // either side is refused.
  if (!hwnd || m_hWnd) return FALSE;
  std::lock_guard<std::mutex> lock(MapLock());
  if (Permanent().count(hwnd)) return FALSE;
  m_hWnd = hwnd;
  Permanent()[hwnd] = this;
  // A temporary wrapper made earlier gives way to the permanent object.
  auto t = Temporary().find(hwnd);
  if (t != Temporary().end()) {
    t->second->m_hWnd = nullptr;
    delete t->second;
    Temporary().erase(t);
  }
  return TRUE;
}

HWND CWnd::Detach() {
  HWND h = m_hWnd;
  if (h) {
    std::lock_guard<std::mutex> lock(MapLock());
    auto it = Permanent().find(h);
    // The entry is removed only if it is this object's, so detaching a wrapper cannot unlink the
    // permanent object of the same window.
    if (it != Permanent().end() && it->second == this) Permanent().erase(it);
  }
  m_hWnd = nullptr;
  return h;
}

// Attaching comes before the procedure is swapped, so the first message through AfxWndProc already
// finds its object.
BOOL CWnd::SubclassWindow(HWND hwnd) {
  if (!Attach(hwnd)) return FALSE;
  // The object knows its window; the window's own procedure still answers.
  PreSubclassWindow();
  WNDPROC old = reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(hwnd, GWLP_WNDPROC));
  // A window of the library's own class already has this procedure. Storing it as m_pfnSuper would
  // make DefWindowProc call back into AfxWndProc without end.
  if (old != &CWnd::AfxWndProc) {
    m_pfnSuper = old;
    ::SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWnd::AfxWndProc));
  }
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
  HWND h = parent ? ::GetDlgItem(parent->m_hWnd, static_cast<int>(id)) : nullptr;
  return h && SubclassWindow(h);
}

// Puts the old procedure back before detaching, so no message reaches AfxWndProc for a window that
// has lost its object.
HWND CWnd::UnsubclassWindow() {
  if (m_pfnSuper && m_hWnd) ::SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
  m_pfnSuper = nullptr;
  return Detach();
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT& cs) {
  if (!cs.lpszClass) cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS);
  return TRUE;
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int cx, int cy,
                    HWND parent, HMENU idOrMenu, LPVOID param) {
  CREATESTRUCT cs{};
  cs.dwExStyle = exStyle;
  cs.lpszClass = className;
  cs.lpszName = windowName;
  cs.style = static_cast<LONG>(style);
  cs.x = x, cs.y = y, cs.cx = cx, cs.cy = cy;
  cs.hwndParent = parent;
  cs.hMenu = idOrMenu;
  cs.hInstance = AfxGetInstanceHandle();
  cs.lpCreateParams = param;
  if (!PreCreateWindow(cs)) {
    // No window will ever send WM_NCDESTROY here, so the final notice is given directly and an
    // object that deletes itself there does so. The caller must not count on the object after
    // FALSE.
    PostNcDestroy();
    return FALSE;
  }
  // Creation can nest, as when a WM_CREATE handler makes child windows, so both thread slots are
  // saved and put back afterwards.
  CWnd* outer = t_creating;
  CWnd* outerEnded = t_ended;
  t_creating = this;
  t_ended = nullptr;
  HWND h = ::CreateWindowExA(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style), cs.x, cs.y, cs.cx,
                             cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
  // Compares addresses only, since the object may have deleted itself in PostNcDestroy.
  const bool ended = t_ended == this;
  t_creating = outer;
  t_ended = outerEnded;
  if (!h) {
    if (!ended && m_hWnd) Detach();  // an ended window has detached, and its object may be gone
    return FALSE;
  }
  // A window of a class that is not the library's (a control) is subclassed once made.
  if (!m_hWnd) SubclassWindow(h);
  return TRUE;
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, const RECT& r, CWnd* parent,
                    UINT id, LPVOID param) {
  // Turns edges into sizes, left 10 and right 110 giving a width of 100. For a child window the
  // menu argument carries the control id.
  return CreateEx(exStyle, className, windowName, style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                  parent ? parent->m_hWnd : nullptr, reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), param);
}

BOOL CWnd::Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                  CCreateContext* context) {
  return CreateEx(0, className, windowName, style | WS_CHILD, rect, parent, id, context);
}

BOOL CWnd::DestroyWindow() {
  if (!m_hWnd) return FALSE;
  return ::DestroyWindow(m_hWnd);
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT flags) {
  // Removal comes first, so a bit in both masks ends up set: style 5 with remove 1 and add 2
  // becomes 6. FALSE means nothing changed, not a failure.
  DWORD style = GetStyle(), next = (style & ~remove) | add;
  if (style == next) return FALSE;
  ::SetWindowLongA(m_hWnd, GWL_STYLE, static_cast<LONG>(next));
  if (flags) ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
  return TRUE;
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT flags) {
  DWORD style = GetExStyle(), next = (style & ~remove) | add;
  if (style == next) return FALSE;
  ::SetWindowLongA(m_hWnd, GWL_EXSTYLE, static_cast<LONG>(next));
  if (flags) ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
  return TRUE;
}

void CWnd::GetWindowText(CString& text) const {
  int n = GetWindowTextLength();
  // The extra character is for the terminating zero. The length may be an overestimate, so
  // ReleaseBuffer takes the real one from the text itself.
  char* p = text.GetBuffer(n + 1);
  ::GetWindowTextA(m_hWnd, p, n + 1);
  text.ReleaseBuffer();
}

int CWnd::GetDlgItemText(int id, CString& text) const {
  HWND h = ::GetDlgItem(m_hWnd, id);
  // Emptied first, so a missing control gives an empty string and 0 instead of the caller's old
  // text.
  text.Empty();
  if (!h) return 0;
  FromHandle(h)->GetWindowText(text);
  return text.GetLength();
}

// A RECT is laid out as two POINTs, left and top followed by right and bottom, and each is
// converted in turn.
void CWnd::ClientToScreen(LPRECT r) const {
  ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(r));
  ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(r) + 1);
}

void CWnd::ScreenToClient(LPRECT r) const {
  ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(r));
  ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(r) + 1);
}

void CWnd::CenterWindow(CWnd* alternateOwner) {
  RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  HWND over = alternateOwner ? alternateOwner->m_hWnd : ::GetWindow(m_hWnd, GW_OWNER);
  // A child is placed in client coordinates of its parent, so it is centred there and
  // alternateOwner is ignored. Other windows use screen coordinates, over the owner or else the
  // primary screen: a width of 200 over an area from 100 to 600 starts at 250.
  if (GetStyle() & WS_CHILD) {
    over = ::GetParent(m_hWnd);
    ::GetClientRect(over, &area);
  } else if (over) {
    ::GetWindowRect(over, &area);
  }
  RECT me;
  GetWindowRect(&me);
  int w = me.right - me.left, h = me.bottom - me.top;
  ::SetWindowPos(m_hWnd, nullptr, area.left + (area.right - area.left - w) / 2, area.top + (area.bottom - area.top - h) / 2,
                 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

CWnd* CWnd::GetOwner() const { return FromHandle(::GetWindow(m_hWnd, GW_OWNER)); }

CWnd* CWnd::GetTopLevelParent() const { return FromHandle(::GetAncestor(m_hWnd, GA_ROOT)); }

CFrameWnd* CWnd::GetParentFrame() const {
  for (HWND h = ::GetParent(m_hWnd); h; h = ::GetParent(h)) {
    // Ancestors without a permanent object are stepped over; the search begins at the parent, so a
    // frame does not find itself.
    CWnd* w = FromHandlePermanent(h);
    if (w && w->IsKindOf(RUNTIME_CLASS(CFrameWnd))) return static_cast<CFrameWnd*>(w);
  }
  return nullptr;
}

CWnd* CWnd::GetDescendantWindow(int id, BOOL onlyPermanent) const {
  for (HWND c = ::GetWindow(m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
    if (::GetDlgCtrlID(c) == id) {
      CWnd* w = onlyPermanent ? FromHandlePermanent(c) : FromHandle(c);
      if (w) return w;
    }
    // Depth first. The temporary wrapper lets the search pass through windows that have no object,
    // even when the result must be permanent.
    CWnd* below = FromHandle(c)->GetDescendantWindow(id, onlyPermanent);
    if (below) return below;
  }
  return nullptr;
}

void CWnd::SendMessageToDescendants(UINT msg, WPARAM wParam, LPARAM lParam, BOOL deep) {
  for (HWND c = ::GetWindow(m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
    ::SendMessageA(c, msg, wParam, lParam);
    if (deep) FromHandle(c)->SendMessageToDescendants(msg, wParam, lParam, TRUE);
  }
}

int CWnd::MessageBox(LPCSTR text, LPCSTR caption, UINT type) {
  return ::MessageBoxA(m_hWnd, text, caption ? caption : AfxGetAppName(), type);
}

BOOL CWnd::UpdateData(BOOL saveAndValidate) {
  CDataExchange dx(this, saveAndValidate);
  try {
    DoDataExchange(&dx);
  } catch (CUserException* e) {
    e->Delete();
    return FALSE;
  }
  return TRUE;
}

void CWnd::UpdateDialogControls(CCmdTarget* target, BOOL disableIfNoHandler) {
  for (HWND c = ::GetWindow(m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
    int id = ::GetDlgCtrlID(c);
    // Children without an id of their own, such as static labels with -1, name no command.
    if (id == 0 || id == 0xFFFF || id == -1) continue;
    CCmdUI ui;
    ui.m_nID = static_cast<UINT>(id);
    ui.m_pOther = FromHandle(c);
    // Only push buttons are disabled for want of a handler: other controls carry data.
    DWORD type = static_cast<DWORD>(::GetWindowLongA(c, GWL_STYLE)) & BS_TYPEMASK;
    // The type bits of the style mean a button kind only for the button class, so the class is
    // tested as well.
    bool pushButton = pel::mfc::ClassIs(c, WC_BUTTONA) && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON);
    ui.DoUpdate(target, disableIfNoHandler && pushButton);
  }
}

// ---- message dispatch

LRESULT CALLBACK CWnd::AfxWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  CWnd* wnd = FromHandlePermanent(hwnd);
  if (!wnd) {
    // The first message of a new window arrives inside CreateWindowEx, before its handle is known
    // to the caller. The slot is emptied before anything else runs, so another window made in a
    // handler cannot claim the same object.
    wnd = t_creating;
    if (!wnd) return ::DefWindowProcA(hwnd, msg, wParam, lParam);
    t_creating = nullptr;
    wnd->Attach(hwnd);
  }
  LRESULT r = wnd->WindowProc(msg, wParam, lParam);
  // The last message of a window. The handler has run with the old procedure still in place; now
  // the link is cut, and PostNcDestroy comes last because the object may delete itself there.
  // Nothing may touch wnd after it.
  if (msg == WM_NCDESTROY) {
    wnd->m_pfnSuper = nullptr;
    wnd->Detach();
    t_ended = wnd;
    wnd->PostNcDestroy();
  }
  return r;
}

LRESULT CALLBACK AfxWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return CWnd::AfxWndProc(hwnd, msg, wParam, lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  CurrentMessage here{message, wParam, lParam};
  // A handler can send further messages, which run WindowProc again on this stack. Each level
  // restores the record of the level outside it, so Default() after a nested send still sees its
  // own message.
  CurrentMessage* outer = t_current;
  t_current = &here;
  LRESULT r = 0;
  try {
    if (!OnWndMsg(message, wParam, lParam, &r)) r = DefWindowProc(message, wParam, lParam);
  } catch (CException* e) {
    // A handler's exception stops at the window, as the library's own dispatch does.
    t_current = outer;
    e->ReportError();
    e->Delete();
    return 0;
  }
  t_current = outer;
  return r;
}

LRESULT CWnd::Default() {
  // Passes on the message with its original parameters, whatever the handler did to its own
  // copies.
  if (!t_current) return 0;
  return DefWindowProc(t_current->message, t_current->wParam, t_current->lParam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (m_pfnSuper) return ::CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
  return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

namespace {

// The child window a control message of a parent is about (none for menus and other senders).
HWND NotifyingChild(HWND parent, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
      return reinterpret_cast<HWND>(lParam);
    case WM_DRAWITEM: {
      auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      // For a menu hwndItem holds a menu handle, not a window.
      return d && d->CtlType != ODT_MENU ? d->hwndItem : nullptr;
    }
    case WM_MEASUREITEM: {
      auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      // This structure has no window handle, so the control is looked up by the id in wParam.
      return m && m->CtlType != ODT_MENU ? ::GetDlgItem(parent, static_cast<int>(wParam)) : nullptr;
    }
    case WM_DELETEITEM: {
      auto* d = reinterpret_cast<DELETEITEMSTRUCT*>(lParam);
      return d ? d->hwndItem : nullptr;
    }
    case WM_COMPAREITEM: {
      auto* c = reinterpret_cast<COMPAREITEMSTRUCT*>(lParam);
      return c ? c->hwndItem : nullptr;
    }
    default:
      if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) return reinterpret_cast<HWND>(lParam);
      return nullptr;
  }
}

}  // namespace

BOOL CWnd::ReflectToChild(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  HWND child = NotifyingChild(m_hWnd, message, wParam, lParam);
  // Only a direct child gets its message back; a handle of the window itself or from elsewhere
  // would go to the wrong object.
  if (!child || child == m_hWnd || ::GetParent(child) != m_hWnd) return FALSE;
  CWnd* object = FromHandlePermanent(child);
  return object && object->OnChildNotify(message, wParam, lParam, result);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // The colour messages share one reflected number, so a control needs a single entry for them.
  // The added base also keeps OnWndMsg from treating the message as a plain WM_COMMAND or
  // reflecting it again.
  UINT reflected = message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC ? WM_CTLCOLOR : message;
  return OnWndMsg(WM_REFLECT_BASE + reflected, wParam, lParam, result);
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  *result = 0;
  if (message == WM_COMMAND) {
    // The control sees its own notification first; one it takes goes no further.
    if (lParam && ReflectToChild(message, wParam, lParam, result)) return TRUE;
    *result = 0;
    // FALSE here lets WindowProc go on to the default procedure.
    return OnCommand(wParam, lParam);
  }
  if (message == WM_NOTIFY) return OnNotify(wParam, lParam, result);
  void* extra = nullptr;
  UINT key = message;
  if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
    key = WM_CTLCOLOR;
    // Tells the handler which kind of control asks: WM_CTLCOLOREDIT is one above WM_CTLCOLORMSGBOX
    // and gives 1, WM_CTLCOLORSTATIC gives 6.
    extra = reinterpret_cast<void*>(static_cast<uintptr_t>(message - WM_CTLCOLORMSGBOX));
  }
  const AFX_MSGMAP_ENTRY* e = FindEntry(key, 0, 0);
  // Owner-draw and colour messages the parent leaves go to the control they are about.
  if (!e) return message < WM_REFLECT_BASE && ReflectToChild(message, wParam, lParam, result);
  AfxCall call{message, wParam, lParam, extra, 0};
  e->pfn(this, call);
  *result = call.result;
  return TRUE;
}

namespace {

// Asks the route whether a command is enabled now, changing nothing.
class CTestCmdUI : public CCmdUI {
 public:
  void Enable(BOOL on) override {
    // Records the answer in a field and draws nothing; the empty overrides below keep check marks
    // and texts unchanged too.
    m_bEnableChanged = TRUE;
    enabled = on;
  }
  void SetCheck(int) override {}
  void SetRadio(BOOL) override {}
  void SetText(LPCSTR) override {}
  // Starts as TRUE, so a command without an update handler counts as enabled.
  BOOL enabled = TRUE;
};

}  // namespace

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  UINT id = LOWORD(wParam);
  int code = HIWORD(wParam);
  if (id == 0) return FALSE;
  if (lParam == 0) {
    // A menu item or an accelerator: a command its update handler disables is dropped (taken,
    // not carried out), as when the state changed after the menu was drawn.
    CTestCmdUI probe;
    probe.m_nID = id;
    probe.DoUpdate(this, FALSE);
    if (!probe.enabled) return TRUE;
    // The high word is 0 for a menu and 1 for an accelerator; both are routed as the same command.
    code = CN_COMMAND;
  }
  return OnCmdMsg(id, code, nullptr, nullptr);
}

// The result pointer travels in the AFX_NOTIFY, so the handler can set the value returned to the
// control.
BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* result) {
  auto* n = reinterpret_cast<NMHDR*>(lParam);
  if (!n) return FALSE;
  AFX_NOTIFY notify{result, reinterpret_cast<tagNMHDR*>(n)};
  // Code and message are packed into one number to keep notifications apart from command codes:
  // NM_CLICK is -2, so it becomes 0x004EFFFE.
  return OnCmdMsg(static_cast<UINT>(n->idFrom), static_cast<int>(MAKELONG(n->code & 0xFFFF, WM_NOTIFY)), &notify,
                  nullptr);
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

// ---- window classes

LPCSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor, HBRUSH background, HICON icon) {
  static std::mutex lock;
  // Names are never erased, and map elements do not move when it grows, so the returned pointers
  // stay valid while the program runs.
  static std::unordered_map<std::string, std::string> made;
  char name[96];
  // The arguments make the name, so equal requests share one class: CS_DBLCLKS alone gives
  // Afx:8:0:0:0.
  snprintf(name, sizeof name, "Afx:%x:%lx:%lx:%lx", classStyle, static_cast<unsigned long>(reinterpret_cast<uintptr_t>(cursor)),
           static_cast<unsigned long>(reinterpret_cast<uintptr_t>(background)),
           static_cast<unsigned long>(reinterpret_cast<uintptr_t>(icon)));
  std::lock_guard<std::mutex> g(lock);
  auto it = made.find(name);
  // Registering the same name twice would fail, so a known one is returned at once.
  if (it != made.end()) return it->second.c_str();
  WNDCLASSA wc{};
  wc.style = classStyle;
  // Sharing this procedure is what lets CreateEx attach its object at the first message instead of
  // subclassing afterwards.
  wc.lpfnWndProc = &CWnd::AfxWndProc;
  wc.hCursor = cursor;
  wc.hbrBackground = background;
  wc.hIcon = icon;
  wc.lpszClassName = name;
  RegisterClassA(&wc);
  auto& stored = made[name];
  stored = name;
  return stored.c_str();
}

// ---- message boxes for the non-window classes

namespace {
int ShowBox(LPCSTR text, UINT type) { return AfxMessageBox(text, type); }
struct InstallBoxes {
  // Runs during static initialisation and hands over the box function, so the classes without
  // windows need no direct call into this code.
  InstallBoxes() { pel::mfc::SetMessageBoxHandler(&ShowBox); }
} g_installBoxes;
}  // namespace
