// Small services of the control module: the colour depth of a device, the image memory cache
// dialog, clicks of embedded controls and the document's date.
#pragma once

#include "mfc/afxdlg.h"
#include "pagepane/api.h"
#include "pagepane/htmframe.h"

// 1, 4, 8 or 24 from a device's capabilities (RASTERCAPS, SIZEPALETTE, BITSPIXEL, PLANES,
// NUMCOLORS): palette devices count their palette, others their bits, or NUMCOLORS when more.
PAGEPANE_API int HtmColorDepthOf(int rasterCaps, int sizePalette, int bitsPixel, int planes, int numColors);
PAGEPANE_API int HtmGetColorDepth(HDC dc);
// Stores the device's depth in the print job's field; true for a monochrome printer.
PAGEPANE_API bool SetPrinterColorDepth(LONG* colorDepth, HDC dc);

// Dialog 237: the image memory cache's size in kilobytes, its image count and the count of
// kept device bitmaps. Its clear button empties the cache at once; the dialog stays.
class PAGEPANE_API CHtmImageCacheDlg : public CDialog {
 public:
  enum { IDD = 237 };
  explicit CHtmImageCacheDlg(CWnd* parent = nullptr);
  UINT m_nCacheSize = 0;   // kilobytes, 0 to 2048
  UINT m_nImageCount = 0;  // 0 to 100
  UINT m_nDdbCount = 0;    // 0 to 1000

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};

// Ctrl+Shift+Alt+G of the view: the dialog over the shared cache's limits, which take the
// three numbers whatever button closes it. The dialog's result.
PAGEPANE_API INT_PTR HtmShowImageCacheDialog(HWND owner);
