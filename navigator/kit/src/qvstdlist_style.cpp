// The style entry list and combo.
#include "qvkit/qvstyleentry.h"

int QvLineTypeStyleGroup(int lineType) {
  static const int kGroups[15] = {1, 2, 3, 1, 2, 3, 4, 1, 2, 1, 2, 4, 5, 6, 4};
  return lineType >= 1 && lineType <= 15 ? kGroups[lineType - 1] : 0;
}

template <class Base, bool List>
CQvStyleEntryCtrl<Base, List>::CQvStyleEntryCtrl(uint32_t version) : Base(version), paint_(PK_CreateContext(nullptr)) {}

template <class Base, bool List>
CQvStyleEntryCtrl<Base, List>::~CQvStyleEntryCtrl() {
  if (paint_) PK_DestroyContext(paint_);
}

template <class Base, bool List>
void CQvStyleEntryCtrl<Base, List>::CreateSetup() {
  if constexpr (List)
    this->SetItemHeightFromFont();
  else
    this->SetComboMetrics();
}

template <class Base, bool List>
LRESULT CQvStyleEntryCtrl<Base, List>::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if constexpr (List) {
    // The list measures its rows with the new font before the core takes it.
    if (msg == WM_SETFONT && this->m_hWnd)
      ::SendMessageA(this->m_hWnd, LB_SETITEMHEIGHT, 0, MAKELPARAM(QvFontTextHeight(reinterpret_cast<HFONT>(wParam)), 0));
  }
  return Base::WindowProc(msg, wParam, lParam);
}

template <class Base, bool List>
BOOL CQvStyleEntryCtrl<Base, List>::MeasureItem(MEASUREITEMSTRUCT* mi) {
  mi->itemHeight = UINT(this->TextHeight());
  return TRUE;
}

template <class Base, bool List>
void CQvStyleEntryCtrl<Base, List>::GetEntries(CQvEntryArray& out) const {
  out.RemoveAll();
  for (const CQvEntry& e : entries_) out.Add(e);
}

template <class Base, bool List>
void CQvStyleEntryCtrl<Base, List>::SetEntries(const CQvEntryArray& in) {
  if (this->m_hWnd) Box(LB_RESETCONTENT, CB_RESETCONTENT);
  entries_.clear();
  for (int i = 0; i < in.GetSize(); ++i) {
    CQvEntry e;
    in.GetAt(i, e);
    entries_.push_back(e);
    if (this->m_hWnd) Box(LB_ADDSTRING, CB_ADDSTRING, 0, LPARAM(i));
  }
  if (this->m_hWnd) this->Invalidate();
}

template <class Base, bool List>
HRESULT CQvStyleEntryCtrl<Base, List>::CtrlGetProperty(DISPID id, VARTYPE vt, QvPropValue* out) {
  if (id == 1) {
    // The caller's array, named in the value, receives a copy of the entries.
    auto* to = static_cast<CQvEntryArray*>(out->pointer);
    if (!to) return E_POINTER;
    GetEntries(*to);
    return S_OK;
  }
  if (id != 2) return Base::CtrlGetProperty(id, vt, out);
  int sel = this->m_hWnd ? int(Box(LB_GETCURSEL, CB_GETCURSEL)) : -1;
  out->value = sel < 0 ? 0 : sel + 1;
  return S_OK;
}

template <class Base, bool List>
HRESULT CQvStyleEntryCtrl<Base, List>::CtrlSetProperty(DISPID id, VARTYPE vt, const QvPropValue& in) {
  if (id == 1) {
    const auto* from = static_cast<const CQvEntryArray*>(in.pointer);
    if (!from) return E_POINTER;
    SetEntries(*from);
    return S_OK;
  }
  if (id != 2) return Base::CtrlSetProperty(id, vt, in);
  int v = in.value;
  if (!this->m_hWnd || v <= 0 || v > int(entries_.size())) return S_OK;
  if (Box(LB_SETCURSEL, CB_SETCURSEL, WPARAM(v - 1)) < 0) return S_OK;
  if constexpr (List) {
    if (v != lastSelection_ + 1) this->FireInts(1, {v - 1});
    lastSelection_ = v - 1;
  } else {
    int index = int(Box(LB_GETCURSEL, CB_GETCURSEL));
    if (index == -1 || index == lastSelection_) {
      lastSelection_ = v - 1;
    } else {
      this->FireInts(1, {index + 1});
      lastSelection_ = index;
    }
  }
  return S_OK;
}

template <class Base, bool List>
void CQvStyleEntryCtrl<Base, List>::OnNotifyCode(WORD code) {
  if (code != 1) return;  // LBN_SELCHANGE, CBN_SELCHANGE
  int sel = int(Box(LB_GETCURSEL, CB_GETCURSEL));
  if (sel < 0 || sel == lastSelection_) return;
  lastSelection_ = sel;
  this->FireInts(1, {sel + 1});
}

template <class Base, bool List>
void CQvStyleEntryCtrl<Base, List>::DrawItem(DRAWITEMSTRUCT* di) {
  RECT rc = di->rcItem;
  if constexpr (List) {
    RECT client{};
    ::GetClientRect(this->m_hWnd, &client);
    if (rc.bottom > client.bottom) {
      int whole = rc.bottom - rc.top;
      rc.bottom = client.bottom;
      if ((rc.bottom - rc.top) * 2 < whole) return;  // less than half in sight
    }
  }
  HDC dc = di->hDC;
  bool selected = (di->itemState & ODS_SELECTED) != 0;
  QvItemColours colours = List ? QvListItemColours(this->DrawnEnabled(di), selected)
                               : QvComboItemColours(this->DrawnEnabled(di), selected, false);
  if constexpr (!List) colours = QvComboItemColours(this->DrawnEnabled(di), selected, this->OldField());
  int index = int(di->itemID);
  CQvEntry entry;
  if (index >= 0 && index < int(entries_.size())) entry = entries_[size_t(index)];
  int kind = entry.first, value = entry.second;
  bool focus = (di->itemState & ODS_FOCUS) != 0;
  auto drawFocus = [&] {
    if (!focus) return;
    if constexpr (List)
      QvItemFocus(dc, rc);
    else
      this->ComboFocus(dc, rc);
  };
  if (kind != kQvStyleLine && kind != kQvStyleDash && kind != kQvStyleFill) {
    QvFillItem(dc, rc, colours.back);
    HFONT font = reinterpret_cast<HFONT>(::SendMessageA(this->m_hWnd, WM_GETFONT, 0, 0));
    HGDIOBJ old = ::SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : ::GetStockObject(DEFAULT_GUI_FONT));
    int top = rc.top + ((rc.bottom - rc.top) - QvFontTextHeight(font)) / 2;
    int mode = ::SetBkMode(dc, TRANSPARENT);
    COLORREF fore = ::SetTextColor(dc, colours.fore);
    ::ExtTextOutA(dc, rc.left, top, ETO_CLIPPED, &rc, entry.text, UINT(entry.text.GetLength()), nullptr);
    ::SetTextColor(dc, fore);
    ::SetBkMode(dc, mode);
    ::SelectObject(dc, old);
    drawFocus();
    return;
  }
  bool inRange = kind == kQvStyleLine ? value >= 1 && value <= 15 : value >= 1 && value <= 7;
  if (!inRange || !paint_ || !PK_Attach(paint_, dc)) return;
  // The background through paintkit, right and bottom edges included.
  COLORREF fill = PK_SetFillColor(paint_, colours.back);
  int outline = PK_SetOutline(paint_, 0);
  int style = PK_SetFillStyle(paint_, PK_FILL_SOLID);
  PK_Rectangle(paint_, rc.left, rc.top, rc.right + 2, rc.bottom + 2);
  int mid = (rc.top + rc.bottom) / 2;
  PKPenRecord rec{};
  bool pen = kind == kQvStyleLine ? PK_LineTypePen(value, QvLineTypeStyleGroup(value), colours.fore, &rec)
             : kind == kQvStyleDash ? PK_DashStylePen(value - 1, 2, colours.fore, &rec)
                                    : false;
  if (pen) {
    PKOBJ object = PK_CreatePen(&rec);
    PKOBJ old = PK_SelectObject(paint_, object);
    PK_Segment(paint_, rc.left + 5, mid, rc.right - 5, mid);
    PK_SelectObject(paint_, old);
    PK_DeleteObject(object);
  } else if (kind == kQvStyleFill) {
    PKOBJ brush = PK_CreateFillPatternBrush(value - 1, colours.fore, colours.back);
    PKOBJ old = PK_SelectObject(paint_, brush);
    PK_Rectangle(paint_, rc.left + 1, rc.top + 1, rc.right + 1, rc.bottom + 1);
    if (old) PK_SelectObject(paint_, old);
    PK_DeleteObject(brush);
  }
  PK_SetFillColor(paint_, fill);
  PK_SetOutline(paint_, outline);
  PK_SetFillStyle(paint_, style);
  PK_Detach(paint_);
  drawFocus();
}

template class CQvStyleEntryCtrl<CQvStdListCtrl, true>;
template class CQvStyleEntryCtrl<CQvStdComboCtrl, false>;
