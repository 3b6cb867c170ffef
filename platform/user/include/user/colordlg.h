// The colour dialog: ChooseColorA over a grid of basic colours, the caller's 16 custom colours
// and red, green and blue fields. A "#32770" dialog of the layer's own with the system's control
// ids, so that a hook or a test drives it by messages as a user's clicks would.
#pragma once

#include <functional>

#include "user/commdlg.h"

typedef UINT_PTR(CALLBACK* LPCCHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

typedef struct tagCHOOSECOLORA {
  DWORD lStructSize;
  HWND hwndOwner;
  HWND hInstance;
  COLORREF rgbResult;      // in: the colour shown first (CC_RGBINIT); out: the chosen one
  COLORREF* lpCustColors;  // 16 colours, read and written back
  DWORD Flags;
  LPARAM lCustData;
  LPCCHOOKPROC lpfnHook;
  LPCSTR lpTemplateName;
} CHOOSECOLORA, *LPCHOOSECOLORA, CHOOSECOLOR;

#define CC_RGBINIT 0x00000001
#define CC_FULLOPEN 0x00000002
#define CC_PREVENTFULLOPEN 0x00000004
#define CC_SHOWHELP 0x00000008
#define CC_ENABLEHOOK 0x00000010
#define CC_SOLIDCOLOR 0x00000080
#define CC_ANYCOLOR 0x00000100

// The dialog's controls.
#define COLOR_BASIC_GRID 720  // the 48 basic colours (8 x 6)
#define COLOR_CUSTOM_GRID 721 // the 16 custom colours (8 x 2)
#define COLOR_RED 706
#define COLOR_GREEN 707
#define COLOR_BLUE 708
#define COLOR_CURRENT 709
#define COLOR_ADD 712

// The grids tell the dialog of a click with WM_COMMAND (the grid's id, CGN_SELECT); CGM_SETSEL
// selects a cell by index (-1: none) and CGM_GETSEL answers the selected cell.
#define CGN_SELECT 1
#define CGM_SETSEL (WM_USER + 1)
#define CGM_GETSEL (WM_USER + 2)

// TRUE with rgbResult (and the custom colours) set when the user chose OK; FALSE on Cancel or
// failure (CommDlgExtendedError: 0 for Cancel, CDERR_STRUCTSIZE for a bad record).
// With CC_ENABLEHOOK the hook sees WM_INITDIALOG (lParam: the record) and then every message
// first; a non-zero answer ends the dialog's own handling of it.
BOOL ChooseColorA(LPCHOOSECOLORA cc);
#define ChooseColor ChooseColorA

namespace pel::ctl {
// For tests of code that opens the dialog itself: run once the dialog of each ChooseColorA call
// of this thread is set up, inside its modal loop; it answers by messages (the fields, OK or
// Cancel). An empty function removes it.
using ColorDialogScript = std::function<void(HWND dialog)>;
void SetColorDialogScript(ColorDialogScript script);
}  // namespace pel::ctl
