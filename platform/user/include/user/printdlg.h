// The print dialog: PrintDlgA picks the layer's printer (a PDF file, gdi/printer.h), the number
// of copies and the file the pages go to, and hands back a printer DC. A "#32770" dialog of the
// layer's own with the system's control ids, driven by messages in tests as a user's clicks.
#pragma once

#include <functional>

#include "gdi/printer.h"
#include "user/commdlg.h"

typedef UINT_PTR(CALLBACK* LPPRINTHOOKPROC)(HWND, UINT, WPARAM, LPARAM);
typedef UINT_PTR(CALLBACK* LPSETUPHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

typedef struct tagPDA {
  DWORD lStructSize;
  HWND hwndOwner;
  HGLOBAL hDevMode;
  HGLOBAL hDevNames;
  HDC hDC;  // out with PD_RETURNDC: the printer's DC, the caller's to delete
  DWORD Flags;
  WORD nFromPage, nToPage, nMinPage, nMaxPage;
  WORD nCopies;  // in: shown first; out: the user's
  HINSTANCE hInstance;
  LPARAM lCustData;
  LPPRINTHOOKPROC lpfnPrintHook;
  LPSETUPHOOKPROC lpfnSetupHook;
  LPCSTR lpPrintTemplateName;
  LPCSTR lpSetupTemplateName;
  HGLOBAL hPrintTemplate;
  HGLOBAL hSetupTemplate;
} PRINTDLGA, *LPPRINTDLGA;
typedef PRINTDLGA PRINTDLG;

#define PD_ALLPAGES 0x00000000
#define PD_SELECTION 0x00000001
#define PD_PAGENUMS 0x00000002
#define PD_NOSELECTION 0x00000004
#define PD_NOPAGENUMS 0x00000008
#define PD_PRINTTOFILE 0x00000020
#define PD_PRINTSETUP 0x00000040
#define PD_RETURNDC 0x00000100
#define PD_RETURNDEFAULT 0x00000400
#define PD_ENABLEPRINTHOOK 0x00001000
#define PD_HIDEPRINTTOFILE 0x00100000

// The dialog's controls: the printer's name, the output file and the copies.
#define stc1 0x0440
#define edt3 0x0482

#define PDERR_NODEFAULTPRN 0x1008
#define PDERR_CREATEICFAILURE 0x100A

// TRUE when the user chose OK (with PD_RETURNDC, hDC the printer DC for the chosen file);
// FALSE on Cancel or failure (CommDlgExtendedError: 0 for Cancel). PD_RETURNDEFAULT answers
// with the printer at once, no dialog shown. Copies run 1 to 999.
BOOL PrintDlgA(LPPRINTDLGA pd);
#define PrintDlg PrintDlgA

namespace pel::ctl {
// The process's printer: its paper, resolution and the file pages go to unless the dialog is
// told another (the default: "print.pdf" in the temporary folder).
void SetPrinterSetup(const pel::gdi::PrinterSetup& setup);
pel::gdi::PrinterSetup GetPrinterSetup();
// For tests of code that opens the dialog itself: run once the dialog of each PrintDlgA call of
// this thread is set up, inside its modal loop; it answers by messages (edt1 the file, edt3 the
// copies, then OK or Cancel). An empty function removes it.
using PrintDialogScript = std::function<void(HWND dialog)>;
void SetPrintDialogScript(PrintDialogScript script);
}  // namespace pel::ctl
