// paintkit: the graphics library the control kit draws through. A context draws on the device
// context it is attached to (nothing when it is detached), or on an offscreen image it was
// made for. Attributes last until changed. Colours are COLORREF; coordinates are pixels of
// the device context.
//
// Fill styles: 0 none, 1 solid in the fill colour, 16..105 the built-in hatch styles 1..90
// (style - 15): hatch pixels in the second fill colour over the fill colour (over nothing in
// background mode 1). Hatch 2 is the solid second colour, so style 17 fills in the second
// colour. A gradient, when set, fills figures instead of the fill style.
#pragma once

#include "gdi/gdi.h"

#define PK_API extern "C" PEL_EXPORT

typedef struct PKContext* PKCTX;
typedef struct PKImageData* PKIMAGE;
typedef struct PKObjectData* PKOBJ;

#define PK_UNIT_INCH 2
#define PK_UNIT_CM 3
#define PK_UNIT_MM 4

#define PK_ROP_INVERT 85
#define PK_ROP_XOR 102
#define PK_ROP_COPY 204
#define PK_ROP_MASK 170

#define PK_FILL_NONE 0
#define PK_FILL_SOLID 1
#define PK_FILL_HATCH_FIRST 16
#define PK_FILL_HATCH_LAST 105

struct PKImageRecord {
  int options[8];
  POINT origin;
  int width, height;
  int bitsPerPixel;  // 24 or 1
  COLORREF initial;
  PKIMAGE image;  // written back
};

struct PKDash {
  int minusOne;  // -1
  int zero;
  int count;     // runs in use, at most 16; 0: solid
  int runs[16];  // on, off, on, ...
};

struct PKPenRecord {
  COLORREF color;
  int width;
  int reserved[3];  // [0]: a hollow core of that many pixels in the middle of the width (double lines)
  PKDash dash;
  int zero;
};

struct PKPatternRecord {
  int width, height;
  const BYTE* bits;  // 1-bit rows, top first, each padded to 16 bits
  COLORREF one, zero;  // colours of 1 and 0 bits
};

struct PKGradientStop {
  int position;  // 0..100
  COLORREF color;
};

struct PKGradient {
  int kind;   // 1 straight, 2 circles, 3 squares, 4 ellipses, 5 rectangles round the start
  int value;  // 32
  POINT start, end;  // the axis
  RECT rect;  // its proportions shape kinds 4 and 5
  int count;  // stops in use, 2..16
  PKGradientStop stops[16];
};

// ---- contexts
PK_API PKCTX PK_CreateContext(HANDLE handle);
PK_API void PK_DestroyContext(PKCTX ctx);
PK_API int PK_SetCoordMode(PKCTX ctx, int mode);  // always 1
PK_API int PK_GetCoordMode(PKCTX ctx);
PK_API BOOL PK_SetOptions(PKCTX ctx, const int options[8]);
PK_API BOOL PK_GetOptions(PKCTX ctx, int options[8]);
PK_API BOOL PK_Attach(PKCTX ctx, HDC dc);
// Ends all drawing on the device context.
PK_API BOOL PK_Detach(PKCTX ctx);
PK_API HDC PK_GetAttached(PKCTX ctx);
// Pixels per unit: *xValue pixels per *xPer units, likewise for y.
PK_API BOOL PK_GetResolution(PKCTX ctx, int unit, int* xValue, int* xPer, int* yValue, int* yPer);

// ---- images
// A context on a new offscreen image; destroying the context leaves the image.
PK_API PKCTX PK_CreateImageContext(PKImageRecord* record);
PK_API void PK_FreeImage(PKIMAGE image);
PK_API PKIMAGE PK_CreateImage(int width, int height, int depth);
PK_API BOOL PK_LoadImageBits(PKIMAGE image, const BITMAPINFO* info, const void* bits);
PK_API void PK_DeleteImage(PKIMAGE image);
PK_API BOOL PK_DrawImage(PKCTX ctx, PKIMAGE image, const RECT* rect);
// Image pixels where the mask is 1, the destination where it is 0 (raster code 170).
PK_API BOOL PK_DrawImageMasked(PKCTX ctx, PKIMAGE image, PKIMAGE mask, const RECT* rect, int rop);
// The image's pixel (for callers and tests).
PK_API COLORREF PK_GetImagePixel(PKIMAGE image, int x, int y);

// ---- figures
PK_API BOOL PK_BeginFigure(PKCTX ctx);
PK_API BOOL PK_EndFigure(PKCTX ctx);
// As the system's Rectangle: outline on x1 and x2 - 1, y1 and y2 - 1; without an outline the
// fill covers x1..x2 - 2 and y1..y2 - 2.
PK_API BOOL PK_Rectangle(PKCTX ctx, int x1, int y1, int x2, int y2);
PK_API BOOL PK_Segment(PKCTX ctx, int x1, int y1, int x2, int y2);
PK_API BOOL PK_MoveTo(PKCTX ctx, int x, int y);
PK_API BOOL PK_LineTo(PKCTX ctx, int x, int y);
PK_API BOOL PK_Polygon(PKCTX ctx, int count, const POINT* points, int closed);

// ---- attributes
PK_API COLORREF PK_SetLineColor(PKCTX ctx, COLORREF color);
PK_API COLORREF PK_GetLineColor(PKCTX ctx);
PK_API int PK_SetLineWidth(PKCTX ctx, int width);
PK_API int PK_GetLineWidth(PKCTX ctx);
PK_API BOOL PK_SetDash(PKCTX ctx, const PKDash* dash);  // null: solid
PK_API BOOL PK_GetDash(PKCTX ctx, PKDash* dash);
PK_API COLORREF PK_SetFillColor(PKCTX ctx, COLORREF color);
PK_API COLORREF PK_GetFillColor(PKCTX ctx);
PK_API COLORREF PK_SetFillColor2(PKCTX ctx, COLORREF color);
PK_API COLORREF PK_GetFillColor2(PKCTX ctx);
PK_API int PK_SetFillStyle(PKCTX ctx, int style);
PK_API int PK_GetFillStyle(PKCTX ctx);
PK_API int PK_SetOutline(PKCTX ctx, int on);
PK_API int PK_GetOutline(PKCTX ctx);
PK_API BOOL PK_SetPatternOrigin(PKCTX ctx, int x, int y);
PK_API BOOL PK_GetPatternOrigin(PKCTX ctx, POINT* origin);
PK_API int PK_SetRop(PKCTX ctx, int rop);
PK_API int PK_GetRop(PKCTX ctx);
PK_API int PK_SetBackgroundMode(PKCTX ctx, int mode);  // 1 transparent
PK_API int PK_GetBackgroundMode(PKCTX ctx);
PK_API COLORREF PK_SetTextColor(PKCTX ctx, COLORREF color);
PK_API COLORREF PK_GetTextColor(PKCTX ctx);
PK_API BOOL PK_SetTextFormat(PKCTX ctx, const int format[8]);  // [5]: the system's text alignment
PK_API BOOL PK_GetTextFormat(PKCTX ctx, int format[8]);
PK_API BOOL PK_SetFont(PKCTX ctx, const int font[14]);  // [2]: the size in pixels
PK_API BOOL PK_GetFont(PKCTX ctx, int font[14]);
PK_API BOOL PK_SetGradient(PKCTX ctx, const PKGradient* gradient);  // null: none
PK_API BOOL PK_GetGradient(PKCTX ctx, PKGradient* gradient);
PK_API BOOL PK_SetClipRect(PKCTX ctx, const RECT* rect);  // null: none
PK_API BOOL PK_GetClipRect(PKCTX ctx, RECT* rect);

// ---- objects
PK_API PKOBJ PK_CreatePen(const PKPenRecord* record);
PK_API PKOBJ PK_CreatePatternBrush(const PKPatternRecord* record);
// Returns the object selected before (null for none).
PK_API PKOBJ PK_SelectObject(PKCTX ctx, PKOBJ object);
PK_API BOOL PK_DeleteObject(PKOBJ object);

// ---- the kit's line styles
// Pens and brushes of the style pickers, filled in for PK_CreatePen / made as pattern brushes.
// Line types 1..15 come in style groups (1: thin, 2: medium, 3: thick, 4: dotted, 5: double,
// 6: wide double); a type asked for with another group than its own is refused, as are values
// out of range. Dash styles 0..6 with a width code (the pen's width in pixels, 1..8); dash
// styles 0..4 are the pickers' built-in ones (solid, 1-1, 2-2, 17-1-1-1, 15-1-1-1-1-1).
// Fill patterns 0..6: horizontal, vertical, rising, falling, cross, diagonal cross, 50 % dots;
// 8 x 8 pixels, `one` for the pattern and `zero` for its gaps.
PK_API int PK_LineTypeGroup(int lineType);  // 0 outside 1..15
PK_API BOOL PK_LineTypePen(int lineType, int styleGroup, COLORREF color, PKPenRecord* out);
PK_API BOOL PK_DashStylePen(int dashStyle, int widthCode, COLORREF color, PKPenRecord* out);
PK_API PKOBJ PK_CreateFillPatternBrush(int pattern, COLORREF one, COLORREF zero);

// ---- text
PK_API BOOL PK_DrawText(PKCTX ctx, const char16_t* text, int length, int x, int y, const RECT* within);

namespace pel::paintkit {
// The pixel of built-in hatch style 1..90 at pattern position (x, y): true for the hatch colour.
PEL_EXPORT bool HatchPixel(int style, int x, int y);
}  // namespace pel::paintkit
