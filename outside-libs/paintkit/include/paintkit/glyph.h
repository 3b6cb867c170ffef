// paintkit's glyph interface: the calls the HTML control binds by ordinal (the numbers in the
// comments are their contract). A glyph context draws in layout units (HIMETRIC by default)
// on the device context it is bound to, through its mapping, origin and output rectangle;
// fonts, pens and brushes are the layer's GDI objects made and deleted through it. Every call
// answers 0 for failure. These calls have their own functions beside the name-exported PK_*.
#pragma once

#include "paintkit/paintkit.h"

typedef HGDIOBJ PKGOBJ;

// The mapping of ordinal 17: `layoutX` layout units are `deviceX` units of `mode` (1 pixels,
// 2 inches, 3 centimetres, 4 millimetres), the same for y.
struct PKMapping {
  int layoutX, deviceX, layoutY, deviceY, mode;
  int reserved[3];
};

// The 104-byte font description: a LOGFONTW (height in layout units), the size in tenths of a
// point and two reserved words.
struct PKFontDesc {
  LOGFONTW font;
  DWORD pointSize;
  DWORD reserved[2];
};
static_assert(sizeof(PKFontDesc) == 104, "the font description is 104 bytes");

// The 32-byte drawing record: text colour, background colour, the em size in layout units,
// the escapement in tenths of a degree, flags and reserved words.
struct PKDrawRecord {
  COLORREF color, back;
  int size, escapement;
  DWORD flags;
  int reserved[3];
};
static_assert(sizeof(PKDrawRecord) == 32, "the drawing record is 32 bytes");

// A glyph style: what a font and a run of text are made from.
struct PKGlyphStyle {
  PKFontDesc font;
  PKDrawRecord draw;
};

// Brushes (66 solid, 81 hatch or pattern) and pens (119).
struct PKBrushRecord {
  COLORREF color;     // low 24 bits
  int hatch;          // 81: HS_* 0..5, or -1 for the pattern
  int width, height;  // 81 pattern: 1-bit rows of `bits`, each padded to 16 bits
  const BYTE* bits;
};
struct PKGPenRecord {
  COLORREF color;
  int width;  // layout units; at least one device pixel
  int style;  // PS_*
};

// Text modes of 33 and 34: where y of a run lies.
#define PKG_TEXT_TOP 0
#define PKG_TEXT_BASELINE 24
#define PKG_TEXT_CENTRED 128

// 1, 6: a context (the argument is 0) and its end.
PK_API PKCTX PKG_CreateContext(int reserved);
PK_API int PKG_DestroyContext(PKCTX ctx);
// 145: non-zero when the context is live and bound to a device, so that drawing can happen.
PK_API int PKG_IsUsable(PKCTX ctx);
// 144: binds the device context (its state is saved); 146: releases it (the state restored).
PK_API int PKG_BindDC(PKCTX ctx, HDC dc);
PK_API int PKG_ReleaseDC(PKCTX ctx);
// 159: switches drawing on (1) or off (0); off, the drawing calls succeed and draw nothing.
PK_API int PKG_EnableDrawing(PKCTX ctx, int on);
// 15: the origin back to (0, 0) (the three further arguments are 0). 19: the origin (x, y).
PK_API int PKG_ResetOrigin(PKCTX ctx, int a, int b, int c);
PK_API int PKG_SetOrigin(PKCTX ctx, int x, int y, int sx, int sy, int reserved);
// 17: the mapping.
PK_API int PKG_SetMapping(PKCTX ctx, const PKMapping* mapping);
// 160: scales the drawing of a page by numerator / denominator on both axes, over the mapping
// (a printed page drawn smaller: the paper's width over the content's). (1, 1) undoes it; a
// factor that is not positive is refused.
PK_API int PKG_ScalePage(PKCTX ctx, int numerator, int denominator);
// 49: the output rectangle in device pixels (the origin's place; drawing is clipped to it);
// 50: fills the record (x, y, width, height) with it.
PK_API int PKG_SetOutput(PKCTX ctx, int x, int y, int width, int height, int reserved);
PK_API int PKG_GetOutput(PKCTX ctx, int frame[4]);
// 23, 24: layout point to device point and back.
PK_API int PKG_LayoutToDevice(PKCTX ctx, const POINT* in, POINT* out);
PK_API int PKG_DeviceToLayout(PKCTX ctx, const POINT* in, POINT* out);
// 53: selects an object into the bound device, the one before into *previous (may be null).
// 54 (kind 3): the selected font. 58: deletes an object, deselecting it first.
PK_API int PKG_SelectObject(PKCTX ctx, PKGOBJ object, PKGOBJ* previous);
PK_API int PKG_GetSelected(PKCTX ctx, int kind, PKGOBJ* out);
PK_API int PKG_DeleteObject(PKCTX ctx, PKGOBJ object);
PK_API int PKG_SolidBrush(PKCTX ctx, const PKBrushRecord* record, PKGOBJ* out);
PK_API int PKG_PatternBrush(PKCTX ctx, const PKBrushRecord* record, PKGOBJ* out);
PK_API int PKG_Pen(PKCTX ctx, const PKGPenRecord* record, PKGOBJ* out);
// 45, 46: bracket a pattern-brush fill: the pattern starts at the layout origin.
PK_API int PKG_BeginPatternFill(PKCTX ctx);
PK_API int PKG_EndPatternFill(PKCTX ctx);
// 128, 127, 129: fills with the selected brush, no outline. 141: a line with the selected pen.
// 143: a rectangle outline.
PK_API int PKG_FillRect(PKCTX ctx, int l, int t, int r, int b);
PK_API int PKG_FillPolygon(PKCTX ctx, const POINT* points, int count, int mode);
PK_API int PKG_FillTriangle(PKCTX ctx, int x1, int y1, int x2, int y2, int x3, int y3, int a, int b, int c, int d,
                            int mode);
PK_API int PKG_Line(PKCTX ctx, int x1, int y1, int x2, int y2);
PK_API int PKG_Frame(PKCTX ctx, int l, int t, int r, int b, int reserved);
// 95: a font from a glyph style.
PK_API int PKG_CreateFont(PKCTX ctx, const PKGlyphStyle* style, PKGOBJ* out);
// 34, 33: read and set the text mode.
PK_API int PKG_GetTextMode(PKCTX ctx, int* mode);
PK_API int PKG_SetTextMode(PKCTX ctx, int mode);
// 132: `count` 16-bit characters from (x, y), character i at x plus the advances before it
// (layout units; null: the font's own), in the drawing record's colour with the selected font.
PK_API int PKG_DrawChars(PKCTX ctx, int x, int y, int a, int b, const WCHAR* text, int count, const int* advances,
                         int c, int d);
// 99: fills a glyph style with the context's defaults. 101: a handle of the context's glyph
// style. 103, 105: the context's current font description and drawing record (writable).
PK_API int PKG_InitGlyphStyle(PKCTX ctx, PKGlyphStyle* style);
PK_API int PKG_GlyphStyleHandle(PKCTX ctx, DWORD* out);
PK_API int PKG_CurrentFont(PKCTX ctx, PKFontDesc** out);
PK_API int PKG_CurrentDraw(PKCTX ctx, PKDrawRecord** out);
// 131, 153: an image into the layout rectangle, without and through a 1-bit mask (raster 0xAA).
PK_API int PKG_DrawImage(PKCTX ctx, int l, int t, int r, int b, PKIMAGE image);
PK_API int PKG_DrawImageMasked(PKCTX ctx, int l, int t, int r, int b, PKIMAGE image, PKIMAGE mask, int rop);
