// The break classes, measuring with Japanese spacing, break correction and the line fill.
#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <utility>

#include "pagepane/htmbreak.h"

namespace {


const uint16_t kNoEnd[] = {0x28, 0x5b, 0x7b, 0x3008, 0x300a, 0x300c, 0x300e, 0x3010, 0x3014, 0xff08, 0xff3b, 0xff5b, 0xff62};
const uint16_t kNoStart[] = {0x21,   0x29,   0x2c,   0x2e,   0x3f,   0x5d,   0x7d,   0x3001, 0x3002,
                             0x3009, 0x300b, 0x300d, 0x300f, 0x3011, 0x3015, 0xff01, 0xff09, 0xff0c,
                             0xff0e, 0xff1f, 0xff3d, 0xff5d, 0xff61, 0xff63, 0xff64, 0xff9e, 0xff9f};
const uint16_t kHanging[] = {0x3001, 0x3002, 0xff0c, 0xff0e, 0xff61, 0xff64, 0x2c, 0x2e, 0x20, 0x09, 0x3000};
const uint16_t kBrackets[] = {0xff08, 0xff09, 0x3008, 0x3009, 0x300a, 0x300b, 0x300c, 0x300d, 0x300e, 0x300f, 0x3010,
                              0x3011, 0x2018, 0x2019, 0x201c, 0x201d, 0x3014, 0x3015, 0xff3b, 0xff3d, 0xff5b, 0xff5d};
const uint16_t kOpening[] = {0x2018, 0x201c, 0x3008, 0x300a, 0x300c, 0x300e, 0x3010, 0x3014, 0xff08, 0xff3b, 0xff5b};
const uint16_t kClosing[] = {0x2019, 0x201d, 0x3009, 0x300b, 0x300d, 0x300f, 0x3011, 0x3015, 0xff09, 0xff3d, 0xff5d};
const uint16_t kPunct[] = {0x3001, 0x3002, 0xff0c, 0xff0e, 0xff61, 0xff64, 0x2c, 0x2e};

// Which of the sets above each code is in, a bit a set (every cell of a page asks).
std::array<uint8_t, 0x10000> SetsOf() {
  std::array<uint8_t, 0x10000> t{};
  const std::pair<const uint16_t*, size_t> sets[] = {
      {kNoEnd, std::size(kNoEnd)},       {kNoStart, std::size(kNoStart)}, {kHanging, std::size(kHanging)},
      {kBrackets, std::size(kBrackets)}, {kOpening, std::size(kOpening)}, {kClosing, std::size(kClosing)},
      {kPunct, std::size(kPunct)}};
  for (size_t bit = 0; bit < std::size(sets); ++bit)
    for (size_t i = 0; i < sets[bit].second; ++i) t[sets[bit].first[i]] |= uint8_t(1u << bit);
  return t;
}

// Built when the library loads (the lists are constants by then).
const std::array<uint8_t, 0x10000> kSets = SetsOf();

enum SetBit : uint8_t {
  kNoEndBit = 1,
  kNoStartBit = 2,
  kHangingBit = 4,
  kBracketBit = 8,
  kOpeningBit = 16,
  kClosingBit = 32,
  kPunctBit = 64
};

bool In(uint16_t c, SetBit bit) { return kSets[c] & bit; }

bool IsLineControl(uint16_t c) { return c >= 10 && c <= 15; }

}  // namespace

int CharBreakClass(uint16_t code) {
  if (In(code, kNoEndBit)) return 3;
  if (In(code, kNoStartBit)) return 2;
  return 1;
}

bool IsHangingChar(uint16_t code) { return In(code, kHangingBit); }


bool IsBracketChar(uint16_t code) { return In(code, kBracketBit); }

bool IsRotatedEscapement(int32_t e) { return (e >= 450 && e <= 1350) || (e >= 2250 && e <= 3150); }

int32_t ScaleBy1024(int32_t value, int32_t factor) {
  int64_t v = int64_t(value) * factor;
  return int32_t(factor >= 0 ? (v + 512) / 1024 : (v - 512) / 1024);
}

namespace {

// The spacing of a cell whose extent flags the caller has read already.
void Spacing(CHtmBlockStore& store, HtmLineItem& item, uint16_t code, DWORD pos, int32_t flags) {
  // The next text cell, past an embedded object (HtmNextTextPos, its code read once).
  DWORD nextPos = pos + 1;
  uint16_t next = store.HtmTextCharAt(nextPos);
  if (next == 31) {
    nextPos = store.HtmNextTextPos(pos);
    next = store.HtmTextCharAt(nextPos);
  }
  const uint8_t sets = kSets[code];
  if (!(sets & (kBracketBit | kPunctBit))) {
    if (next > 31) {
      const bool here = flags & kHtmExtAlnum;
      const bool there = store.GetCharExtent(nextPos).flags & kHtmExtAlnum;
      if (here != there) item.extra = item.width / 4;
    }
    return;
  }
  // A proportional face sets its brackets and punctuation tight already.
  if (flags & kHtmExtOwnWidth) return;
  if (sets & kOpeningBit) {
    if (In(next, kOpeningBit)) item.width /= 2;
  } else if (sets & kClosingBit) {
    if (In(next, kClosingBit) || In(next, kPunctBit)) item.width /= 2;
  } else if (sets & kPunctBit) {
    if (In(next, kOpeningBit)) item.width /= 2;
  }
}

}  // namespace

void ApplyJapaneseSpacing(CHtmBlockStore& store, HtmLineItem& item, uint16_t code, DWORD pos, const HtmCharAttr&) {
  Spacing(store, item, code, pos, store.GetCharExtent(pos).flags);
}

bool MeasureCell(CHtmBlockStore& store, HtmLineItem* items, int index, DWORD pos) {
  if (index < 0 || index >= kHtmLineItems) return false;
  HtmLineItem& it = items[index];
  uint16_t code = store.HtmTextCharAt(pos);
  it = HtmLineItem{code, int32_t(pos), 0, 0, 0};
  if (code <= 31) return true;  // controls are laid out by the flow layout
  const HtmCharExtent e = store.GetCharExtent(pos);
  const HtmCharAttr& a = store.CharAttrAt(pos);
  // Page sizes are bounded here so that the scales below stay within 32 bits.
  const int32_t size = std::clamp<int32_t>(a.size, 0, 1 << 24);
  int32_t w = size, h = size;
  // Vertical lines stand full-width characters upright in a cell of their height; half-width
  // ones lie on their side, their width along the line and their height across it.
  if (store.CurrentState().vertical == 1 && !IsHalfWidthChar(code)) {
  } else if (e.flags & kHtmExtOwnWidth) {
    w = std::clamp<int32_t>(e.advance, 0, 1 << 24);
  } else if (IsHalfWidthChar(code)) {
    w /= 2;
  }
  if (a.scaleX) w = int32_t((int64_t(a.scaleX) * w + 50) / 100);
  if (a.scaleY) h = int32_t((int64_t(a.scaleY) * h + 50) / 100);
  if (IsRotatedEscapement(a.rotation) && w != h) std::swap(w, h);
  it.width = w;
  it.height = h;
  it.extra = ScaleBy1024(w, a.spacing);
  if (!(a.flags & 0x1000)) Spacing(store, it, code, pos, e.flags);
  return true;
}

void CorrectBreak(CHtmBlockStore& store, const HtmLineItem* items, int* index, DWORD* next) {
  int i = *index;
  if (i < 0) return;
  int j = i;
  DWORD p = *next;
  auto take = [&](int k) {
    j = k;
    p = store.HtmNextTextPos(DWORD(items[j].pos));
  };
  for (int pass = 0; pass < kHtmLineItems * 3; ++pass) {
    int before = j;
    // Words stay whole.
    if (IsWordChar(store.HtmTextCharAt(p))) {
      int k = j;
      while (k >= 0 && IsWordChar(items[k].code)) --k;
      if (k >= 0) {
        int cand = (k + 1 <= j && CharBreakClass(items[k + 1].code) == 2) ? k + 1 : k;
        if (cand <= j) take(cand);
      }
    }
    // No line begins with a class-2 character.
    if (j >= 0 && CharBreakClass(store.HtmTextCharAt(p)) == 2) {
      int k = j;
      while (k >= 0 && CharBreakClass(items[k].code) == 2) --k;
      if (k >= 1) take(k - 1);
    }
    // No line ends with a class-3 character.
    if (j >= 0 && CharBreakClass(items[j].code) == 3) {
      int k = j - 1;
      while (k >= 0 && CharBreakClass(items[k].code) == 3) --k;
      if (k >= 0) take(k);
    }
    if (j == before || j < 0) break;
  }
  if (j >= 0 && j < i) {
    *index = j;
    *next = p;
  }
}

HtmFilledLine HtmFillLine(CHtmBlockStore& store, DWORD pos, int32_t left, int32_t limit, HtmLineItem* items,
                          int32_t lineFlags, HtmItemMeasurer* measurer) {
  HtmFilledLine line;
  line.flags = lineFlags;
  int64_t x = left;
  auto measure = [&](int index, DWORD at) {
    return measurer ? measurer->Measure(items, index, at, x, &line.flags) : MeasureCell(store, items, index, at);
  };
  // Text still in the root's append buffer counts.
  if (!store.FlushAppendBuffer()) {
    line.abandoned = true;
    line.next = pos;
    return line;
  }
  const DWORD end = DWORD(store.CurrentState().textLength);
  if (pos >= end || !measure(0, pos)) {
    line.abandoned = true;
    line.next = pos;
    return line;
  }
  const bool printing = (store.LayoutFlags() & 1) != 0;
  const bool root = store.Current() == store.Root();
  const HtmBlockEntry& entry = store.CurrentEntry();
  const bool flowChild = entry.kind == 0 && entry.parent != kHtmNone && !(entry.flags & kHtmBlockInline);
  int i = 0;
  bool correct = false, pending = false;
  // The break-mark search: 1 found (the line ends after the mark), 0 searched in vain, -1 not
  // applicable to this line.
  auto markSearch = [&]() {
    if (!(line.flags & 0x400) && !flowChild) return -1;
    for (int k = i; k >= 1; --k) {
      if (items[k].code >= 2 && items[k].code <= 4) {
        i = k;
        pos = store.HtmNextTextPos(DWORD(items[k].pos));
        return 1;
      }
    }
    line.flags &= ~0x400;
    return 0;
  };
  enum Act { kNone, kGoOn, kBreak, kEnd };
  while (i < kHtmLineItems) {
    const HtmLineItem it = items[i];
    if (!(store.GetCharExtent(DWORD(it.pos)).flags & kHtmExtWord) && it.code > 31) line.flags |= 0x100;
    pos = store.HtmNextTextPos(DWORD(it.pos));
    x += int64_t(it.width) + it.extra;
    if (x > limit) {
      Act act = kNone;
      if (root && i > 0 && (store.GetCharExtent(DWORD(items[i - 1].pos)).flags & kHtmExtNoBreak)) {
        // No-break text in the root.
        int found = markSearch();
        if (found >= 0) {
          act = found ? kEnd : kGoOn;
        } else if (line.flags & 0x200) {
          act = kGoOn;
        } else if (!(line.flags & 0x100)) {
          act = kGoOn;
          pending = true;
        }
      } else if (line.flags & 0x200) {
        act = markSearch() == 1 ? kEnd : kGoOn;
      }
      if (act == kNone) {
        if (IsHangingChar(it.code)) {
          // Hanging punctuation stays; a line control right after it ends the line itself.
          act = IsLineControl(store.HtmTextCharAt(pos)) ? kGoOn : kBreak;
        } else if (i > 0) {
          if (!IsLineControl(it.code)) {
            --i;
            pos = DWORD(it.pos);
          }
          act = kBreak;
        } else if (!root && it.code > 31) {
          // One cell wider than a block: refused, or the grid widens to hold it.
          if (store.GetCharAttr(DWORD(it.pos)).flags & 0x2000) {
            line.abandoned = true;
            line.next = DWORD(it.pos);
            return line;
          }
          HtmBlockState& st = store.CurrentState();
          if (st.flowMode == 1 && st.innerBlock.right < x) st.innerBlock.right = int32_t(std::min<int64_t>(x, kHtmNone - 1));
          act = kBreak;
        } else {
          act = (store.GetCharExtent(DWORD(it.pos)).flags & kHtmExtNoBreak) ? kGoOn : kBreak;
        }
      }
      if (act == kGoOn && printing) act = kEnd;  // a printed line never runs past its edge
      if (act == kBreak) {
        correct = true;
        break;
      }
      if (act == kEnd) break;
    }
    if (pos >= end) break;
    if (IsLineControl(it.code)) {
      line.flags |= 4;
      if (it.code == 15) line.flags |= 8;
      break;
    }
    if (i == kHtmLineItems - 1) break;  // a full line ends; the next cell begins the next
    if (!measure(++i, pos)) {
      line.abandoned = true;
      return line;
    }
  }
  if (correct || pending) CorrectBreak(store, items, &i, &pos);
  line.count = i + 1;
  line.next = pos;
  return line;
}
