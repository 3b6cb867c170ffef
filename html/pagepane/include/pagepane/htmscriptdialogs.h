// The dialogs page scripts open: the prompt (265) and the script error report (266).
#pragma once

#include <string>

#include "pagepane/api.h"
#include "win32/windows.h"

// The prompt (dialog 265): the message above the input line; a message wider or taller than
// its place makes the dialog grow around it.
class PAGEPANE_API CHtmScriptPromptDlg {
 public:
  // IDOK (m_strInput holds the text) or IDCANCEL; -1 when the dialog cannot be made.
  INT_PTR DoModal(HWND owner);
  // Modeless, for looking at it; it ends on OK or Cancel as the modal one does.
  HWND Create(HWND owner);
  std::string m_strMessage, m_strInput;
  INT_PTR m_nResult = 0;
  static INT_PTR CALLBACK DialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
};

// The script error report (dialog 266): IDOK for "了解", IDCANCEL for "中止".
class PAGEPANE_API CHtmScriptErrorDlg {
 public:
  INT_PTR DoModal(HWND owner);
  HWND Create(HWND owner);
  std::string m_strSource, m_strMessage, m_strURL;
  INT_PTR m_nResult = 0;
  static INT_PTR CALLBACK DialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
};
