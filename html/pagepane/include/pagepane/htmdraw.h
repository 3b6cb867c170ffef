// The control's bitmap drawing: device-independent bitmaps drawn plain, stretched and tiled,
// transparent drawing through a 1-bit mask (1 opaque, 0 transparent; the image black where it is
// transparent), two-part icon bitmaps (colours left, AND mask right) and background tiling by
// doubling copies. The members that make a bitmap return it (the caller keeps it for repainting
// or deletes it); null means nothing was drawn.
#pragma once

#include "gdi/gdi.h"
#include "pagepane/api.h"

// The largest picture these members draw: at most 32767 pixels a side and 4,194,304 pixels in
// all (2048 x 2048). A picture declares its own size, and every step works on all of its pixels
// (a 146-byte GIF can declare 2,612 x 13,332), so a larger one is refused before anything is
// allocated or stretched for it: nothing is drawn, as for a picture that did not decode.
constexpr int kHtmMostPictureSide = 32767;
constexpr long long kHtmMostPicturePixels = 1ll << 22;

// The background under a transparent picture: null copies what the target shows at the
// picture's place; otherwise `draw` paints the page background (colour or image at the scroll
// position) into the work context, whose (0, 0) is the target's `place` top-left corner.
struct HtmBackground {
  void (*draw)(HDC work, const RECT* place, void* user);
  void* user;
};

// Selects and realises the control's shared palette in the context; the palette selected before,
// or null when the display needs none (the layer's surfaces are true colour).
PAGEPANE_API HPALETTE HtmSelectSharedPalette(HDC dc);

PAGEPANE_API HBITMAP HtmCreateDIBSection(HDC dc, const BITMAPINFO* info, const void* bits);
PAGEPANE_API HBITMAP HtmDrawImagePlain(HDC dc, const RECT* rect, const BITMAPINFO* info, const void* bits);
PAGEPANE_API HBITMAP HtmDrawImageStretchedPlain(HDC dc, const RECT* rect, const BITMAPINFO* info, const void* bits);
PAGEPANE_API HBITMAP HtmDrawImageTiled(HDC dc, const RECT* rect, const BITMAPINFO* info, const void* bits);

// Transparent drawing at natural size at rect's top-left, clipped to clip (null: no clip).
PAGEPANE_API HBITMAP HtmDrawImage(HDC dc, const RECT* rect, const BITMAPINFO* info, const void* bits,
                                  const BITMAPINFO* maskInfo, const void* maskBits, const HtmBackground* background,
                                  const RECT* clip);
// Composed at natural size, then the work bitmap stretched into rect.
PAGEPANE_API HBITMAP HtmDrawImageMaskedStretchedPlain(HDC dc, const RECT* rect, const BITMAPINFO* info,
                                                      const void* bits, const BITMAPINFO* maskInfo,
                                                      const void* maskBits, const HtmBackground* background);
// Composed at rect's size, both steps stretched.
PAGEPANE_API HBITMAP HtmDrawStretchedImage(HDC dc, const RECT* rect, const BITMAPINFO* info, const void* bits,
                                           const BITMAPINFO* maskInfo, const void* maskBits,
                                           const HtmBackground* background);
// Both stretched steps straight onto the target (rect's edges inclusive); no work bitmap.
PAGEPANE_API BOOL HtmDrawStretchedImageDirect(HDC dc, const RECT* rect, const BITMAPINFO* info, const void* bits,
                                              const BITMAPINFO* maskInfo, const void* maskBits);

// A two-part icon bitmap drawn half its width at (x, y).
PAGEPANE_API BOOL HtmDrawIcon(HDC dc, int x, int y, HBITMAP icon, const HtmBackground* background);

// Tiling of a tile bitmap into target; the phase comes from target's place in origin and the
// scroll offsets. A row tiles across, a column down, an area both ways.
PAGEPANE_API BOOL HtmTileRow(HDC dc, HBITMAP tile, const RECT* target, const RECT* origin, int scrollX, int scrollY);
PAGEPANE_API BOOL HtmTileColumn(HDC dc, HBITMAP tile, const RECT* target, const RECT* origin, int scrollX,
                                int scrollY);
PAGEPANE_API BOOL HtmTileArea(HDC dc, HBITMAP tile, const RECT* target, const RECT* origin, int scrollX, int scrollY);

// A mask alone: 0 bits black, 1 bits keep the background; natural size or stretched.
PAGEPANE_API BOOL HtmDrawMask(HDC dc, const RECT* rect, const BITMAPINFO* maskInfo, const void* maskBits,
                              const HtmBackground* background);
PAGEPANE_API BOOL HtmDrawMaskStretched(HDC dc, const RECT* rect, const BITMAPINFO* maskInfo, const void* maskBits,
                                       const HtmBackground* background);

// Transparent drawing from device-dependent image and mask bitmaps (mask: 1-bit, white opaque).
PAGEPANE_API HBITMAP HtmDrawBitmapMasked(HDC dc, const RECT* rect, HBITMAP image, HBITMAP mask,
                                         const HtmBackground* background);
PAGEPANE_API BOOL HtmDrawBitmapMaskedStretched(HDC dc, const RECT* rect, HBITMAP image, HBITMAP mask);
