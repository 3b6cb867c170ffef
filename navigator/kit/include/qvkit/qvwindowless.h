// Windowless dialog items: statics and buttons of a kit dialog's template kept without child
// windows. Each keeps its window state, paints into the dialog's paint DC, hit-tests itself and
// answers an emulated SendMessage; it reports to the dialog with WM_COMMAND as a control would.
#pragma once

#include "qvkit/qvdialog.h"

class CQvDlgItemWindowless : public CQvDlgItem {
  DECLARE_DYNAMIC(CQvDlgItemWindowless)

 public:
  CQvDlgItemWindowless(CQvDialog* dialog, const QvDlgTemplateItem& item);
  ~CQvDlgItemWindowless() override;

  BOOL AttachWindow() override;
  void Draw(HDC dc, const RECT& paint) override;
  BOOL HitTest(int x, int y) override;
  void GetToolInfo(TOOLINFOA* info) override;
  BOOL MatchesMnemonic(const MSG* msg) override;
  LRESULT SendMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  int GetDlgCtrlID() override { return static_cast<int>(id_); }
  LONG GetWindowLong(int index) override;
  LONG SetWindowLong(int index, LONG value) override;
  DWORD GetContextHelpId() override { return helpId_; }
  BOOL SetContextHelpId(DWORD id) override;
  void GetClientRect(RECT* r) override;
  void InvalidateRect(const RECT* r, BOOL erase) override;
  int GetWindowTextLength() override { return text_.GetLength(); }
  void GetWindowText(CString& out) override { out = text_; }
  int GetWindowText(LPSTR buffer, int max) override;
  void SetWindowText(LPCSTR text) override;
  HFONT GetFont() override { return font_; }
  BOOL EnableWindow(BOOL enable) override;
  HWND GetSafeHwnd() override { return nullptr; }
  CQvDlgItem* SetFocus() override;
  BOOL SetWindowPlacement(const WINDOWPLACEMENT* p) override;
  BOOL GetWindowPlacement(WINDOWPLACEMENT* p) override;
  BOOL ShowWindow(int cmd) override;
  BOOL SetWindowPos(CQvDlgItem* after, int x, int y, int cx, int cy, UINT flags) override;
  void GetWindowRect(RECT* r) override;
  BOOL IsWindowVisible() override { return (style_ & WS_VISIBLE) != 0; }
  BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags) override;
  BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags) override;
  BOOL CreateEx(DWORD exStyle, LPCSTR cls, LPCSTR title, DWORD style, int x, int y, int cx, int cy, HWND parent,
                UINT id, LPVOID param) override;
  BOOL DestroyWindow();

  DWORD style_, exStyle_;
  RECT rect_;
  DWORD helpId_;
  CString class_;
  WORD classOrdinal_ = 0;
  CString text_;
  WORD titleOrdinal_ = 0;
  std::vector<BYTE> data_;
  HFONT font_ = nullptr;

 protected:
  void Repaint(BOOL erase = TRUE);
  HWND DialogWindow() const;
  // Text in the item's font, embossed when disabled; the colour is left as it was.
  void DrawItemText(HDC dc, RECT r, UINT format);
  HBRUSH Background(HDC dc);
  BOOL ModifyBits(DWORD& bits, DWORD remove, DWORD add, UINT flags);
};

class CQvWindowlessStatic : public CQvDlgItemWindowless {
  DECLARE_DYNAMIC(CQvWindowlessStatic)

 public:
  CQvWindowlessStatic(CQvDialog* dialog, const QvDlgTemplateItem& item) : CQvDlgItemWindowless(dialog, item) {}
  ~CQvWindowlessStatic() override;
  BOOL AttachWindow() override;
  void Draw(HDC dc, const RECT& paint) override;
  LRESULT SendMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  DWORD image_ = 0xFFFFFFFF;  // -1 none; low 4 bits the type; 0x1000 the item owns it
  HANDLE imageHandle_ = nullptr;

 private:
  HANDLE SetImage(DWORD type, HANDLE handle, bool owned);
};

class CQvWindowlessButton : public CQvDlgItemWindowless {
  DECLARE_DYNAMIC(CQvWindowlessButton)

 public:
  CQvWindowlessButton(CQvDialog* dialog, const QvDlgTemplateItem& item) : CQvDlgItemWindowless(dialog, item) {}
  BOOL AttachWindow() override;
  void Draw(HDC dc, const RECT& paint) override;
  LRESULT SendMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  DWORD state_ = 0;  // bits 0-1 check, 2 pushed, 3 focus

 private:
  DWORD Type() const { return style_ & BS_TYPEMASK; }
  bool IsPush() const { return Type() == BS_PUSHBUTTON || Type() == BS_DEFPUSHBUTTON; }
  void Push();
  void Release();
  void RepaintState();
};

// Makes the windowless item a template item stands for, or null when it keeps its window.
CQvDlgItem* QvCreateWindowlessItem(CQvDialog* dialog, QvDlgTemplateItem* item);
