// Tool and status bars over the control kit's toolbar and status bar, and the frame's layout
// that places its bars along the sides they are docked at.
#include <algorithm>
#include <cstring>
#include <vector>

#include "mfc/afxwin.h"

// ---- CControlBar

IMPLEMENT_DYNAMIC(CControlBar, CWnd)

BEGIN_MESSAGE_MAP(CControlBar, CWnd)
  ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
END_MESSAGE_MAP()

CFrameWnd* CControlBar::GetDockingFrame() const {
  // The result is null for a bar without a window, or when the window found has no permanent
  // CFrameWnd object, so callers test it.
  HWND parent = m_hWnd ? ::GetParent(m_hWnd) : nullptr;
  // A floating bar sits in a small window the frame owns.
  if (parent && IsFloating()) parent = ::GetWindow(parent, GW_OWNER);
  return parent ? DYNAMIC_DOWNCAST(CFrameWnd, CWnd::FromHandlePermanent(parent)) : nullptr;
}

// The base answer is the window's present size, whatever stretch or direction is asked for; bars
// that can stretch override it.
CSize CControlBar::CalcFixedLayout(BOOL, BOOL) {
  CRect r;
  GetWindowRect(&r);
  return CSize(r.Width(), r.Height());
}

LRESULT CControlBar::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM) {
  // Tests the bar's own style bit, so a hidden bar costs nothing at idle time. wParam goes on as
  // the flag that disables commands without a handler.
  if (!(GetStyle() & WS_VISIBLE)) return 0;
  if (CFrameWnd* frame = GetDockingFrame()) OnUpdateCmdUI(frame, static_cast<BOOL>(wParam));
  return 0;
}

namespace {
// A stock font, which needs no deletion by the bars that use it.
HFONT BarFont() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

// Buttons: enabled and checked through the toolbar's messages.
class CToolCmdUI : public CCmdUI {
 public:
  void Enable(BOOL on) override {
    // Notes that a handler set the state, apart from what the state is.
    m_bEnableChanged = TRUE;
    m_pOther->SendMessage(TB_ENABLEBUTTON, m_nID, MAKELPARAM(on ? TRUE : FALSE, 0));
  }
  // Any nonzero value shows as checked, so an indeterminate state of 2 looks the same as 1.
  void SetCheck(int check) override { m_pOther->SendMessage(TB_CHECKBUTTON, m_nID, MAKELPARAM(check ? TRUE : FALSE, 0)); }
  void SetText(LPCSTR) override {}
};

// Indicators: a disabled one shows nothing.
class CStatusCmdUI : public CCmdUI {
 public:
  void Enable(BOOL on) override {
    m_bEnableChanged = TRUE;
    // The cast relies on CStatusBar::OnUpdateCmdUI having set m_pOther to the bar itself.
    auto* bar = static_cast<CStatusBar*>(m_pOther);
    UINT id, style;
    int width;
    bar->GetPaneInfo(static_cast<int>(m_nIndex), id, style, width);
    UINT now = on ? (style & ~SBPS_DISABLED) : (style | SBPS_DISABLED);
    // SetPaneInfo lays out the whole bar again, so it is called only on a real change; otherwise
    // each idle round would redraw the panes.
    if (now != style) bar->SetPaneInfo(static_cast<int>(m_nIndex), id, now, width);
  }
  void SetCheck(int) override {}
  void SetText(LPCSTR text) override { static_cast<CStatusBar*>(m_pOther)->SetPaneText(static_cast<int>(m_nIndex), text); }
};
}  // namespace

// ---- CToolBar

IMPLEMENT_DYNAMIC(CToolBar, CControlBar)

BOOL CToolBar::Create(CWnd* parent, DWORD style, UINT id) {
  if (!parent) return FALSE;
  // The CCS_ styles stop the control from sizing and aligning itself in its parent, which would
  // fight the frame's layout. The CBRS_ bits are kept in m_dwStyle instead of the window style,
  // and the starting size of 100 by 28 is provisional.
  DWORD ws = (style & (WS_VISIBLE | WS_CHILD)) | WS_CHILD | CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER |
             TBSTYLE_FLAT | ((style & CBRS_TOOLTIPS) ? TBSTYLE_TOOLTIPS : 0);
  if (!CWnd::CreateEx(0, TOOLBARCLASSNAMEA, "", ws, 0, 0, 100, 28, parent->m_hWnd,
                      reinterpret_cast<HMENU>(static_cast<uintptr_t>(id))))
    return FALSE;
  m_dwStyle = style & CBRS_ALL;
  // The control must know the structure size before any button is added.
  SendMessage(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON));
  SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(BarFont()));
  return TRUE;
}

void CToolBar::SetSizes(SIZE button, SIZE image) {
  // Remembered because LoadBitmap divides the bitmap's width by it to count the images.
  image_ = image;
  SendMessage(TB_SETBITMAPSIZE, 0, MAKELPARAM(image.cx, image.cy));
  SendMessage(TB_SETBUTTONSIZE, 0, MAKELPARAM(button.cx, button.cy));
  if (m_hWnd) {
    CRect r;
    GetWindowRect(&r);
    // The height is the button height plus 6, the same sum CalcFixedLayout uses for a horizontal
    // bar: buttons 22 high give a bar 28 high.
    SetWindowPos(nullptr, 0, 0, r.Width(), button.cy + 6, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

BOOL CToolBar::LoadBitmap(UINT bitmapId) {
  if (!m_hWnd) return FALSE;
  HINSTANCE module = AfxGetResourceHandle();
  // A bitmap not found in the resource module is looked for with a null module, which also reaches
  // the system's predefined bitmaps.
  if (!FindResourceA(module, MAKEINTRESOURCEA(bitmapId), RT_BITMAP)) module = nullptr;
  HBITMAP bitmap = ::LoadBitmapA(module, MAKEINTRESOURCEA(bitmapId));
  if (!bitmap) return FALSE;
  BITMAP info{};
  GetObjectA(bitmap, sizeof info, &info);
  SendMessage(TB_SETBITMAPSIZE, 0, MAKELPARAM(image_.cx, image_.cy));
  // Handed over as a loaded bitmap: with no module the bar would read the id as a handle.
  TBADDBITMAP add{nullptr, reinterpret_cast<UINT_PTR>(bitmap)};
  // A bitmap 160 wide with images 16 wide holds 10 images. An unset image width gives 0 instead of
  // a division by zero.
  int images = image_.cx > 0 ? info.bmWidth / image_.cx : 0;
  BOOL ok = SendMessage(TB_ADDBITMAP, static_cast<WPARAM>(images), reinterpret_cast<LPARAM>(&add)) >= 0;
  DeleteObject(bitmap);  // the bar keeps its own copy of the images
  return ok;
}

// The tool bar resource: version 1, the image size, the count, then the command ids (0: a
// gap); the bitmap of the same id holds one image per button.
BOOL CToolBar::LoadToolBar(UINT resourceId) {
  if (!m_hWnd) return FALSE;
  HMODULE module = AfxGetResourceHandle();
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(resourceId), RT_TOOLBAR);
  // The fallback also sets module to null inside the call, so the size and data below are read
  // from the same module the resource was found in.
  if (!found) found = FindResourceA(module = nullptr, MAKEINTRESOURCEA(resourceId), RT_TOOLBAR);
  if (!found) return FALSE;
  DWORD size = SizeofResource(module, found);
  auto* data = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
  // Puts a little-endian word together from two bytes, so alignment does not matter. It checks no
  // bounds; the size tests around its uses do.
  auto word = [&](size_t at) { return static_cast<WORD>(data[at] | (data[at + 1] << 8)); };
  // The null test must come first, since word(0) reads the data, and the test for 8 bytes
  // guarantees the whole header.
  if (!data || size < 8 || word(0) != 1) return FALSE;
  WORD cx = word(2), cy = word(4), count = word(6);
  // The header takes 8 bytes and each id 2, so three entries need at least 14.
  if (!cx || !cy || size < 8u + 2u * count) return FALSE;
  std::vector<UINT> ids;
  for (WORD i = 0; i < count; ++i) {
    WORD id = word(8 + 2u * i);
    ids.push_back(id ? id : ID_SEPARATOR);
  }
  // Images of 16 by 15 give buttons of 23 by 22. This has to come before LoadBitmap, which needs
  // the image size to count the images.
  SetSizes(SIZE{cx + 7, cy + 7}, SIZE{cx, cy});
  return LoadBitmap(resourceId) && SetButtons(ids.data(), static_cast<int>(ids.size()));
}

BOOL CToolBar::SetButtons(const UINT* ids, int count) {
  if (!m_hWnd || count < 0 || (count && !ids)) return FALSE;
  while (SendMessage(TB_BUTTONCOUNT) > 0) SendMessage(TB_DELETEBUTTON, 0);
  // Counts real buttons only, because separators have no image: for a button, a gap and a button,
  // the images are 0 and 1.
  int image = 0;
  for (int i = 0; i < count; ++i) {
    TBBUTTON b{};
    if (ids[i] == ID_SEPARATOR) {
      b.fsStyle = TBSTYLE_SEP;
      // For a separator the control reads this field as the width of the gap in pixels.
      b.iBitmap = 6;
    } else {
      b.idCommand = static_cast<int>(ids[i]);
      b.iBitmap = image++;
      b.fsState = TBSTATE_ENABLED;
      b.fsStyle = TBSTYLE_BUTTON;
    }
    // No label for the button.
    b.iString = -1;
    // A failure here leaves the bar with the buttons added so far; the old ones are already gone.
    if (!SendMessage(TB_ADDBUTTONSA, 1, reinterpret_cast<LPARAM>(&b))) return FALSE;
  }
  return TRUE;
}

// Measuring is not free of side effects: the control's CCS_VERT style is switched to the asked
// direction first, so the button positions read below belong to that direction.
CSize CToolBar::CalcFixedLayout(BOOL stretch, BOOL horizontal) {
  if (!m_hWnd) return CSize();
  LONG ws = ::GetWindowLongA(m_hWnd, GWL_STYLE);
  LONG want = horizontal ? (ws & ~CCS_VERT) : (ws | CCS_VERT);
  if (want != ws) ::SetWindowLongA(m_hWnd, GWL_STYLE, want);
  DWORD button = static_cast<DWORD>(SendMessage(TB_GETBUTTONSIZE));
  int bw = LOWORD(button), bh = HIWORD(button);
  CRect all(0, 0, 0, 0);
  for (int i = 0; i < GetCount(); ++i) {
    CRect r;
    GetItemRect(i, &r);
    // Takes the furthest right and bottom edges. GetItemRect gives an empty rectangle for a button
    // it cannot measure, which leaves both edges as they are.
    all.right = std::max(all.right, r.right);
    all.bottom = std::max(all.bottom, r.bottom);
  }
  CRect parent(0, 0, 0, 0);
  if (HWND p = ::GetParent(m_hWnd)) ::GetClientRect(p, &parent);
  // With buttons of 23 by 22 ending at x = 200, a horizontal bar is 204 by 28 unstretched, or as
  // wide as its parent's client area when stretched. A vertical bar of the same buttons is 29
  // wide.
  if (horizontal) return CSize(stretch ? parent.Width() : all.right + 4, bh + 6);
  return CSize(bw + 6, stretch ? parent.Height() : all.bottom + 4);
}

void CToolBar::SetBarStyle(DWORD style) {
  CControlBar::SetBarStyle(style);
  if (!m_hWnd) return;
  HWND tips = reinterpret_cast<HWND>(SendMessage(TB_GETTOOLTIPS));
  if ((style & CBRS_TOOLTIPS) && !tips) {
    // Tips asked for after the bar was made: the bar gets its tooltip now.
    tips = ::CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP, 0, 0, 0, 0, m_hWnd, nullptr, nullptr, nullptr);
    if (tips) SendMessage(TB_SETTOOLTIPS, reinterpret_cast<WPARAM>(tips));
  }
  // Withdrawing the style silences the tooltip control but keeps it, so tips can be switched on
  // again later.
  if (tips) ::SendMessageA(tips, TTM_ACTIVATE, (style & CBRS_TOOLTIPS) != 0, 0);
}

namespace {
// The part of a command's string before its '\n' (the prompt) or after it (the tip).
CString CommandText(UINT id, bool tip) {
  CString all;
  if (!id || !all.LoadString(id)) return CString();
  // From "Open a file\nOpen" the prompt is "Open a file" and the tip is "Open". A string without a
  // line break is all prompt and has no tip.
  int cut = all.Find('\n');
  if (cut < 0) return tip ? CString() : all;
  return tip ? all.Mid(cut + 1) : all.Left(cut);
}

void ShowPrompt(CFrameWnd* frame, const CString& text) {
  CWnd* status = frame ? frame->GetDlgItem(AFX_IDW_STATUS_BAR) : nullptr;
  if (!status) return;
  // A CStatusBar is written through its object so that its stored pane text stays in step; another
  // kind of status window gets the text by message.
  if (auto* bar = DYNAMIC_DOWNCAST(CStatusBar, CWnd::FromHandlePermanent(status->m_hWnd))) bar->SetPaneText(0, text);
  else status->SendMessage(SB_SETTEXTA, 0, reinterpret_cast<LPARAM>(static_cast<LPCSTR>(text)));
}
}  // namespace

BOOL CToolBar::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  auto* n = reinterpret_cast<NMHDR*>(lParam);
  HWND tips = m_hWnd ? reinterpret_cast<HWND>(SendMessage(TB_GETTOOLTIPS)) : nullptr;
  // Only notices from the bar's own tooltip control are dealt with here; the rest take the base
  // route.
  if (!n || !tips || n->hwndFrom != tips) return CControlBar::OnNotify(wParam, lParam, result);
  CFrameWnd* frame = GetDockingFrame();
  UINT id = static_cast<UINT>(n->idFrom);
  if (n->code == TTN_GETDISPINFOA) {
    auto* info = reinterpret_cast<NMTTDISPINFOA*>(lParam);
    // The frame answers first, as it would were the bar not there.
    if (frame) frame->SendMessage(WM_NOTIFY, wParam, lParam);
    // The frame may answer by pointing lpszText at its own string or by filling szText. If it did
    // neither, the tip comes from the command's string.
    bool answered = info->lpszText != info->szText || info->szText[0];
    if (!answered) {
      CString tip = CommandText(id, true);
      // A tip longer than the structure's buffer is cut to fit, with its terminator.
      lstrcpynA(info->szText, tip, sizeof info->szText);
      info->lpszText = info->szText;
    }
  } else if ((n->code == TTN_SHOW || n->code == TTN_POP) && (m_dwStyle & CBRS_FLYBY)) {
    CString idle;
    // When the tip goes away, the status bar returns to the idle message; while it shows, the pane
    // holds the command's prompt.
    if (n->code == TTN_POP) idle.LoadString(AFX_IDS_IDLEMESSAGE);
    ShowPrompt(frame, n->code == TTN_SHOW ? CommandText(id, false) : idle);
  } else if (frame) {
    *result = frame->SendMessage(WM_NOTIFY, wParam, lParam);
  }
  return TRUE;
}

int CToolBar::GetCount() const { return static_cast<int>(SendMessage(TB_BUTTONCOUNT)); }

// Finds the first button with the id, or -1. Asking for ID_SEPARATOR finds the first gap, because
// GetItemID reports gaps that way.
int CToolBar::CommandToIndex(UINT id) const {
  int n = GetCount();
  for (int i = 0; i < n; ++i)
    if (GetItemID(i) == id) return i;
  return -1;
}

UINT CToolBar::GetItemID(int index) const {
  TBBUTTON b{};
  // An index out of range also reads as ID_SEPARATOR, so the answer alone does not tell it from a
  // gap.
  if (!SendMessage(TB_GETBUTTON, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&b))) return ID_SEPARATOR;
  return (b.fsStyle & TBSTYLE_SEP) ? ID_SEPARATOR : static_cast<UINT>(b.idCommand);
}

void CToolBar::GetItemRect(int index, LPRECT rect) const {
  if (!rect) return;
  if (!SendMessage(TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect))) ::SetRectEmpty(rect);
}

void CToolBar::GetButtonInfo(int index, UINT& id, UINT& style, int& image) const {
  TBBUTTON b{};
  id = 0, style = 0, image = 0;
  if (!SendMessage(TB_GETBUTTON, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&b))) return;
  id = (b.fsStyle & TBSTYLE_SEP) ? ID_SEPARATOR : static_cast<UINT>(b.idCommand);
  // Packs the button style in the low byte and its state in the next. The enabled bit is turned
  // round into TBBS_DISABLED, so a plain enabled button reads as 0; a check button (style 2) that
  // is checked and enabled (state 5) reads as 0x102.
  style = b.fsStyle | (static_cast<UINT>(b.fsState & ~TBSTATE_ENABLED) << 8) |
          ((b.fsState & TBSTATE_ENABLED) ? 0 : TBBS_DISABLED);
  image = b.iBitmap;
}

UINT CToolBar::GetButtonStyle(int index) const {
  UINT id, style;
  int image;
  GetButtonInfo(index, id, style, image);
  return style;
}

void CToolBar::SetButtonInfo(int index, UINT id, UINT style, int image) {
  // Checked before anything is removed, since the button is replaced by deleting it and inserting
  // a new one at the same index.
  if (index < 0 || index >= GetCount()) return;
  TBBUTTON b{};
  b.idCommand = static_cast<int>(id);
  b.fsStyle = static_cast<BYTE>(style & 0xFF);
  // Undoes the packing of GetButtonInfo: 0x102 becomes style 2 with state 5 again, the enabled bit
  // coming from the absence of TBBS_DISABLED.
  b.fsState = static_cast<BYTE>(((style >> 8) & 0xFF & ~(TBBS_DISABLED >> 8)) | ((style & TBBS_DISABLED) ? 0 : TBSTATE_ENABLED));
  b.iBitmap = image;
  b.iString = -1;
  SendMessage(TB_DELETEBUTTON, static_cast<WPARAM>(index));
  SendMessage(TB_INSERTBUTTONA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&b));
}

void CToolBar::SetButtonStyle(int index, UINT style) {
  UINT id, old;
  int image;
  // Carries the id and image over to the replacement. For a bad index they read as 0, and
  // SetButtonInfo then changes nothing.
  GetButtonInfo(index, id, old, image);
  SetButtonInfo(index, id, style, image);
}

void CToolBar::OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) {
  CToolCmdUI state;
  state.m_pOther = this;
  int n = GetCount();
  for (int i = 0; i < n; ++i) {
    UINT id = GetItemID(i);
    // Gaps carry no command, so no handler is asked about them.
    if (id == ID_SEPARATOR) continue;
    state.m_nID = id;
    state.m_nIndex = static_cast<UINT>(i);
    state.DoUpdate(target, disableIfNoHandler);
  }
}

// ---- CDialogBar

IMPLEMENT_DYNAMIC(CDialogBar, CControlBar)

namespace {
// Answers only the initial message; for everything else FALSE leaves the work to the dialog's
// default handling.
INT_PTR CALLBACK BarDialogProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }
}  // namespace

BOOL CDialogBar::Create(CWnd* parent, LPCSTR templateName, UINT style, UINT id) {
  // An object that already has a window is refused, so its handle is never overwritten.
  if (!parent || !parent->m_hWnd || !templateName || m_hWnd) return FALSE;
  HINSTANCE module = AfxGetResourceHandle();
  if (!FindResourceA(module, templateName, RT_DIALOG)) module = nullptr;
  HWND h = CreateDialogParamA(module, templateName, parent->m_hWnd, &BarDialogProc, 0);
  if (!h) return FALSE;
  // A bar is a child of its frame whatever the template says.
  LONG ws = ::GetWindowLongA(h, GWL_STYLE);
  // The style is changed before the parent, the order SetParent requires when a popup becomes a
  // child.
  if (!(ws & WS_CHILD)) {
    ::SetWindowLongA(h, GWL_STYLE, (ws & ~(WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_SYSMENU)) | WS_CHILD);
    ::SetParent(h, parent->m_hWnd);
  }
  ::SetWindowLongA(h, GWL_ID, static_cast<LONG>(id));
  // From here the dialog's messages run through this object. If that cannot be arranged, the
  // window is destroyed so that no bar is left without an object.
  if (!SubclassWindow(h)) {
    ::DestroyWindow(h);
    return FALSE;
  }
  m_dwStyle = style & CBRS_ALL;
  CRect r;
  GetWindowRect(&r);
  // Taken before any layout stretches the bar, this is the size CalcFixedLayout returns to.
  m_sizeDefault = CSize(r.Width(), r.Height());
  ShowWindow((style & WS_VISIBLE) ? SW_SHOWNA : SW_HIDE);
  return TRUE;
}

CSize CDialogBar::CalcFixedLayout(BOOL stretch, BOOL horizontal) {
  CRect parent(0, 0, 0, 0);
  if (m_hWnd && !IsFloating())
    if (HWND p = ::GetParent(m_hWnd)) ::GetClientRect(p, &parent);
  // Floating bars keep the template's size even when stretching is asked for. Docked at the top of
  // a parent 640 wide, a bar of 200 by 40 becomes 640 by 40.
  if (!stretch || IsFloating()) return m_sizeDefault;
  return horizontal ? CSize(parent.Width(), m_sizeDefault.cy) : CSize(m_sizeDefault.cx, parent.Height());
}

void CDialogBar::OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) { UpdateDialogControls(target, disableIfNoHandler); }

BOOL CDialogBar::OnCommand(WPARAM wParam, LPARAM lParam) {
  CFrameWnd* frame = GetDockingFrame();
  if (!frame) return CControlBar::OnCommand(wParam, lParam);
  // Commands from the bar's controls are handled as the frame's own. TRUE is returned whatever the
  // frame answered, so the bar does nothing more with them.
  frame->SendMessage(WM_COMMAND, wParam, lParam);
  return TRUE;
}

BOOL CDialogBar::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  CFrameWnd* frame = GetDockingFrame();
  if (!frame) return CControlBar::OnNotify(wParam, lParam, result);
  LRESULT r = frame->SendMessage(WM_NOTIFY, wParam, lParam);
  // The frame's answer has to travel back, since some controls act on the value their notice
  // returns.
  if (result) *result = r;
  return TRUE;
}

// ---- CStatusBar

IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)

BEGIN_MESSAGE_MAP(CStatusBar, CControlBar)
  ON_WM_SIZE()
END_MESSAGE_MAP()

BOOL CStatusBar::Create(CWnd* parent, DWORD style, UINT id) {
  if (!parent) return FALSE;
  // As with the tool bar, the control is kept from placing itself; the frame's layout does that.
  DWORD ws = (style & WS_VISIBLE) | WS_CHILD | CCS_NOPARENTALIGN | CCS_NORESIZE;
  if (!CWnd::CreateEx(0, STATUSCLASSNAMEA, "", ws, 0, 0, 100, 20, parent->m_hWnd,
                      reinterpret_cast<HMENU>(static_cast<uintptr_t>(id))))
    return FALSE;
  m_dwStyle = style & CBRS_ALL;
  SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(BarFont()));
  return TRUE;
}

BOOL CStatusBar::SetIndicators(const UINT* ids, int count) {
  if (!m_hWnd || count < 0 || (count && !ids)) return FALSE;
  panes_.clear();
  HDC dc = ::GetDC(m_hWnd);
  // Texts are measured in the same font Create gave the control, otherwise the widths would not
  // match what is drawn.
  HGDIOBJ old = ::SelectObject(dc, BarFont());
  BOOL ok = TRUE;
  for (int i = 0; i < count; ++i) {
    Pane p;
    p.id = ids[i];
    if (p.id == ID_SEPARATOR) {
      // A separator becomes the borderless stretching pane, usually the one for messages.
      p.style = SBPS_STRETCH | SBPS_NOBORDERS;
    } else if (p.text.LoadString(p.id)) {
      SIZE z{0, 0};
      ::GetTextExtentPoint32A(dc, p.text, p.text.GetLength(), &z);
      p.width = z.cx;
    } else {
      // The pane is still added, so pane indexes keep matching the caller's ids even though the
      // result is FALSE.
      ok = FALSE;  // an indicator without its string
    }
    panes_.push_back(p);
  }
  ::SelectObject(dc, old);
  ::ReleaseDC(m_hWnd, dc);
  Layout();
  return ok;
}

// The stretching pane takes what the others leave; each pane keeps a small margin.
void CStatusBar::Layout() {
  // The empty case must leave here, because edges.back() below needs at least one pane.
  if (!m_hWnd || panes_.empty()) return;
  CRect client;
  GetClientRect(&client);
  const int margin = 8;
  int fixed = 0;
  for (const Pane& p : panes_)
    if (!(p.style & SBPS_STRETCH)) fixed += p.width + margin;
  // In a client area 400 wide with a stretching pane and two panes of 30, the fixed part is 2 *
  // (30 + 8) = 76 and the stretch 324, giving edges at 324, 362 and 400. In a bar too narrow the
  // stretch falls to 0.
  int stretch = std::max(0, client.Width() - fixed);
  std::vector<int> edges;
  int x = 0;
  for (const Pane& p : panes_) {
    x += (p.style & SBPS_STRETCH) ? stretch : p.width + margin;
    edges.push_back(x);
  }
  // For the last part, -1 means it reaches the right edge of the bar.
  edges.back() = -1;
  SendMessage(SB_SETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
  for (size_t i = 0; i < panes_.size(); ++i) {
    const Pane& p = panes_[i];
    // A disabled pane is drawn empty but keeps its text, which comes back when it is enabled.
    LPCSTR shown = (p.style & SBPS_DISABLED) ? "" : static_cast<LPCSTR>(p.text);
    SendMessage(SB_SETTEXTA, i | ((p.style & SBPS_NOBORDERS) ? 0x100 : 0), reinterpret_cast<LPARAM>(shown));
  }
}

void CStatusBar::OnSize(UINT type, int cx, int cy) {
  // The control handles its new size first; the pane edges are then worked out from the new client
  // width.
  Default();
  (void)type, (void)cx, (void)cy;
  Layout();
}

int CStatusBar::CommandToIndex(UINT id) const {
  for (size_t i = 0; i < panes_.size(); ++i)
    if (panes_[i].id == id) return static_cast<int>(i);
  return -1;
}

UINT CStatusBar::GetItemID(int index) const {
  return index >= 0 && index < GetCount() ? panes_[static_cast<size_t>(index)].id : ID_SEPARATOR;
}

void CStatusBar::GetItemRect(int index, LPRECT rect) const {
  if (!rect) return;
  if (!SendMessage(SB_GETRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect))) ::SetRectEmpty(rect);
}

BOOL CStatusBar::SetPaneText(int index, LPCSTR text, BOOL update) {
  if (index < 0 || index >= GetCount()) return FALSE;
  Pane& p = panes_[static_cast<size_t>(index)];
  CString now = text ? text : "";
  // Unchanged text returns early without a redraw, which matters for panes set again and again at
  // idle time.
  if (now == p.text) return TRUE;
  p.text = now;
  // Text set on a disabled pane is only stored; a later Layout shows it once the pane is enabled.
  // The pane's width is not measured anew.
  if (!(p.style & SBPS_DISABLED))
    SendMessage(SB_SETTEXTA, static_cast<WPARAM>(index) | ((p.style & SBPS_NOBORDERS) ? 0x100 : 0),
                reinterpret_cast<LPARAM>(static_cast<LPCSTR>(p.text)));
  if (update) UpdateWindow();
  return TRUE;
}

// Gives the stored text, which a disabled pane has even though it shows nothing.
CString CStatusBar::GetPaneText(int index) const {
  return index >= 0 && index < GetCount() ? panes_[static_cast<size_t>(index)].text : CString();
}

void CStatusBar::GetPaneInfo(int index, UINT& id, UINT& style, int& width) const {
  // Cleared first, so a bad index leaves the caller with zeros instead of unset values.
  id = 0, style = 0, width = 0;
  if (index < 0 || index >= GetCount()) return;
  const Pane& p = panes_[static_cast<size_t>(index)];
  id = p.id, style = p.style, width = p.width;
}

void CStatusBar::SetPaneInfo(int index, UINT id, UINT style, int width) {
  if (index < 0 || index >= GetCount()) return;
  Pane& p = panes_[static_cast<size_t>(index)];
  p.id = id, p.style = style, p.width = width;
  // Layout sends the texts again as well as the edges, and that is how a pane just enabled or
  // disabled changes what it shows.
  Layout();
}

void CStatusBar::OnUpdateCmdUI(CFrameWnd* target, BOOL) {
  CStatusCmdUI state;
  state.m_pOther = this;
  for (size_t i = 0; i < panes_.size(); ++i) {
    if (panes_[i].id == ID_SEPARATOR) continue;
    state.m_nID = panes_[i].id;
    state.m_nIndex = static_cast<UINT>(i);
    // Indicators without a handler keep their state.
    state.DoUpdate(target, FALSE);
  }
}

// ---- docking and the frame's layout

namespace {

// The order matters twice: it is the preference when a bar is docked without a named side, and the
// order in which RepositionBars places the sides.
constexpr DWORD kSides[] = {CBRS_ALIGN_TOP, CBRS_ALIGN_BOTTOM, CBRS_ALIGN_LEFT, CBRS_ALIGN_RIGHT};

DWORD SideOfDockBar(UINT id) {
  switch (id) {
    case AFX_IDW_DOCKBAR_TOP: return CBRS_ALIGN_TOP;
    case AFX_IDW_DOCKBAR_BOTTOM: return CBRS_ALIGN_BOTTOM;
    case AFX_IDW_DOCKBAR_LEFT: return CBRS_ALIGN_LEFT;
    case AFX_IDW_DOCKBAR_RIGHT: return CBRS_ALIGN_RIGHT;
  }
  return 0;
}

// The border goes on the edge towards the middle of the frame, so a bar at the top gets its line
// below.
DWORD BorderFacing(DWORD side) {
  switch (side) {
    case CBRS_ALIGN_TOP: return CBRS_BORDER_BOTTOM;
    case CBRS_ALIGN_BOTTOM: return CBRS_BORDER_TOP;
    case CBRS_ALIGN_LEFT: return CBRS_BORDER_RIGHT;
    default: return CBRS_BORDER_LEFT;
  }
}

constexpr char kFloatClass[] = "PelFloatingBar";

// The small window of a floating bar: the bar fills it; commands and notices go on to the
// frame that owns it; closing it hides the bar.
LRESULT CALLBACK FloatProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The bar is the holder's first child; it is null before the bar is moved in, hence the tests
  // below.
  HWND bar = ::GetWindow(hwnd, GW_CHILD);
  switch (msg) {
    case WM_COMMAND:
    case WM_NOTIFY:
      if (HWND owner = ::GetWindow(hwnd, GW_OWNER)) return ::SendMessageA(owner, msg, wParam, lParam);
      return 0;
    case WM_IDLEUPDATECMDUI:
      // CWinApp::OnIdle sends this message to the windows the main window owns; the holder hands
      // it on so that a floating bar's buttons are updated too.
      if (bar) ::SendMessageA(bar, msg, wParam, lParam);
      return 0;
    case WM_SIZE:
      if (bar) ::MoveWindow(bar, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
      return 0;
    case WM_CLOSE:
      // Hidden rather than destroyed, since destroying the holder would take the bar's window with
      // it.
      if (bar) ::ShowWindow(bar, SW_HIDE);
      ::ShowWindow(hwnd, SW_HIDE);
      return 0;
  }
  return ::DefWindowProcA(hwnd, msg, wParam, lParam);
}

const char* FloatClass() {
  // Registration runs once, on the first call, and its outcome is kept: after a failure later
  // calls return null too, and FloatControlBar then does nothing.
  static bool registered = [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = FloatProc;
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = kFloatClass;
    return RegisterClassA(&wc) != 0;
  }();
  return registered ? kFloatClass : nullptr;
}

bool IsFloatWindow(HWND h) {
  char cls[32] = {};
  // Recognised by class name, so any other parent, the frame included, is told apart from a
  // holder.
  return h && ::GetClassNameA(h, cls, sizeof cls) > 0 && strcmp(cls, kFloatClass) == 0;
}

struct Placed {
  HWND hwnd;
  CControlBar* bar;  // null: a plain window in the bar range
  DWORD side;
  unsigned order;
};

}  // namespace

void CFrameWnd::DockControlBar(CControlBar* bar, UINT dockBarId, LPCRECT) {
  if (!bar || !bar->m_hWnd) return;
  // Both the bar and the frame must allow a side.
  DWORD allowed = bar->m_dwDockStyle & dockSides_;
  DWORD side = SideOfDockBar(dockBarId);
  if (dockBarId == 0)
    for (DWORD s : kSides)
      if (!side && (allowed & s)) side = s;
  if (!side || !(allowed & side)) return;  // a side neither the bar nor the frame offers
  HWND was = ::GetParent(bar->m_hWnd);
  if (was != m_hWnd) {
    ::SetParent(bar->m_hWnd, m_hWnd);
    // The old holder goes only after the bar has left it, otherwise the bar would be destroyed
    // along with it.
    if (IsFloatWindow(was)) ::DestroyWindow(was);
    bar->ShowWindow(SW_SHOWNA);
  }
  bar->SetBarStyle((bar->GetBarStyle() & ~(CBRS_ALIGN_ANY | CBRS_BORDER_ANY | CBRS_FLOATING)) | side | BorderFacing(side));
  // Counts up from 1, so 0 stays the mark of a bar never docked. Docking a bar again moves it
  // behind the others on its side.
  bar->dockOrder_ = ++docked_;
  RecalcLayout();
}

void CFrameWnd::ShowControlBar(CControlBar* bar, BOOL show, BOOL delay) {
  if (!bar || !bar->m_hWnd) return;
  bar->ShowWindow(show ? SW_SHOWNA : SW_HIDE);
  HWND holder = ::GetParent(bar->m_hWnd);
  // A floating bar's holder is shown or hidden with it, or an empty window would stay on the
  // screen.
  if (bar->IsFloating() && IsFloatWindow(holder)) ::ShowWindow(holder, show ? SW_SHOWNA : SW_HIDE);
  // With delay set, the caller lays out the frame itself, once after several changes for example.
  if (!delay) RecalcLayout();
}

void CFrameWnd::FloatControlBar(CControlBar* bar, CPoint point, DWORD style) {
  if (!bar || !bar->m_hWnd || !m_hWnd || !FloatClass()) return;
  bool horizontal = (style & CBRS_ORIENT_VERT) == 0;
  HWND holder = ::GetParent(bar->m_hWnd);
  // A bar that already floats keeps its window and is only moved and resized.
  if (!IsFloatWindow(holder)) {
    char title[256] = {};
    ::GetWindowTextA(bar->m_hWnd, title, sizeof title);
    // The frame is the owner here, not the parent; GetDockingFrame and FloatProc find it through
    // that link. The size of 100 by 40 only serves until the bar has been measured.
    holder = ::CreateWindowExA(WS_EX_TOOLWINDOW, kFloatClass, title, WS_POPUP | WS_CAPTION | WS_SYSMENU, point.x, point.y, 100, 40,
                               m_hWnd, nullptr, nullptr, nullptr);
    if (!holder) return;
    ::SetParent(bar->m_hWnd, holder);
  }
  // While floating, the alignment bits only record the direction, top for horizontal and left for
  // vertical. They are set before the measuring below because a dialog bar's size depends on
  // whether it floats.
  bar->SetBarStyle((bar->GetBarStyle() & ~(CBRS_ALIGN_ANY | CBRS_BORDER_ANY)) | CBRS_FLOATING | (horizontal ? CBRS_ALIGN_TOP : CBRS_ALIGN_LEFT));
  bar->dockOrder_ = 0;
  CSize size = bar->CalcFixedLayout(FALSE, horizontal);
  // The window grows by its frame around a client area the bar's size.
  RECT outer, inner;
  ::GetWindowRect(holder, &outer);
  ::GetClientRect(holder, &inner);
  // If the window is 100 by 40 with a client area of 94 by 18, its frame adds 6 and 22, so a bar
  // of 200 by 28 needs a window of 206 by 50.
  int dx = (outer.right - outer.left) - (inner.right - inner.left), dy = (outer.bottom - outer.top) - (inner.bottom - inner.top);
  ::MoveWindow(holder, point.x, point.y, size.cx + dx, size.cy + dy, TRUE);
  ::MoveWindow(bar->m_hWnd, 0, 0, size.cx, size.cy, TRUE);
  bar->ShowWindow(SW_SHOWNA);
  ::ShowWindow(holder, SW_SHOWNA);
  RecalcLayout();
}

void CWnd::RepositionBars(UINT first, UINT last, UINT leftOver, UINT flag, LPRECT param, LPCRECT client, BOOL stretch) {
  if (!m_hWnd) return;
  CRect rest;
  if (client) rest = *client;
  else GetClientRect(&rest);
  // reposExtra takes the four values in param as margins to leave free, not as a rectangle.
  if (flag == reposExtra && param) {
    rest.left += param->left, rest.top += param->top;
    rest.right -= param->right, rest.bottom -= param->bottom;
  }
  // Bars that were never docked come first in their window order, then the docked ones side
  // by side (top, bottom, left, right), each side in the order its bars were docked.
  std::vector<Placed> bars;
  for (HWND c = ::GetWindow(m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
    UINT id = static_cast<UINT>(::GetDlgCtrlID(c));
    // Hidden bars take no room. The style bit is read rather than IsWindowVisible, so the layout
    // also works while the frame itself is still hidden.
    if (id < first || id > last || !(::GetWindowLongA(c, GWL_STYLE) & WS_VISIBLE)) continue;
    auto* bar = DYNAMIC_DOWNCAST(CControlBar, CWnd::FromHandlePermanent(c));
    // The side for a window that names none: the bottom for the status bar, the top for others.
    DWORD side = id == AFX_IDW_STATUS_BAR ? CBRS_ALIGN_BOTTOM : CBRS_ALIGN_TOP;
    if (bar) {
      if (bar->IsFloating()) continue;
      DWORD align = bar->GetBarStyle() & CBRS_ALIGN_ANY;
      for (DWORD s : kSides)
        if (align & s) {
          side = s;
          break;
        }
    }
    bars.push_back({c, bar, side, bar ? bar->dockOrder_ : 0u});
  }
  auto rank = [](DWORD side) {
    for (int i = 0; i < 4; ++i)
      if (kSides[i] == side) return i;
    return 0;
  };
  std::stable_sort(bars.begin(), bars.end(), [&](const Placed& a, const Placed& b) {
    // Undocked bars compare as equal among themselves, and the stable sort then keeps them in
    // window order.
    if ((a.order == 0) != (b.order == 0)) return a.order == 0;
    if (a.order == 0) return false;
    if (a.side != b.side) return rank(a.side) < rank(b.side);
    return a.order < b.order;
  });
  // Each bar cuts its strip from what the earlier ones left, so earlier bars lie further out. In a
  // client area of 640 by 480, a status bar 20 high and a tool bar 28 high leave y from 28 to 460.
  for (const Placed& p : bars) {
    bool horizontal = p.side == CBRS_ALIGN_TOP || p.side == CBRS_ALIGN_BOTTOM;
    CSize size;
    if (p.bar) {
      // Only the thickness is used from this size, the height for horizontal bars and the width
      // for vertical ones; the length comes from the remaining area.
      size = p.bar->CalcFixedLayout(stretch, horizontal);
    } else {
      RECT r;
      ::GetWindowRect(p.hwnd, &r);
      size = CSize(r.right - r.left, r.bottom - r.top);
    }
    CRect at;
    if (horizontal) {
      // Never thicker than the room left, so in a tiny window the later bars shrink to nothing
      // instead of overlapping.
      int h = std::min<int>(size.cy, std::max<int>(0, rest.Height()));
      at = p.side == CBRS_ALIGN_TOP ? CRect(rest.left, rest.top, rest.right, rest.top + h)
                                    : CRect(rest.left, rest.bottom - h, rest.right, rest.bottom);
      if (p.side == CBRS_ALIGN_TOP) rest.top += h;
      else rest.bottom -= h;
    } else {
      int w = std::min<int>(size.cx, std::max<int>(0, rest.Width()));
      at = p.side == CBRS_ALIGN_LEFT ? CRect(rest.left, rest.top, rest.left + w, rest.bottom)
                                     : CRect(rest.right - w, rest.top, rest.right, rest.bottom);
      if (p.side == CBRS_ALIGN_LEFT) rest.left += w;
      else rest.right -= w;
    }
    // A query runs the same arithmetic but moves nothing.
    if (flag != reposQuery) ::MoveWindow(p.hwnd, at.left, at.top, at.Width(), std::max<int>(0, at.Height()), TRUE);
  }
  if (flag == reposQuery) {
    if (param) *param = rest;
    return;
  }
  // The remaining area goes to the child with the leftOver id, if there is one, with negative
  // sizes raised to 0.
  if (HWND pane = ::GetDlgItem(m_hWnd, static_cast<int>(leftOver)))
    ::MoveWindow(pane, rest.left, rest.top, std::max<int>(0, rest.Width()), std::max<int>(0, rest.Height()), TRUE);
}
