// The painter: draws the laid-out blocks of a block store into a device context: text lines run
// by run in their link and text colours with decorations and blinking, and tables with their
// backgrounds and 3D borders in the control's edge colours. Layout coordinates are HIMETRIC;
// the painter converts them to device pixels.
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

#include "gdi/gdi.h"
#include "gdi/owned.h"
#include "pagepane/api.h"
#include "pagepane/htmblock.h"
#include "pagepane/htmsettings.h"

class CHtmLink;
class CHtmNode;
class CHtmLayout;
class CHtmEmbedElement;

class CHtmPainter;

// The view's one text selection: positions first (where it started) and last (where it ends,
// either side of first) of one block, both included, highlighted by inverting the screen.
// Inversion is its own inverse: moving an end inverts only what lies between its old and new
// place, and erasing inverts the whole range once more.
struct PAGEPANE_API CHtmSelection {
  bool active = false;
  int32_t block = kHtmNone;
  int32_t first = 0, last = -1;
  int32_t firstLine = 0, lastLine = 0;
  bool dragging = false;  // the mouse extends it

  bool Covers(int32_t inBlock, int32_t pos) const {
    return active && inBlock == block && pos >= std::min(first, last) && pos <= std::max(first, last);
  }
  // A new range (any highlight erased first); a null dc only records it.
  void Select(int32_t inBlock, int32_t start, int32_t end, CHtmPainter* painter, HDC dc);
  void Erase(CHtmPainter* painter, HDC dc);
  void MoveStart(int32_t pos, CHtmPainter* painter, HDC dc);
  void MoveEnd(int32_t pos, CHtmPainter* painter, HDC dc);
  // A drag over `pos` of `inBlock`: an active selection of that block moves its end there,
  // else one starts there.
  void OnMouseMove(int32_t inBlock, int32_t pos, CHtmPainter* painter, HDC dc);
  bool HasSelection(const CHtmPainter* painter) const { return painter && first != last && active; }
  // The selected text as 16-bit characters and a terminating zero in a new movable zeroed
  // block (*out); the character count, 0 with no block when there is none.
  DWORD GetText(CHtmPainter* painter, HGLOBAL* out) const;

 private:
  void MoveEndTo(int32_t* end, int32_t* endLine, int32_t pos, CHtmPainter* painter, HDC dc);
};

// The last text position a selection of a block may take: its cell count - 2 (0 when the
// block cannot be selected).
PAGEPANE_API int32_t HtmLastTextPos(CHtmBlockStore& store, int32_t block);

// ---- text runs, decorations and rules: what the screen and print painters share

// The glyph layout of a text run: what the painter's glyph library makes its font and fills
// from. Scales are 1024 for unscaled.
struct HtmGlyphLayout {
  bool vertical = false;
  int rendering = 0;  // 128 centred, 24 baseline, 0 top text reference
  int edgeMode = 0;   // 0 plain, 1 outlined, 2 shadowed
  COLORREF textColour = 0;
  uint16_t fontIndex = 0;
  bool italic = false;
  int weight = 0;  // 0: the font's own
  int32_t size = 0, spacing = 0;
  int32_t scaleX = 1024, scaleY = 1024;
  int outline = 0, shadow = 0;
  int modeWord = 2;
  int32_t shadowDx = 0, shadowDy = 0;
  COLORREF fillColour = 0, edgeColour = 0, shadowEdgeColour = 0;
  int fillWidth = 0;
  int rotation = 0;  // tenths of a degree counter-clockwise
};

// The font mode of characters set upright in a vertical line in their vertical forms.
constexpr int kHtmVerticalFormsMode = 4;

// Where a run stands, in block coordinates of its block.
struct HtmRunPlace {
  HtmLineRecord line;
  int32_t x = 0, width = 0;
  int32_t lineHeight = 0;  // the decorations' reference: the baseline (rotated runs: their measure)
  bool vertical = false;
  bool rotated = false;
  // A rotated run's band runs from the measure of the line's top: this far below it.
  int32_t bandShift = 0;
  bool joinLeft = false, joinRight = false;  // the box goes on into the run before / after
};

// What a painter draws runs with, in block coordinates; the screen painter's draws with GDI
// into its device, the print painter's through paintkit, a test's records.
class PAGEPANE_API CHtmRunSurface {
 public:
  virtual ~CHtmRunSurface() = default;
  virtual void FillSolid(const HtmRect& r, COLORREF c) = 0;
  virtual void FillPattern(const HtmRect& r, COLORREF c) = 0;
  virtual void FillHatched(const HtmRect& r, int pattern, int style, COLORREF c) = 0;
  virtual void FillBand(const HtmRect& r, COLORREF c) = 0;
  // Pens of the attribute's decoration colour and line width.
  virtual void DrawPenLine(POINT from, POINT to, const HtmCharAttr& a) = 0;
  virtual void DrawPenBox(const HtmRect& r, const HtmCharAttr& a) = 0;
  // A rule of `thickness` across its box: solid in `fill`, or shaded: filled in `fill` when
  // `filled`, with a sunken edge.
  virtual void DrawRule(const HtmRect& r, int32_t thickness, bool solid, COLORREF fill, bool filled, COLORREF light,
                        COLORREF dark) = 0;
  virtual void DrawGlyphs(const HtmGlyphLayout& g, POINT origin, const HtmTextUnit* text, const int32_t* advances,
                          int count) = 0;
  // One device unit in block units, across the line.
  virtual int32_t DeviceUnit() const = 0;
};

// The width factor of a line-weight index (bits 18-23), and a decoration line's width.
PAGEPANE_API int HtmLineWeightFactor(int index);
PAGEPANE_API int32_t HtmDecorationWidth(const HtmCharAttr& a);
// Where a glyph of `width` by `height` pixels turned by `rotation` (tenths of a degree, counter-
// clockwise, about its top left reference point) is drawn so that the box it covers is centred
// on `centre`.
PAGEPANE_API POINT HtmFittedTurnOrigin(int width, int height, int rotation, POINT centre);
PAGEPANE_API void HtmDrawOverline(CHtmRunSurface& s, const HtmRunPlace& p, const HtmCharAttr& a);
PAGEPANE_API void HtmDrawStrikeThrough(CHtmRunSurface& s, const HtmRunPlace& p, const HtmCharAttr& a);
PAGEPANE_API void HtmDrawUnderline(CHtmRunSurface& s, const HtmRunPlace& p, const HtmCharAttr& a);
PAGEPANE_API void HtmDrawBox(CHtmRunSurface& s, const HtmRunPlace& p, const HtmCharAttr& a);
PAGEPANE_API void HtmDrawMarkerBand(CHtmRunSurface& s, const HtmRunPlace& p, const HtmCharAttr& a);
PAGEPANE_API void HtmDrawHatchedBand(CHtmRunSurface& s, const HtmRunPlace& p, const HtmCharAttr& a);
// Every decoration whose flag is set, in the order above.
PAGEPANE_API void HtmPaintDecorations(CHtmRunSurface& s, const HtmRunPlace& p, const HtmCharAttr& a);
// Boxes of two neighbouring items join: both boxed, with the same line weight and colour.
PAGEPANE_API bool HtmBoxesJoin(const HtmCharAttr& a, const HtmCharAttr& b);
// The glyph layout of a run (textColour: its colour already chosen; textMode: the block's).
PAGEPANE_API void HtmSetupGlyphLayout(const HtmCharAttr& a, bool vertical, int textMode, COLORREF textColour,
                                      HtmGlyphLayout* out);

// A horizontal rule's record: width (a percentage with flag 1), height, alignment (0 centred,
// 1 left, 2 right), flags (1 percent, 2 no shading) and its own colour (0xFFFFFFFF none).
struct HtmRuleRecord {
  int32_t width = 100, height = 0;
  int align = 0;
  int flags = 1;
  COLORREF colour = 0xFFFFFFFF;
};
// The rule's box in a line spanning [left, right) at y.
PAGEPANE_API HtmRect HtmPlaceRule(const HtmRuleRecord& rule, int32_t left, int32_t right, int32_t y);
// A rule segment of `length` for a run of em `size`: one unit high at lineHeight - size * 388 / 1024.
PAGEPANE_API void HtmDrawRuleSegment(CHtmRunSurface& s, int32_t x, int32_t lineHeight, int32_t length, int32_t size);

class PAGEPANE_API CHtmPainter {
 public:
  explicit CHtmPainter(CHtmBlockStore& store);
  ~CHtmPainter();
  CHtmPainter(const CHtmPainter&) = delete;
  CHtmPainter& operator=(const CHtmPainter&) = delete;

  // A normal paint (blinkTick 0) of the blocks that meet the clip box, or one blink tick.
  void Paint(HDC dc, int blinkTick = 0);

  // The view's resize step: the root laid out again for the new client size when it changed;
  // *changed gets the area to repaint in document pixels (empty when none).
  void ViewResized(HDC dc, const RECT& client, CHtmLayout& layout, RECT* changed);
  int m_nViewWidth = 0, m_nViewHeight = 0;  // the client size of the last resize step
  bool m_bVertical = false;                 // the document runs vertically

  // Device pixels of a HIMETRIC value (the scroll position not taken off).
  int32_t ToDevice(int32_t v) const;
  RECT BlockRectToClient(const HtmRect& r) const;
  // The colour of a run: links by state, other text by its own colour or the text setting.
  COLORREF RunColour(const HtmCharAttr& a) const;
  // The ground under a node: the page's colour (an unset one, or any while the document's
  // colours are ignored, gives the background setting) with the palette bit; *image when the
  // page's background picture is to be drawn. White and no picture without settings.
  void GetBackgroundColour(CHtmNode* node, COLORREF* colour, bool* image) const;
  // The 3D edges of a table or cell over `background` (ownBackground: the node has its own).
  void GetEdgeColours(HDC dc, bool ownBackground, COLORREF background, COLORREF borderLight, COLORREF borderDark,
                      COLORREF* light, COLORREF* dark) const;
  // A font for the attribute through the three-entry cache: 3 a hit on the front entry, 2 on
  // another, 1 a new font (the oldest released when all three are used); 0 when none was made.
  // Mode 3 turns the font by the attribute's rotation; kHtmVerticalFormsMode gives the face
  // whose characters take their vertical forms.
  int GetFontObject(const HtmCharAttr& a, int mode, HFONT* out);
  // Raised 3D band of `width` pixels: light top and left, dark right and bottom.
  static void DrawBorder3D(HDC dc, const RECT& r, int width, COLORREF light, COLORREF dark);
  // A block drawn as its object (an image with its border): 1, or 0 when its lines are to be
  // painted. frameArgument: kHtmCurrentFrame or a frame index + 1.
  int DrawObjectBlock(HDC dc, int32_t block, const HtmBlockEntry& e, int frameArgument);
  // The raised frame that marks an object's place while it cannot be drawn.
  void DrawFrame3D(HDC dc, const RECT& r) const;

  // What the painter reads of its control and view; the tests set them.
  const HtmColorSettings* m_pSettings = nullptr;  // null: the built-in colours
  std::function<bool(CHtmNode* link)> m_isVisited;
  CHtmNode* m_pActiveLink = nullptr;
  // The address the left button holds down (the view's): its runs show in the active colour.
  // Only compared, never followed.
  const CHtmLink* m_pPressedLink = nullptr;
  // The frame argument each object was last redrawn with (the view's); null: the current frames.
  const std::map<CHtmNode*, int>* m_pObjectFrames = nullptr;
  COLORREF m_pageBackground = 0xFFFFFF;  // the document's own background colour
  bool m_bBackgroundImageReady = false;   // the document's background picture has arrived
  POINT m_scroll{0, 0};                  // HIMETRIC
  int32_t m_nHimetric100 = 2646;         // HIMETRIC of 100 pixels on the DC
  bool m_bPrinting = false;
  // The print painter's: rules are solid bands, shaded or not.
  bool m_bPaperRules = false;
  CHtmSelection m_selection;
  // The document's link and visited-link colours (0xFFFFFFFF: not set).
  COLORREF m_docLinkColour = 0xFFFFFFFF, m_docVisitedColour = 0xFFFFFFFF;
  // Where runs are drawn; null: the paint's device.
  CHtmRunSurface* m_pSurface = nullptr;

  // ---- the selection and scrolling (positions of one block; scroll values in device pixels)
  CHtmBlockStore& Store() { return store_; }
  // Inverts on `dc` the positions lo..hi of `block` (each end included when its flag says);
  // object items show their own selected state instead.
  void InvertRange(HDC dc, int32_t block, int32_t lo, bool loIncluded, int32_t hi, bool hiIncluded);
  // Marks positions first..last of `line` of `block` for repainting.
  void InvalidateRange(int32_t block, int32_t first, int32_t last, int32_t line);
  int32_t ScrollX() const { return ToDevice(m_scroll.x); }
  int32_t ScrollY() const { return ToDevice(m_scroll.y); }
  void ScrollToPoint(int32_t x, int32_t y);
  void ScrollToLayoutPoint(POINT layout);
  // Scrolling by a bar code (0 line up .. 7 end); *bar in: the thumb's value (0..1000), out:
  // the new one. The answer is old - new position.
  int32_t ScrollVert(int code, int* bar, HDC dc, int32_t amount);
  int32_t ScrollHorz(int code, int* bar, HDC dc, int32_t amount);
  // Scrolls so that positions start..end of `block` come into view.
  void ShowRange(int32_t block, int32_t start, int32_t end);
  // True when the content's bottom lies at least m_nLowerThreshold below the point (device).
  bool IsFarFromEnd(POINT pt, bool otherwise);
  // While a block is painted: a container object is marked drawn (and inverted when selected),
  // a marquee's window goes to the block's place.
  void PlaceObjectWindows(int32_t block, HDC dc);
  // The scroll bars leave these extents out of their page; the line amount of codes 0 and 1
  // (negative: m_nDefaultLine) times the view's line count setting.
  SIZE m_excluded{0, 0};
  int32_t m_nDefaultLine = 16;
  int32_t m_nLineStep = 1;
  int32_t m_nLowerThreshold = 0;
  HWND m_hFrame = nullptr;  // the frame window with the scroll bars (null: the view's parent)
  int m_nBarValue[2] = {0, 0};  // horizontal, vertical: what the bars were last given
  std::vector<int32_t> m_selectedObjects;  // object blocks shown selected by themselves
  std::vector<int32_t> m_drawnContainers;  // container object blocks marked drawn

  // The blink state, and what the last pass drew (for the view and the tests).
  int m_nBlinkPhase = 0;
  bool m_bPageBlinks = false;
  bool m_bBlinkInvalidate = false;
  int m_nRunsDrawn = 0;
  HWND m_hView = nullptr;

  // After scrolling and layout: every plug-in window that can show stands at its block (a
  // full-window one over the whole view) while the block meets the view, and is hidden while
  // it does not.
  void RedrawWindowedObjects(HDC dc);
  // One plug-in or object element's window to its block; 1 when it is shown.
  int PlaceEmbedWindow(CHtmEmbedElement* embed, const HtmBlockEntry* e);
  // An object block's inside, less its spaces, in client pixels.
  RECT InsideSpaces(const HtmBlockEntry& e) const;
  // Layers stand above the page: the walk in table order leaves them and their blocks out and
  // they are painted after it, lowest first. The nearest layer of a block (itself included),
  // kHtmNone for the page's own blocks.
  int32_t LayerOf(int32_t id);
  // Whether a layer shows, its visibility inherited from the layers around it.
  bool LayerShown(int32_t layer);
  // The page's layers, lowest first: by z, then beside their named neighbours.
  std::vector<int32_t> LayerOrder();
  void PaintLayers(HDC dc, const HtmRect& paint, int blinkTick);
  // A layer's background colour over its rectangle; 1 when filled.
  int DrawLayerBackground(HDC dc, const HtmBlockEntry& e);

 private:
  struct FontEntry {
    HtmCharAttr attr;
    int mode;
    pel::gdi::UniqueFont font;
  };
  bool Ignored() const { return m_pSettings && m_pSettings->nonDocColor; }
  void PaintBlockLines(HDC dc, int32_t id, const HtmRect& paint);
  int32_t PaintRun(HDC dc, const HtmLineRecord& line, const HtmLineItem* items, int first, int count, int32_t x,
                   int32_t baseline, const HtmCharAttr& attr, int joins);
  int32_t ScrollAxisBy(bool vertical, int code, int* bar, int32_t amount);
  void PaintRule(CHtmRunSurface& surface, const HtmRect& r, const HtmRuleRecord& rule, int32_t thickness);
  void InvertSelection(HDC dc, const HtmLineItem* items, int first, int count, int32_t x, const HtmLineRecord& line);
  // The client rectangle of a run of the current block's line (block units x to x + width).
  RECT RunBox(int32_t x, int32_t width, const HtmLineRecord& line) const;
  void DrawTableBackground(HDC dc, int32_t tableBlock, const HtmBlockEntry& table);

  CHtmBlockStore& store_;
  std::vector<FontEntry> fonts_;  // most recently used first
};
