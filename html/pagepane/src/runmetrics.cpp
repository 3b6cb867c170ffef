// Character widths of a run through the text library's measuring calls.
#include <algorithm>
#include <type_traits>

#include "pagepane/htmhelpers.h"
#include "win32/windows.h"

// Scales em widths by the advances that a text library, bound by ordinal once on first use,
// reports for a style. If the library cannot be loaded, the table of calls stays null.
// HtmWidthGroupEnd cuts a run into stretches of one font and at most 256 units, the same limit
// HtmMeasureGroup puts on its input. HtmMeasureGroup returns true for measured widths and false
// when it has copied the em widths instead.
const HtmMeasureCalls* HtmDefaultMeasureCalls() {
  static const HtmMeasureCalls calls = [] {
    HtmMeasureCalls c{};
    HMODULE lib = LoadLibraryA("textkit.dll");
    if (!lib) return c;
    auto bind = [&](WORD ordinal, auto* out) {
      *out = reinterpret_cast<std::remove_pointer_t<decltype(out)>>(GetProcAddress(lib, MAKEINTRESOURCEA(ordinal)));
    };
    bind(18, &c.property);
    bind(20, &c.createFont);
    bind(21, &c.deleteFont);
    bind(22, &c.selectFont);
    bind(31, &c.advances);
    return c;
  }();
  return &calls;
}

DWORD HtmWidthGroupEnd(const uint16_t* fonts, DWORD n, DWORD from) {
  if (!fonts || from >= n) return from;
  uint16_t font = fonts[from];
  DWORD end = from + 1;
  while (end < n && end - from < 256) {
    if (fonts[end] != 0 && font != 0 && fonts[end] != font) break;
    // Font 0 fits beside any font, and the first other font fixes the group: fonts 0, 0, 5, 5, 7
    // from 0 end at 4.
    if (font == 0) font = fonts[end];
    ++end;
  }
  return end;
}

bool HtmMeasureGroup(const HtmMeasureCalls* calls, void* context, const HtmStyleRecord* style,
                     const HtmTextUnit* codes, DWORD n, const int32_t* em, int32_t* widths) {
  if (!codes || !em || !widths || n == 0) return false;
  auto fallback = [&] {
    for (DWORD i = 0; i < n; ++i) widths[i] = em[i];
    return false;
  };
  if (!calls || !calls->createFont || !calls->deleteFont || !calls->selectFont || !calls->advances || !style ||
      n > 256)
    return fallback();
  HtmMeasureRecord a{}, b{};
  a.scale = b.scale = 1024;
  void* font = calls->createFont(context, 0, style, &a, &b, 0, 0, 0);
  if (!font) return fallback();
  void* previous = calls->selectFont(context, font);
  int32_t advances[256] = {};
  const int got = calls->advances(context, style, 0, codes, int(n), 0, 0, advances, 0, 0);
  // The old font goes back before the deletion, as a selected font must not be deleted.
  calls->selectFont(context, previous);
  calls->deleteFont(context, font);
  if (got <= 0) return fallback();
  // An advance of 1024 keeps the em width, so em 20 with advance 512 gives 10. The 64-bit product
  // cannot overflow before the clamp.
  for (DWORD i = 0; i < n; ++i)
    widths[i] = int32_t(std::clamp<int64_t>(int64_t(em[i]) * advances[i] / 1024, 0, 1 << 24));
  return true;
}
