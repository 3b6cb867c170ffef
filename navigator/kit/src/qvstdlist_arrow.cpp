// The arrowhead style list.
#include <cmath>

#include "gdi/owned.h"
#include "qvkit/qvarrowstyle.h"

CQvArrowStyleList::CQvArrowStyleList() : CQvStdListCtrl(0x10002), paint_(PK_CreateContext(nullptr)) {}

CQvArrowStyleList::~CQvArrowStyleList() {
  if (paint_) PK_DestroyContext(paint_);
}

void CQvArrowStyleList::CreateSetup() {
  SetItemHeightFromFont();
  if (!m_hWnd) return;
  if (Count() == 0)
    for (int i = 0; i < 4; ++i) ::SendMessageA(m_hWnd, LB_ADDSTRING, 0, 0);
  if (dotVisible_ && Count() == 4) ::SendMessageA(m_hWnd, LB_ADDSTRING, 0, 0);
}

BOOL CQvArrowStyleList::MeasureItem(MEASUREITEMSTRUCT* mi) {
  mi->itemHeight = UINT(TextHeight());
  return TRUE;
}

HRESULT CQvArrowStyleList::CtrlGetProperty(DISPID id, VARTYPE vt, QvPropValue* out) {
  switch (id) {
    case 1:
      out->value = m_hWnd ? CurSel() + 1 : 0;
      if (out->value < 0) out->value = 0;
      return S_OK;
    case 2:
      out->value = dotVisible_;
      return S_OK;
    default:
      return CQvStdListCtrl::CtrlGetProperty(id, vt, out);
  }
}

HRESULT CQvArrowStyleList::CtrlSetProperty(DISPID id, VARTYPE vt, const QvPropValue& in) {
  switch (id) {
    case 1: {
      int v = in.value;
      if (!m_hWnd || v <= 0 || v > VisibleCount()) return S_OK;
      if (::SendMessageA(m_hWnd, LB_SETCURSEL, WPARAM(v - 1), 0) < 0) return S_OK;
      if (v != lastSelection_ + 1) FireInts(1, {v - 1});
      lastSelection_ = v - 1;
      return S_OK;
    }
    case 2:
      PutDot(in.value != 0 ? 1 : 0);
      return S_OK;
    default:
      return CQvStdListCtrl::CtrlSetProperty(id, vt, in);
  }
}

void CQvArrowStyleList::PutDot(int d) {
  if (d == dotVisible_) return;
  dotVisible_ = d;
  if (!m_hWnd) return;
  if (d && Count() == 4) {
    ::SendMessageA(m_hWnd, LB_ADDSTRING, 0, 0);
  } else if (!d && Count() == 5) {
    if (CurSel() == 4) {
      // The dot goes while chosen: the hollow arrowhead takes its place.
      ::SendMessageA(m_hWnd, LB_SETCURSEL, 3, 0);
      if (lastSelection_ != 3) {
        FireInts(1, {3});
        lastSelection_ = 3;
      }
    }
    ::SendMessageA(m_hWnd, LB_DELETESTRING, 4, 0);
  }
  Invalidate();
}

void CQvArrowStyleList::OnNotifyCode(WORD code) {
  if (code != LBN_SELCHANGE) return;
  int n = CurSel();
  if (n < 0 || n == lastSelection_) return;
  lastSelection_ = n;
  FireInts(1, {n + 1});
}

void CQvArrowStyleList::DrawItem(DRAWITEMSTRUCT* di) {
  int style = int(di->itemID);
  if (!paint_ || style < 0 || style >= VisibleCount()) return;
  HDC dc = di->hDC;
  const RECT& rc = di->rcItem;
  QvItemColours colours = QvListItemColours(DrawnEnabled(di), (di->itemState & ODS_SELECTED) != 0);
  TEXTMETRICA tm{};
  ::GetTextMetricsA(dc, &tm);
  double size = 0.6 * tm.tmHeight;
  int mid = (rc.top + rc.bottom) / 2;
  int tip = rc.left + rc.right / 10;
  QvFillItem(dc, rc, colours.back);
  if (!PK_Attach(paint_, dc)) return;
  COLORREF line = PK_SetLineColor(paint_, colours.fore);
  COLORREF fill = PK_SetFillColor(paint_, colours.fore);
  int fillStyle = PK_SetFillStyle(paint_, PK_FILL_SOLID);
  int outline = PK_SetOutline(paint_, 1);
  PK_Segment(paint_, rc.right - 1, mid, tip, mid);
  if (style < 4) {
    const double kPi = 3.14159265358979323846;
    int barb = tip + int(size * std::cos(kPi / 6));
    int h = int(size * std::sin(kPi / 6));
    POINT upper{barb, mid - h}, lower{barb, mid + h}, head{tip, mid};
    if (style <= 1) {
      PK_Segment(paint_, head.x, head.y, upper.x, upper.y);
      PK_Segment(paint_, head.x, head.y, lower.x, lower.y);
      if (style == 1) PK_Segment(paint_, upper.x, upper.y, lower.x, lower.y);
    } else {
      if (style == 3) PK_SetFillColor(paint_, colours.back);
      const POINT triangle[3] = {head, upper, lower};
      PK_Polygon(paint_, 3, triangle, 1);
    }
  }
  PK_SetLineColor(paint_, line);
  PK_SetFillColor(paint_, fill);
  PK_SetFillStyle(paint_, fillStyle);
  PK_SetOutline(paint_, outline);
  PK_Detach(paint_);
  if (style == 4) {
    int r = int(size * 0.5);
    pel::gdi::UniqueBrush brush(::CreateSolidBrush(colours.fore));
    pel::gdi::UniquePen pen(::CreatePen(PS_SOLID, 1, colours.fore));
    HGDIOBJ oldBrush = ::SelectObject(dc, brush.get()), oldPen = ::SelectObject(dc, pen.get());
    ::Ellipse(dc, tip, mid - r, tip + 2 * r + 1, mid + r + 1);
    ::SelectObject(dc, oldBrush);
    ::SelectObject(dc, oldPen);
  }
  if (di->itemState & ODS_FOCUS) QvItemFocus(dc, rc);
}

HRESULT CQvArrowStyleList::LoadOwnProps(CQvPropReader& in) {
  uint8_t ambient = 0, dot = 0;
  if (!in.U8(&ambient) || !in.U8(&dot)) return E_INVALIDARG;
  if (dot > 1) return E_INVALIDARG;
  dotVisible_ = dot;
  if (dot && m_hWnd && Count() == 4) ::SendMessageA(m_hWnd, LB_ADDSTRING, 0, 0);
  return S_OK;
}

void CQvArrowStyleList::StoreOwnProps(CQvPropWriter& out) {
  out.U8(1);
  out.U8(uint8_t(dotVisible_));
}
