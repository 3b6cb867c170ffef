// The display size of an image element from its WIDTH and HEIGHT and the picture's natural
// size, and the USEMAP name rule.
//
// A side is a value and a unit word: the low 16 bits the unit (0 pixels, 1 percent), the high 16
// bits where the value came from: 0x10 the attribute, 0x11 percent on the other side, 0x12
// computed from the other side, 0x2 the natural size, 0x5 the placeholder. Sides whose word has
// bit 20 set (0x10, 0x11, 0x12) are fixed: the natural size never replaces them. A side not set
// has the value -1 and the word 0.
#pragma once

#include <cstdint>

#include "mfc/string.h"
#include "pagepane/api.h"

constexpr uint32_t kHtmSizePercent = 1;
constexpr uint32_t kHtmSizeGiven = 0x10, kHtmSizeOtherPercent = 0x11, kHtmSizeComputed = 0x12;
constexpr uint32_t kHtmSizeNatural = 0x2, kHtmSizePlaceholder = 0x5;
constexpr int32_t kHtmPlaceholderWidth = 64, kHtmPlaceholderHeight = 32;

struct HtmImageSide {
  int32_t value = -1;
  uint32_t unit = 0;
  uint32_t Source() const { return unit >> 16; }
  bool Fixed() const { return (unit & 0x100000) != 0; }
  bool Percent() const { return (unit & 0xFFFF) == kHtmSizePercent; }
  void Set(int32_t v, uint32_t source, uint32_t u = 0) { value = v, unit = (source << 16) | u; }
};

// WIDTH or HEIGHT of the tag: a length with an optional percent sign, kept as given (0x10)
// unless the side already has a given size. Text without a number leaves the side as it is.
PAGEPANE_API void HtmSetGivenSide(HtmImageSide* side, const char* text);
// The display size once the natural size W x H is known (imageDocument: the page shows the
// image alone, and percent sizes are dropped).
PAGEPANE_API void HtmApplyNaturalSize(HtmImageSide* width, HtmImageSide* height, int32_t naturalWidth,
                                      int32_t naturalHeight, bool imageDocument);
// A failed image: sides never set become 64 x 32 (placeholder).
PAGEPANE_API void HtmApplyPlaceholderSize(HtmImageSide* width, HtmImageSide* height);
// Before an image is measured again: sides that are not fixed are set back to not set.
PAGEPANE_API void HtmResetUnfixedSides(HtmImageSide* width, HtmImageSide* height);

// USEMAP: 1 with the name after a leading "#" (a map of this page), 2 for a map in another file
// ("f.html#m", name after the "#"), 0 without "#" or for an empty text. The text is trimmed at
// its right end first; name is emptied first.
PAGEPANE_API int HtmSplitUseMap(const char* text, CString& name);
