// The records of the block store: rectangles, block entries and states, run attributes, lines,
// floats, objects, anchors, styles and search positions. Positions and sizes are HIMETRIC of
// the document; kHtmNone (0x7fffffff) means none throughout.
#pragma once

#include <cstdint>

#include "gdi/gdi.h"
#include "pagepane/api.h"

class CHtmNode;

constexpr int32_t kHtmNone = 0x7fffffff;

struct HtmRect {
  int32_t left, top, right, bottom;
};

inline HtmRect HtmUnsetRect() { return {kHtmNone, kHtmNone, kHtmNone, kHtmNone}; }

// Block entry flags.
enum : int32_t {
  kHtmBlockInline = 2,
  kHtmBlockHidden = 4,
  kHtmBlockClipped = 8,
  kHtmBlockLayer = 16,
  kHtmBlockFresh = 32,
  kHtmBlockFollowAnchorX = 64,
  kHtmBlockFollowAnchorY = 128,
  // Inline objects: the orientation follows the layout direction of the block they stand in;
  // the orientation taken (set: vertical); a gap of an eighth of the next character after it.
  kHtmBlockFollowDirection = 256,
  kHtmBlockVerticalObject = 512,
  kHtmBlockNarrowGap = 1024,
};

// Character attribute flag of a rule cell: drawn solid, without the sunken edges.
constexpr uint32_t kHtmRuleNoShadeFlag = 0x4000;

struct HtmBlockEntry {
  int32_t kind;
  int32_t value[2];
  int32_t parent;
  int32_t flags;
  HtmRect outer;    // relative to the parent
  HtmRect placed;   // document coordinates
  HtmRect margins;  // between outer and content
  HtmRect ownClip;  // relative to the placed origin
  HtmRect clip;
  int32_t visibility;
  int32_t anchorPos;  // inline objects: text position in the parent; layers: z
  int32_t placeBefore, placeAfter;
  int32_t reserved12a, continues, reserved12b;
  int32_t hanging, derivedWidth;
  int32_t reserved14;
  CHtmNode* node;
};
PAGEPANE_API void HtmBlockEntryInit(HtmBlockEntry* e);

struct HtmBlockState {
  HtmRect inner;       // document coordinates
  HtmRect innerBlock;  // block coordinates
  int32_t columnLeft, columnRight, reserved3[2];
  int32_t vertical;
  int32_t lineFeed;
  int32_t charSpacing;  // 1/1024 of an advance
  int32_t lineSpacing;
  int32_t textRef;  // 0 centred, 1 baseline, 2 top
  int32_t columns, columnGap;
  int32_t flowMode;
  int32_t gridSize, charsPerLine, linesPerColumn;
  int32_t faces[3];  // two 16-bit style indices each
  int32_t options;
  int32_t terminatingLine;
  int32_t textLength;
  int32_t reserved14, incomplete, widest;
};

typedef uint16_t HtmTextUnit;

struct HtmCharAttr {
  int32_t size;
  int32_t spacing;
  int16_t rotation;
  uint16_t style;
  int8_t sizeNumber;
  uint8_t reserved;
  uint8_t scaleX, scaleY;
  uint32_t flags;
  COLORREF color;
  COLORREF decoColor;
  CHtmNode* link;
};
PAGEPANE_API void HtmRunAttrInit(HtmCharAttr* a);
PAGEPANE_API bool HtmPtInRectInclusive(int32_t x, int32_t y, const HtmRect& r);

// Extent flags.
enum : int32_t { kHtmExtOwnWidth = 1, kHtmExtAlnum = 2, kHtmExtWord = 4, kHtmExtNoBreak = 8 };

struct HtmCharExtent {
  int32_t advance;
  int32_t flags;
};

struct HtmLineRecord {
  int32_t firstPos, itemCount;
  int32_t limitLeft, limitRight;
  int32_t contentStart, contentEnd;
  int32_t shift, contentWidth, firstIndent, minWidth, naturalWidth;
  int32_t top, ascent, descent;
  int32_t column, clearMode, align, floatValue, flags;
};

struct HtmFloatRecord {
  int32_t line, pos, block;
  HtmRect rect;
  int32_t side, hanging;
};

struct HtmObjectEntry {
  int32_t block, pos, placeBefore, placeAfter;
};

// A named anchor of the page: its index, its name (NUL-terminated, cut to 257 bytes) and where
// it was laid out (block none while it is not placed).
constexpr int kHtmAnchorNameMax = 257;
struct HtmNamedAnchorRecord {
  int16_t index;
  char name[kHtmAnchorNameMax + 1];
  int32_t block;
  int32_t x, y;
};

// A font description in paintkit's 104-byte layout (a LOGFONTW, the size in tenths of a point,
// two reserved words), then the flag bytes.
struct HtmStyleRecord {
  LOGFONTW font;
  DWORD pointSize;
  DWORD reserved[2];
  BYTE flags[4];  // bit 0 of the first: the face lookup by name considers the record
};

// The text search cursor that the find operation drives; the store only restarts it.
// A position stack: `level` pairs of (block, position), the first the root's.
struct HtmSearchPos {
  static constexpr int kPairs = 18;
  static constexpr int kUsedPairs = 16;  // a deeper push is ignored
  int32_t level, block, searchableEnd;
  int32_t rest[34];
  int32_t& Block(int i) { return i == 0 ? block : rest[2 * (i - 1)]; }
  int32_t& Pos(int i) { return i == 0 ? searchableEnd : rest[2 * (i - 1) + 1]; }
};
struct HtmSearchCursor {
  int32_t lead;  // the folding mode of the pattern and the cells (sundries32 ordinal 2)
  int32_t mode;  // the direction: 0 forwards
  char16_t pattern[258];  // folded, zero-ended
  int32_t patternLength;
  int32_t found[3];  // the found block, first and last position; none when nothing is found
  HtmSearchPos current;
  HtmSearchPos lastMatch;
  int32_t lastMode;
  int32_t lastFound;
  void KeepPosition() { lastMatch = current; }
};
// What a find hands back: the block and the first and last positions of the match, none
// (kHtmNone) when nothing was found.
struct HtmFindMatch {
  int32_t block, start, end;
};
