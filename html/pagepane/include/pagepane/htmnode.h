// The document tree: every object of a parsed page is a CHtmNode; a CHtmContainer owns an
// ordered child list. Element classes override the named operations below.
#pragma once

#include <atomic>
#include <string>

#include "pagepane/api.h"
#include "user/types.h"

class CHtmContainer;
class CHtmLink;
class CHtmMapArea;
class IHtmResourceSink;
struct HtmSharedString;

// Kind codes and the group codes IsKindOf also answers.
enum : DWORD {
  HTM_KIND_BREAK = 6,
  HTM_KIND_SPACE = 0x34,
  HTM_KIND_TEXT = 0x8002,
  HTM_KIND_IMAGE = 0x8003,
  HTM_KIND_RULE = 0x8007,
  HTM_KIND_TABLE = 0x8013,
  HTM_KIND_TEXTBOX = 0x8028,  // a text box with columns or a writing direction of its own
  HTM_KIND_CAPTION = 0x8014,
  HTM_KIND_NAMED_ANCHOR = 0xC020,
  HTM_GROUP_INLINE = 0x100,
  HTM_GROUP_NESTED = 0x200,
  HTM_GROUP_MARKER = 0x400,
  HTM_GROUP_CONTROL = 0x900,
  HTM_NONE = 0x7fffffff,
};

class PAGEPANE_API CHtmNode {
 public:
  CHtmNode() = default;
  virtual ~CHtmNode() = default;
  CHtmNode(const CHtmNode&) = delete;
  CHtmNode& operator=(const CHtmNode&) = delete;

  virtual DWORD GetFlagWord() { return 0; }
  // Packed-word fields: bits 0-7, 8-11, 12-15 shifted down; bits 20-31 in place.
  virtual DWORD GetBits0to7() { return 0; }
  virtual void SetBits0to7(DWORD) {}
  virtual DWORD GetBits8to11() { return 0; }
  virtual void SetBits8to11(DWORD) {}
  virtual DWORD GetBits20to31() { return 0; }
  virtual void SetBits20to31(DWORD) {}
  virtual DWORD GetBits12to15() { return 0; }
  virtual void SetBits12to15(DWORD) {}
  virtual DWORD GetBit31() { return 0; }
  virtual void SetPackedWord(DWORD) {}
  // The whole word as stored (0 for nodes without one); read by dumps and tests.
  virtual DWORD GetPackedWord() { return 0; }
  virtual int SetControlFont(int, int, int) { return 0; }
  virtual void SetFontRecord(HtmSharedString*) {}
  virtual CHtmLink* GetLinkAt(POINT) { return nullptr; }
  virtual void SetAnchorLink(CHtmLink*) {}
  virtual LONG GetAnchorId() { return HTM_NONE; }
  virtual void SetAnchorId(LONG) {}
  virtual void SetCharWord(DWORD) {}
  virtual DWORD GetCharWord() { return 0; }
  // Links the node as this node's next sibling; the node is the new insertion point.
  virtual CHtmNode* Append(CHtmNode* node);
  virtual BOOL IsKindOf(DWORD kind) = 0;
  virtual int ClickAt(CHtmNode*, POINT) { return 0; }
  virtual int PrepareControl(int, int) { return 0; }
  virtual int CreateControl(HWND) { return 0; }
  virtual void HideControl() {}
  virtual void ShowControl() {}
  virtual const char* GetPrintText() { return nullptr; }
  // Clears both words; 0.
  virtual int GetBoxSize(LONG* pair);
  virtual int IsReady() { return 1; }
  virtual CHtmContainer* GetParentContainer() { return nullptr; }
  // The last object reached by following GetParentContainer (this node when it has none).
  virtual CHtmNode* GetOutermostContainer();
  virtual void SetParentContainer(CHtmContainer*) {}
  virtual int EditHasSelection() { return 0; }
  virtual int EditQuery() { return 0; }
  virtual void EditCopy() {}
  virtual void EditCut() {}
  virtual void EditPaste() {}
  virtual void EditUndo() {}
  // The text of a text run; null for other nodes.
  virtual const char* GetText() { return nullptr; }
  // Whether the element wants its data fetched by a resource loader of its frame, and the sink
  // that receives it (a new reference; null when none can be made).
  virtual int LoadQuery() { return 0; }
  virtual IHtmResourceSink* MakeLoadSink() { return nullptr; }
  // The load was started (1) or not (0) for an element that fetches its data itself.
  virtual int LoadStart(int started, int, int) { (void)started; return 0; }

  CHtmNode* m_pNext = nullptr;
  CHtmContainer* m_pParent = nullptr;
  DWORD m_nKind = 0;
};

// A node with a packed word of its own and the accessors of its fields.
class PAGEPANE_API CHtmPackedNode : public CHtmNode {
 public:
  DWORD GetBits0to7() override { return m_dwPacked & 0xFF; }
  void SetBits0to7(DWORD v) override { m_dwPacked = (m_dwPacked & ~0xFFu) | (v & 0xFF); }
  DWORD GetBits8to11() override { return (m_dwPacked >> 8) & 0xF; }
  void SetBits8to11(DWORD v) override { m_dwPacked = (m_dwPacked & ~0xF00u) | ((v & 0xF) << 8); }
  DWORD GetBits20to31() override { return m_dwPacked & 0xFFF00000u; }
  void SetBits20to31(DWORD v) override { m_dwPacked = (m_dwPacked & 0xFFFFFu) | (v & 0xFFF00000u); }
  DWORD GetBits12to15() override { return (m_dwPacked >> 12) & 0xF; }
  void SetBits12to15(DWORD v) override { m_dwPacked = (m_dwPacked & ~0xF000u) | ((v & 0xF) << 12); }
  DWORD GetBit31() override { return m_dwPacked >> 31; }
  void SetPackedWord(DWORD v) override { m_dwPacked = v; }
  DWORD GetPackedWord() override { return m_dwPacked; }

  DWORD m_dwPacked = 0;
};

class PAGEPANE_API CHtmContainer : public CHtmPackedNode {
 public:
  CHtmContainer() = default;
  // Children are owned: destroyed first to last.
  ~CHtmContainer() override;

  LONG GetAnchorId() override { return m_nAnchorId; }
  void SetAnchorId(LONG id) override { m_nAnchorId = id; }
  CHtmNode* Append(CHtmNode* node) override;
  CHtmContainer* GetParentContainer() override { return m_pParentContainer; }
  void SetParentContainer(CHtmContainer* c) override { m_pParentContainer = c; }

  virtual void LayoutContent() = 0;
  virtual void ResetLayout() = 0;
  virtual void ToHimetric() = 0;
  // Receives what Append forwards while an inner part is open.
  virtual void AppendInner(CHtmNode* node) = 0;
  // How a nested parse hands this container its nodes.
  virtual void AddChild(CHtmNode* node) { Append(node); }

  // Takes no more children; gives the container to return to.
  CHtmNode* Close();

  LONG m_nAnchorId = HTM_NONE;
  DWORD m_dwReserved[2] = {0, 0};
  CHtmNode* m_pFirstChild = nullptr;
  CHtmNode* m_pLastChild = nullptr;
  CHtmNode* m_pOpenInner = nullptr;
  BOOL m_bClosed = FALSE;
  CHtmContainer* m_pOuter = nullptr;
  CHtmContainer* m_pParentContainer = nullptr;
  DWORD m_dwWords[4] = {0, 0, 0, 0};
};

// The font record of a stack entry and of the nodes stamped from it.
struct PAGEPANE_API HtmSharedString {
  COLORREF color = 0xFFFFFFFF;
  char* face = nullptr;  // GEN heap text
  std::atomic<LONG> refs{1};

  void AddRef() { ++refs; }
  // Frees the record and its face once the count drops below 1.
  static void Release(HtmSharedString* record);
};

// The reference-counted address object of anchors and automatic links (its full behaviour
// lives with navigation; the parser only needs the URL and the count).
class CHtmDocContext;

class PAGEPANE_API CHtmLink {
 public:
  explicit CHtmLink(const char* url);
  // A link whose address resolves against the document's base on first use.
  CHtmLink(const char* url, CHtmDocContext* document);
  CHtmLink(const CHtmLink&) = delete;
  CHtmLink& operator=(const CHtmLink&) = delete;
  void AddRef() { ++m_nRefs; }
  void Release();
  const char* GetURL() const { return m_pszURL; }

  // The absolute address, resolved once ("cid:" addresses never are).
  const char* GetFullURL();
  // 1 when the name was taken (empty clears); a name not starting with a digit, letter or "_"
  // is refused.
  int SetTarget(const char* name);
  const char* GetTarget() const { return m_strTarget.c_str(); }
  // The text after "javascript:", or null.
  const char* GetScriptText() const;
  int UpdateVisited();
  void MarkUnknown() { m_dwState = (m_dwState & ~0xFu) | 2; }
  void SetURL(const char* address, CHtmDocContext* document);
  void ChangeURL(const char* address, CHtmDocContext* document);
  bool IsResolved() const { return m_pDocument == nullptr; }

  DWORD m_dwState = 0;
  DWORD m_dwFlags = 0;
  std::string m_strTarget;
  std::string m_strMouseOver, m_strMouseOut, m_strClick;
  std::string m_strRequestBody;

 private:
  ~CHtmLink();
  char* m_pszURL;
  CHtmDocContext* m_pDocument = nullptr;
  std::atomic<LONG> m_nRefs{1};
};

// An element node: kind 0x8000 and up, group 0x100. The parser makes text elements (0x8002)
// whose text it hands over.
class PAGEPANE_API CHtmElement : public CHtmNode {
 public:
  explicit CHtmElement(DWORD kind = HTM_KIND_TEXT);
  ~CHtmElement() override;

  BOOL IsKindOf(DWORD kind) override { return kind == m_nKind || kind == HTM_GROUP_INLINE; }
  void SetPackedWord(DWORD v) override { m_dwBlockWord = v; }
  DWORD GetPackedWord() override { return m_dwBlockWord; }
  DWORD GetBit31() override { return m_dwBlockWord >> 31; }
  void SetCharWord(DWORD v) override { m_dwCharWord = v; }
  DWORD GetCharWord() override { return m_dwCharWord; }
  void SetFontRecord(HtmSharedString* record) override;
  void SetAnchorLink(CHtmLink* link) override;
  LONG GetAnchorId() override { return m_nAnchorId; }
  void SetAnchorId(LONG id) override { m_nAnchorId = id; }
  const char* GetText() override { return m_pszText; }
  // Takes a GEN heap text.
  void SetText(char* text);

  CHtmLink* GetLink() const { return m_pLink; }
  HtmSharedString* GetFontRecord() const { return m_pFont; }

 private:
  char* m_pszText = nullptr;
  DWORD m_dwCharWord = 0;
  DWORD m_dwBlockWord = 0;
  LONG m_nAnchorId = HTM_NONE;
  CHtmLink* m_pLink = nullptr;
  HtmSharedString* m_pFont = nullptr;

 public:
  // The element's flag word with its mark value 8, and the two state words that go with it.
  static constexpr DWORD kMarked = 8;
  DWORD GetFlagWord() override { return m_dwFlagWord; }
  // Sets the mark and the first state word to 1, only while both state words are 0; 1 when set.
  int SetMarkFlag();
  // Clears the mark and the first state word, only while the mark is set; 1 when cleared.
  int ClearMarkFlag();
  DWORD m_dwFlagWord = 0;
  DWORD m_dwStateWords[2] = {0, 0};
  // The image-map area object, made on first use (null only when it could not be made).
  CHtmMapArea* GetMapArea();
  CHtmMapArea* MapArea() const { return m_pMapArea; }

 private:
  CHtmMapArea* m_pMapArea = nullptr;
};

// A node the parser inserts between elements: a break (kind 6, count in bits 0-7 and the
// clearing key in bits 8-11 of its word) or a pending space (kind 0x34).
class PAGEPANE_API CHtmPlainNode : public CHtmNode {
 public:
  explicit CHtmPlainNode(DWORD kind, DWORD word = 0) : m_dwWord(word) { m_nKind = kind; }
  BOOL IsKindOf(DWORD kind) override { return kind == m_nKind; }
  DWORD GetBits0to7() override { return m_dwWord & 0xFF; }
  DWORD GetBits8to11() override { return (m_dwWord >> 8) & 0xF; }
  void SetPackedWord(DWORD v) override { m_dwWord = v; }
  DWORD GetPackedWord() override { return m_dwWord; }

 private:
  DWORD m_dwWord;
};

// An indent of a definition outside its list (kind 0x8036): the level, then the packed word.
class PAGEPANE_API CHtmIndentNode : public CHtmPackedNode {
 public:
  explicit CHtmIndentNode(int level) : m_nLevel(level) { m_nKind = 0x8036; }
  BOOL IsKindOf(DWORD kind) override { return kind == 0x8036; }
  int GetLevel() const { return m_nLevel; }

 private:
  int m_nLevel;
};

// The marker of a list item (kind 0xC023): its marker kind and number.
class PAGEPANE_API CHtmListMarker : public CHtmElement {
 public:
  CHtmListMarker(int style, int number) : CHtmElement(0xC023), m_nStyle(style), m_nNumber(number) {}
  BOOL IsKindOf(DWORD kind) override { return kind == 0xC023 || kind == HTM_GROUP_MARKER; }
  int GetStyle() const { return m_nStyle; }
  int GetNumber() const { return m_nNumber; }

 private:
  int m_nStyle;
  int m_nNumber;
};

class CHtmDocContext;

// The horizontal rule (kind 0x8007): a node with its own packed word, no attribute object.
class PAGEPANE_API CHtmRuleElement : public CHtmPackedNode {
 public:
  CHtmRuleElement() { m_nKind = HTM_KIND_RULE; }
  BOOL IsKindOf(DWORD kind) override { return kind == HTM_KIND_RULE || kind == HTM_GROUP_MARKER; }

  LONG m_nSize = 3;
  LONG m_nWidth = 100;
  int m_nWidthUnit = 1;  // 1 percent, 0 absolute
  int m_nAlign = 7;
  int m_bNoShade = 0;
  COLORREF m_color = 0xFFFFFFFF;
  CHtmDocContext* m_pDocument = nullptr;
};

// A length given by the page: the value and its unit word (0x100000 plus 0 pixels or 1 percent;
// a unit word of 0 means not given).
struct HtmLength {
  LONG value = 0;
  DWORD unit = 0;
};

// A SPACER (kind 0x8035): kind 0 horizontal, 1 vertical (with a size), 2 block (width, height
// and alignment).
class PAGEPANE_API CHtmSpacerElement : public CHtmElement {
 public:
  CHtmSpacerElement() : CHtmElement(0x8035) {}
  int m_nSpacerKind = 0;
  HtmLength m_size;
  HtmLength m_width;
  HtmLength m_height;
  int m_nAlign = 1;
};
