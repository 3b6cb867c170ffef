// The control's own commands and hot keys, the find dialog and the hot-key list, stopping a
// page and taking the control down, and the own-drawn window of a form check box.
#pragma once

#include <cstddef>
#include <string>

#include "pagepane/api.h"
#include "user/user.h"

class CRURUrizareCtrl;
class CHtmFormControl;

// The control window's commands (menu 208 and accelerator table 210).
enum HtmControlCommand : UINT {
  kHtmKeyFindNext = 32771,
  kHtmKeyFindPrevious = 32772,
  kHtmKeyBlink = 32809,
  kHtmKeyNoBlinking = 32810,
  kHtmKeyStopAnimations = 32811,
  kHtmKeyStopRefresh = 32813,
  kHtmKeyHotKeyList = 32814,
  kHtmKeyCloseScriptWindows = 32815,
  kHtmKeyBanScriptWindows = 32816,
  kHtmKeyPauseScripts = 32818,
  kHtmKeySuppressScripts = 32819,
  kHtmKeyCopy = 57634,
  kHtmKeyCut = 57635,
  kHtmKeyFind = 57636,
  kHtmKeyPaste = 57637,
  kHtmKeyUndo = 57643,
  kHtmKeyNoState = 32777,
};

// The user switched blinking off from now on (Ctrl+Alt+Shift+B); module-wide.
PAGEPANE_API bool& HtmNoBlinking();
// The hot-key list's text: fifteen lines separated by CR LF.
PAGEPANE_API const char* HtmHotKeyListText();

// What the control's commands need of browser windows in other processes; the viewer
// cooperation sets them, tests listen. Unset, nothing happens.
struct PAGEPANE_API HtmCommandOutside {
  // Ctrl+Alt+Y: the script windows this control's window opened close.
  static void (*&CloseChildViewers())(CRURUrizareCtrl* control);
  // Ctrl+Alt+Shift+Y: the machine-wide ban on new script windows toggles.
  static void (*&ToggleNewWindowBan())();
};

// The find dialog (resource 211): one per control, its entries kept between openings.
class PAGEPANE_API CHtmFindDialog {
 public:
  CHtmFindDialog() = default;
  ~CHtmFindDialog();
  CHtmFindDialog(const CHtmFindDialog&) = delete;
  CHtmFindDialog& operator=(const CHtmFindDialog&) = delete;

  // Records the owner and shows the dialog modally until Cancel.
  INT_PTR Open(CRURUrizareCtrl* owner);
  // The same dialog without the modal loop; tests drive it.
  HWND Create(CRURUrizareCtrl* owner, HWND parent);

  std::string m_strText;        // at most 256 characters
  int m_nDirection = 1;         // 0 upwards, 1 downwards
  BOOL m_bMatchCase = FALSE;
  BOOL m_bMatchWidth = FALSE;
  BOOL m_bMatchKana = FALSE;
  CRURUrizareCtrl* m_pOwner = nullptr;
  HWND m_hWnd = nullptr;

 private:
  static INT_PTR CALLBACK DialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
  void Load(HWND dialog);
  void Store(HWND dialog);
  void FindNext(HWND dialog);
};

// The hot-key list (resource 264), modal.
PAGEPANE_API INT_PTR HtmShowHotKeyList(HWND owner);
// The same without the modal loop (tests).
PAGEPANE_API HWND HtmCreateHotKeyList(HWND owner);

// The module's live image records (decoder threads may still hold some).
PAGEPANE_API size_t HtmLiveImageCount();
// Whether a close gave up while threads of the module were still at work: the module then
// stays mapped for the rest of the process, whatever unloads it.
PAGEPANE_API bool HtmModulePinned();

// The check box of a form: a child window of the view drawn with bitmaps 251 (checked) and 249
// (unchecked). It deletes itself when its window goes.
class PAGEPANE_API CHtmControlChild {
 public:
  enum : DWORD { kChecked = 1, kPressed = 2, kFocused = 4 };
  explicit CHtmControlChild(CHtmFormControl* element);
  ~CHtmControlChild();
  CHtmControlChild(const CHtmControlChild&) = delete;
  CHtmControlChild& operator=(const CHtmControlChild&) = delete;

  BOOL Create(DWORD style, const RECT& rect, HWND parent, UINT id);
  void SetChecked(BOOL on);
  void Toggle();
  HWND GetSafeHwnd() const { return m_hWnd; }
  // The window's object, null for any other window.
  static CHtmControlChild* FromHandle(HWND hwnd);

  DWORD m_dwState = 0;
  CHtmFormControl* m_pElement;
  COLORREF m_crBack = 0xFFFFFF;

 private:
  static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam);
  void Paint(HDC dc);
  void DrawFocus();
  void ButtonDown();
  void ButtonUp(POINT pt);
  HWND m_hWnd = nullptr;
};
