// Whether a numbered browser command can run now: what the control's host asks to enable or
// grey its menu items and buttons.
#pragma once

#include "pagepane/api.h"
#include "win32/types.h"

class CHtmView;

// What the answers depend on, gathered by the control.
struct HtmBrowserCmdState {
  CHtmView* view = nullptr;                   // the active view
  const char* findText = nullptr;             // the text of the last find request
  bool ownFrameHasDocument = false;           // the control's own frame shows a document
  const char* currentPageAddress = nullptr;   // the address of the control's current page record
  DWORD suspendFlags = 0;                     // the script host's suspension flags word
};

// 1 when `command` can run, else 0.
PAGEPANE_API BOOL HtmCanExecBrowserCmd(const HtmBrowserCmdState& state, LONG command, LONG argument);
