// Helpers of the line layout and the printing code: column arithmetic, free intervals beside
// floating objects, break back-off, item offsets, page-end search and the character tests;
// and the per-block run records with their read window.
#pragma once

#include <cstdint>
#include <vector>

#include "pagepane/htmblock.h"

// ---- columns (block width W, N columns, gap G)
PAGEPANE_API int32_t HtmColumnWidth(int32_t width, int32_t columns, int32_t gap);
// The 1-based column that holds x; kHtmNone past the last column (or left of the first).
PAGEPANE_API int32_t HtmColumnOfPosition(int32_t x, int32_t width, int32_t columns, int32_t gap);
// From line `from` on, the k-th line that starts a column (flag bit 0); the line count when
// k exceeds the column count or no such line follows.
PAGEPANE_API int32_t HtmColumnStartLine(const HtmLineRecord* lines, int32_t count, int32_t from, int32_t k,
                                        int32_t columns);

// ---- floating objects
enum HtmObstacleSide { kHtmObstacleBoth = 0, kHtmObstacleLeft = 1, kHtmObstacleRight = 2 };
struct HtmObstacle {
  int32_t start, end, next;
};
// Narrows the free interval [*a, *b) around an obstacle on the given side. 0 untouched; 1 the
// right end was lowered; 2 the left end was raised; 3 the left end jumped over an obstacle
// inside; -1 no room. When not 0, *next takes the obstacle's next position.
PAGEPANE_API int HtmFitInterval(int side, int32_t* a, int32_t* b, const HtmObstacle& obstacle, int32_t* next);
// Moves a line span's ends for a float of alignment 0 (centre), 1 (left) or 2 (right) and
// answers the float's x.
PAGEPANE_API int32_t HtmPlaceFloatInSpan(int align, int32_t* left, int32_t* right, int32_t objectMargin,
                                         int32_t lineMargin, int32_t objectWidth);

// How a floating object's rectangle stands to a line span [left, right) between top and
// bottom, seen from the object's side (1 left, 2 right): 0 it does not touch the span (above,
// below, or wholly beyond one end); 1 it reaches into the span from its side, whose end moves
// to the object's inner edge; 2 it covers the span up to the far end, and the span collapses
// to that end. An open right end (kHtmNone) is covered only by a right-side object reaching
// past the left end.
enum HtmSpanRelation { kHtmSpanClear = 0, kHtmSpanNarrowed = 1, kHtmSpanCovered = 2 };
PAGEPANE_API int HtmRelateToSpan(const HtmRect& object, int side, int32_t top, int32_t bottom, int32_t left,
                                 int32_t right);
// Applies that relation to the span; true when an end moved.
PAGEPANE_API bool HtmNarrowSpan(const HtmRect& object, int side, int32_t top, int32_t bottom, int32_t* left,
                                int32_t* right);
// Bit 0 of a block entry's flags: a floating object placed beside its block's lines.
constexpr int32_t kHtmBlockFloating = 1;

// ---- breaks
// Going back from `from`, the nearest item whose code is 2, 3 or 4; kHtmNone when none
// down to index 1.
PAGEPANE_API int32_t HtmBackOffBreak(const uint8_t* codes, int32_t count, int32_t from);

// ---- item offsets
enum : uint32_t { kHtmAttrRotatedGroup = 0x200, kHtmAttrRubyGroup = 0x400 };
// The vertical offset of an item in its line: ruby and rotated groups are measured from their
// first item's size; `before` is the height of what precedes a rotated group (or the line's
// top space); `centre` leaves out the baseline term.
PAGEPANE_API int32_t HtmItemVerticalOffset(const HtmCharAttr* attrs, int32_t count, int32_t item, int32_t height,
                                           int32_t before, bool centre);

// ---- printing
// Where a printed page of lines ends: `top` and `bottom` are the page's limits, `blockTops` the
// tops of the plain blocks touching the page. *last is set when the page reaches the last line.
PAGEPANE_API int32_t HtmFindPageEnd(const HtmLineRecord* lines, int32_t count, int32_t top, int32_t bottom,
                                    const int32_t* blockTops, int32_t tops, bool* last);

// ---- character tests
PAGEPANE_API bool HtmIsHalfWidthChar(uint16_t code);
PAGEPANE_API bool HtmIsSteepAngle(uint16_t tenths);
PAGEPANE_API bool HtmIsBracketChar(uint16_t code);

// ---- run records of blocks
struct HtmRunRecord {
  int32_t first, count, key, style;
};

// The runs of every block in one paged store, with a read window of 32 records. The window
// remembers its block: a read of another block's runs never answers from it.
class PAGEPANE_API CHtmRunStore {
 public:
  static constexpr DWORD kWindow = 32;
  CHtmRunStore() = default;
  ~CHtmRunStore() { Close(); }
  CHtmRunStore(const CHtmRunStore&) = delete;
  CHtmRunStore& operator=(const CHtmRunStore&) = delete;
  bool Open(const HtmStoreCalls* calls = nullptr);
  void Close() { store_.Close(); Invalidate(); }
  int32_t AddBlock() { return store_.NewSlot(); }
  DWORD Count(int32_t block) const { return store_.Count(block); }
  // Zeros when the block has no record there.
  HtmRunRecord Get(int32_t block, DWORD index);
  // Replaces the last run with the record's key, else appends.
  bool Put(int32_t block, const HtmRunRecord& r);
  bool Replace(int32_t block, const HtmRunRecord& r);
  bool Delete(int32_t block, DWORD index, DWORD count);
  void Invalidate() { first_ = end_ = 0; block_ = kHtmNone; }
  bool Holds(int32_t block, DWORD index) const { return block == block_ && index >= first_ && index < end_; }

 private:
  CHtmPagedStore store_;
  int32_t block_ = kHtmNone;
  DWORD first_ = 0, end_ = 0;
  HtmRunRecord window_[kWindow] = {};
};

// ---- character widths through the text library
// textkit's measuring calls, bound by ordinal; a call the library lacks stays null.
struct HtmMeasureRecord {
  int32_t scale;  // 1024: advances in 1/1024 of the em
  int32_t reserved[7];
};
struct HtmMeasureCalls {
  int (*property)(void* context, uint16_t code);  // 18
  void* (*createFont)(void* context, int, const HtmStyleRecord* style, HtmMeasureRecord* a, HtmMeasureRecord* b, int,
                      int, int);                  // 20
  int (*deleteFont)(void* context, void* font);    // 21
  void* (*selectFont)(void* context, void* font);  // 22
  int (*advances)(void* context, const HtmStyleRecord* style, int, const uint16_t* codes, int count, int, int,
                  int32_t* out, int, int);         // 31
};
PAGEPANE_API const HtmMeasureCalls* HtmDefaultMeasureCalls();
// The end (exclusive) of the width group that starts at `from`: the cells that follow while
// their font index is the same (index 0, none, joins), at most 256 cells.
PAGEPANE_API DWORD HtmWidthGroupEnd(const uint16_t* fonts, DWORD n, DWORD from);
// Widths of one group: em × advance / 1024 through the group's font; the em sizes themselves
// (and false) when the library cannot measure.
PAGEPANE_API bool HtmMeasureGroup(const HtmMeasureCalls* calls, void* context, const HtmStyleRecord* style,
                                  const HtmTextUnit* codes, DWORD n, const int32_t* em, int32_t* widths);
