// Small operations on raw text and on the block store that the parser, the view and the
// element code share: where a named anchor or a fragment name puts the view.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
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

// ---- marked texts: a text with references expanded in place
// Byte 1 marks a reference; what follows it is the index of one of the text's own parts, never
// an address, so that a byte 1 of a page's own text cannot point anywhere (it stays a byte 1).
class PAGEPANE_API HtmMarkedText {
 public:
  void AppendText(const char* text, size_t length);
  void AppendReference(const std::string& expansion);
  bool HasReferences() const { return !parts_.empty(); }
  size_t ExpandedLength() const;
  // The text with every reference replaced by its part; all other bytes copied.
  std::string Expand() const;

 private:
  std::string marked_;
  std::vector<std::string> parts_;
};
// Finds the references of an attribute text: true with `out` filled when there are any.
typedef bool (*HtmReferenceFinder)(const char* text, HtmMarkedText* out, void* context);
// An attribute text with its references expanded when the finder finds some, else a copy.
PAGEPANE_API std::string HtmCopyAttributeText(const char* text, HtmReferenceFinder find, void* context);
