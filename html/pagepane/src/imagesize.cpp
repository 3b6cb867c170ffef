// Image element sizes and the USEMAP rule.
#include <cstring>

#include "pagepane/htmimgsize.h"

namespace {

// W x H scaled to the given side, truncated; 64-bit so that no product overflows.
int32_t Scale(int32_t given, int32_t other, int32_t by) {
  // Callers must keep the divisor nonzero. For example, 200 given, 50 on the other side and a
  // divisor of 100 make 100.
  int64_t v = int64_t(given) * other / by;
  return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v);
}

bool OnlyComputed(const HtmImageSide& s) { return s.Source() == 0 || s.Source() == kHtmSizeComputed; }

void FromOtherSide(const HtmImageSide& given, HtmImageSide* other, int32_t givenNatural, int32_t otherNatural) {
  // A percentage is no pixel length to scale by, so the other side takes its natural size under a
  // source of its own.
  if (given.Percent()) {
    other->Set(otherNatural, kHtmSizeOtherPercent);
  } else if (givenNatural != 0) {
    other->Set(Scale(given.value, otherNatural, givenNatural), kHtmSizeComputed);
  }
}

void Natural(HtmImageSide* side, int32_t natural) {
  const uint32_t word = kHtmSizeNatural << 16;
  if (!side->Fixed() && (side->value != natural || side->unit != word)) side->Set(natural, kHtmSizeNatural);
}

}  // namespace

void HtmSetGivenSide(HtmImageSide* side, const char* text) {
  // The first number given stands: a side already marked as given ignores later texts.
  if (!side || !text || side->Source() == kHtmSizeGiven) return;
  while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n') ++text;
  if (*text < '0' || *text > '9') return;
  int64_t v = 0;
  // Digits beyond the limit are still skipped, so that a percent sign after them is seen.
  for (; *text >= '0' && *text <= '9'; ++text)
    if (v <= INT32_MAX) v = v * 10 + (*text - '0');
  if (v > INT32_MAX) v = INT32_MAX;
  side->Set(int32_t(v), kHtmSizeGiven, *text == '%' ? kHtmSizePercent : 0);
}

void HtmApplyNaturalSize(HtmImageSide* width, HtmImageSide* height, int32_t w, int32_t h, bool imageDocument) {
  if (imageDocument) {
    if (width->Percent()) *width = HtmImageSide{};
    if (height->Percent()) *height = HtmImageSide{};
  }
  // This comes before the natural sizes are filled in, since OnlyComputed refuses a side marked
  // natural. A width of 200 given for a 100 by 50 image makes the height 100; when both sides are
  // given, neither is derived.
  if (width->Source() == kHtmSizeGiven && OnlyComputed(*height)) FromOtherSide(*width, height, w, h);
  else if (height->Source() == kHtmSizeGiven && OnlyComputed(*width)) FromOtherSide(*height, width, h, w);
  Natural(width, w);
  Natural(height, h);
}

void HtmApplyPlaceholderSize(HtmImageSide* width, HtmImageSide* height) {
  if (width->unit == 0 && width->value == -1) width->Set(kHtmPlaceholderWidth, kHtmSizePlaceholder);
  if (height->unit == 0 && height->value == -1) height->Set(kHtmPlaceholderHeight, kHtmSizePlaceholder);
}

void HtmResetUnfixedSides(HtmImageSide* width, HtmImageSide* height) {
  if (!width->Fixed()) *width = HtmImageSide{};
  if (!height->Fixed()) *height = HtmImageSide{};
}

int HtmSplitUseMap(const char* text, CString& name) {
  name.Empty();
  if (!text || !*text) return 0;
  size_t n = std::strlen(text);
  while (n && (text[n - 1] == ' ' || text[n - 1] == '\t' || text[n - 1] == '\r' || text[n - 1] == '\n')) --n;
  const char* hash = static_cast<const char*>(std::memchr(text, '#', n));
  if (!hash) return 0;
  name = CString(hash + 1, int(n - size_t(hash + 1 - text)));
  // "#nav" gives 1 and "page.htm#nav" gives 2, both with the name nav; text without a hash has
  // already returned 0 with an empty name.
  return hash == text ? 1 : 2;
}
