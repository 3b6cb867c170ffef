// Printer device contexts: a printer here is a PDF file. A page is drawn on a memory surface of
// the printable area at the printer's resolution, as any DC draws; text is kept apart and laid
// over the page as real text in the same faces, so that the PDF holds words and not pictures of
// them. A document is StartDoc .. EndDoc with StartPage / EndPage around each page; AbortDoc
// (or a job that never ends) leaves no file.
#pragma once

#include <string>

#include "gdi/gdi.h"

typedef BOOL(CALLBACK* ABORTPROC)(HDC, int);

typedef struct _DOCINFOA {
  int cbSize;
  LPCSTR lpszDocName;
  LPCSTR lpszOutput;    // a file for this document in place of the printer's own
  LPCSTR lpszDatatype;
  DWORD fwType;
} DOCINFOA, *LPDOCINFOA;
typedef DOCINFOA DOCINFO;

#define SP_ERROR (-1)
#define SP_APPABORT (-2)
#define SP_USERABORT (-3)
#define SP_OUTOFDISK (-4)

// Escapes: a POINT each, in device units.
#define GETPHYSPAGESIZE 12
#define GETPRINTINGOFFSET 13
#define QUERYESCSUPPORT 8

// Device capabilities of printers (the screen's answer is 0 for them).
#define TECHNOLOGY 2
#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define NUMCOLORS 24
#define RASTERCAPS 38
#define PHYSICALWIDTH 110
#define PHYSICALHEIGHT 111
#define PHYSICALOFFSETX 112
#define PHYSICALOFFSETY 113
#define DT_RASDISPLAY 1
#define DT_RASPRINTER 2

int StartDocA(HDC dc, const DOCINFOA* info);
int EndDoc(HDC dc);
int StartPage(HDC dc);
int EndPage(HDC dc);
int AbortDoc(HDC dc);
int SetAbortProc(HDC dc, ABORTPROC proc);
// GETPHYSPAGESIZE, GETPRINTINGOFFSET and QUERYESCSUPPORT on printer DCs; 0 (not supported)
// for anything else.
int Escape(HDC dc, int escape, int inSize, LPCSTR in, LPVOID out);
#define StartDoc StartDocA

namespace pel::gdi {

// What a printer is: paper and resolution, the unprintable edge and where its pages go.
struct PrinterSetup {
  std::string name = "PDF";
  std::string output;          // the PDF file a document goes to unless StartDoc names one
  int dpi = 150;               // both axes
  int paperWidthMm = 210, paperHeightMm = 297;
  int offsetXMm = 4, offsetYMm = 4;  // the unprintable edge, left and top (right and bottom alike)
};

// A printer DC (DeleteDC ends it; a document still open is aborted). Null for a setup it cannot
// serve (no output, a resolution outside 30..1200, paper under 20 mm or over 2 m, an edge that
// leaves nothing).
HDC CreatePrinterDC(const PrinterSetup& setup);
bool IsPrinterDC(HDC dc);
// The pages a printer DC has ended in its current or last document.
int PrintedPages(HDC dc);

}  // namespace pel::gdi
