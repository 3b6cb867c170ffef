// The work state of one layout pass: the item array, the paragraph and line-start states and
// the vertical extents of the line being finished.
#pragma once

#include "pagepane/htmblock.h"
#include "pagepane/htmbreak.h"

struct HtmLayoutWork {
  HtmLineItem items[kHtmLineItems];
  int32_t itemCount = 0;
  // Paragraph state.
  int32_t paraLine = 0;
  int32_t align = 0;
  int32_t indents[6] = {kHtmNone, kHtmNone, kHtmNone, kHtmNone, kHtmNone, kHtmNone};
  int32_t spaceBefore = kHtmNone, spaceAfter = kHtmNone, lineSpacing = kHtmNone;
  int32_t keys = 0;
  // Line-start state (what objects anchored at the line start require).
  int32_t aboveKind = 0, aboveValue = kHtmNone, belowKind = 0, belowValue = kHtmNone;
  int32_t extraTop = 0, extraBottom = 0, lastAnchored = kHtmNone;
  // Vertical extents of the line: the values and the kind and item that set them.
  int32_t ascent = 0, descent = 0;
  int ascentKind = -1, ascentIndex = -1, descentKind = -1, descentIndex = -1;
  int present = 0;
  int32_t boxTop = 0, boxBottom = 0;
  // While a resized object's block is laid out again from the line before the object's: the
  // object, and the first position of its line; lines above it make room for the object too.
  int32_t reachingObject = kHtmNone, reachingBefore = kHtmNone;
  // The next free y below a float that covered the whole line (none when no float did).
  int32_t freeY = kHtmNone;
  // The hit test's re-measured items of one line.
  HtmLineItem scratch[kHtmLineItems];
  int32_t scratchLine = kHtmNone, scratchBlock = kHtmNone, scratchCount = 0;

  void ClearParagraph() {
    for (int32_t& v : indents) v = kHtmNone;
    spaceBefore = spaceAfter = lineSpacing = kHtmNone;
    keys = 0;
    align = 0;
  }
  void ClearLineStart() {
    aboveKind = belowKind = 0;
    aboveValue = belowValue = kHtmNone;
    extraTop = extraBottom = 0;
    lastAnchored = kHtmNone;
  }
  void ClearExtents() {
    ascent = descent = 0;
    ascentKind = ascentIndex = descentKind = descentIndex = -1;
    present = 0;
    boxTop = boxBottom = 0;
  }
};

// Saturating helpers: page sizes are 32-bit, their sums and products are not.
inline int32_t HtmClamp32(int64_t v) {
  if (v > int64_t(kHtmNone) - 1) return kHtmNone - 1;
  if (v < -int64_t(kHtmNone) + 1) return -kHtmNone + 1;
  return int32_t(v);
}

// The measuring of items while a line is built: characters by line breaking's rules, control
// codes by the flow layout's.
struct HtmFlowPass final : HtmItemMeasurer {
  HtmFlowPass(CHtmBlockStore& s, const HtmLineRecord& l) : store(s), line(l) {}
  bool Measure(HtmLineItem* items, int index, DWORD pos, int64_t x, int32_t* flags) override;
  CHtmBlockStore& store;
  const HtmLineRecord& line;
  int32_t clearMode = 0;
  // Building a line: fillers take no room until the line is finished.
  bool building = false;
};
