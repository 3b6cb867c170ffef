// Printing a frame's page: the job lays the document out again for the paper, cuts it into
// page windows and prints each on a printer page (as many copies as asked) under a header
// naming the document and over a footer numbering the page; the print painter draws a page
// window with its embedded objects, control texts and 3D frames.
#pragma once

#include <string>

#include "gdi/gdi.h"
#include "gdi/printer.h"
#include "pagepane/api.h"
#include "pagepane/htmblock.h"
#include "pagepane/htmpaint.h"

class CHtmView;
class CHtmLayout;
class CHtmDocument;
class CHtmNode;

// What the print command hands the job.
struct HtmPrintSettings {
  CHtmView* view = nullptr;
  CHtmLayout* layout = nullptr;
  CHtmDocument* document = nullptr;
  const char* title = nullptr;
  const char* url = nullptr;
  BOOL header = FALSE, footer = FALSE;
  LONG left = 10, top = 10, right = 10, bottom = 10;  // millimetres
};

// The geometry of the page being printed.
struct HtmPrintPage {
  int page = 1;
  POINT offset{0, 0}, offsetHm{0, 0};  // the device's printing offset
  RECT printable{0, 0, 0, 0};          // device units
  HtmRect printableHm{0, 0, 0, 0};
  HtmRect marginsHm{0, 0, 0, 0};       // left and top less the printing offset
  HtmRect contentHm{0, 0, 0, 0};
  RECT content{0, 0, 0, 0};            // device units
  HtmRect window{0, 0, 0, 0};          // document coordinates printed on this page
  int32_t windowHeight = 0;            // HIMETRIC of the paper
  int32_t firstLine = kHtmNone, lastLine = kHtmNone;
  int32_t prevFirst = kHtmNone, prevLast = kHtmNone;
};

// Writes `value` into `out` (at least 17 bytes) by `flags`: bits 0-3 the width, 4-7 the decimal
// point's place, 0x100 a minus sign, 0x200 a plus sign, 0x400 zeros as padding, 0x800 padded to
// the width, 0x1000 only values above 0. The number of characters.
PAGEPANE_API int HtmFormatNumber(int32_t value, char* out, DWORD flags);

// The printer's abort procedure: the status dialog's messages pumped; 0 once cancelled.
PAGEPANE_API BOOL CALLBACK HtmPrintAbortProc(HDC dc, int code);
// Presses the status dialog's Cancel, as the user does.
PAGEPANE_API void HtmCancelPrinting();
// The status dialog of the job running (null when none); its item 201 the document, 204 the page.
PAGEPANE_API HWND HtmPrintStatusWindow();

class PAGEPANE_API CHtmPrintPainter {
 public:
  explicit CHtmPrintPainter(CHtmBlockStore& store);
  // Prints the page's window of the document on the open printer page.
  int PrintPage(HDC dc, const HtmPrintPage& page);
  // 0 printed, 1 nothing (more) to print for it, 2 its text was put into its block.
  int PrintObject(int32_t block, const HtmBlockEntry& e, HDC dc);  // e.node: the object's node
  // Light top and left, dark right and bottom strips of `width`; mitred corners above 1.
  static void DrawFrame3d(HDC dc, const RECT& r, int width, COLORREF light, COLORREF dark);
  // The control's text as the block's cells, laid out; 1 when stored.
  int AddControlText(int32_t block, const char* text);
  // Frame colours: the object's own unless none or ignored, the settings' custom ones, or grey.
  COLORREF LightColour(HDC dc, COLORREF own) const;
  COLORREF DarkColour(COLORREF own) const;
  // Takes the control texts back out of their blocks.
  void RemoveControlTexts();

  CHtmPainter m_painter;       // the runs and tables
  bool m_bIgnoreColours = false;
  COLORREF m_customLight = 0, m_customDark = 0;
  bool m_bCustomLight = false, m_bCustomDark = false;
  int32_t m_nExcludedBlock = kHtmNone;
  CHtmLayout* m_pLayout = nullptr;  // the nodes it gave blocks, beside the blocks' own
  int32_t m_nDpi = 150;
  // The page drawn at num / den of its size (the paper's width over the content's), through
  // paintkit's page factor.
  int32_t m_nScaleNum = 1, m_nScaleDen = 1;
  HtmRect m_pageHm{0, 0, 0, 0}; // the page window (document)
  int32_t m_nPageOffset = 0;    // document y of the content's top edge on the paper
  int m_nObjectsPrinted = 0, m_nBoxesChecked = 0, m_nBoxesClear = 0;

 private:
  RECT ObjectRect(const HtmBlockEntry& e) const;
  // The document length that 100 printer pixels hold, the page factor taken in.
  int32_t DocumentPer100(HDC dc) const;
  int32_t HimetricOfPixels(int pixels) const;
  CHtmBlockStore& store_;
  std::vector<int32_t> texted_;     // blocks given control texts
  std::vector<DWORD> textedFrom_;  // the cell count each had before
};

class PAGEPANE_API CHtmPrintJob {
 public:
  CHtmPrintJob() = default;
  ~CHtmPrintJob();
  CHtmPrintJob(const CHtmPrintJob&) = delete;
  CHtmPrintJob& operator=(const CHtmPrintJob&) = delete;

  BOOL Init(const HtmPrintSettings& settings);
  // 0 only when printing could not be started.
  BOOL Run();

  // What the tests read after a run.
  std::string m_strDocName, m_strStatusName;
  HtmRect m_marginsHm{0, 0, 0, 0};
  HtmRect m_contentExtent{0, 0, 0, 0};
  bool m_bScale = false;
  int32_t m_nPageWidth = 0, m_nContentWidth = 0;
  HtmPrintPage m_page;
  int m_nPages = 0;            // pages of the document printed (each copy counted once)
  int m_nCopies = 1;
  std::string m_strHeader, m_strFooter;  // the last page's texts
  int m_nObjectsPrinted = 0, m_nBoxesChecked = 0, m_nBoxesClear = 0;

  static constexpr int kMostPages = 999;

 private:
  int Print(HDC dc, int copies);
  void LayOutForPaper(HDC dc);
  void RestoreScreenLayout();
  void PlaceRootChildren();
  void DrawHeaderFooter(HDC dc, const std::string& text, bool header);
  int32_t PageBottom(int32_t top, int32_t limit);

  HtmPrintSettings settings_;
  std::string title_, url_;
  CHtmView* view_ = nullptr;
  CHtmLayout* layout_ = nullptr;
  CHtmDocument* document_ = nullptr;
  int32_t root_ = kHtmNone;
  HtmBlockEntry savedRoot_{};
  bool laidOut_ = false;
  int dpi_ = 150;
};

// The print command of a view: the settings from its frame, the title and the viewer
// preferences, then the job. 0 when nothing could be started.
PAGEPANE_API int HtmPrintView(CHtmView* view, const char* title);
