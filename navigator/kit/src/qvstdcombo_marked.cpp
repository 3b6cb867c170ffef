// The marked text list and combo and the history combo.
#include <dlfcn.h>

#include <string>

#include "gdi/owned.h"
#include "qvkit/qvmarkedtext.h"
#include "user/resources.h"
#include "win32/codepage.h"

const struct PelResourceTable* QvKitResourceTable();

namespace {

// The module that holds the kit's resources (the table registers itself with it).
HINSTANCE MarkModule() {
  static HINSTANCE module = [] {
    QvKitResourceTable();
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&QvKitResourceTable), &info)) return static_cast<HINSTANCE>(nullptr);
    return static_cast<HINSTANCE>(info.dli_fbase);
  }();
  return module;
}

// The mark picture in the square `area`: 11 x 11 centred where it fits, else stretched; the mask
// half ANDed, then the picture half ORed.
void DrawMark(HDC dc, const RECT& area, bool second) {
  pel::gdi::UniqueBitmap bitmap(::LoadBitmapA(MarkModule(), MAKEINTRESOURCEA(second ? 32001 : 32000)));
  if (!bitmap) return;
  pel::gdi::MemoryDC memOwner(::CreateCompatibleDC(dc));
  HDC mem = memOwner.get();
  HGDIOBJ old = ::SelectObject(mem, bitmap.get());
  int w = area.right - area.left, h = area.bottom - area.top;
  if (w >= 11 && h >= 11) {
    int x = area.left + (w / 2 - 5), y = area.top + (h / 2 - 5);
    ::BitBlt(dc, x, y, 11, 11, mem, 0, 0, SRCAND);
    ::BitBlt(dc, x, y, 11, 11, mem, 11, 0, SRCPAINT);
  } else if (w > 0 && h > 0) {
    ::StretchBlt(dc, area.left, area.top, w, h, mem, 0, 0, 11, 11, SRCAND);
    ::StretchBlt(dc, area.left, area.top, w, h, mem, 11, 0, 11, 11, SRCPAINT);
  }
  ::SelectObject(mem, old);
}



}  // namespace

void QvDrawMarkedItem(HDC dc, const RECT& rc, int index, const char* text, ULONG_PTR data, QvItemColours colours) {
  int height = rc.bottom - rc.top;
  RECT mark{rc.left, rc.top, rc.left + height, rc.bottom};
  RECT textRect{mark.right, rc.top, rc.right, rc.bottom};
  pel::gdi::UniqueBrush brush(::CreateSolidBrush(colours.back));
  ::FillRect(dc, &rc, brush.get());
  if (index < 0) return;
  int mode = ::SetBkMode(dc, TRANSPARENT);
  COLORREF fore = ::SetTextColor(dc, colours.fore);
  ::DrawTextA(dc, text ? text : "", -1, &textRect, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  ::SetTextColor(dc, fore);
  ::SetBkMode(dc, mode);
  if (data & QV_MARK_SHOWN) DrawMark(dc, mark, (data & QV_MARK_SECOND) != 0);
}

// ---- the marked text list

HRESULT CQvMarkedTextList::CtrlGetProperty(DISPID id, VARTYPE vt, QvPropValue* out) {
  if (id != 1) return CQvStdListCtrl::CtrlGetProperty(id, vt, out);
  out->value = m_hWnd ? CurSel() + 1 : 0;
  if (out->value < 0) out->value = 0;
  return S_OK;
}

HRESULT CQvMarkedTextList::CtrlSetProperty(DISPID id, VARTYPE vt, const QvPropValue& in) {
  if (id != 1) return CQvStdListCtrl::CtrlSetProperty(id, vt, in);
  int v = in.value;
  if (!m_hWnd || v < -1 || v == CurSel() + 1) return S_OK;
  lastReported_ = v;
  ::SendMessageA(m_hWnd, LB_SETCURSEL, WPARAM(v - 1), 0);
  FireIndexText(1, v, QvListItemText(m_hWnd, v - 1));
  return S_OK;
}

void CQvMarkedTextList::OnNotifyCode(WORD code) {
  if (code != LBN_SELCHANGE) return;
  int n = CurSel() + 1;
  if (n == lastReported_) return;
  lastReported_ = n;
  FireIndexText(1, n, QvListItemText(m_hWnd, n - 1));
}

BOOL CQvMarkedTextList::MeasureItem(MEASUREITEMSTRUCT* mi) {
  mi->itemHeight = UINT(TextHeight());
  return TRUE;
}

void CQvMarkedTextList::DrawItem(DRAWITEMSTRUCT* di) {
  bool enabled = ::IsWindowEnabled(m_hWnd);
  QvItemColours colours = enabled ? QvListItemColours(true, (di->itemState & ODS_SELECTED) != 0)
                                  : QvItemColours{::GetSysColor(COLOR_WINDOW), ::GetSysColor(COLOR_GRAYTEXT)};
  int index = int(di->itemID);
  QvDrawMarkedItem(di->hDC, di->rcItem, index, index >= 0 ? QvListItemText(m_hWnd, index) : "", di->itemData, colours);
  if ((di->itemState & ODS_FOCUS) && di->itemAction == ODA_FOCUS) QvItemFocus(di->hDC, di->rcItem);
}

// ---- the marked text combo

HRESULT CQvMarkedTextCombo::CtrlGetProperty(DISPID id, VARTYPE vt, QvPropValue* out) {
  if (id != 1) return CQvStdComboCtrl::CtrlGetProperty(id, vt, out);
  out->value = m_hWnd ? CurSel() + 1 : 0;
  if (out->value < 0) out->value = 0;
  return S_OK;
}

HRESULT CQvMarkedTextCombo::CtrlSetProperty(DISPID id, VARTYPE vt, const QvPropValue& in) {
  if (id != 1) return CQvStdComboCtrl::CtrlSetProperty(id, vt, in);
  int v = in.value;
  if (!m_hWnd || v < -1 || v == CurSel() + 1) return S_OK;
  lastReported_ = v;
  ::SendMessageA(m_hWnd, CB_SETCURSEL, WPARAM(v - 1), 0);
  CString text = ItemText(v - 1);
  FireIndexText(1, v, text);
  // The field shows the item's text. A field that is the list's own picks the first item of
  // that text, so when that is another item the selection goes back to the one put.
  ::SetWindowTextA(m_hWnd, text);
  if (CurSel() != v - 1) ::SendMessageA(m_hWnd, CB_SETCURSEL, WPARAM(v - 1), 0);
  return S_OK;
}

void CQvMarkedTextCombo::Report(int index, const CString& text) {
  if (lastReported_ == index) return;
  lastReported_ = index;
  FireIndexText(1, index, text);
}

void CQvMarkedTextCombo::OnNotifyCode(WORD code) {
  switch (code) {
    case CBN_SELCHANGE: {
      int n = CurSel() + 1;
      Report(n, ItemText(n - 1));
      break;
    }
    case CBN_DROPDOWN:
      selectionAtOpening_ = lastReported_ - 1;
      dropState_ = 2;
      FireEvent(2);
      break;
    case CBN_SELENDOK: {
      if (dropState_ == 2) selectionAtOpening_ = CurSel();
      int i = selectionAtOpening_;
      CString t = i >= 0 ? ItemText(i) : CString();
      Report(i + 1, t);
      if (lastReported_ != 0 && Dropped() && dropState_ != 1) FireIndexText(4, lastReported_, t, 1);
      dropState_ = 0;
      break;
    }
    case CBN_SELENDCANCEL: {
      int i = selectionAtOpening_;
      CString t = i >= 0 ? ItemText(i) : CString();
      int j = int(::SendMessageA(m_hWnd, CB_SELECTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(static_cast<LPCSTR>(t))));
      if (j < 0) j = -1;
      Report(j + 1, t);
      if (lastReported_ != 0 && Dropped() && dropState_ != 0) FireIndexText(4, lastReported_, t, 0);
      dropState_ = 1;
      break;
    }
  }
}

void CQvMarkedTextCombo::DrawItem(DRAWITEMSTRUCT* di) {
  bool enabled = ::IsWindowEnabled(m_hWnd);
  QvItemColours colours = QvComboItemColours(enabled, (di->itemState & ODS_SELECTED) != 0, OldField());
  int index = int(di->itemID);
  QvDrawMarkedItem(di->hDC, di->rcItem, index, index >= 0 ? QvComboItemText(m_hWnd, index) : "", di->itemData, colours);
  if (di->itemState & ODS_FOCUS) ComboFocus(di->hDC, di->rcItem);
}

// ---- the history combo

namespace {
constexpr ULONG_PTR kSeparator = static_cast<ULONG_PTR>(-1);
}

CQvHistoryCombo::CQvHistoryCombo() : CQvStdComboCtrl(0x10002, 15) {}
CQvHistoryCombo::~CQvHistoryCombo() = default;

void CQvHistoryCombo::CreateSetup() {
  SetComboMetrics();
  SetEditText(persistedText_.c_str());
}

CString CQvHistoryCombo::EditText() const {
  if (!m_hWnd) return CString();
  CString text;
  GetWindowText(text);
  return text;
}

void CQvHistoryCombo::SetEditText(const char* text) {
  if (m_hWnd) ::SetWindowTextA(m_hWnd, text ? text : "");
}

int CQvHistoryCombo::LogicalIndex() const {
  int c = current_;
  if (recent_ == 0 || c > recent_) return recent_ == 0 ? c : c - recent_ - 1;
  if (c <= 0 || !m_hWnd) return 0;
  CString entry = ItemText(c - 1);
  int p = int(::SendMessageA(m_hWnd, CB_FINDSTRING, WPARAM(recent_), reinterpret_cast<LPARAM>(static_cast<LPCSTR>(entry))));
  // The search goes round: a hit among the recent entries is no dialog item.
  return p > recent_ ? p - recent_ : 0;
}

void CQvHistoryCombo::FireCurrent(const CString& text) {
  reported_ = LogicalIndex();
  FireIndexText(5, reported_, text);
}

HRESULT CQvHistoryCombo::CtrlGetProperty(DISPID id, VARTYPE vt, QvPropValue* out) {
  switch (id) {
    case 1:
      out->value = LogicalIndex();
      return S_OK;
    case 2:
      out->text = m_hWnd ? EditText() : CString(persistedText_.c_str());
      return S_OK;
    default:
      return CQvStdComboCtrl::CtrlGetProperty(id, vt, out);
  }
}

HRESULT CQvHistoryCombo::CtrlSetProperty(DISPID id, VARTYPE vt, const QvPropValue& in) {
  if (id == 2) {
    persistedText_ = static_cast<LPCSTR>(in.text);
    SetEditText(in.text);
    return S_OK;
  }
  if (id != 1) return CQvStdComboCtrl::CtrlSetProperty(id, vt, in);
  int v = in.value;
  if (!m_hWnd || v < -1 || v == CurSel() + 1) return S_OK;
  if (v <= 0) {
    // Nothing chosen: no item, an empty field.
    ::SendMessageA(m_hWnd, CB_SETCURSEL, WPARAM(-1), 0);
    current_ = 0;
    SetEditText("");
    FireCurrent(CString());
    return S_OK;
  }
  CString text = ItemText(recent_ > 0 ? v + recent_ : v - 1);
  int p = int(::SendMessageA(m_hWnd, CB_SELECTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(static_cast<LPCSTR>(text))));
  current_ = p < 0 ? 0 : p + 1;
  SetEditText(text);
  FireCurrent(text);
  return S_OK;
}

void CQvHistoryCombo::AddRecent(const CString& text) {
  if (current_ <= 0) return;
  LRESULT data = ::SendMessageA(m_hWnd, CB_GETITEMDATA, WPARAM(current_ - 1), 0);
  if (data == 0 || data == CB_ERR) return;
  auto find = [&] {
    return int(::SendMessageA(m_hWnd, CB_FINDSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(static_cast<LPCSTR>(text))));
  };
  int first = find();
  if (first >= 0 && first < recent_) return;
  if (recent_ == 0) {
    if (::SendMessageA(m_hWnd, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>("")) < 0) return;
    ++itemCount_;
    if (::SendMessageA(m_hWnd, CB_SETITEMDATA, 0, LPARAM(-1)) == CB_ERR) return;
  }
  if (::SendMessageA(m_hWnd, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(static_cast<LPCSTR>(text))) < 0) return;
  ++itemCount_;
  ++recent_;
  if (::SendMessageA(m_hWnd, CB_SETITEMDATA, 0, data) == CB_ERR) return;
  if (recent_ > kMaxRecent) {
    ::SendMessageA(m_hWnd, CB_DELETESTRING, kMaxRecent, 0);
    --itemCount_;
    recent_ = kMaxRecent;
  }
  ::SendMessageA(m_hWnd, CB_SELECTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(static_cast<LPCSTR>(text)));
  current_ = 1;
}

void CQvHistoryCombo::OnNotifyCode(WORD code) {
  switch (code) {
    case CBN_SELCHANGE: {
      int c = CurSel() + 1;
      // The separator is never left selected: the selection steps over it the way it moved.
      if (recent_ > 0 && c == recent_ + 1) {
        bool fromBelow = lastDrawnSelected_ > recent_;
        c = fromBelow || recent_ + 2 > Count() ? recent_ : recent_ + 2;
        ::SendMessageA(m_hWnd, CB_SETCURSEL, WPARAM(c - 1), 0);
      }
      lastDrawnSelected_ = c - 1;
      if (c == current_) break;
      current_ = c;
      CString text = ItemText(c - 1);
      FireCurrent(text);
      SetEditText(text);
      break;
    }
    case CBN_DROPDOWN:
      textAtOpening_ = EditText();
      dropState_ = 2;
      FireEvent(2);
      break;
    case CBN_SELENDOK: {
      int a = CurSel();
      CString text = a >= 0 ? ItemText(a) : CString();
      if (text.IsEmpty() && lastDrawnSelected_ >= 0) {
        text = ItemText(lastDrawnSelected_);
        a = int(::SendMessageA(m_hWnd, CB_SELECTSTRING, WPARAM(lastDrawnSelected_ - 1),
                               reinterpret_cast<LPARAM>(static_cast<LPCSTR>(text))));
      }
      if (a + 1 != current_) {
        current_ = a < 0 ? 0 : a + 1;
        FireCurrent(text);
      }
      if (current_ != 0 && Dropped() && dropState_ != 1) {
        AddRecent(text);
        FireIndexText(6, LogicalIndex(), text, 1);
      }
      dropState_ = 0;
      break;
    }
    case CBN_SELENDCANCEL: {
      int b = -1;
      if (!textAtOpening_.IsEmpty())
        b = int(::SendMessageA(m_hWnd, CB_SELECTSTRING, WPARAM(-1),
                               reinterpret_cast<LPARAM>(static_cast<LPCSTR>(textAtOpening_))));
      if (b < 0) ::SendMessageA(m_hWnd, CB_SETCURSEL, WPARAM(-1), 0), b = -1;
      if (b + 1 != current_) {
        current_ = b + 1;
        FireCurrent(textAtOpening_);
      }
      if (current_ != 0 && Dropped() && dropState_ != 0) FireIndexText(6, LogicalIndex(), textAtOpening_, 0);
      dropState_ = 1;
      break;
    }
  }
}

void CQvHistoryCombo::DrawItem(DRAWITEMSTRUCT* di) {
  int index = int(di->itemID);
  if (index >= 0 && di->itemData == kSeparator) {
    QvFillItem(di->hDC, di->rcItem, ::GetSysColor(COLOR_WINDOW));
    PKCTX ctx = PK_CreateContext(nullptr);
    PKPenRecord rec{};
    if (ctx && PK_Attach(ctx, di->hDC) && PK_LineTypePen(7, 4, ::GetSysColor(COLOR_WINDOWTEXT), &rec)) {
      PKOBJ pen = PK_CreatePen(&rec);
      PKOBJ old = PK_SelectObject(ctx, pen);
      int mid = (di->rcItem.top + di->rcItem.bottom) / 2;
      PK_Segment(ctx, di->rcItem.left + 5, mid, di->rcItem.right - 5, mid);
      PK_SelectObject(ctx, old);
      PK_DeleteObject(pen);
      PK_Detach(ctx);
    }
    if (ctx) PK_DestroyContext(ctx);
    return;
  }
  bool selected = (di->itemState & ODS_SELECTED) != 0;
  QvItemColours colours{::GetSysColor(COLOR_WINDOW), ::GetSysColor(COLOR_WINDOWTEXT)};
  if (!::IsWindowEnabled(m_hWnd)) {
    colours = {::GetSysColor(COLOR_BTNFACE), ::GetSysColor(COLOR_GRAYTEXT)};
  } else if (selected) {
    colours = {::GetSysColor(COLOR_HIGHLIGHT), ::GetSysColor(COLOR_HIGHLIGHTTEXT)};
    if (!(di->itemState & ODS_COMBOBOXEDIT)) lastDrawnSelected_ = index;
  }
  QvDrawMarkedItem(di->hDC, di->rcItem, index, index >= 0 ? QvComboItemText(m_hWnd, index) : "", di->itemData, colours);
}

HRESULT CQvHistoryCombo::LoadOwnProps(CQvPropReader& in) {
  uint8_t n = 0;
  if (!in.U8(&n)) return E_INVALIDARG;
  std::string s(n, '\0');
  if (!in.Bytes(s.data(), n)) return E_INVALIDARG;
  persistedText_ = s.c_str();  // up to an embedded zero, as the edit field would take it
  SetEditText(persistedText_.c_str());
  return S_OK;
}

void CQvHistoryCombo::StoreOwnProps(CQvPropWriter& out) {
  std::string s = m_hWnd ? std::string(static_cast<LPCSTR>(EditText())) : persistedText_;
  // At most the 255 bytes the length byte counts, cut at a whole character.
  size_t keep = 0;
  for (size_t i = 0; i < s.size();) {
    size_t n = pel::cp932::IsLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size() ? 2 : 1;
    if (i + n > 255) break;
    i += n;
    keep = i;
  }
  s.resize(keep);
  out.U8(uint8_t(s.size()));
  out.Bytes(s.data(), s.size());
}
