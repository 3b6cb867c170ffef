// The faces of the kit's picture buttons and labels: bitmaps and DIBs into a rectangle
// (stretched, centred, masked, disabled), halftone fills, bitmap resources, DIB palettes and
// the two 3D button frames.
#pragma once

#include "gdi/gdi.h"
#include "mfc/afxwin.h"

// Drawing flags (values of 256 and more draw nothing).
#define QVDRAW_STRETCH 0x01  // clears 0x02 and 0x04
#define QVDRAW_CENTRE 0x04
#define QVDRAW_MASKED 0x08  // left half the mask, right half the picture
#define QVDRAW_DISABLED 0x10
#define QVDRAW_EMBOSSED 0x20
#define QVDRAW_HALFTONE 0x40
#define QVDRAW_BACKPALETTE 0x80

// Frame flags (values of 32 and more draw nothing).
#define QVFRAME_INNER 0x01
#define QVFRAME_DEFAULT 0x02
#define QVFRAME_PRESSED 0x04
#define QVFRAME_CHECKED 0x08
#define QVFRAME_NOFACE 0x10

void QvDrawBitmap(CDC* dc, const RECT& rect, HBITMAP bitmap, UINT flags);
void QvDrawBitmapDisabled(CDC* dc, const RECT& rect, HBITMAP bitmap, UINT flags);
// info: the header, its colour table and the bits after it.
void QvDrawDib(CDC* dc, const RECT& rect, const BITMAPINFO* info, HPALETTE palette, UINT flags);
void QvFillHalftone(CDC* dc, const RECT& rect, COLORREF foreground, COLORREF background);
// 8 x 8, rows 0xAA and 0x55 in the button face (0) and highlight (1) colours; the caller owns it.
HBITMAP QvCreateHalftoneBitmap();
HBITMAP QvLoadBitmapResource(HINSTANCE module, LPCSTR name);
HPALETTE QvCreateDibPalette(const BITMAPINFO* info);
void QvDrawButtonFrame(CDC* dc, RECT* rect, UINT flags);
void QvDrawEdgeFrame(CDC* dc, RECT* rect, UINT flags);
