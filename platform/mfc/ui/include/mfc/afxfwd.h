// What every window header of the class library needs: the layer's headers, the notification
// header and the classes named before they are declared.
#pragma once

#include "mfc/afx.h"
#include "mfc/msgmap.h"
#include "user/commctrl.h"
#include "user/commdlg.h"
#include "user/dialogs.h"
#include "user/menus.h"

// Notifications travel with this header (WM_NOTIFY).
#ifndef NM_FIRST
typedef struct tagNMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
} NMHDR, *LPNMHDR;
#endif

class CCmdTarget;
class CCmdUI;
class CWnd;
class CDC;
class CDocument;
class CView;
class CFrameWnd;
class CDocTemplate;
class CScrollBar;
class CTabCtrl;
