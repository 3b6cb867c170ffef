// The dash style list and combo.
#include <algorithm>
#include <cstring>

#include "qvkit/qvdashstyle.h"

namespace {

// The none item's and the create-new item's texts (Shift-JIS).
const char kNone[] = "なし";
const char kCreateNew[] = "新規作成";

struct BuiltIn {
  int bits;
  uint32_t pattern;
};
const BuiltIn kBuiltIn[5] = {
    {1, QvDashBytes(0x80)},
    {2, QvDashBytes(0x80)},
    {4, QvDashBytes(0xC0)},
    {20, QvDashBytes(0xFF, 0xFF, 0xA0)},
    {20, QvDashBytes(0xFF, 0xFE, 0xA0)},
};

QvDashItem TextItem(int16_t index, int32_t bits, uint32_t pattern, const char* text) {
  QvDashItem item;
  item.kind = 0;
  item.index = index;
  item.bits = bits;
  item.pattern = pattern;
  std::strncpy(item.text, text, sizeof item.text - 1);
  return item;
}

// Contexts shared by every list and by every combo.
CQvSharedPaintContext g_listPaint, g_comboPaint;

}  // namespace

uint32_t QvDashBytes(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
  const uint8_t bytes[4] = {b0, b1, b2, b3};
  uint32_t v = 0;
  std::memcpy(&v, bytes, 4);
  return v;
}

int QvDashRuns(int bitCount, uint32_t pattern, int* runs, int max) {
  bitCount = std::clamp(bitCount, 0, 32);
  if (bitCount == 0 || max <= 0) return 0;
  uint8_t bytes[4];
  std::memcpy(bytes, &pattern, 4);
  auto bit = [&](int k) { return (bytes[k / 8] >> (7 - k % 8)) & 1; };
  int n = 0;
  int run = 0, value = 1;  // the first run is "on"
  for (int k = 0; k < bitCount; ++k) {
    if (bit(k) == value) {
      ++run;
      continue;
    }
    if (n == max) return n;
    runs[n++] = run;
    value = bit(k);
    run = 1;
  }
  if (n < max) runs[n++] = run;
  return n;
}

// ---- the shared model

void CQvDashModel::Clear(HWND hwnd) {
  UINT count = list_ ? LB_GETCOUNT : CB_GETCOUNT, del = list_ ? LB_DELETESTRING : CB_DELETESTRING;
  for (int i = int(::SendMessageA(hwnd, count, 0, 0)); i-- > 0;) ::SendMessageA(hwnd, del, WPARAM(i), 0);
  items_.clear();
  if (showCaption == 1) Add(hwnd, TextItem(0, 1, 0, kNone));
}

void CQvDashModel::Add(HWND hwnd, const QvDashItem& item) {
  auto record = std::make_unique<QvDashItem>(item);
  LRESULT i = ::SendMessageA(hwnd, list_ ? LB_ADDSTRING : CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(record.get()));
  if (i < 0) return;
  items_.push_back(std::move(record));
}

void CQvDashModel::Fill(HWND hwnd, int v, int previous) {
  bool clear = !(v == 2 && previous == 0);
  if (clear) Clear(hwnd);
  if (v == 0 || (v == 2 && clear))
    for (int16_t i = 0; i < 5; ++i) {
      QvDashItem item;
      item.kind = 1;
      item.index = i;
      item.bits = kBuiltIn[i].bits;
      item.pattern = kBuiltIn[i].pattern;
      Add(hwnd, item);
    }
  if ((v == 1 || v == 2) && table)
    for (size_t i = 0; i < table->size() && i < 0x7FFF; ++i) {
      QvDashItem item;
      item.kind = 2;
      item.index = int16_t(i);
      item.bits = std::clamp((*table)[i].bits, 0, 32);
      item.pattern = (*table)[i].pattern;
      Add(hwnd, item);
    }
  if (list_ && v == 1) Add(hwnd, TextItem(1, 16, 0xFFFF, kCreateNew));
}

const QvDashItem* CQvDashModel::Find(ULONG_PTR data) const {
  for (const auto& item : items_)
    if (reinterpret_cast<ULONG_PTR>(item.get()) == data) return item.get();
  return nullptr;
}

void CQvDashModel::Draw(DRAWITEMSTRUCT* di, PKCTX ctx, HFONT font, bool oldField) const {
  HDC dc = di->hDC;
  const RECT& rc = di->rcItem;
  QvItemColours colours = (di->itemState & ODS_DISABLED)
                              ? (list_ ? QvListItemColours(false, false) : QvComboItemColours(false, false, oldField))
                              : QvListItemColours(true, (di->itemState & ODS_SELECTED) != 0);
  QvFillItem(dc, rc, colours.back);
  const QvDashItem* item = int(di->itemID) >= 0 ? Find(di->itemData) : nullptr;
  if (item && item->kind == 0) {
    HGDIOBJ old = ::SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : ::GetStockObject(DEFAULT_GUI_FONT));
    COLORREF fore = ::SetTextColor(dc, colours.fore), back = ::SetBkColor(dc, colours.back);
    ::TextOutA(dc, rc.left + 5, rc.top, item->text, int(strnlen(item->text, sizeof item->text)));
    ::SetTextColor(dc, fore);
    ::SetBkColor(dc, back);
    ::SelectObject(dc, old);
  } else if (item && ctx && (item->kind == 1 || item->bits > 0)) {
    PKPenRecord rec{};
    bool made = item->kind == 1 ? PK_DashStylePen(item->index, 1, colours.fore, &rec) : false;
    if (item->kind == 2) {
      rec.color = colours.fore;
      rec.width = 1;
      rec.dash = PKDash{-1, 0, 0, {}};
      rec.dash.count = QvDashRuns(item->bits, item->pattern, rec.dash.runs, 16);
      made = true;
    }
    if (made && PK_Attach(ctx, dc)) {
      PKOBJ pen = PK_CreatePen(&rec);
      PKOBJ old = PK_SelectObject(ctx, pen);
      int mid = (rc.top + rc.bottom) / 2;
      PK_Segment(ctx, rc.left + 5, mid, rc.right - 5, mid);
      PK_SelectObject(ctx, old);
      PK_DeleteObject(pen);
      PK_Detach(ctx);
    }
  }
  if (di->itemState & ODS_FOCUS) QvItemFocus(dc, rc, !list_ && oldField ? 1 : 0);
}

// ---- the two controls

template <class Base, bool List>
CQvDashStyleCtrl<Base, List>::CQvDashStyleCtrl(uint32_t version) : Base(version) {
  (List ? g_listPaint : g_comboPaint).Acquire();
}

template <class Base, bool List>
CQvDashStyleCtrl<Base, List>::~CQvDashStyleCtrl() {
  (List ? g_listPaint : g_comboPaint).Release();
}

template <class Base, bool List>
void CQvDashStyleCtrl<Base, List>::CreateSetup() {
  if constexpr (List)
    this->SetItemHeightFromFont();
  else
    this->SetComboMetrics();
  if (!this->m_hWnd) return;
  model_.Fill(this->m_hWnd, model_.view, -1);
  Box(LB_SETCURSEL, CB_SETCURSEL, 0);
  model_.current = 1;
}

template <class Base, bool List>
void CQvDashStyleCtrl<Base, List>::Rebuild(int v, bool force, bool selectFirst) {
  if (v == model_.view && !force) return;
  int previous = model_.view;
  model_.view = v;
  if (!this->m_hWnd) return;
  model_.Fill(this->m_hWnd, v, force ? -1 : previous);
  if (selectFirst) {
    Box(LB_SETCURSEL, CB_SETCURSEL, 0);
    model_.current = 1;
  }
  this->Invalidate();
}

template <class Base, bool List>
void CQvDashStyleCtrl<Base, List>::SelectionChanged() {
  int n = int(Box(LB_GETCURSEL, CB_GETCURSEL));
  if (n + 1 == model_.current) return;
  int previous = model_.current;
  model_.current = n + 1;
  if (n == 0 && model_.showCaption == 1)
    this->FireEvent(List ? 3 : 6);
  else
    this->FireInts(List ? 2 : 4, {previous, n + 1});
}

template <class Base, bool List>
void CQvDashStyleCtrl<Base, List>::PutCaption(int c) {
  if (c == model_.showCaption) return;
  model_.showCaption = c;
  if (!this->m_hWnd) return;
  model_.Fill(this->m_hWnd, model_.view, -1);
  // The same entry stays selected: it moved one place with the none item.
  if (c == 1) {
    Box(LB_SETCURSEL, CB_SETCURSEL, WPARAM(model_.current));
    ++model_.current;
  } else if (model_.current >= 2) {
    Box(LB_SETCURSEL, CB_SETCURSEL, WPARAM(model_.current - 2));
    --model_.current;
  } else if (Box(LB_SETCURSEL, CB_SETCURSEL, 0) < 0) {
    Box(LB_SETCURSEL, CB_SETCURSEL, WPARAM(-1));
    model_.current = 0;
  }
}

template <class Base, bool List>
HRESULT CQvDashStyleCtrl<Base, List>::CtrlGetProperty(DISPID id, VARTYPE vt, QvPropValue* out) {
  switch (id) {
    case 2: out->value = model_.current; return S_OK;
    case 3: out->value = model_.view; return S_OK;
    case 4: out->value = this->m_hWnd ? int(Box(LB_GETCOUNT, CB_GETCOUNT)) : 0; return S_OK;
    case 6: out->value = model_.showCaption; return S_OK;
    default: return Base::CtrlGetProperty(id, vt, out);
  }
}

template <class Base, bool List>
HRESULT CQvDashStyleCtrl<Base, List>::CtrlSetProperty(DISPID id, VARTYPE vt, const QvPropValue& in) {
  switch (id) {
    case 2:
      if (!this->m_hWnd) return S_OK;
      Box(LB_SETCURSEL, CB_SETCURSEL, WPARAM(in.value - 1));
      SelectionChanged();
      return S_OK;
    case 3:
      if (in.value < 0 || in.value > 2) return E_INVALIDARG;
      Rebuild(in.value, false, true);
      return S_OK;
    case 6:
      PutCaption(in.value != 0 ? 1 : 0);
      return S_OK;
    default:
      return Base::CtrlSetProperty(id, vt, in);
  }
}

template <class Base, bool List>
HRESULT CQvDashStyleCtrl<Base, List>::CtrlInvoke(DISPID id, WORD flags, VARTYPE retType, QvPropValue* ret,
                                                 const BYTE* argTypes, const QvPropValue* args) {
  if (id == 7 && flags == DISPATCH_METHOD) {
    if (model_.view != 0) Rebuild(model_.view, true, true);
    return S_OK;
  }
  return Base::CtrlInvoke(id, flags, retType, ret, argTypes, args);
}

template <class Base, bool List>
void CQvDashStyleCtrl<Base, List>::OnNotifyCode(WORD code) {
  switch (code) {
    case 1:  // LBN_SELCHANGE, CBN_SELCHANGE
      SelectionChanged();
      break;
    case CBN_DROPDOWN:
      if constexpr (!List) {
        this->FireEvent(1);
        dropGuard_ = false;
      }
      break;
    case CBN_SELENDOK:
    case CBN_SELENDCANCEL:
      if constexpr (!List) {
        if (!dropGuard_) this->FireInts(5, {int(Box(LB_GETCURSEL, CB_GETCURSEL)) + 1, code == CBN_SELENDOK ? 1 : 0});
        dropGuard_ = true;
      }
      break;
  }
}

template <class Base, bool List>
void CQvDashStyleCtrl<Base, List>::DrawItem(DRAWITEMSTRUCT* di) {
  HFONT font = reinterpret_cast<HFONT>(::SendMessageA(this->m_hWnd, WM_GETFONT, 0, 0));
  bool oldField = false;
  if constexpr (!List) oldField = this->OldField();
  model_.Draw(di, (List ? g_listPaint : g_comboPaint).Get(), font, oldField);
}

template <class Base, bool List>
BOOL CQvDashStyleCtrl<Base, List>::MeasureItem(MEASUREITEMSTRUCT* mi) {
  if constexpr (!List) return FALSE;
  mi->itemHeight = UINT(this->TextHeight());
  return TRUE;
}

template <class Base, bool List>
HRESULT CQvDashStyleCtrl<Base, List>::LoadOwnProps(CQvPropReader& in) {
  uint8_t ambient = 0, caption = 0;
  uint16_t view = 0;
  if (!in.U8(&ambient) || !in.U8(&caption) || !in.U16(&view)) return E_INVALIDARG;
  if (caption > 1 || view > 2) return E_INVALIDARG;
  model_.showCaption = caption;
  model_.view = view;
  return S_OK;
}

template <class Base, bool List>
void CQvDashStyleCtrl<Base, List>::StoreOwnProps(CQvPropWriter& out) {
  out.U8(1);
  out.U8(uint8_t(model_.showCaption));
  out.U16(uint16_t(model_.view));
}

template <class Base, bool List>
void CQvDashStyleCtrl<Base, List>::AfterLoad() {
  Rebuild(model_.view, true, true);
}

template class CQvDashStyleCtrl<CQvStdListCtrl, true>;
template class CQvDashStyleCtrl<CQvStdComboCtrl, false>;
