// The alias wrappers' two roads: the in-process control's own interface, or automation through
// the hosting control site with the same dispatch ids.
#include "qvkit/qvalias.h"

#include <vector>

#include "com/control.h"
#include "com/oleauto.h"
#include "com/owned.h"
#include "framekit/occ.h"
#include "qvkit/qvcombo.h"
#include "qvkit/qvedittext.h"
#include "qvkit/qvlabel.h"
#include "qvkit/qvlistbox10.h"
#include "qvkit/qvmenubutton.h"
#include "qvkit/qvutil.h"

namespace {

// A kit value as an automation argument; strings go over as BSTR.
VARIANT ToVariant(VARTYPE vt, const QvPropValue& value) {
  VARIANT v;
  VariantInit(&v);
  if (vt == VT_BSTR) {
    std::u16string wide;
    const char* text = value.text;
    const int n = text ? MultiByteToWideChar(932, 0, text, -1, nullptr, 0) : 0;
    wide.resize(size_t(n > 0 ? n : 1));
    if (n > 0) MultiByteToWideChar(932, 0, text, -1, reinterpret_cast<LPWSTR>(wide.data()), n);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(wide.c_str());
  } else if (vt == VT_BOOL) {
    v.vt = VT_BOOL;
    v.boolVal = value.value ? VARIANT_TRUE : VARIANT_FALSE;
  } else {
    v.vt = VT_I4;
    v.lVal = value.value;
  }
  return v;
}

void FromVariant(const VARIANT& v, QvPropValue* out) {
  if (!out) return;
  if (v.vt == VT_BSTR) {
    const OLECHAR* s = v.bstrVal ? v.bstrVal : u"";
    const int n = WideCharToMultiByte(932, 0, reinterpret_cast<LPCWSTR>(s), -1, nullptr, 0, nullptr, nullptr);
    std::string ansi(size_t(n > 0 ? n : 1), '\0');
    if (n > 0) WideCharToMultiByte(932, 0, reinterpret_cast<LPCWSTR>(s), -1, ansi.data(), n, nullptr, nullptr);
    out->text = ansi.c_str();
  } else if (v.vt == VT_BOOL) {
    out->value = v.boolVal ? 1 : 0;
  } else {
    out->value = v.lVal;
  }
}

// The call with a BSTR copy of the text, freed afterwards; nothing when the copy fails.
template <class Call>
void WithBstr(const WCHAR* text, Call call) {
  VARIANT v;
  if (!MakeBstrVariant(text, &v)) return;
  call(v);
  VariantClear(&v);
}

std::u16string Wide(const char* text) {
  std::u16string out;
  const int n = text ? MultiByteToWideChar(932, 0, text, -1, nullptr, 0) : 0;
  if (n <= 1) return out;
  out.resize(size_t(n));
  MultiByteToWideChar(932, 0, text, -1, reinterpret_cast<LPWSTR>(out.data()), n);
  out.resize(size_t(n - 1));
  return out;
}

}  // namespace

BOOL MakeBstrVariant(const WCHAR* text, VARIANT* out) {
  return QvMakeStringVariant(reinterpret_cast<const OLECHAR*>(text), out) ? TRUE : FALSE;
}

CQvAliasWnd::~CQvAliasWnd() {
  // The control window belongs to the dialog, never to its alias.
  m_hWnd = nullptr;
}

pel::com::ControlSite* CQvAliasWnd::ControlSite() const {
  return m_hWnd ? framekit::ContainerSiteOf(m_hWnd) : nullptr;
}

IQvCtrl* CQvAliasWnd::Ctrl() const { return m_hWnd ? QvFindCtrlByHwnd(m_hWnd) : nullptr; }

HRESULT CQvAliasWnd::GetProperty(DISPID id, VARTYPE vt, QvPropValue* out) {
  if (IQvCtrl* ctrl = Ctrl()) return ctrl->OnGetProperty(id, vt, out);
  pel::com::ControlSite* site = ControlSite();
  if (!site) return 0;
  VARIANT v;
  VariantInit(&v);
  HRESULT hr = site->GetProperty(id, vt, &v);
  if (SUCCEEDED(hr)) FromVariant(v, out);
  VariantClear(&v);
  return hr;
}

HRESULT CQvAliasWnd::SetProperty(DISPID id, VARTYPE vt, const QvPropValue& value) {
  if (IQvCtrl* ctrl = Ctrl()) return ctrl->SetPropertyV(id, vt, value);
  pel::com::ControlSite* site = ControlSite();
  if (!site) return 0;
  VARIANT v = ToVariant(vt, value);
  HRESULT hr = site->SetProperty(id, v);
  VariantClear(&v);
  return hr;
}

HRESULT CQvAliasWnd::InvokeHelper(DISPID id, WORD flags, VARTYPE retType, QvPropValue* ret, const BYTE* argTypes,
                                  const QvPropValue* args, int count) {
  if (IQvCtrl* ctrl = Ctrl()) return ctrl->InvokeHelperV(id, flags, retType, ret, argTypes, args);
  pel::com::ControlSite* site = ControlSite();
  if (!site) return 0;
  std::vector<VARIANT> vs;
  std::string types;
  for (int i = 0; i < count; ++i) {
    vs.push_back(ToVariant(argTypes[i], args[i]));
    types.push_back(char(argTypes[i]));
  }
  VARIANT result;
  VariantInit(&result);
  HRESULT hr = site->InvokeHelper(id, flags, retType, ret ? &result : nullptr, types.c_str(), vs);
  if (SUCCEEDED(hr)) FromVariant(result, ret);
  VariantClear(&result);
  for (VARIANT& v : vs) VariantClear(&v);
  return hr;
}

HRESULT CQvAliasWnd::SitePut(DISPID id, const VARIANT& value) {
  pel::com::ControlSite* site = ControlSite();
  return site ? site->SetProperty(id, value) : 0;
}

HRESULT CQvAliasWnd::SiteInvoke(DISPID id, WORD flags, VARTYPE retType, VARIANT* result, const char* types,
                                std::span<VARIANT> args) {
  pel::com::ControlSite* site = ControlSite();
  return site ? site->InvokeHelper(id, flags, retType, result, types, args) : 0;
}

int CQvAliasWnd::GetLong(DISPID id) {
  QvPropValue v;
  return SUCCEEDED(GetProperty(id, VT_I4, &v)) ? v.value : 0;
}

// ------------------------------------------------------------------------------- list box

void CQvListBoxAlias::SetSelectMode(int mode) {
  QvPropValue v;
  v.value = mode;
  SetProperty(8, VT_I4, v);
}

void CQvListBoxAlias::SetIncrementalSearch(BOOL on) {
  QvPropValue v;
  v.value = on ? 1 : 0;
  SetProperty(11, VT_BOOL, v);
}

int CQvListBoxAlias::GetListCount() { return GetLong(15); }

void CQvListBoxAlias::AddItem(const WCHAR* text) {
  if (PLListBox10* list = Direct<PLListBox10>()) list->AddItem(text);
}

void CQvListBoxAlias::InsertItem(const WCHAR* text, int position) {
  if (PLListBox10* list = Direct<PLListBox10>()) list->InsertItem(text, position);
}

void CQvListBoxAlias::Clear() { InvokeHelper(16, DISPATCH_METHOD, VT_EMPTY, nullptr, nullptr, nullptr, 0); }

void CQvListBoxAlias::RemoveItem(int position) {
  QvPropValue arg;
  arg.value = position;
  const BYTE types[] = {VT_I4, 0};
  InvokeHelper(17, DISPATCH_METHOD, VT_EMPTY, nullptr, types, &arg, 1);
}

int CQvListBoxAlias::GetListIndex() { return GetLong(14); }

void CQvListBoxAlias::SetListIndex(int position) {
  QvPropValue v;
  v.value = position;
  SetProperty(14, VT_I4, v);
}

std::u16string CQvListBoxAlias::GetItemText(int position) {
  if (PLListBox10* list = Direct<PLListBox10>()) {
    // Straight from the item: the text stays UTF-16 whole.
    CQvListBoxItem* item = list->View().ItemOfId(position - 1);
    const WCHAR* text = item ? item->GetText(0) : nullptr;
    return text ? text : u"";
  }
  if (Ctrl()) {
    QvPropValue arg, ret;
    arg.value = position;
    const BYTE types[] = {VT_I4, 0};
    if (FAILED(InvokeHelper(25, DISPATCH_PROPERTYGET, VT_BSTR, &ret, types, &arg, 1))) return {};
    return Wide(static_cast<LPCSTR>(ret.text));
  }
  VARIANT arg, result;
  VariantInit(&arg);
  VariantInit(&result);
  arg.vt = VT_I4;
  arg.lVal = position;
  std::u16string out;
  if (SUCCEEDED(SiteInvoke(25, DISPATCH_PROPERTYGET, VT_VARIANT, &result, "\x03", std::span<VARIANT>(&arg, 1)))) {
    if (pel::com::UniqueBstr text{QvTakeVariantString(&result)}) out.assign(text.get(), SysStringLen(text.get()));
  }
  VariantClear(&result);
  return out;
}

BOOL CQvListBoxAlias::GetItemCheck(int position) {
  QvPropValue arg, ret;
  arg.value = position;
  const BYTE types[] = {VT_I4, 0};
  return SUCCEEDED(InvokeHelper(27, DISPATCH_PROPERTYGET, VT_BOOL, &ret, types, &arg, 1)) && ret.value ? TRUE : FALSE;
}

void CQvListBoxAlias::SetItemCheck(int position, BOOL on) {
  QvPropValue args[2];
  args[0].value = position;
  args[1].value = on ? 1 : 0;
  const BYTE types[] = {VT_I4, VT_BOOL, 0};
  InvokeHelper(27, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, types, args, 2);
}

// ------------------------------------------------------------------------------- combo

int CQvComboAlias::GetListCount() { return GetLong(9); }

void CQvComboAlias::Clear() { InvokeHelper(8, DISPATCH_METHOD, VT_EMPTY, nullptr, nullptr, nullptr, 0); }

void CQvComboAlias::RemoveItem(int position) {
  QvPropValue arg;
  arg.value = position;
  const BYTE types[] = {VT_I4, 0};
  InvokeHelper(7, DISPATCH_METHOD, VT_EMPTY, nullptr, types, &arg, 1);
}

int CQvComboAlias::InsertItem(const WCHAR* text, int position) {
  PLCombo10* combo = Direct<PLCombo10>();
  return combo ? combo->InsertItem(text, position) : -1;
}

void CQvComboAlias::SetText(const WCHAR* text) {
  if (PLCombo10* combo = Direct<PLCombo10>()) {
    combo->SetText(text);
    return;
  }
  WithBstr(text, [&](VARIANT& v) {
    SiteInvoke(17, DISPATCH_METHOD, VT_EMPTY, nullptr, "\x0C", std::span<VARIANT>(&v, 1));
  });
}

BOOL CQvComboAlias::SetText(const CQvStringW& text) {
  PLCombo10* combo = Direct<PLCombo10>();
  if (!combo) return FALSE;
  combo->SetText(text.c_str());
  return TRUE;
}

void CQvComboAlias::SetPermitString(const WCHAR* text) {
  if (PLCombo10* combo = Direct<PLCombo10>()) {
    combo->SetPermitString(text);
    return;
  }
  WithBstr(text, [&](VARIANT& v) { SitePut(21, v); });
}

void CQvComboAlias::GetText(CQvStringW& out) {
  PLCombo10* combo = Direct<PLCombo10>();
  out = combo ? combo->Text().c_str() : u"";
}

// ------------------------------------------------------------------------------- edit text

std::u16string CQvEditTextAlias::GetText() {
  WCHAR* copy = GetTextCopy();
  std::u16string out = copy ? copy : u"";
  delete[] copy;
  return out;
}

WCHAR* CQvEditTextAlias::GetTextCopy() {
  PLEditText10* edit = Direct<PLEditText10>();
  return edit ? edit->GetTextCopy() : nullptr;
}

void CQvEditTextAlias::SetText(const WCHAR* text) {
  if (PLEditText10* edit = Direct<PLEditText10>()) edit->SetTextOrPending(text);
}

void CQvEditTextAlias::SetMultiLine(BOOL on) {
  if (PLEditText10* edit = Direct<PLEditText10>()) edit->SetMultiLine(on ? 1 : 0);
}

void CQvEditTextAlias::SetLimitText(int count) {
  if (PLEditText10* edit = Direct<PLEditText10>()) edit->SetMaxLength(count);
}

void CQvEditTextAlias::SetScrollBars(int style) {
  if (PLEditText10* edit = Direct<PLEditText10>()) edit->SetScrollBars(style);
}

void CQvEditTextAlias::SetContextMenu(BOOL on) {
  if (PLEditText10* edit = Direct<PLEditText10>()) edit->SetEnabledMenu(on ? 1 : 0);
}

void CQvEditTextAlias::SetReadOnly(BOOL on) {
  if (PLEditText10* edit = Direct<PLEditText10>()) edit->SetReadOnly(on ? 1 : 0);
}

void CQvEditTextAlias::SetSelectionEnabled(BOOL on) {
  if (PLEditText10* edit = Direct<PLEditText10>()) edit->SetSelectionEnabled(on ? 1 : 0);
}

void CQvEditTextAlias::SetSel(int start, int end) {
  if (PLEditText10* edit = Direct<PLEditText10>()) edit->SetSel(start, end);
}

void CQvEditTextAlias::Enable(BOOL on) {
  PLEditText10* edit = Direct<PLEditText10>();
  if (!edit) return;
  QvPropValue v;
  v.value = on ? 1 : 0;
  edit->GetCtrl()->SetPropertyV(QV_DISPID_ENABLED, VT_BOOL, v);
}

// ------------------------------------------------------------------------------- buttons, labels

void CQvPopupMenuButtonAlias::SetPopupMenu(HMENU menu, BOOL owned) {
  if (auto* button = Direct<PLPopupMenuButton10>()) button->SetPopupMenu(menu, owned != 0);
}

BOOL CQvPopupMenuButtonAlias::LoadPopupMenu(UINT id) {
  auto* button = Direct<PLPopupMenuButton10>();
  return button ? button->LoadPopupMenu(id) : FALSE;
}

int CQvMultiBitmapLabelAlias::AddLabelBitmap(HBITMAP bitmap, BOOL owned, BOOL repaint) {
  auto* label = Direct<PLMultiBitmapLabel10>();
  return label ? label->AddLabelBitmap(bitmap, repaint != 0, owned != 0) : -1;
}

void CQvMultiBitmapLabelAlias::SetLabelImage(int index, BOOL repaint) {
  if (auto* label = Direct<PLMultiBitmapLabel10>()) label->SetLabelImage(index, repaint != 0);
}
