// The kit's text entry control: a control window that owns one edit engine and turns its
// window messages into engine calls, with the control's properties, methods, its Change and
// SelectionChange events, the edit commands, wheel scrolling of read-only text and the reading
// notifications to the parent for names typed through the input method.
#pragma once

#include "qvkit/qvctrl.h"
#include "qvkit/qvedit.h"

// The edit commands of the context menu (menu resource QV_EDITMENU_ID, first popup).
#define QV_EDITMENU_ID 32000
#define QV_EDITCMD_UNDO 32001
#define QV_EDITCMD_CUT 32002
#define QV_EDITCMD_COPY 32003
#define QV_EDITCMD_PASTE 32004
#define QV_EDITCMD_DELETE 32005
#define QV_EDITCMD_SELECTALL 32006

// The command mask bits: which menu items are enabled.
#define QV_EDITMASK_UNDO 0x01
#define QV_EDITMASK_CUT 0x02
#define QV_EDITMASK_COPY 0x04
#define QV_EDITMASK_PASTE 0x08
#define QV_EDITMASK_DELETE 0x10
#define QV_EDITMASK_SELECTALL 0x20

// The edit commands of a host over an engine. The mask: which commands apply now (the engine
// shows no password character, so a selection can always be cut and copied).
UINT QvEditCommandMask(const CQvEditEngine* engine, bool selectionEnabled);
// Runs command `id`: -1 when it is none of the six, 1 when the text changed (the scroll ranges
// and the modified flag then follow), else 0.
int QvRunEditCommand(CQvEditEngine* engine, UINT id);
// Tracks the first popup of menu QV_EDITMENU_ID at the screen point, items enabled by `mask`;
// the chosen command comes to `owner` as WM_COMMAND.
void QvTrackEditMenu(HWND owner, POINT screen, UINT mask);

// The reading notification's code and record (WM_NOTIFY to the parent; wParam the control id).
// The fields are pointer-sized slots in order so that the handle and the text pointer fit.
#define QV_EDITN_READING 4
struct QvEditReadingNotify {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT_PTR code;
  const WCHAR* reading;  // zero-terminated, or null: the text was emptied
};

// Event dispatch ids.
#define QV_EDITEVENT_CHANGE 1
#define QV_EDITEVENT_SELECTIONCHANGE 3

class PLEditText10 : public CQvCtrlWnd {
 public:
  PLEditText10();
  ~PLEditText10() override;

  CQvEditEngine* Engine() { return engine_; }

  void SetMultiLine(int flag);
  void SetMaxLength(int n);
  void SetScrollBars(int style);
  void SetBorderStyle(int style);
  void SetReadOnly(int flag);
  void SetSelectionEnabled(int flag);
  void SetEnabledMenu(int flag) { enabledMenu_ = flag; }
  void SetEnabledMousePointer(int flag) { enabledMousePointer_ = flag; }
  void SetEnabledKana(int flag);
  void SetSel(int start, int end);
  int EnabledMenu() const { return enabledMenu_; }
  int EnabledMousePointer() const { return enabledMousePointer_; }
  int EnabledKana() const { return enabledKana_; }
  int Ambient() const { return ambient_; }
  const WCHAR* PendingText() const { return pendingText_; }
  const WCHAR* PermitString() const { return permit_; }
  const WCHAR* ForbidString() const { return forbid_; }

  // A new[] copy of the text: the pending text, else the engine's (empty, never null).
  WCHAR* GetTextCopy() const;
  // Null counts as empty; before the window exists the text waits for the first paint.
  void SetTextOrPending(const WCHAR* text);

  // Which edit commands apply now (QV_EDITMASK_ bits).
  UINT CommandMask() const;
  // Runs one edit command; whether it was one of the six.
  bool RunCommand(UINT id);

  HRESULT CtrlGetProperty(DISPID id, VARTYPE vt, QvPropValue* out) override;
  HRESULT CtrlSetProperty(DISPID id, VARTYPE vt, const QvPropValue& in) override;
  HRESULT CtrlInvoke(DISPID id, WORD flags, VARTYPE retType, QvPropValue* ret, const BYTE* argTypes,
                     const QvPropValue* args) override;
  LRESULT CtrlOnMnemonic(MSG* msg) override;
  int CtrlGetInputKind() override { return 2; }
  HRESULT CtrlDoPropExchange(CQvPropReader& in) override;

  BOOL PreTranslateMessage(MSG* msg) override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void PreSubclassWindow() override;

 protected:
  void FireChange();
  void FireSelectionChange(int state);
  void SendReading(const WCHAR* reading);
  LRESULT OnMouseWheel(WPARAM wParam);
  // The edit commands' popup at the message's point (the window's centre from the keyboard).
  void ShowContextMenu(LPARAM lParam);
  LRESULT OnGetText(WPARAM size, char* buffer);
  void ApplyPersisted();
  HFONT ParentFont() const;
  // Runs an engine operation of a command: on a change the scroll ranges, the modified flag
  // and Change follow.
  int AfterCommand(int result);

  CQvEditEngine* engine_;
  int wantArrows_ = 1;
  WCHAR* pendingText_ = nullptr;
  int tracking_ = 0;
  int enabledMenu_ = 1;
  int enabledMousePointer_ = 1;
  int enabledKana_ = 0;
  WCHAR* pendingReading_ = nullptr;
  int selectAllOnFocus_ = 1;
  int selectionEnabled_ = 1;
  // Persisted values kept until the window exists.
  int ambient_ = 1;
  WCHAR* permit_ = nullptr;
  WCHAR* forbid_ = nullptr;
};
