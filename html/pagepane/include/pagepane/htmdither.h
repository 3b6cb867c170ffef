// Pictures reduced to the 216-colour web cube (six levels a channel) by Floyd-Steinberg error
// diffusion, for displays that draw through the control's shared palette.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gdi/gdi.h"
#include "pagepane/api.h"

// The two error rows: (red, green, blue) triples, one slot before the first pixel and one past
// the last, so the shares to the left and right neighbours need no test.
struct HtmErrorRows {
  int16_t* current;
  int16_t* next;
  int32_t width;
};

// A new packed 8-bit DIB (movable global memory, unlocked, the caller's) on the cube, from an
// 8, 24 or 32-bit uncompressed bottom-up source. pixels null: they follow the source's colour
// table. available: the bytes readable from the header on (pixels null) or from pixels, so a
// source that claims more rows than it holds is refused. Null for fewer than 8 bits, a top-down
// or empty picture, a compressed one, a short source, or when memory is short.
PAGEPANE_API HGLOBAL HtmDitherToWebPalette(const BITMAPINFOHEADER* source, const void* pixels,
                                           size_t available = SIZE_MAX);

// The result header: the source's, with 8 bits, the cube's 216 colours and its image size.
PAGEPANE_API void HtmWebPaletteHeader(BITMAPINFOHEADER* out, const BITMAPINFOHEADER* source);
// The 216 entries, red level outermost, blue innermost.
PAGEPANE_API void HtmBuildWebPalette(RGBQUAD* table);
// Level number (0 to 5) of a channel value.
PAGEPANE_API int HtmWebLevel(int value);
// One pixel at column x of the rows: its cube index; its error is spread to the neighbours.
PAGEPANE_API BYTE HtmDitherPixel(int red, int green, int blue, HtmErrorRows* rows, int32_t x);
// After a row: the next row's errors become the current ones, and the next row is cleared.
PAGEPANE_API void HtmNextErrorRow(HtmErrorRows* rows);
