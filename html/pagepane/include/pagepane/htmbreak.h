// Line breaking of the flow layout: the Japanese break classes, hanging punctuation, the
// half-width setting of brackets and the quarter gap between alphanumeric and Japanese text.
#pragma once

#include <cstdint>

#include "pagepane/api.h"
#include "pagepane/htmblock.h"

struct HtmLineItem {
  uint16_t code;
  int32_t pos;
  int32_t width;
  int32_t height;
  int32_t extra;
};

constexpr int kHtmLineItems = 501;

PAGEPANE_API int CharBreakClass(uint16_t code);  // 1, 2 (not at a line start), 3 (not at an end)
PAGEPANE_API bool IsHangingChar(uint16_t code);
// Asked of every cell by the layout: inline.
inline bool IsHalfWidthChar(uint16_t code) {
  return code < 256 || (code >= 0xff61 && code <= 0xff9f && code != 0xff65);
}
inline bool IsWordChar(uint16_t code) {
  return code > 31 && IsHalfWidthChar(code) && code != 0x09 && code != 0x20 && code != 0x3000;
}
PAGEPANE_API bool IsBracketChar(uint16_t code);
PAGEPANE_API bool IsRotatedEscapement(int32_t escapement);
PAGEPANE_API int32_t ScaleBy1024(int32_t value, int32_t factor);

// Measures the cell at `pos` of the current block into items[index]; false on failure.
PAGEPANE_API bool MeasureCell(CHtmBlockStore& store, HtmLineItem* items, int index, DWORD pos);
PAGEPANE_API void ApplyJapaneseSpacing(CHtmBlockStore& store, HtmLineItem& item, uint16_t code, DWORD pos,
                                       const HtmCharAttr& attr);
// Moves the break (last item index, position of the next line) back by the word, line-start and
// line-end rules; it never moves forward and never empties the line.
PAGEPANE_API void CorrectBreak(CHtmBlockStore& store, const HtmLineItem* items, int* index, DWORD* next);

struct HtmFilledLine {
  int count = 0;        // items on the line
  DWORD next = 0;       // where the next line starts
  int32_t flags = 0;    // line flags (4 ends a paragraph, 8 with code 15, 0x100 non-word cells)
  bool abandoned = false;
};

// Fills one line of the current block from `pos`, the line running from `left` to `limit`;
// `lineFlags` are the flags the flow layout gives the line before (0x200 break only at marks,
// 0x400 a code-4 span open). In printing mode (layout flag 1) a line never runs past its edge.
// The flow layout's measuring of one item (control codes among them) at the pen x; it may set
// line flags. Without one, cells are measured by MeasureCell and controls take no room.
struct HtmItemMeasurer {
  virtual bool Measure(HtmLineItem* items, int index, DWORD pos, int64_t x, int32_t* lineFlags) = 0;

 protected:
  ~HtmItemMeasurer() = default;
};

PAGEPANE_API HtmFilledLine HtmFillLine(CHtmBlockStore& store, DWORD pos, int32_t left, int32_t limit,
                                       HtmLineItem* items, int32_t lineFlags = 0,
                                       HtmItemMeasurer* measurer = nullptr);
