// The standard font and picture objects a container hands its controls: a font from a
// FONTDESC answering IFontDisp's properties, and a picture over a bitmap answering
// IPictureDisp's. Handles are not dispatch values here: the typed accessors below hand them out.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "com/dispatch.h"
#include "gdi/gdi.h"

DEFINE_GUID(IID_IFontDisp, 0xBEF6E003, 0xA874, 0x101A, 0x8B, 0xBA, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB);
DEFINE_GUID(IID_IPictureDisp, 0x7BF80981, 0xBF32, 0x101A, 0x8B, 0xBB, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB);

#define DISPID_FONT_NAME 0
#define DISPID_FONT_SIZE 2
#define DISPID_FONT_BOLD 3
#define DISPID_FONT_ITALIC 4
#define DISPID_FONT_UNDER 5
#define DISPID_FONT_STRIKE 6
#define DISPID_FONT_WEIGHT 7
#define DISPID_FONT_CHARSET 8
#define DISPID_PICT_TYPE 3
#define DISPID_PICT_WIDTH 4
#define DISPID_PICT_HEIGHT 5

#define PICTYPE_NONE 0
#define PICTYPE_BITMAP 1

typedef struct tagFONTDESC {
  UINT cbSizeofstruct;
  LPOLESTR lpstrName;
  CY cySize;  // points, times 10000
  SHORT sWeight;
  SHORT sCharset;
  BOOL fItalic;
  BOOL fUnderline;
  BOOL fStrikethrough;
} FONTDESC, *LPFONTDESC;

typedef struct tagPICTDESC {
  UINT cbSizeofstruct;
  UINT picType;
  struct {
    HBITMAP hbitmap;
    HPALETTE hpal;
  } bmp;
} PICTDESC, *LPPICTDESC;

STDAPI OleCreateFontIndirect(LPFONTDESC desc, REFIID riid, LPVOID* out);
// own: the picture deletes the bitmap when it goes.
STDAPI OleCreatePictureIndirect(LPPICTDESC desc, REFIID riid, BOOL own, LPVOID* out);

namespace pel::com {

// The font object's face as a LOGFONT at the screen's resolution; false for another object.
PEL_COM_API bool FontLogFont(IDispatch* font, LOGFONTA* out);
// The picture's bitmap (still the picture's), or null.
PEL_COM_API HBITMAP PictureBitmap(IDispatch* picture);
// Draws the picture stretched into the rectangle.
PEL_COM_API bool RenderPicture(IDispatch* picture, HDC dc, const RECT& into);
// A small picture drawn by a function into a bitmap of cx by cy pixels.
PEL_COM_API IDispatch* PictureFromDrawing(int cx, int cy, void (*draw)(HDC dc, const RECT& bounds));

// A picture's persisted form, as a property set keeps it: the bitmap as a BMP file image (32
// bits a pixel, rows bottom-up); an empty picture (or another object) gives no bytes. Pictures
// of more than kMaxPersistedPicture pixels a side are not kept.
inline constexpr int kMaxPersistedPicture = 1024;
PEL_COM_API std::vector<uint8_t> SavePicture(IDispatch* picture);
// The picture of a persisted form, or null for no bytes and for anything but what SavePicture
// writes (every size and offset is checked against the bytes).
PEL_COM_API IDispatch* LoadPicture(std::span<const uint8_t> bytes);

}  // namespace pel::com
