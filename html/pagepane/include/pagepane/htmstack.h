// The parser's state between tags: the tag codes it switches on, the character and block bits
// of its open inline elements, the stack of those elements and the pending line breaks.
#pragma once

#include <vector>

#include "pagepane/api.h"
#include "win32/windows.h"

struct HtmSharedString;

// Tag codes the parser itself switches on (the vocabulary's codes).
enum : DWORD {
  HTM_TAG_P = 0x60009,
  HTM_TAG_XMP = 0xB,
  HTM_TAG_DL = 0xF,
  HTM_TAG_DT = 0x40010,
  HTM_TAG_DD = 0xC0011,
  HTM_TAG_PRE = 0x12,
  HTM_TAG_PLAINTEXT = 0x13,
  HTM_TAG_LISTING = 0x14,
  HTM_TAG_B = 0x1B,
  HTM_TAG_I = 0x1D,
  HTM_TAG_CENTER = 0x20031,
  HTM_TAG_TH = 0x40034,
  HTM_TAG_TD = 0x40035,
  HTM_TAG_TR = 0x40036,
  HTM_TAG_CAPTION = 0x37,
  HTM_TAG_DIV = 0x2004B,
};

// Character-word and block-word bits of a stack entry (and of the nodes stamped from it).
enum : DWORD {
  HTM_CHAR_SIZE = 0xF,
  HTM_CHAR_BOLD = 0x10,
  HTM_CHAR_ITALIC = 0x20,
  HTM_CHAR_UNDERLINE = 0x40,
  HTM_CHAR_FIXED = 0x80,
  HTM_CHAR_STRIKE = 0x100,
  HTM_CHAR_BLINK = 0x400,
  HTM_CHAR_ENTITY = 0x800,
  HTM_CHAR_SUB = 0x1000000,
  HTM_CHAR_SUP = 0x2000000,
  HTM_CHAR_FONT = 0x40000000,
  HTM_BLOCK_LEVEL = 0xFF,
  HTM_BLOCK_QUOTE = 0xF00,
  HTM_BLOCK_ALIGN = 0xF000,
  HTM_BLOCK_RAW = 0xF0000,
  HTM_BLOCK_KEEPWS = 0x100000,
  HTM_BLOCK_NOBREAK = 0x200000,
  HTM_BLOCK_IN_DT = 0x400000,
  HTM_BLOCK_IN_DD = 0x800000,
  HTM_BLOCK_IN_DL = 0x1000000,
  HTM_BLOCK_COMPACT = 0x2000000,
  HTM_BLOCK_LINESTART = 0x80000000,
  HTM_ENDED = 0x80000000,
};

// Raw modes (bits 16-19 of the block word).
enum { HTM_RAW_NONE, HTM_RAW_PLAINTEXT, HTM_RAW_XMP, HTM_RAW_LISTING, HTM_RAW_DOCUMENT };

struct PAGEPANE_API HtmInlineEntry {
  DWORD tag = 0;  // bit 31: ended
  DWORD chars = 0;
  DWORD block = 0;
  HtmSharedString* font = nullptr;

  // Copies the four words and adds a reference to the source's record.
  static void Copy(HtmInlineEntry& dst, const HtmInlineEntry& src);
  // Zeroes both attribute words and drops the record; the tag word stays.
  static void Clear(HtmInlineEntry& e);
  static void SetString(HtmInlineEntry& e, HtmSharedString* record);
  static void NextQuoteLevel(HtmInlineEntry& e);
  DWORD Raw() const { return (block >> 16) & 0xF; }
};

// The open elements. The base entry (code 0) is never popped. Past kMaxDepth a push is refused
// and remembered per tag, so the matching end tag closes nothing either.
class PAGEPANE_API HtmInlineStack {
 public:
  enum { kGrowth = 64, kMaxDepth = 4096 };

  HtmInlineStack();
  ~HtmInlineStack();
  HtmInlineStack(const HtmInlineStack&) = delete;
  HtmInlineStack& operator=(const HtmInlineStack&) = delete;

  HtmInlineEntry* Top() { return m_pTop; }
  HtmInlineEntry* Base() { return m_pBegin; }
  int Depth() const { return static_cast<int>(m_pTop - m_pBegin) + 1; }
  HtmInlineEntry* At(int i) { return m_pBegin + i; }

  // The new top, or null when the push was refused.
  HtmInlineEntry* Push(DWORD code);
  HtmInlineEntry* CloseTag(DWORD code);
  HtmInlineEntry* CloseAndRestoreChar(DWORD code, DWORD mask);
  HtmInlineEntry* CloseAndRestore(DWORD code, DWORD charMask, DWORD blockMask, int font);
  void InheritCharBits(HtmInlineEntry* e, DWORD mask);
  void InheritBits(HtmInlineEntry* e, DWORD mask);
  void CloseParagraph();
  void CloseDivision(DWORD code);
  void CloseList(DWORD code);
  void CloseDefinitionList();
  void CloseDefinitionPart(DWORD code);
  void CloseCaption();
  void CloseCell(DWORD code);
  void CloseRow(DWORD code);
  void PopEnded();
  // Pops the top whatever it holds (the end marker of raw text), then the ended entries.
  void CloseTop();
  // The nearest entry below the top whose code is in the zero-ended list, or null.
  HtmInlineEntry* FindEnclosing(const DWORD* codes);

 private:
  static bool Holds(const HtmInlineEntry* e, DWORD code) { return ((e->tag ^ code) & ~HTM_ENDED) == 0; }
  HtmInlineEntry* Find(DWORD code);  // nearest below the top
  bool TakeRefused(DWORD code);
  void Pop();
  void RestoreFrom(HtmInlineEntry* e, DWORD charMask, DWORD blockMask, int font);
  void CloseSpan(DWORD code, DWORD blockMask);

  HtmInlineEntry* m_pBegin = nullptr;
  HtmInlineEntry* m_pTop = nullptr;
  HtmInlineEntry* m_pEnd = nullptr;
  std::vector<int> m_refused;  // refused pushes by tag number
};

// Pending breaks and spaces before the next real node.
struct PAGEPANE_API HtmLineState {
  enum { kInitialWords = 16, kMaxWords = 1024 };

  HtmLineState();
  ~HtmLineState();
  HtmLineState(const HtmLineState&) = delete;
  HtmLineState& operator=(const HtmLineState&) = delete;

  void BlockBreak(int n);
  void LineBreaks(int n);
  // Adds n to the last word of the same key, else appends (key << 16 | n); at line start.
  void Set(int key, int n);
  void AddWordBreak();
  void Reset();
  void MarkBlockStart();
  DWORD* Last();
  int Count() const;

  int atLineStart = 1;
  int breakRequested = 1;
  int pendingSpaces = 0;
  DWORD* breaks = nullptr;  // zero-ended
  int capacity = 0;
};
