// Alias wrappers: typed window objects bound to a dialog's control. Each call goes straight to
// an in-process kit control when the window is one, else through the OLE control site that
// hosts the window, by dispatch id; unbound, they do nothing and answer 0 or an empty text.
// Destroying an alias leaves the control window alive.
#pragma once

#include <span>
#include <string>

#include "com/oleauto.h"
#include "mfc/afxwin.h"
#include "qvkit/qvctrl.h"
#include "qvkit/qvstring.h"

namespace pel::com {
class ControlSite;
}

class PLListBox10;
class PLCombo10;
class PLEditText10;

// A VT_BSTR VARIANT holding a copy of the text (empty for null); FALSE when the copy cannot be
// made (the VARIANT is then empty). Results are taken over with QvTakeVariantString (qvutil.h).
BOOL MakeBstrVariant(const WCHAR* text, VARIANT* out);

class CQvAliasWnd : public CWnd {
  DECLARE_DYNAMIC(CQvAliasWnd)

 public:
  CQvAliasWnd() = default;
  ~CQvAliasWnd() override;
  // Binds the alias to the control window without taking it over (the control object keeps the
  // window's map entry); null unbinds.
  void Bind(HWND hwnd) { m_hWnd = hwnd; }
  // The container's site when the window is a hosted outside control, else null.
  pel::com::ControlSite* ControlSite() const;

  // 0 when neither path answers.
  HRESULT GetProperty(DISPID id, VARTYPE vt, QvPropValue* out);
  HRESULT SetProperty(DISPID id, VARTYPE vt, const QvPropValue& value);
  HRESULT InvokeHelper(DISPID id, WORD flags, VARTYPE retType, QvPropValue* ret, const BYTE* argTypes,
                       const QvPropValue* args, int count);

 protected:
  IQvCtrl* Ctrl() const;
  // The automation road alone, with VARIANTs as they are (strings stay UTF-16); 0 without a site.
  HRESULT SitePut(DISPID id, const VARIANT& value);
  HRESULT SiteInvoke(DISPID id, WORD flags, VARTYPE retType, VARIANT* result, const char* types,
                     std::span<VARIANT> args);
  template <class T>
  T* Direct() const {
    return m_hWnd ? dynamic_cast<T*>(CWnd::FromHandlePermanent(m_hWnd)) : nullptr;
  }
  int GetLong(DISPID id);
};

class CQvListBoxAlias : public CQvAliasWnd {
 public:
  void SetSelectMode(int mode);
  void SetIncrementalSearch(BOOL on);
  int GetListCount();
  void AddItem(const WCHAR* text);
  void InsertItem(const WCHAR* text, int position);
  void Clear();
  void RemoveItem(int position);
  int GetListIndex();
  void SetListIndex(int position);
  std::u16string GetItemText(int position);
  BOOL GetItemCheck(int position);
  void SetItemCheck(int position, BOOL on);
};

class CQvComboAlias : public CQvAliasWnd {
 public:
  int GetListCount();
  void Clear();
  void RemoveItem(int position);
  // -1 for position 0; past the count appends.
  int InsertItem(const WCHAR* text, int position);
  int InsertItem(const CQvStringW& text, int position) { return InsertItem(text.c_str(), position); }
  void SetText(const WCHAR* text);
  // In-process only: FALSE without a kit combo.
  BOOL SetText(const CQvStringW& text);
  void SetPermitString(const WCHAR* text);
  // In-process only: empty without a kit combo.
  void GetText(CQvStringW& out);
};

// Direct calls only: without an in-process control nothing happens.
class CQvEditTextAlias : public CQvAliasWnd {
 public:
  std::u16string GetText();
  // A new[] copy (the caller deletes it); null without a control.
  WCHAR* GetTextCopy();
  void SetText(const WCHAR* text);
  void SetMultiLine(BOOL on);
  void SetLimitText(int count);
  void SetScrollBars(int style);
  void SetContextMenu(BOOL on);
  void SetReadOnly(BOOL on);
  void SetSelectionEnabled(BOOL on);
  void SetSel(int start, int end);
  // The core's stock Enabled property.
  void Enable(BOOL on);
};

class CQvPopupMenuButtonAlias : public CQvAliasWnd {
 public:
  void SetPopupMenu(HMENU menu, BOOL owned);
  BOOL LoadPopupMenu(UINT id);
};

class CQvMultiBitmapLabelAlias : public CQvAliasWnd {
 public:
  // The new image's index, -1 without a control.
  int AddLabelBitmap(HBITMAP bitmap, BOOL owned, BOOL repaint);
  void SetLabelImage(int index, BOOL repaint);
};
