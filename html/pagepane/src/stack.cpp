// The parser's open inline elements (entries and their stack) and its pending line breaks.
#include <cstdlib>
#include <cstring>

#include "mfc/object.h"
#include "pagepane/htmparser.h"

// ---- entries

void HtmInlineEntry::Copy(HtmInlineEntry& dst, const HtmInlineEntry& src) {
  // The reference is counted before the assignment copies the pointer. dst's own record is not
  // released, so dst has to be a slot that holds none, such as the one Push fills.
  if (src.font) src.font->AddRef();
  dst = src;
}

// The tag is left alone; a popped slot keeps its old one until Push writes over it.
void HtmInlineEntry::Clear(HtmInlineEntry& e) {
  e.chars = 0;
  e.block = 0;
  HtmSharedString::Release(e.font);
  e.font = nullptr;
}

void HtmInlineEntry::SetString(HtmInlineEntry& e, HtmSharedString* record) {
  HtmSharedString::Release(e.font);
  e.font = nullptr;
  // A null record leaves HTM_CHAR_FONT as it was, so a caller that takes the record away clears
  // the bit itself, as RestoreFrom does.
  if (record) {
    record->AddRef();
    e.font = record;
    e.chars |= HTM_CHAR_FONT;
  }
}

void HtmInlineEntry::NextQuoteLevel(HtmInlineEntry& e) {
  // The sum is masked to the quote field: a carry out of it is lost, so the level wraps, and the
  // other bits of block do not change.
  e.block = (e.block & ~HTM_BLOCK_QUOTE) | ((e.block + 0x100) & HTM_BLOCK_QUOTE);
}

// ---- stack

HtmInlineStack::HtmInlineStack() {
  // Entry 0 is a zeroed base that stands for no element. m_pTop points at the top entry itself, so
  // the stack is empty when it equals m_pBegin.
  m_pBegin = static_cast<HtmInlineEntry*>(std::calloc(kGrowth, sizeof(HtmInlineEntry)));
  if (!m_pBegin) AfxThrowMemoryException();
  m_pTop = m_pBegin;
  m_pEnd = m_pBegin + kGrowth;
}

HtmInlineStack::~HtmInlineStack() {
  // The bound includes the top. Slots above it own no record, since Pop clears each one it leaves.
  for (HtmInlineEntry* e = m_pBegin; e <= m_pTop; ++e) HtmSharedString::Release(e->font);
  std::free(m_pBegin);
}

// At the depth limit nothing is pushed and the start tag is only counted. Its end tag later uses
// up that count through TakeRefused instead of closing an outer element with the same tag.
HtmInlineEntry* HtmInlineStack::Push(DWORD code) {
  if (Depth() >= kMaxDepth) {
    size_t tag = code & 0xFFFF;
    if (m_refused.size() <= tag) m_refused.resize(tag + 1, 0);
    ++m_refused[tag];
    return nullptr;
  }
  if (m_pTop + 1 >= m_pEnd) {
    // Kept as an index because realloc may move the entries; entry pointers taken before a growing
    // Push are no longer valid after it.
    size_t used = static_cast<size_t>(m_pTop - m_pBegin);
    size_t cap = static_cast<size_t>(m_pEnd - m_pBegin) + kGrowth;
    auto* grown = static_cast<HtmInlineEntry*>(std::realloc(m_pBegin, cap * sizeof(HtmInlineEntry)));
    if (!grown) AfxThrowMemoryException();
    m_pBegin = grown;
    m_pTop = grown + used;
    m_pEnd = grown + cap;
  }
  // A new element inherits from the nearest entry that is not ended. An ended one may still lie on
  // top of the array, and its formatting must not pass on.
  HtmInlineEntry* from = m_pTop;
  while (from != m_pBegin && (from->tag & HTM_ENDED)) --from;
  HtmInlineEntry* e = m_pTop + 1;
  HtmInlineEntry::Copy(*e, *from);
  e->tag = code & ~HTM_ENDED;
  m_pTop = e;
  return e;
}

bool HtmInlineStack::TakeRefused(DWORD code) {
  size_t tag = code & 0xFFFF;
  if (tag < m_refused.size() && m_refused[tag] > 0) {
    --m_refused[tag];
    return true;
  }
  return false;
}

void HtmInlineStack::Pop() {
  if (m_pTop == m_pBegin) return;
  HtmInlineEntry::Clear(*m_pTop);
  --m_pTop;
}

// An ended entry stays in place while something open lies above it, and goes once it is uncovered.
void HtmInlineStack::PopEnded() {
  while (m_pTop != m_pBegin && (m_pTop->tag & HTM_ENDED)) Pop();
}

void HtmInlineStack::CloseTop() {
  Pop();
  PopEnded();
}

// Starts below the top because the closing methods that call it have already tested the top.
HtmInlineEntry* HtmInlineStack::Find(DWORD code) {
  for (HtmInlineEntry* e = m_pTop - 1; e > m_pBegin; --e)
    if (Holds(e, code) && !(e->tag & HTM_ENDED)) return e;
  return nullptr;
}

HtmInlineEntry* HtmInlineStack::CloseTag(DWORD code) {
  if (TakeRefused(code)) return m_pTop;
  if (m_pTop != m_pBegin && Holds(m_pTop, code)) {
    Pop();
    PopEnded();
  } else if (HtmInlineEntry* e = Find(code)) {
    e->tag |= HTM_ENDED;
  }
  return m_pTop;
}

void HtmInlineStack::InheritCharBits(HtmInlineEntry* e, DWORD mask) {
  if (e <= m_pBegin) return;
  const DWORD from = e[-1].chars;
  if (((e->chars ^ from) & mask) == 0) return;
  // The whole run from e up gets the bits of the entry below e, so elements still open above a
  // closed one lose what it gave them. Bits in the mask that they set themselves are replaced too.
  for (HtmInlineEntry* p = e; p <= m_pTop; ++p) p->chars = (p->chars & ~mask) | (from & mask);
}

void HtmInlineStack::InheritBits(HtmInlineEntry* e, DWORD mask) {
  if (e <= m_pBegin) return;
  const DWORD from = e[-1].block;
  if (((e->block ^ from) & mask) == 0) return;
  for (HtmInlineEntry* p = e; p <= m_pTop; ++p) p->block = (p->block & ~mask) | (from & mask);
}

HtmInlineEntry* HtmInlineStack::CloseAndRestoreChar(DWORD code, DWORD mask) {
  if (TakeRefused(code)) return m_pTop;
  if (m_pTop != m_pBegin && Holds(m_pTop, code)) {
    Pop();
    PopEnded();
  } else if (HtmInlineEntry* e = Find(code)) {
    // The bits are restored by hand only here; when the element is on top, popping it uncovers the
    // older formatting.
    InheritCharBits(e, mask);
    e->tag |= HTM_ENDED;
  }
  return m_pTop;
}

void HtmInlineStack::RestoreFrom(HtmInlineEntry* e, DWORD charMask, DWORD blockMask, int font) {
  if (e <= m_pBegin) return;
  const HtmInlineEntry& below = e[-1];
  // The character bits decide for all three: if they do not differ, block bits and font stay as
  // they are too.
  if (((e->chars ^ below.chars) & charMask) == 0) return;
  // Both tests are made before the loop, whose first turn already makes e equal to the entry below
  // it.
  const bool blocks = ((e->block ^ below.block) & blockMask) != 0;
  const bool record = font && e->font != below.font;
  for (HtmInlineEntry* p = e; p <= m_pTop; ++p) {
    p->chars = (p->chars & ~charMask) | (below.chars & charMask);
    if (blocks) p->block = (p->block & ~blockMask) | (below.block & blockMask);
    if (record) {
      HtmInlineEntry::SetString(*p, below.font);
      if (!below.font) p->chars &= ~HTM_CHAR_FONT;
    }
  }
}

HtmInlineEntry* HtmInlineStack::CloseAndRestore(DWORD code, DWORD charMask, DWORD blockMask, int font) {
  if (TakeRefused(code)) return m_pTop;
  if (m_pTop != m_pBegin && Holds(m_pTop, code)) {
    Pop();
    PopEnded();
  } else if (HtmInlineEntry* e = Find(code)) {
    RestoreFrom(e, charMask, blockMask, font);
    e->tag |= HTM_ENDED;
  }
  return m_pTop;
}

void HtmInlineStack::CloseParagraph() {
  if (TakeRefused(HTM_TAG_P)) return;
  if (m_pTop != m_pBegin && Holds(m_pTop, HTM_TAG_P)) {
    CloseTag(HTM_TAG_P);
    return;
  }
  for (HtmInlineEntry* e = m_pTop - 1; e > m_pBegin; --e) {
    // A division or centre element bounds the search, so a paragraph outside it stays open.
    if (Holds(e, HTM_TAG_DIV) || Holds(e, HTM_TAG_CENTER)) return;
    if (Holds(e, HTM_TAG_P) && !(e->tag & HTM_ENDED)) {
      InheritBits(e, HTM_BLOCK_ALIGN);
      e->tag |= HTM_ENDED;
      return;
    }
  }
}

void HtmInlineStack::CloseSpan(DWORD code, DWORD blockMask) {
  if (TakeRefused(code)) return;
  if (m_pTop != m_pBegin && Holds(m_pTop, code)) {
    CloseTag(code);
    return;
  }
  // Paragraphs met on the way down end with the block. After DIV, P, the end of DIV marks both and
  // PopEnded removes them.
  for (HtmInlineEntry* e = m_pTop; e > m_pBegin; --e) {
    if (Holds(e, HTM_TAG_P)) {
      e->tag |= HTM_ENDED;
    } else if (Holds(e, code) && !(e->tag & HTM_ENDED)) {
      InheritBits(e, blockMask);
      e->tag |= HTM_ENDED;
      break;
    }
  }
  PopEnded();
}

void HtmInlineStack::CloseDivision(DWORD code) { CloseSpan(code, HTM_BLOCK_ALIGN); }

void HtmInlineStack::CloseList(DWORD code) { CloseSpan(code, HTM_BLOCK_LEVEL | HTM_BLOCK_QUOTE); }

void HtmInlineStack::CloseDefinitionList() {
  if (TakeRefused(HTM_TAG_DL)) return;
  if (m_pTop != m_pBegin && Holds(m_pTop, HTM_TAG_DL)) {
    CloseTag(HTM_TAG_DL);
    return;
  }
  for (HtmInlineEntry* e = m_pTop; e > m_pBegin; --e) {
    if (Holds(e, HTM_TAG_DT) || Holds(e, HTM_TAG_DD) || Holds(e, HTM_TAG_P)) {
      e->tag |= HTM_ENDED;
    } else if (Holds(e, HTM_TAG_DL) && !(e->tag & HTM_ENDED)) {
      InheritBits(e, HTM_BLOCK_LEVEL | HTM_BLOCK_QUOTE);
      e->tag |= HTM_ENDED;
      break;
    }
  }
  PopEnded();
}

void HtmInlineStack::CloseDefinitionPart(DWORD code) {
  if (TakeRefused(code)) return;
  if (m_pTop != m_pBegin && Holds(m_pTop, code)) {
    CloseTag(code);
    return;
  }
  for (HtmInlineEntry* e = m_pTop; e > m_pBegin; --e) {
    // The list bounds the search: a part of an outer list is not closed from within an inner one.
    if (Holds(e, HTM_TAG_DL)) return;
    if (Holds(e, HTM_TAG_P)) {
      e->tag |= HTM_ENDED;
    } else if (Holds(e, HTM_TAG_DT) || Holds(e, HTM_TAG_DD)) {
      // Only the nearest part counts. If it is of the other kind, the end tag closes no part.
      if (Holds(e, code)) {
        InheritBits(e, HTM_BLOCK_LEVEL | HTM_BLOCK_QUOTE);
        e->tag |= HTM_ENDED;
      }
      return;
    }
  }
}

void HtmInlineStack::CloseCaption() {
  if (TakeRefused(HTM_TAG_CAPTION)) return;
  if (m_pTop != m_pBegin && Holds(m_pTop, HTM_TAG_CAPTION)) {
    CloseTag(HTM_TAG_CAPTION);
    return;
  }
  HtmInlineEntry* e = Find(HTM_TAG_CAPTION);
  if (!e) return;
  while (m_pTop >= e) Pop();
}

void HtmInlineStack::CloseCell(DWORD code) {
  if (m_pTop != m_pBegin && Holds(m_pTop, code)) {
    CloseTag(code);
    return;
  }
  // The nearest cell or row entry goes together with all elements left open above it.
  for (HtmInlineEntry* e = m_pTop; e > m_pBegin; --e) {
    if (Holds(e, HTM_TAG_TD) || Holds(e, HTM_TAG_TH) || Holds(e, HTM_TAG_TR)) {
      while (m_pTop >= e) Pop();
      return;
    }
  }
}

void HtmInlineStack::CloseRow(DWORD code) {
  if (m_pTop != m_pBegin && Holds(m_pTop, code)) {
    CloseTag(code);
    return;
  }
  for (HtmInlineEntry* e = m_pTop; e > m_pBegin; --e) {
    if (Holds(e, HTM_TAG_TR)) {
      while (m_pTop >= e) Pop();
      return;
    }
  }
}

// codes ends with a zero. The innermost open entry wins, whatever the order of the codes, and the
// top itself is not looked at.
HtmInlineEntry* HtmInlineStack::FindEnclosing(const DWORD* codes) {
  if (!codes) return nullptr;
  for (HtmInlineEntry* e = m_pTop - 1; e > m_pBegin; --e)
    for (const DWORD* c = codes; *c; ++c)
      if (Holds(e, *c) && !(e->tag & HTM_ENDED)) return e;
  return nullptr;
}

// ---- line state

HtmLineState::HtmLineState() {
  breaks = static_cast<DWORD*>(std::calloc(kInitialWords, sizeof(DWORD)));
  if (!breaks) AfxThrowMemoryException();
  capacity = kInitialWords;
}

HtmLineState::~HtmLineState() { std::free(breaks); }

// Each word holds a key in its high half and a count in its low half; a zero word ends the list.
int HtmLineState::Count() const {
  int n = 0;
  while (breaks[n]) ++n;
  return n;
}

DWORD* HtmLineState::Last() {
  int n = Count();
  return n ? &breaks[n - 1] : nullptr;
}

void HtmLineState::Set(int key, int n) {
  DWORD* last = Last();
  if (last && static_cast<int>(*last >> 16) == key) {
    // Breaks of the same key in a row add up in one word: a count of 1 and then 2 gives 3.
    DWORD count = (*last & 0xFFFF) + static_cast<DWORD>(n);
    *last = (*last & 0xFFFF0000u) | (count > 0xFFFF ? 0xFFFF : count);  // never into the key
  } else {
    int used = Count();
    // Room is needed for the new word and the zero word after it.
    if (used + 1 >= capacity && capacity < kMaxWords) {
      auto* grown = static_cast<DWORD*>(std::realloc(breaks, (capacity + kInitialWords) * sizeof(DWORD)));
      if (!grown) AfxThrowMemoryException();
      breaks = grown;
      std::memset(breaks + capacity, 0, kInitialWords * sizeof(DWORD));
      capacity += kInitialWords;
    }
    // A full list drops the word: that many distinct breaks in one gap mean nothing more.
    if (used + 1 < capacity) {
      breaks[used] = (static_cast<DWORD>(key) << 16) | (static_cast<DWORD>(n) & 0xFFFF);
      breaks[used + 1] = 0;
    }
  }
  atLineStart = 1;
  pendingSpaces = 0;
}

void HtmLineState::BlockBreak(int n) {
  if (breakRequested) return;
  DWORD* last = Last();
  // A plain line break just before is turned into the block break if it is smaller: count 1 with n
  // = 2 becomes key 16, count 2, while count 3 stays as it is.
  if (last && (*last >> 16) == 0) {
    if (static_cast<int>(*last & 0xFFFF) < n) *last = (16u << 16) | static_cast<DWORD>(n);
  } else {
    Set(16, n);
  }
  breakRequested = 1;
}

void HtmLineState::LineBreaks(int n) {
  if (breakRequested && atLineStart == 1) return;
  DWORD* last = Last();
  if (last && (*last >> 16) == 0) {
    // Raised to n, not added to it. After a word with another key nothing is added at all.
    if (static_cast<int>(*last & 0xFFFF) < n) *last = static_cast<DWORD>(n);
  } else if (!last) {
    Set(0, n);
  }
  breakRequested = 1;
}

void HtmLineState::AddWordBreak() {
  // Set marks a line start and drops the pending spaces, which a word break must not do, so the
  // state is put back.
  int a = atLineStart, b = breakRequested, s = pendingSpaces;
  Set(4, 1);
  atLineStart = a;
  breakRequested = b;
  pendingSpaces = s;
}

void HtmLineState::Reset() {
  // Words behind the new end are stale, which is why Set writes a fresh zero after each word it
  // adds.
  breaks[0] = 0;
  atLineStart = 1;
  breakRequested = 0;
  pendingSpaces = 0;
}

// Adds no break but sets the state as if one had been made, so BlockBreak and LineBreaks do
// nothing for now.
void HtmLineState::MarkBlockStart() {
  atLineStart = 1;
  breakRequested = 1;
}
