// The icon list.
#include "gdi/owned.h"
#include "qvkit/qviconlist.h"

#include <algorithm>

#include "user/extracticon.h"
#include "win32/strings.h"

CQvIconListCtrl::CQvIconListCtrl()
    : CQvStdListCtrl(0x10001),
      background_(::GetSysColor(COLOR_BTNSHADOW)),
      brush_(::CreateSolidBrush(background_)),
      paint_(PK_CreateContext(nullptr)) {}

CQvIconListCtrl::~CQvIconListCtrl() {
  FreeIcons();
  if (paint_) PK_DestroyContext(paint_);
}

void CQvIconListCtrl::FreeIcons() {
  icons_.clear();
}

void CQvIconListCtrl::SetFileName(const char* name) {
  if (!name) name = "";
  if (_mbsicmp(reinterpret_cast<const unsigned char*>(name),
               reinterpret_cast<const unsigned char*>(static_cast<LPCSTR>(fileName_))) == 0)
    return;
  fileName_ = name;
  if (!m_hWnd) return;
  ::SendMessageA(m_hWnd, LB_RESETCONTENT, 0, 0);
  FreeIcons();
  HICON first = *name ? ExtractIconA(nullptr, name, 0) : reinterpret_cast<HICON>(uintptr_t(1));
  if (first != reinterpret_cast<HICON>(uintptr_t(1))) {
    RECT rc{};
    ::GetClientRect(m_hWnd, &rc);
    ::SendMessageA(m_hWnd, LB_SETITEMHEIGHT, 0, MAKELPARAM(std::max<LONG>(1, rc.bottom), 0));
    ::SendMessageA(m_hWnd, LB_SETCOLUMNWIDTH, WPARAM(std::max<LONG>(1, rc.right / 5)), 0);
    ::SendMessageA(m_hWnd, WM_SETREDRAW, FALSE, 0);
    // A file's icon count is bounded; a list box holds far more than anyone picks from.
    for (UINT i = 0; i < 10000; ++i) {
      HICON icon = i == 0 ? first : ExtractIconA(nullptr, name, i);
      if (!icon) break;
      icons_.emplace_back(icon);
      ::SendMessageA(m_hWnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(icon));
    }
    ::SendMessageA(m_hWnd, WM_SETREDRAW, TRUE, 0);
  }
  ::SendMessageA(m_hWnd, LB_SETCURSEL, WPARAM(-1), 0);
  FireInts(1, {0});
  Invalidate();
}

HRESULT CQvIconListCtrl::CtrlGetProperty(DISPID id, VARTYPE vt, QvPropValue* out) {
  switch (id) {
    case 3:
      out->text = fileName_;
      return S_OK;
    case 4:
      out->value = m_hWnd ? CurSel() + 1 : 0;
      if (out->value < 0) out->value = 0;
      return S_OK;
    default:
      return CQvStdListCtrl::CtrlGetProperty(id, vt, out);
  }
}

HRESULT CQvIconListCtrl::CtrlSetProperty(DISPID id, VARTYPE vt, const QvPropValue& in) {
  switch (id) {
    case 3:
      SetFileName(in.text);
      return S_OK;
    case 4: {
      int v = in.value;
      if (!m_hWnd || v < -1 || v == CurSel() + 1) return S_OK;
      ::SendMessageA(m_hWnd, LB_SETCURSEL, WPARAM(v - 1), 0);
      FireInts(1, {v});
      Invalidate();
      return S_OK;
    }
    default:
      return CQvStdListCtrl::CtrlSetProperty(id, vt, in);
  }
}

LRESULT CQvIconListCtrl::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_KEYDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_MOUSEMOVE:
    case WM_TIMER: {
      HWND self = m_hWnd;
      int before = CurSel();
      LRESULT r = CQvStdListCtrl::WindowProc(msg, wParam, lParam);
      if (m_hWnd != self || !m_hWnd) return r;
      int after = CurSel();
      if (after != before) FireInts(1, {after + 1});
      return r;
    }
  }
  return CQvStdListCtrl::WindowProc(msg, wParam, lParam);
}

BOOL CQvIconListCtrl::CtlColor(HDC dc, LRESULT* result) {
  ::SetBkColor(dc, background_);
  *result = reinterpret_cast<LRESULT>(brush_.get());
  return TRUE;
}

void CQvIconListCtrl::DrawItem(DRAWITEMSTRUCT* di) {
  HICON icon = reinterpret_cast<HICON>(di->itemData);
  HDC dc = di->hDC;
  if (!icon || !dc || int(di->itemID) < 0) return;
  // Only icons this control extracted are drawn.
  if (std::none_of(icons_.begin(), icons_.end(), [icon](const pel::gdi::UniqueIcon& own) { return own.get() == icon; }))
    return;
  RECT rc = di->rcItem;
  RECT face{rc.left + 1, rc.top + 1, rc.right, rc.bottom};
  ::FillRect(dc, &face, ::GetSysColorBrush(COLOR_BTNFACE));
  bool selected = (di->itemState & ODS_SELECTED) != 0;
  pel::gdi::UniquePen light(::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNHIGHLIGHT)));
  pel::gdi::UniquePen dark(::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNSHADOW)));
  // Sunken when selected: light on the right and bottom, dark on the left and top; raised
  // the other way round.
  HGDIOBJ old = ::SelectObject(dc, selected ? light.get() : dark.get());
  ::MoveToEx(dc, rc.right - 1, rc.top, nullptr);
  ::LineTo(dc, rc.right - 1, rc.bottom - 1);
  ::LineTo(dc, rc.left - 1, rc.bottom - 1);
  ::SelectObject(dc, selected ? dark.get() : light.get());
  ::MoveToEx(dc, rc.left, rc.bottom - 1, nullptr);
  ::LineTo(dc, rc.left, rc.top);
  ::LineTo(dc, rc.right, rc.top);
  ::SelectObject(dc, old);
  if (selected && (di->itemState & ODS_FOCUS) && di->itemAction == ODA_FOCUS) {
    RECT inner{rc.left + 1, rc.top + 1, rc.right - 1, rc.bottom - 1};
    ::FrameRect(dc, &inner, ::GetSysColorBrush(COLOR_HIGHLIGHT));
  }
  int cx = ::GetSystemMetrics(SM_CXICON), cy = ::GetSystemMetrics(SM_CYICON);
  ::DrawIconEx(dc, (rc.left + rc.right - cx) / 2, (rc.top + rc.bottom - cy) / 2, icon, cx, cy, 0, nullptr, DI_NORMAL);
}
