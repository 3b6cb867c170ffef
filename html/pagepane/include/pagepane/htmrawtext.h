// Small operations on raw text and on the block store that the parser, the view and the
// element code share: where a named anchor or a fragment name puts the view.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pagepane/api.h"
#include "pagepane/htmblock.h"

// The document point of the first shown anchor of that name (exact bytes). False when none
// matches, or when the first match was never placed.
PAGEPANE_API bool HtmNamedAnchorPoint(CHtmBlockStore& store, const char* name, POINT* out);
// "top" and "start" (any case) give the top; with `toEnd`, "bottom", "end" and "urllist" give
// the bottom of the content. Any other name: false.
PAGEPANE_API bool HtmFragmentPoint(CHtmBlockStore& store, const char* name, bool toEnd, POINT* out);
// Whether a block shows: the first visibility up its parents that is not "inherit" is "shown".
PAGEPANE_API bool HtmIsBlockShown(CHtmBlockStore& store, int32_t id);

// ---- the screen bitmaps of a decoded image
class CHtmImageData;
struct PKImageData;

// An image's two paintkit bitmaps: the picture and, where the mask stays apart, the mask.
struct HtmScreenBitmaps {
  PKImageData* picture = nullptr;
  PKImageData* mask = nullptr;
};
// Bytes of a DIB's pixel block: rows of bits per pixel times width rounded up to 32-bit words.
// 0 for a header that makes no sense (no width, no height, or a size past 256 MB).
PAGEPANE_API size_t HtmDibPixelBytes(const BITMAPINFOHEADER& header);
// A new copy of a DIB's pixel block; empty when the header makes no sense.
PAGEPANE_API std::vector<uint8_t> HtmCopyDibPixels(const BITMAPINFOHEADER& header, const void* bits);
// Builds the screen bitmap of the image's first frame once, under the image's lock. A
// palettised frame with a mask and a pure white entry among the used ones is built with its
// hidden pixels set to that entry (they show white) and no mask; otherwise the picture as it is
// and, with a mask, a 1-bit mask bitmap. True when the picture bitmap exists.
PAGEPANE_API bool HtmPrepareScreenBitmap(CHtmImageData* image, HtmScreenBitmaps* bitmaps);
// Frees both bitmaps under the image's lock.
PAGEPANE_API void HtmReleaseScreenBitmaps(CHtmImageData* image, HtmScreenBitmaps* bitmaps);
