// The layout data of one displayed document: a tree of rectangular blocks whose text,
// attributes, extents, lines, floats, objects and children live in sundries32 stores, with
// fixed windows in front of them so that a page of any length is laid out in bounded memory.
// Positions and sizes are HIMETRIC of the document; 0x7fffffff means none throughout.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "gdi/gdi.h"
#include "pagepane/api.h"
#include "pagepane/htmblockrecords.h"
#include "pagepane/htmunitstore.h"

class CHtmNode;
class CHtmListMarker;
class CHtmBlockStore;
struct HtmLineItem;
struct HtmLayoutWork;

// The separators of the plain-text export by its mode: 0 comma, 1 blank, 2 TAB, others CR LF.
enum : int { kHtmExportComma = 0, kHtmExportBlank = 1, kHtmExportTab = 2, kHtmExportLines = 3 };
struct HtmTextExport;

// Why the store asks the flow layout for work on a block.
enum HtmRelayout { kHtmRelayoutLines = 1, kHtmRelayoutGrid = 2, kHtmRelayoutColumns = 3, kHtmRelayoutPlace = 4 };
// The flow layout's side of a relayout: true when done.
typedef std::function<bool(CHtmBlockStore& store, int32_t id, HtmRelayout why)> HtmLayoutHandler;

class PAGEPANE_API CHtmBlockStore {
 public:
  static constexpr int kFaceBytes = 128;
  // The seven paged stores, in their order.
  enum Paged { kChildren, kFloats, kObjects, kText, kAttrs, kExtents, kLines, kPagedCount };
  // The five flat stores.
  enum Flat { kPaintList, kLayerList, kAnchors, kTextBuffer, kStyles, kFlatCount };

  CHtmBlockStore();
  ~CHtmBlockStore();
  CHtmBlockStore(const CHtmBlockStore&) = delete;
  CHtmBlockStore& operator=(const CHtmBlockStore&) = delete;

  // Null calls: sundries32's by ordinal.
  bool Open(const HtmStoreCalls* calls = nullptr);
  void Close();
  bool Reset(bool full);
  int32_t CreateRootBlock();
  int32_t Root() const { return root_; }
  int32_t Current() const { return cur_; }
  int32_t BaseFontHeight() const { return baseHeight_; }

  // The base font: size in tenths of a point (clamped to 50..1000) and the CP932 names of the
  // proportional faces for single- and double-byte text and of the fixed-pitch face.
  bool SetBaseFont(int32_t size, const char* face1, const char* face2, const char* fixedFace);
  int32_t BaseFontSize() const { return baseSize_; }
  const char* BaseFace(int i) const { return i >= 0 && i < 3 ? faces_[i] : ""; }
  // The heights of the font size numbers 0 to 7 from a base height.
  void SetBaseFontHeight(int32_t base);
  int32_t FontHeightEntry(int n) const { return n >= 0 && n < 8 ? fontHeights_[n] : baseHeight_; }
  // The default faces of new blocks (two style indices each, low word first).
  int32_t DefaultFaces(int i) const { return i >= 0 && i < 3 ? defaultFaces_[i] : 0; }
  // Style record 0: paintkit's default font description.
  bool DefaultStyleRecord(HtmStyleRecord* out);
  // The index of the style record whose face is `face` (through sundries32's comparison),
  // among those marked for the lookup; 0 when none.
  DWORD FindStyleByName(const char16_t* face, bool markedOnly = true);
  DWORD TimesIndex() const { return timesIndex_; }
  bool SetRootMargins(int32_t left, int32_t top, int32_t right, int32_t bottom);
  // The text context of textkit made at Open (null before).
  void* TextContext() const { return textContext_; }
  // Layout flags: bit 0 printing.
  int32_t LayoutFlags() const { return layoutFlags_; }
  void SetLayoutFlags(int32_t flags) { layoutFlags_ = flags; }
  void SetLayoutHandler(HtmLayoutHandler handler) { layout_ = std::move(handler); }
  // The area whose painting changed (document coordinates; unset when none).
  HtmRect ChangedArea() const { return changed_; }
  void AddChangedArea(const HtmRect& r);
  HtmSearchCursor& SearchCursor() { return search_; }
  // Restarts the search cursor at the root (the whole record cleared first when `clear`).
  void RestartSearch(bool clear);

  // Blocks.
  int32_t NewBlock(const HtmBlockEntry& entry, const HtmBlockState* state);
  // An inline block (object or float) of the given size anchored at the end of the parent's
  // text; `value` is its alignment kind (objects) or side (floats, 1 left, 2 right).
  int32_t NewInlineBlock(int32_t parent, int32_t width, int32_t height, int32_t value);
  bool ReadBlockEntry(int32_t id, HtmBlockEntry* out);
  // Kind 0, not the top block, not inline: the entries the page search takes part in.
  static bool IsPlainChildEntry(const HtmBlockEntry& e);
  static constexpr int kMaxChain = 128;
  // The block and its ancestors up to the top block (at most kMaxChain ids); the count.
  int32_t GetBlockChain(int32_t id, int32_t* out);
  // The entry of a block with its placed rectangle computed down its chain from the top.
  bool PlaceThroughChain(int32_t id, HtmBlockEntry* out);
  // Places the given entry of a block under its parent's placement; the entry is written back
  // only when its placed or clip rectangle changed.
  bool UpdateBlockPlacement(int32_t id, HtmBlockEntry* entry);
  // The union of the placed rectangles of the inline blocks from `id` down its object lists.
  HtmRect CollectFlaggedRects(int32_t id);
  // The deepest block under a point (document coordinates) from `id` down through the object
  // lists, the last of siblings; *out is left alone when none holds the point.
  void HitTestBlocks(int32_t id, int32_t x, int32_t y, int32_t* out);
  // The cell count of a block; 1 when it cannot be selected.
  DWORD GetCellCountOfBlock(int32_t id);
  // Block-selecting wrappers: each answers its failure value when the block cannot be selected.
  bool SetRunTextOfBlock(int32_t id, DWORD n, const HtmTextUnit* units, const HtmCharAttr* attrs);
  bool GetBlockFlag5(int32_t id);
  bool SetBlockFlag5(int32_t id, bool on);
  // An embedded object's cells in a block, in one of the two forms of the node object flags:
  // 31, length, form, the object record (eight words as sixteen units), the cells, length,
  // 31. The text positions step over it whole.
  static constexpr DWORD kObjectFrame = 21;
  bool AddObjectCellsOfBlock(int32_t id, int form, const int32_t record[8], DWORD n, const HtmTextUnit* units,
                             const HtmCharAttr* attrs);
  // A node's cells: as an object of the form its flag word names (bit 24 form 1, bit 25 form
  // 2), with the object record of its levels when it is an object; else as text.
  bool AddNodeToBlock(CHtmNode* node, int32_t id, DWORD n, const HtmTextUnit* units, const HtmCharAttr* attrs);
  // Appends the break point of a no-break run (layout code 4) to a block.
  bool EndNoBreakOfBlock(int32_t id);
  // The position of the cell under x on line n of a block; kHtmNone when none is.
  DWORD PointInLineOfBlock(int32_t id, int32_t line, int32_t x);
  DWORD NextTextPosOfBlock(int32_t id, DWORD pos);  // `pos` on failure
  DWORD PrevTextPosOfBlock(int32_t id, DWORD pos);
  // The default font index of a character class (1 to 4); 0, none, for any other class.
  uint16_t HtmFontForClass(int cls) const { return cls >= 1 && cls <= 4 ? classFonts_[cls - 1] : 0; }
  void SetClassFonts(const uint16_t fonts[4]) {
    for (int i = 0; i < 4; ++i) classFonts_[i] = fonts[i];
  }
  // The face of codes 128 to 255 (0 none) and the two faces of fixed-pitch text (flag 0x1000):
  // one for letters, digits and kana (classes 2 and 3), one for the rest; 0 keeps the cell's.
  void SetRangeFonts(uint16_t high, uint16_t fixedWord, uint16_t fixedOther) {
    highFont_ = high;
    fixedFonts_[0] = fixedWord;
    fixedFonts_[1] = fixedOther;
  }
  uint16_t HighFont() const { return highFont_; }
  uint16_t FixedFont(int i) const { return i == 0 || i == 1 ? fixedFonts_[i] : 0; }
  // Places a floating object of the current block at a line: the line span [*left, *right)
  // makes room for it by its alignment (0 centre, 1 left, 2 right) and margins, its rectangle
  // starts at the line's top and is written back when it moved; *widest keeps the widest extent.
  // 1 placed, 0 it does not fit under the block's limit (except on a column's first line), -1
  // the entry could not be written.
  int PlaceFloatAtLine(int32_t object, int align, const HtmLineRecord& line, int32_t lineMargin, int32_t* left,
                       int32_t* right, int32_t* widest);
  // Narrows the span [*left, *right) of the lines between top and bottom by the floating
  // objects of the current block's object list and, recursively, of the object lists nested in
  // them (converted to the block's coordinates); `except` is left out. With `nestedBefore`,
  // only the floats nested in the objects anchored before that text position count (the
  // block's own floats of this pass are its float records). True when it changed.
  bool NarrowSpanByFloats(int32_t top, int32_t bottom, int32_t* left, int32_t* right, int32_t except = kHtmNone,
                          int32_t nestedBefore = kHtmNone);
  // The second attempt of PlaceFloatAtLine: a copy of the line moved to the line's next offset
  // (below it), the span narrowed there, the float placed; the block's margins are restored.
  int PlaceFloatAtNextLine(int32_t object, int align, const HtmLineRecord& line, int32_t lineMargin, int32_t* left,
                           int32_t* right, int32_t* widest);
  // Where a printed page of the current block ends: the page (document coordinates) with its
  // bottom moved to the break; *lastPage when it reaches the block's last line.
  bool FindPageBreak(const HtmRect& page, HtmRect* out, bool* lastPage);
  // Whether line n of the current block holds a rule code before any text.
  bool LineStartsWithBreakCode(DWORD n);
  // Removes cells [start, start + count) of the current block from its three cell stores (the
  // count cut to what the block holds).
  bool DeleteCells(DWORD start, DWORD count);
  bool WriteBlockEntry(int32_t id, const HtmBlockEntry& in);
  bool ReadBlockState(int32_t id, HtmBlockState* out);
  bool WriteBlockState(int32_t id, const HtmBlockState& in);
  bool SelectBlock(int32_t id);
  bool LoadBlock(int32_t id, const HtmBlockEntry& entry);
  void Deselect();
  const CHtmBlockTable& Table() const { return table_; }
  // The current block's entry and state (the flow layout widens a grid block's right side).
  const HtmBlockEntry& CurrentEntry() const { return curEntry_; }
  HtmBlockState& CurrentState() { return curState_; }
  // Writes a block's layout settings (items 4 to 11 of the state) and lays it out again.
  bool SetBlockSettings(int32_t id, const HtmBlockState& settings);
  // Resets the layout settings of the block and its descendants to the defaults.
  bool DeleteBlockTree(int32_t id);
  // Recomputes the placed and clip rectangles of a block and its descendants.
  bool RepositionSubtree(int32_t id, int32_t parentId, const HtmBlockEntry& parentEntry);
  bool RepositionInRoot(int32_t id);
  bool UpdateBlockRect(int32_t id, const HtmRect& outer, const HtmRect& margins);
  bool ResizeBlock(int32_t id, const HtmRect& outer, const HtmRect& margins, bool reposition);
  // Set once a block was refused because the table is full: the rest of the page is cut.
  bool PageCut() const { return cut_; }
  void SetCutHandler(std::function<void()> handler) { onCut_ = std::move(handler); }

  // Current block content.
  HtmLineRecord GetLine(DWORD n);
  HtmLineRecord* GetLineCached(DWORD n);
  bool FlushLines();
  DWORD GetLineCount();
  // Layout and search ask for every cell: a cell the window holds is answered inline.
  HtmTextUnit HtmTextCharAt(DWORD pos) {
    const HtmTextUnit* u = HeldCell(rootText_, text_, pos);
    return u ? *u : ReadTextCharAt(pos);
  }
  DWORD HtmNextTextPos(DWORD pos) { return HtmTextCharAt(pos + 1) == 31 ? StepOverObjects(pos + 1) : pos + 1; }
  DWORD HtmPrevTextPos(DWORD pos);
  HtmCharAttr GetCharAttr(DWORD pos) { return CharAttrAt(pos); }
  // The same without the copy, valid until the next cell is stored or changed.
  const HtmCharAttr& CharAttrAt(DWORD pos) {
    const uint32_t* a = HeldCell(rootAttrs_, attrs_, pos);
    return attrTable_.At(a ? *a : ReadAttrIndex(pos));
  }
  HtmCharExtent GetCharExtent(DWORD pos) {
    const HtmCharExtent* e = HeldCell(rootExtents_, extents_, pos);
    return e ? *e : ReadCharExtent(pos);
  }
  bool StoreRunText(DWORD pos, DWORD n, const HtmTextUnit* units, const HtmCharAttr* attrs, bool makeExtents);
  bool SetRunText(DWORD n, const HtmTextUnit* units, const HtmCharAttr* attrs);
  // Replaces the extent records of [pos, pos + n) of the current block (the attribute side's
  // measurements).
  bool SetCharExtents(DWORD pos, DWORD n, const HtmCharExtent* extents);
  bool FlushAppendBuffer();
  bool OverwriteLines(DWORD first, DWORD n, const HtmLineRecord* lines);
  bool InsertLines(DWORD at, DWORD n, const HtmLineRecord* lines);

  DWORD GetFloatCount(int32_t id);
  bool GetFloatRecord(DWORD n, HtmFloatRecord* out);
  bool AppendFloat(const HtmFloatRecord& f);
  bool TruncateFloats(int32_t line);
  // Removes `count` float records of block `id` (kHtmNone: the current one) from `first` on; a
  // range reaching past the end stops there. False for a block that is not there or a first
  // record past the end.
  bool DeleteFloats(int32_t id, DWORD first, DWORD count);
  DWORD GetObjectCount(int32_t id);
  DWORD ReadObjects(int32_t id, DWORD first, DWORD n, HtmObjectEntry* buf);
  bool InsertObject(int32_t id, const HtmObjectEntry& entry);
  DWORD GetChildCount(int32_t id);
  DWORD ReadChildren(int32_t id, DWORD n, int32_t* buf);
  DWORD GetLayerCount() { return flat_[kLayerList].Count(); }
  DWORD ReadLayers(DWORD first, DWORD n, int32_t* buf) { return flat_[kLayerList].Read(first, n, buf); }
  bool AddLayer(int32_t id);
  const HtmStyleRecord* GetStyleRecord(DWORD index);
  bool WriteStyleRecord(DWORD index, DWORD n, const HtmStyleRecord* records);
  DWORD GetStyleCount() { return flat_[kStyles].Count(); }

  // Geometry of the current block.
  POINT PointToView(int32_t x, int32_t y) const;
  POINT PointToBlock(int32_t x, int32_t y) const;
  HtmRect RectToView(const HtmRect& r) const;
  HtmRect RectToBlock(const HtmRect& r) const;
  // The block selected as for painting (laid out first when it needs it), then the current
  // block's conversion; false when the block cannot be selected.
  bool LoadRectToView(int32_t id, const HtmRect& r, HtmRect* out);
  bool LoadBlockPoint(int32_t id, int32_t x, int32_t y, POINT* out);
  HtmRect ToViewRect(int32_t id, const HtmRect& r);
  HtmRect ToBlockRect(int32_t id, const HtmRect& r);
  int IsBlockVertical(int32_t id);
  SIZE GetContentSize();
  void AddObjectRect(const HtmRect& r);
  // The union of the inline objects built again from the blocks as they are now placed.
  void RecomputeObjectExtent();

  // The windows, for whoever must see what they hold.
  const CHtmCacheWindow<HtmTextUnit>& TextWindow() const { return cur_ == root_ ? rootText_ : text_; }
  const CHtmCacheWindow<HtmLineRecord>& LineWindow() const { return cur_ == root_ ? rootLines_ : lines_; }
  void NoteLineChange(int kind, DWORD p, DWORD n);

  // ---- flow layout of the current block (lines, floats, columns)
  static constexpr int32_t kMaxLines = 30000;
  int RunLayout(int mode);
  int SelectAndLayout(int32_t id, bool reposition);
  int LayoutAll();
  int LayoutLines(int32_t fromLine, DWORD fromPos);
  int RelayoutFrom(int32_t line, DWORD pos);
  int32_t GetFontHeight(int n);
  // A cell laid out as one plain column: the width its lines need; 0 when it cannot be.
  int32_t MeasureCellWidth(int32_t cellBlock, int32_t tableBlock);
  // The faces of a FACE attribute (CP932 names separated by commas) given to a run: the first
  // double-byte face known to the style store for kana, ideographs and the other double-byte
  // characters, the first single-byte face for single-byte text, none for the rest. False
  // when no name is known (the run keeps its styles).
  bool ApplyFaceAttribute(const char* face, const HtmTextUnit* units, HtmCharAttr* attrs, DWORD n);
  // Appends the marker text of a list item to the current block with the item's attributes.
  bool AddListMarker(const CHtmListMarker& node, const HtmCharAttr& attr);
  // One device pixel in layout units (the display context's; headless the memory DC's).
  int32_t OnePixelX();
  void SetOnePixelX(int32_t v) { onePixelX_ = v; }
  // Set once a block stopped at the line limit: the rest of that block is not shown.
  bool LineCut() const { return lineCut_; }

  // ---- line metrics and inline objects
  int32_t NextLineTop(const HtmLineRecord& line);
  int32_t ClearLineTop(const HtmLineRecord& line);
  bool StartNextColumn(HtmLineRecord* line, const HtmLineRecord& previous);
  int32_t ColumnWidth();
  void TrackItemExtent(int index, int kind, int32_t height);
  int32_t PositionItemVertically(const HtmLineRecord& line, int32_t em, int item, int32_t height, int kind);
  // Lays a block out in a saved layout state and sets its rectangle to the content.
  int LayoutBlockPass(int32_t id, int mode, bool replace);
  bool MeasureBlockWidths(int32_t id, int32_t* minimum, int32_t* maximum);
  int32_t LineOfPosition(DWORD pos);
  // Lays the block of an object out again after the object changed size.
  int RelayoutForObject(int32_t objectBlock, int mode);
  static int ClampPointToRect(POINT* p, const HtmRect& r);

  // ---- hit testing and line geometry (document coordinates)
  int HitTest(int32_t x, int32_t y, int32_t* block, int32_t* line, int32_t* pos);
  int HitTestBlock(int32_t id, int32_t x, int32_t y, int32_t* block, int32_t* line, int32_t* pos, bool topLevel);
  int HitTestLine(int32_t id, int32_t x, int32_t y, int32_t* line, int32_t* pos, bool clamp);
  int FindLineAt(int32_t y, int32_t* line);  // y in block coordinates
  int GetVisibleLines(const HtmRect& r, int32_t* first, int32_t* last);
  int IsLineVisible(int32_t line, const HtmRect& r);
  int32_t FindItemAt(int32_t line, int32_t x, int32_t* pos);
  int ItemContainsY(int32_t line, int item, int32_t y);
  const HtmLineItem* MeasureLineItems(int32_t line, int* count);
  // The position of line n's first cell, or of its last when x is at or beyond the line's
  // content end; false (out untouched) for a line without cells.
  bool GetLineEdgePosition(int32_t line, int32_t x, int32_t* pos);
  // The current block's extent (its outer rectangle, either orientation).
  int32_t GetBlockWidth() const;
  int32_t GetBlockHeight() const;
  // The bottom (top + ascent + descent + 10) of the line at y = h / n (n at least 1), or of
  // the line before when y falls between lines; kHtmNone when the block has no lines.
  int32_t GetLineBottomAt(int32_t h, int32_t n);
  int32_t GetLineBaseline(int32_t line);
  int32_t GetLineStart(int32_t line);
  int32_t GetLineItemCount(int32_t line);
  int32_t GetLineCountOfBlock(int32_t id);
  int32_t GetLineBaselineOfBlock(int32_t id, int32_t line);
  int32_t GetLineStartOfBlock(int32_t id, int32_t line);
  int32_t GetLineItemCountOfBlock(int32_t id, int32_t line);
  const HtmLineRecord* GetLineOfBlock(int32_t id, int32_t n);
  bool GetCharAttrOfBlock(int32_t id, DWORD pos, HtmCharAttr* out);
  HtmTextUnit GetTextCharOfBlock(int32_t id, DWORD pos);
  int32_t FindLineOfBlock(int32_t id, DWORD pos);
  int32_t CenterOnNextItem(int32_t line, int item, const HtmLineItem* items, int count);
  // The block of the inline object or float anchored at a text position of the current block.
  int32_t ObjectAt(DWORD pos);

  // ---- paragraph records, control cells and named anchors
  // The alignment (key 1) or indent record (key 2: first-line left and right, following-line
  // left and right, fit width, fit item count, in half heights) at the start of the current
  // paragraph of a block; a key the paragraph's record holds already is kept. With key 2 the
  // fit run (`fit` units and attributes, fit item count of them) follows the record.
  bool SetParagraphAlignment(int32_t id, int32_t align);
  bool SetParagraphIndents(int32_t id, const int32_t values[6], const HtmTextUnit* fit = nullptr,
                           const HtmCharAttr* fitAttrs = nullptr);
  // One cell of a layout code with the block's current character attribute.
  bool InsertControlCell(int32_t id, HtmTextUnit code);
  bool StartNoWrap(int32_t id) { return InsertControlCell(id, 2); }
  bool EndNoWrap(int32_t id) { return InsertControlCell(id, 3); }
  // A clear cell: mode 0 both sides, 1 left, 2 right.
  bool InsertClearItem(int32_t id, int mode);
  // A new unplaced anchor; its index, -1 when it cannot be stored.
  int32_t AddNamedAnchor(const char* name);
  DWORD NamedAnchorCount() { return flat_[kAnchors].Count(); }
  // The record of an index; false (out cleared) when there is none.
  bool ReadNamedAnchor(DWORD index, HtmNamedAnchorRecord* out);
  // The index of the first anchor of that name; -1 when none.
  int32_t FindNamedAnchor(const char* name);
  // The anchor whose cell is at `cell` of the current block takes the block, x and the line's top.
  void PositionNamedAnchor(const HtmLineRecord& line, DWORD cell, int32_t x);

 private:
  void MeasureRunWidths(const HtmTextUnit* units, DWORD n, HtmCharAttr* a, HtmCharExtent* e);
  void ClassifyCells(const HtmTextUnit* units, DWORD n, HtmCharAttr* a, HtmCharExtent* e);
  friend struct HtmFlowPass;
  HtmLayoutWork& Work();
  bool DeleteLines(DWORD from);
  bool OverwriteAttrs(DWORD pos, DWORD n, const HtmCharAttr* attrs);
  bool DefaultRelayout(int32_t id, HtmRelayout why);
  int LayoutOneLine(int32_t n, HtmLineRecord* line, DWORD* next);
  void StartLine(HtmLineRecord* line, bool firstPass, int32_t height);
  DWORD BuildLine(int32_t n, HtmLineRecord* line);
  void FinishLine(int32_t n, HtmLineRecord* line, int count, DWORD next);
  void VerticalMetrics(int32_t n, HtmLineRecord* line, int count);
  void ReadParagraphRecord(DWORD pos);
  void PlaceLineObjects(int32_t n, HtmLineRecord* line);
  void PlaceFloat(int32_t n, HtmLineRecord* line, DWORD pos);
  bool Overflows(const HtmLineRecord& line, bool firstPass);
  void NextLineFrom(int32_t n, HtmLineRecord* line, const HtmLineRecord& previous);
  int LayoutBalanced();
  void FitToContent(bool byRight);
  void NoteLineCut();
  std::shared_ptr<HtmLayoutWork> work_;
  int32_t onePixelX_ = 0;
  bool lineCut_ = false;
  int32_t hitX_ = kHtmNone;  // the point's x while a hit test looks up its column
  HtmLineRecord scratchLine_{};

 private:
  void EmptyWindows(bool rootToo);
  void NoteChange(Paged store, int kind, DWORD p, DWORD n);
  void DefaultState(HtmBlockState* s) const;
  void SaveCurrent();
  void RebuildDefaults();
  bool ResetBlockSettings(int32_t id);
  bool Relayout(int32_t id, HtmRelayout why);
  bool PlaceFromParent(int32_t parentId, const HtmBlockEntry& parent, HtmBlockEntry* e);
  bool FillStyles();
  bool PushDescendants(int32_t b, std::vector<int32_t>* pending);
  bool WalkSubtree(int32_t id, const std::function<bool(int32_t)>& visit);
  static void UnionInto(HtmRect* u, const HtmRect& r);

  template <class T>
  const T* HeldCell(const CHtmCacheWindow<T>& root, const CHtmCacheWindow<T>& other, DWORD pos) const {
    // No block selected: the windows hold nothing for kHtmNone.
    if (cur_ != root_) return other.Held(cur_, pos);
    return appendUnits_.empty() ? root.Held(cur_, pos) : nullptr;
  }
  HtmTextUnit ReadTextCharAt(DWORD pos);
  DWORD StepOverObjects(DWORD p);
  uint32_t ReadAttrIndex(DWORD pos);  // past the table's end where the store has none
  HtmCharExtent ReadCharExtent(DWORD pos);

  const HtmStoreCalls* calls_ = nullptr;
  bool open_ = false;
  int32_t root_ = kHtmNone;
  int32_t cur_ = kHtmNone;
  HtmBlockEntry curEntry_{};
  HtmBlockState curState_{};
  CHtmBlockTable table_;
  CHtmPagedStore paged_[kPagedCount];
  HtmFlatStore flat_[kFlatCount];
  int32_t baseSize_ = 100;  // tenths of a point
  int32_t baseHeight_ = 0;
  char faces_[3][kFaceBytes] = {};
  int32_t fontHeights_[8] = {};
  int32_t defaultFaces_[3] = {};
  DWORD timesIndex_ = 0;
  int32_t layoutFlags_ = 0;
  void* textContext_ = nullptr;
  uint16_t classFonts_[4] = {};
  uint16_t highFont_ = 0;
  uint16_t fixedFonts_[2] = {};
  HtmRect changed_ = HtmUnsetRect();
  HtmSearchCursor search_{};
  HtmLayoutHandler layout_;
  HtmCharAttr defaultAttr_{};
  HtmCharExtent defaultExtent_{};
  HtmRect objectUnion_ = HtmUnsetRect();
  bool cut_ = false;
  std::function<void()> onCut_;

  CHtmCacheWindow<HtmTextUnit> rootText_{5012, 512, 1}, text_{1024, 128, 1};
  // The cells' attributes are indices into attrTable_.
  CHtmAttrTable attrTable_;
  CHtmCacheWindow<uint32_t> rootAttrs_{1024, 128, 1}, attrs_{256, 32, 1};
  CHtmCacheWindow<HtmCharExtent> rootExtents_{1024, 128, 1}, extents_{256, 32, 1};
  CHtmCacheWindow<HtmLineRecord> rootLines_{256, 32, 0}, lines_{64, 8, 0};
  CHtmCacheWindow<HtmFloatRecord> floats_{32, 0, 0};
  // Line write-back window.
  DWORD wbFirst_ = 0, wbEnd_ = 0;
  HtmLineRecord wb_[64] = {};
  // StoreRunText's work arrays, kept up to kKeptRunCells.
  static constexpr size_t kKeptRunCells = size_t(1) << 16;
  std::vector<HtmCharAttr> runAttrs_;
  std::vector<HtmCharExtent> runExtents_;
  std::vector<uint32_t> runIndices_;
  // Root append buffer.
  std::vector<HtmTextUnit> appendUnits_;
  std::vector<HtmCharAttr> appendAttrs_;
  std::vector<HtmStyleRecord> styleWindow_;
  DWORD styleFirst_ = 0;
  // The named anchors' read window of 16 records.
  bool InsertParagraphKey(int32_t id, HtmTextUnit key, const HtmTextUnit* values, DWORD count, DWORD* recordEnd);
  std::vector<HtmNamedAnchorRecord> anchorWindow_;
  DWORD anchorFirst_ = 0;

 public:
  // ---- page text search (the view's find runs these)
  // Whether a block takes part in the text search and gets the export's separator: kind 0,
  // not the top block, neither inline nor hidden.
  static bool IsSearchableEntry(const HtmBlockEntry& e);
  // The end of a block's text as the search sees it: its cell count, 1 for a block left out of
  // the search (option bit 1) or hidden; 0 when the block cannot be read.
  DWORD SearchEndOfBlock(int32_t id);
  // The pattern from the find options (a flag of 0 folds that kind) and a CP932 text (at
  // most 256 characters are taken).
  void SetFindPattern(bool matchCase, bool matchWidth, bool matchKana, const char* text);
  // One search from the record's position in its direction, wrapping to the start after a
  // search that found nothing in the same direction. 1 found, 0 not.
  int SearchForward();
  int SearchBackward();
  // The view's find: under the wait cursor, the direction stored and the search run; the
  // match (none when not found) copied out; a failure beeps 768 Hz for 50 ms.
  int FindText(int direction, HtmFindMatch* out);

  // ---- plain-text export (16-bit characters collected in an output store)
  // The positions of `block` from `from` up to and with `to` (given backwards: from the one
  // after `to` up to, not with, `from`), nested blocks with their children; the count
  // exported, 0 on failure.
  DWORD ExportRangeText(int32_t block, DWORD from, DWORD to, int mode);
  // The whole document: the root's text and the object blocks that its text does not name.
  DWORD ExportAllText(int mode);
  // Copies min(n, count) exported characters into `out`; 0 when the store gives back fewer.
  DWORD CopyExportedText(DWORD n, HtmTextUnit* out);
  DWORD ExportedCount() const;

 private:
  friend struct HtmTextExport;
  friend struct HtmPageSearch;
  std::shared_ptr<HtmTextExport> export_;

 public:
  // ---- block utilities
  // The two exclusive run marks of an attribute record's flags.
  static constexpr uint32_t kRunMarkFirst = 0x200, kRunMarkSecond = 0x400;
  // The position of the first sub-record (code, length counting both) of that code inside the
  // embedded record at `pos` of the current block; kHtmNone when none.
  DWORD FindSubRecord(DWORD pos, HtmTextUnit code);
  // Appends a run to a block with every attribute record marked as the first or the second
  // kind of run (the other mark cleared); whether anything was stored.
  bool MarkRun(int32_t id, DWORD n, const HtmTextUnit* units, HtmCharAttr* attrs, bool second);
  // Re-applies the attributes of [from, to) of the current block after its settings changed:
  // with `reset`, style indices equal to either reset value go back to 0 (the block's default
  // faces apply again); the cells are measured again. 1, or 0 when a read came short.
  int ReapplyAttributes(DWORD from, DWORD to, bool reset, uint16_t resetA, uint16_t resetB);
  // Removes the current block's object entries from that of `block` to the end; the found
  // entry's anchor position less one (a position of 0 or less as it is), kHtmNone when the
  // block is not listed or the removal failed.
  int32_t RemoveInlineObjectsFrom(int32_t block);
  // 1 when every paged store can serve the block.
  int IsReadyFor(int32_t id);
  // Resizes a multi-column block to its outer and inner rectangles, the width becoming its
  // columns and gaps at the inner width; `out` gets the entry as it was. 0 when nearly
  // unchanged, 1 when laid out again, -1 on failure.
  int ResizeMultiColumn(int32_t id, const HtmRect& outer, const HtmRect& inner, HtmBlockEntry* out);
  // The placed rectangle of an inline object's block in device pixels of `dc`, less the
  // painter's scroll origin (pixels).
  bool GetObjectDeviceRect(int32_t block, HDC dc, POINT scroll, RECT* out);
};
