// The painter: draws the laid-out blocks of a block store into a device context: text lines run
// by run in their link and text colours with decorations and blinking, and tables with their
// backgrounds and 3D borders in the control's edge colours. Layout coordinates are HIMETRIC;
// the painter converts them to device pixels.
#pragma once

#include <functional>
#include <vector>

#include "gdi/gdi.h"
#include "pagepane/api.h"
#include "pagepane/htmblock.h"
#include "pagepane/htmsettings.h"

class CHtmNode;
class CHtmLayout;

// The view's selection as the painter reads it: text positions first..last of one block.
struct CHtmSelection {
  bool active = false;
  int32_t block = kHtmNone;
  int32_t first = 0, last = -1;
  bool Covers(int32_t inBlock, int32_t pos) const {
    return active && inBlock == block && pos >= first && pos <= last;
  }
};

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
  int GetFontObject(const HtmCharAttr& a, int mode, HFONT* out);
  // Raised 3D band of `width` pixels: light top and left, dark right and bottom.
  static void DrawBorder3D(HDC dc, const RECT& r, int width, COLORREF light, COLORREF dark);

  // What the painter reads of its control and view; the tests set them.
  const HtmColorSettings* m_pSettings = nullptr;  // null: the built-in colours
  std::function<bool(CHtmNode* link)> m_isVisited;
  CHtmNode* m_pActiveLink = nullptr;
  COLORREF m_pageBackground = 0xFFFFFF;  // the document's own background colour
  bool m_bBackgroundImageReady = false;   // the document's background picture has arrived
  POINT m_scroll{0, 0};                  // HIMETRIC
  int32_t m_nHimetric100 = 2646;         // HIMETRIC of 100 pixels on the DC
  bool m_bPrinting = false;
  CHtmSelection m_selection;

  // The blink state, and what the last pass drew (for the view and the tests).
  int m_nBlinkPhase = 0;
  bool m_bPageBlinks = false;
  bool m_bBlinkInvalidate = false;
  int m_nRunsDrawn = 0;
  HWND m_hView = nullptr;

 private:
  struct FontEntry {
    HtmCharAttr attr;
    int mode;
    HFONT font;
  };
  bool Ignored() const { return m_pSettings && m_pSettings->nonDocColor; }
  void PaintBlockLines(HDC dc, int32_t id, const HtmRect& paint);
  int32_t PaintRun(HDC dc, const HtmLineRecord& line, const HtmLineItem* items, int first, int count, int32_t x,
                   int32_t baseline, const HtmCharAttr& attr);
  void DrawRule(HDC dc, const RECT& box, const HtmCharAttr& a);
  void InvertSelection(HDC dc, const HtmLineItem* items, int first, int count, int32_t x, const RECT& box);
  void DrawTableBackground(HDC dc, int32_t tableBlock, const HtmBlockEntry& table);

  CHtmBlockStore& store_;
  std::vector<FontEntry> fonts_;  // most recently used first
};
