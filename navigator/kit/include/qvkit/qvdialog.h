// The kit's dialog: it rewrites its template before the window is made (plain statics and
// buttons become windowless items, CLSID classes become kit control windows), keeps one
// ordered list of items mixing windowless items and child windows, reads the extension
// resource beside the template, loads kit controls' persisted properties from the dialog's
// initialisation data, and routes keys, mouse, focus, painting and help through its items.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "mfc/afxwin.h"
#include "win32/globalmem.h"
#include "qvkit/qvdlgtmpl.h"
#include "user/commctrl.h"
#include "user/imm.h"

#define RT_QVDLGEXT MAKEINTRESOURCEA(0x7C00)
#define RT_DLGINIT MAKEINTRESOURCEA(240)

// Kit focus notices, sent to a control's parent with the control id.
#define QVN_KILLFOCUS 0x03FE
#define QVN_SETFOCUS 0x03FF

// Options of kit dialogs: windowless items and CLSID classes (always), right-click help,
// F1 popup help, the caption help button.
#define QVDLG_WINDOWLESS 0x01
#define QVDLG_CLSIDCLASSES 0x02
#define QVDLG_RIGHTCLICKHELP 0x10
#define QVDLG_F1HELP 0x20
#define QVDLG_CAPTIONHELP 0x40

// Replaces the help bits (0x70) of the process-wide options; returns the old ones.
DWORD QvSetDialogDefaults(DWORD bits);
DWORD QvGetDialogDefaults();
// The remembered input-method state from a mode number (4-8, 104-108; anything else: closed).
void QvSetDefaultImeState(int mode);
DWORD QvGetImeState();

class CQvDialog;
class CQvDlgItemRef;

// One control of a kit dialog, with or without a window.
class CQvDlgItem : public CObject {
  DECLARE_DYNAMIC(CQvDlgItem)

 public:
  CQvDlgItem(CQvDialog* dialog, DWORD id, WORD imeMode);
  ~CQvDlgItem() override;
  CQvDlgItem(const CQvDlgItem&) = delete;
  CQvDlgItem& operator=(const CQvDlgItem&) = delete;

  virtual BOOL AttachWindow();
  virtual void Draw(HDC dc, const RECT& paint) = 0;
  virtual BOOL HitTest(int x, int y) = 0;
  virtual void GetToolInfo(TOOLINFOA* info) = 0;
  virtual BOOL MatchesMnemonic(const MSG* msg) = 0;
  virtual LRESULT SendMessage(UINT msg, WPARAM wParam, LPARAM lParam) = 0;
  virtual int GetDlgCtrlID() = 0;
  virtual LONG GetWindowLong(int index) = 0;
  virtual LONG SetWindowLong(int index, LONG value) = 0;
  virtual DWORD GetContextHelpId() = 0;
  virtual BOOL SetContextHelpId(DWORD id) = 0;
  virtual void GetClientRect(RECT* r) = 0;
  virtual void InvalidateRect(const RECT* r, BOOL erase) = 0;
  virtual int GetWindowTextLength() = 0;
  virtual void GetWindowText(CString& out) = 0;
  virtual int GetWindowText(LPSTR buffer, int max) = 0;
  virtual void SetWindowText(LPCSTR text) = 0;
  virtual HFONT GetFont() = 0;
  virtual BOOL EnableWindow(BOOL enable) = 0;
  virtual HWND GetSafeHwnd() = 0;
  virtual CQvDlgItem* SetFocus() = 0;
  virtual BOOL SetWindowPlacement(const WINDOWPLACEMENT* p) = 0;
  virtual BOOL GetWindowPlacement(WINDOWPLACEMENT* p) = 0;
  virtual BOOL ShowWindow(int cmd) = 0;
  virtual BOOL SetWindowPos(CQvDlgItem* after, int x, int y, int cx, int cy, UINT flags) = 0;
  virtual void GetWindowRect(RECT* r) = 0;
  virtual BOOL IsWindowVisible() = 0;
  virtual BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags) = 0;
  virtual BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags) = 0;
  virtual BOOL CreateEx(DWORD exStyle, LPCSTR cls, LPCSTR title, DWORD style, int x, int y, int cx, int cy,
                        HWND parent, UINT id, LPVOID param) = 0;
  virtual int Delete();

  // The item of a window, or one of the four pseudo-items for HWND_TOP .. HWND_NOTOPMOST.
  static CQvDlgItem* FromHandle(HWND hwnd);
  static CQvDlgItem* Special(HWND which);
  // Data bytes of an extension record the item used; a record of length 0 reads at most
  // `bound` bytes (what is left of the resource).
  DWORD ApplyExtension(WORD kind, DWORD length, const BYTE* data, DWORD bound = 0);
  void ApplyImeMode(HWND window);
  void SaveImeState(HWND window);
  void SetToolTipText(LPCSTR text, BOOL centred);
  const std::string& ToolTipText() const { return tip_; }
  void Unlink();
  void AttachToDialog(HWND parent, int id);

  DWORD id_;
  WORD imeMode_;
  WORD flags_ = 1;  // bit 0: a double-click confirms the dialog
  CQvDialog* dialog_;
  CQvDlgItem* prev_ = nullptr;
  CQvDlgItem* next_ = nullptr;
  CQvDlgItemRef* ref_ = nullptr;
  BYTE setup_ = 0;  // bit 0: attached; 0x80: no window was found

 protected:
  std::string tip_;
};

// A dialog member bound to an item (null when unbound or the item is gone).
class CQvDlgItemRef {
 public:
  virtual ~CQvDlgItemRef() = default;
  CQvDlgItem* item = nullptr;
};

// The item of a child window: it subclasses the window for focus notices, input-method modes
// and z-order tracking.
class CQvDlgItemWindow : public CQvDlgItem {
  DECLARE_DYNAMIC(CQvDlgItemWindow)

 public:
  CQvDlgItemWindow(CQvDialog* dialog, DWORD id, WORD imeMode, CWnd* created);
  ~CQvDlgItemWindow() override;

  BOOL AttachWindow() override;
  void Attach(HWND hwnd);
  void Draw(HDC, const RECT&) override {}
  BOOL HitTest(int x, int y) override;
  void GetToolInfo(TOOLINFOA* info) override;
  BOOL MatchesMnemonic(const MSG* msg) override;
  LRESULT SendMessage(UINT msg, WPARAM wParam, LPARAM lParam) override { return ::SendMessageA(hwnd_, msg, wParam, lParam); }
  int GetDlgCtrlID() override { return ::GetDlgCtrlID(hwnd_); }
  LONG GetWindowLong(int index) override { return ::GetWindowLongA(hwnd_, index); }
  LONG SetWindowLong(int index, LONG value) override { return ::SetWindowLongA(hwnd_, index, value); }
  DWORD GetContextHelpId() override { return ::GetWindowContextHelpId(hwnd_); }
  BOOL SetContextHelpId(DWORD id) override { return ::SetWindowContextHelpId(hwnd_, id); }
  void GetClientRect(RECT* r) override { ::GetClientRect(hwnd_, r); }
  void InvalidateRect(const RECT* r, BOOL erase) override { ::InvalidateRect(hwnd_, r, erase); }
  int GetWindowTextLength() override { return ::GetWindowTextLengthA(hwnd_); }
  void GetWindowText(CString& out) override;
  int GetWindowText(LPSTR buffer, int max) override { return ::GetWindowTextA(hwnd_, buffer, max); }
  void SetWindowText(LPCSTR text) override { ::SetWindowTextA(hwnd_, text); }
  HFONT GetFont() override { return reinterpret_cast<HFONT>(::SendMessageA(hwnd_, WM_GETFONT, 0, 0)); }
  BOOL EnableWindow(BOOL enable) override { return ::EnableWindow(hwnd_, enable); }
  HWND GetSafeHwnd() override { return hwnd_; }
  CQvDlgItem* SetFocus() override;
  BOOL SetWindowPlacement(const WINDOWPLACEMENT* p) override { return ::SetWindowPlacement(hwnd_, p); }
  BOOL GetWindowPlacement(WINDOWPLACEMENT* p) override { return ::GetWindowPlacement(hwnd_, p); }
  BOOL ShowWindow(int cmd) override { return ::ShowWindow(hwnd_, cmd); }
  BOOL SetWindowPos(CQvDlgItem* after, int x, int y, int cx, int cy, UINT flags) override;
  void GetWindowRect(RECT* r) override { ::GetWindowRect(hwnd_, r); }
  BOOL IsWindowVisible() override { return ::IsWindowVisible(hwnd_); }
  BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags) override;
  BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags) override;
  BOOL CreateEx(DWORD exStyle, LPCSTR cls, LPCSTR title, DWORD style, int x, int y, int cx, int cy, HWND parent,
                UINT id, LPVOID param) override;

  HWND hwnd_ = nullptr;
  WNDPROC oldProc_ = nullptr;
  CWnd* created_ = nullptr;

 private:
  static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
};

// Binds a member to the item with the control id when it is unbound.
void QvDDX_ItemRef(CDataExchange* dx, int id, CQvDlgItemRef& ref);
// Whether a text's access key ("&" and a character; "&&" is an ampersand) is the key of the
// message's character. The text is walked by multibyte characters.
BOOL QvTextMatchesMnemonic(const char* text, const MSG* msg);

// Selects an edit's text and gives the item the focus.
void QvGotoDlgCtrl(CQvDlgItem* item);
// The process-wide focus item; returns the previous one.
CQvDlgItem* QvSetFocusItem(CQvDlgItem* item);
CQvDlgItem* QvGetFocusItem();
// Sets the slot alone, without the focus notices (the dialog manager's part).
CQvDlgItem* QvSwapFocusItem(CQvDlgItem* item);
// The kit dialogs whose windows exist; a dialog's handle leaves the map at WM_NCDESTROY.
void QvForgetKitDialog(HWND hwnd);
int QvKitDialogCount();

// Walks the records of a dialog's extension resource: apply(control id, kind, length, data,
// bound) returns the data bytes the record used (at most bound, the bytes left when the length
// is 0). A record that does not fit, or a control id of 0, ends the walk.
void QvWalkDialogExtension(const BYTE* ext, size_t size,
                           const std::function<DWORD(WORD, WORD, DWORD, const BYTE*, DWORD)>& apply);

// The control container's part of a dialog's initialisation: the template's outside controls
// (classes written as a CLSID the kit does not know) are made with the records the kit did not
// take; list and combo box strings among those records are added. FALSE when the records do
// not fit or a control cannot be made (the dialog then ends with -1). The controls go when the
// dialog window is destroyed.
BOOL QvCreateContainerControls(HWND dialog, const void* tmpl, size_t tmplSize, const BYTE* records, size_t size);

// Whether the class a template names is ready: kit control classes and "Trelk:" names with
// exactly two or five hexadecimal numbers are registered now.
BOOL QvEnsureWindowClass(const BYTE* classEntry, HINSTANCE module);

// The registered message "PelDialogItem" a kit dialog answers for a tool outside it (a screen
// driver, an accessibility reader) that cannot see windowless items: wParam n asks the n-th item
// in the dialog's own order, (WPARAM)-1 the item holding the focus; lParam, when not null, is a
// RECT that takes the item's screen rectangle. The answer is 0 for no such item, else the item's
// control id in the low word and the QVITEM_ flags above it.
#define QVITEM_EXISTS 0x10000
#define QVITEM_WINDOWLESS 0x20000
#define QVITEM_TABSTOP 0x40000  // visible, enabled and a tab stop
#define QVITEM_FOCUS 0x80000
#define QVITEM_USABLE 0x100000  // visible and enabled
UINT QvDialogItemMessage();

class CQvDialog : public CDialog {
  DECLARE_DYNAMIC(CQvDialog)

 public:
  CQvDialog();
  explicit CQvDialog(UINT templateId, CWnd* owner = nullptr);
  ~CQvDialog() override;

  INT_PTR DoModal() override;
  virtual BOOL CreateIndirect(const void* tmpl, CWnd* owner, HINSTANCE module);
  using CDialog::CreateIndirect;
  // The template as given, or a rewritten copy (kept until CreateIndirect ends).
  const void* PrepareTemplate(const void* tmpl, size_t size, HINSTANCE module);
  void PrepareItem(QvDlgTemplateItem* item, HINSTANCE module);
  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  // The modal run's pre-translation: each window object from the target up to the dialog.
  BOOL WalkPreTranslate(MSG* msg);
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void WinHelp(DWORD_PTR data, UINT command);

  virtual BOOL OnTabKey(MSG* msg);
  virtual HBRUSH CtlColorItem(HDC dc, CQvDlgItem* item, UINT type);
  virtual void ReservedHook(DWORD, DWORD) {}
  virtual BOOL SetItemContextHelpId(int id, DWORD helpId);
  virtual void PaintWindowlessItems(HDC dc, const RECT& paint);
  virtual BOOL OnMnemonicChar(MSG* msg);
  virtual BOOL PreTranslateHook(MSG*) { return FALSE; }

  BOOL HandleDialogKey(MSG* msg);
  LRESULT DescribeItem(WPARAM which, RECT* rect);
  BOOL OnArrowKey(MSG* msg);
  CQvDlgItem* GetNextTabItem(CQvDlgItem* from, BOOL previous);
  CQvDlgItem* GetNextGroupItem(CQvDlgItem* item, BOOL previous);
  CQvDlgItem* FindMnemonicItem(CQvDlgItem* from, const MSG* msg);
  void ActivateMnemonicItem(CQvDlgItem* item, const MSG* msg);
  CQvDlgItem* HitTestItem(int x, int y, UINT filter);
  CQvDlgItem* FindItem(int id);
  CQvDlgItem* ItemFromWindow(HWND hwnd);
  // True while the process-wide focus item is a windowless item of this dialog.
  bool HoldsWindowlessFocus();
  CQvDlgItem* SetCaptureItem(CQvDlgItem* item);
  CQvDlgItem* GetCaptureItem();
  int MoveItemAfter(CQvDlgItem* item, CQvDlgItem* after);
  void AppendItem(CQvDlgItem* item);
  BOOL OnHelp();
  // Right-click help for the window or item under the point (option 0x10); FALSE lets default
  // processing have the message.
  BOOL OnContextMenu(HWND window, POINT screen);
  // The dialog's tooltip window, made on first use.
  HWND GetToolTip();
  HWND tooltip_ = nullptr;
  // The kit dialog of a window (between its first message and WM_NCDESTROY), or null.
  static CQvDialog* FromWindow(HWND hwnd);
  void ForgetWindow() { entered_ = false; }

  UINT wheelMessage_ = 0;
  HGLOBAL prepared_ = nullptr;
  BOOL contextHelpMode_ = FALSE;
  int defaultId_ = IDOK;
  DWORD options_;
  CQvDlgItem* first_ = nullptr;
  CQvDlgItem* last_ = nullptr;
  CQvDlgItem* capture_ = nullptr;
  CQvDlgItem* rememberedFocus_ = nullptr;
  DWORD styleAdd_ = 0, styleRemove_ = 0, exStyleAdd_ = 0, exStyleRemove_ = 0;
  HFONT font_ = nullptr;
  const BYTE* initData_ = nullptr;  // DLGINIT records given in code, else the resource's
  size_t initSize_ = 0;
  HINSTANCE module_ = nullptr;
  const void* indirect_ = nullptr;  // a template given in memory, when there is no name
  INT_PTR result_ = -1;

 protected:
  LRESULT HandleInitDialog(WPARAM wParam, LPARAM lParam);
  BOOL ExecuteDlgInit(const BYTE* data, size_t size);
  void OnNcDestroy();
  // The messages WindowProc hands on, one function a message.
  bool HandleKitCommand(WPARAM wParam, LPARAM lParam);
  bool RouteMouseToItem(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
  bool RestoreItemFocus(UINT msg, WPARAM wParam);
  LRESULT HandleKillFocus(WPARAM wParam, LPARAM lParam);
  LRESULT HandleNextDlgCtl(WPARAM wParam, LPARAM lParam);
  LRESULT HandleSetDefId(WPARAM wParam);
  LRESULT HandleParentNotify(WPARAM wParam, LPARAM lParam);
  LRESULT RunContextHelpCommand(WPARAM wParam, LPARAM lParam);
  void ApplyTemplateStyles();
  CQvDlgItem* CurrentItem(HWND target);
  static INT_PTR CALLBACK KitDlgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

 private:
  void Enter(HWND hwnd);
  bool entered_ = false;
  bool continueModal_ = false;
  std::vector<BYTE> preparedBytes_;
  // The template the window is being made from, for the container step of its initialisation.
  const void* creatingTemplate_ = nullptr;
  size_t creatingTemplateSize_ = 0;
};
