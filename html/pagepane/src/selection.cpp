// The selection highlight, range invalidation and scrolling of the view's painter.
#include <algorithm>
#include <cstring>
#include <vector>

#include "pagepane/htmbreak.h"
#include "pagepane/htmframe.h"
#include "pagepane/htmimgelem.h"
#include "pagepane/htmmarquee.h"
#include "pagepane/htmmovie.h"
#include "pagepane/htmnode.h"
#include "pagepane/htmpaint.h"
#include "pagepane/htmview.h"
#include "sundries32/sundries32.h"
#include "textkit/textkit.h"
#include "gdi/owned.h"
#include "user/controls.h"
#include "win32/globalmem.h"
#include "win32/owned.h"
#include "win32/windows.h"

namespace {

constexpr int kBarRange = 1000;
constexpr DWORD kKindContainer = 0x8013;

// The store has one current block that all measuring works on. This guard puts the caller's block
// back on every way out; if none was current, the last one selected stays.
struct KeepBlock {
  explicit KeepBlock(CHtmBlockStore& s) : store(s), id(s.Current()) {}
  ~KeepBlock() {
    if (id != kHtmNone && store.Current() != id) store.SelectBlock(id);
  }
  CHtmBlockStore& store;
  int32_t id;
};

// Each end has its own inclusive flag: lo 3 excluded and hi 7 included accept 4 to 7. MoveEndTo
// relies on this to leave out a cell that is already right.
bool InRange(int32_t p, int32_t lo, bool loIn, int32_t hi, bool hiIn) {
  return (p > lo || (loIn && p == lo)) && (p < hi || (hiIn && p == hi));
}

// Toggling twice restores the list, just as inverting twice restores the pixels.
void Toggle(std::vector<int32_t>& v, int32_t id) {
  auto it = std::find(v.begin(), v.end(), id);
  if (it == v.end()) v.push_back(id); else v.erase(it);
}

}  // namespace

int32_t HtmLastTextPos(CHtmBlockStore& store, int32_t block) {
  // A block of 10 cells gives 8; one with fewer than two cells gives 0 instead of wrapping below
  // zero.
  const DWORD cells = store.GetCellCountOfBlock(block);
  return cells >= 2 ? int32_t(cells - 2) : 0;
}

// ---- the painter's side

void CHtmPainter::InvertRange(HDC dc, int32_t block, int32_t lo, bool loIn, int32_t hi, bool hiIn) {
  // Inverting is its own undo: the same call draws a highlight and removes it. Callers must
  // therefore repeat exactly the range that is on the screen. Without a DC nothing happens, and
  // the list of selected objects stays as it is too.
  if (!dc) return;
  KeepBlock keep(store_);
  if (!store_.SelectBlock(block)) return;
  // A range that starts before the first line's first cell starts on that line.
  int32_t l1 = store_.LineOfPosition(DWORD(std::max(0, lo)));
  const int32_t l2 = store_.LineOfPosition(DWORD(std::max(0, hi)));
  const int32_t lines = store_.CurrentState().terminatingLine;
  if (l2 == kHtmNone) return;
  if (l1 == kHtmNone) l1 = 0;
  const int32_t sx = ScrollX(), sy = ScrollY();
  for (int32_t n = std::max(0, l1); n <= l2 && n < lines; ++n) {
    const HtmLineRecord l = store_.GetLine(DWORD(n));
    int got = 0;
    const HtmLineItem* measured = store_.MeasureLineItems(n, &got);
    if (!measured || got <= 0) continue;
    // The items are copied so that the store calls made while walking them cannot change the list
    // underfoot.
    const std::vector<HtmLineItem> items(measured, measured + got);
    const POINT top = store_.PointToView(l.contentStart, l.top);
    const int32_t boxTop = ToDevice(top.y) - sy, boxBottom = ToDevice(top.y + l.ascent + l.descent) - sy;
    int32_t x = l.contentStart, spanStart = kHtmNone;
    // Runs of highlighted items become one rectangle each: the same pixels the paint pass
    // inverts item by item, as neighbouring items share their edges.
    auto flush = [&](int32_t end) {
      if (spanStart == kHtmNone) return;
      // Both ends are converted from layout units before the scroll offset is taken off, and then
      // ordered, so the rectangle is valid whichever end PointToView puts further left.
      const int32_t left = ToDevice(store_.PointToView(spanStart, 0).x) - sx;
      const int32_t right = ToDevice(store_.PointToView(end, 0).x) - sx;
      const RECT r{std::min(left, right), boxTop, std::max(left, right), boxBottom};
      if (r.right > r.left && r.bottom > r.top) InvertRect(dc, &r);
      spanStart = kHtmNone;
    };
    for (const HtmLineItem& it : items) {
      const int32_t advance = it.width + it.extra;
      if (InRange(it.pos, lo, loIn, hi, hiIn)) {
        // An item with code 7 stands for an object, not text. The run before it is closed and the
        // object's id is toggled; PlaceObjectWindows later inverts the listed containers. Text,
        // object, text thus gives two rectangles.
        if (it.code == 7) {
          flush(x);
          const int32_t object = store_.ObjectAt(DWORD(it.pos));
          if (object != kHtmNone) Toggle(m_selectedObjects, object);
        } else if (spanStart == kHtmNone) {
          spanStart = x;
        }
      } else {
        flush(x);
      }
      x += advance;
    }
    // A run that reaches the end of the line is still open here.
    flush(x);
  }
}

// Covers one line only. Both positions are included and may come in either order: 5 and 3 mark the
// items at 3, 4 and 5.
void CHtmPainter::InvalidateRange(int32_t block, int32_t first, int32_t last, int32_t line) {
  if (!m_hView) return;
  KeepBlock keep(store_);
  if (!store_.SelectBlock(block) || line < 0 || line >= store_.CurrentState().terminatingLine) return;
  const HtmLineRecord l = store_.GetLine(DWORD(line));
  int got = 0;
  const HtmLineItem* items = store_.MeasureLineItems(line, &got);
  if (!items || got <= 0) return;
  const int32_t lo = std::min(first, last), hi = std::max(first, last);
  int32_t x = l.contentStart, from = kHtmNone, to = kHtmNone;
  for (int i = 0; i < got; ++i) {
    const int32_t advance = items[i].width + items[i].extra;
    if (items[i].pos >= lo && items[i].pos <= hi) {
      // The left edge is fixed by the first hit and the right edge follows each later one, so the
      // result is a single rectangle from the first hit to the last.
      if (from == kHtmNone) from = x;
      to = x + advance;
    }
    x += advance;
  }
  if (from == kHtmNone) return;
  const POINT a = store_.PointToView(from, l.top);
  const POINT b = store_.PointToView(to, l.top + l.ascent + l.descent);
  const int32_t sx = ScrollX(), sy = ScrollY();
  // The bottom goes one pixel past the converted edge, so that the row on the edge is repainted as
  // well.
  const RECT r{ToDevice(std::min(a.x, b.x)) - sx, ToDevice(std::min(a.y, b.y)) - sy,
               ToDevice(std::max(a.x, b.x)) - sx, ToDevice(std::max(a.y, b.y)) - sy + 1};
  InvalidateRect(m_hView, &r, TRUE);
}

namespace {

// The windows of marquees and movies whose blocks left the view are hidden; the paint that
// follows a scroll shows and moves those still in it.
void HideObjectWindowsOutside(CHtmPainter& painter, HWND view) {
  if (!view) return;
  RECT client{};
  GetClientRect(view, &client);
  CHtmBlockStore& store = painter.Store();
  const int32_t count = store.Table().Count();
  for (int32_t id = 0; id < count; ++id) {
    HtmBlockEntry e;
    // A block with an unset edge has no place yet, so there is no rectangle to test.
    if (!store.ReadBlockEntry(id, &e) || !e.node || e.placed.left == kHtmNone || e.placed.right == kHtmNone ||
        e.placed.top == kHtmNone || e.placed.bottom == kHtmNone)
      continue;
    auto* image = dynamic_cast<CHtmImageElement*>(e.node);
    if (e.node->m_nKind != CHtmMarqueeElement::kKind && !(image && image->m_pMovie)) continue;
    const RECT r = painter.BlockRectToClient(e.placed);
    RECT meet{};
    // IntersectRect also fails for an empty rectangle, so a window whose block has no area is
    // hidden too.
    if (!IntersectRect(&meet, &client, &r)) e.node->HideControl();
  }
}

}  // namespace

// Takes device pixels measured from the content's corner. The position is clamped, stored in
// layout units and shown on the bars, and the view is repainted only if it really moved.
void CHtmPainter::ScrollToPoint(int32_t x, int32_t y) {
  const SIZE content = store_.GetContentSize();
  const int32_t cw = ToDevice(content.cx), ch = ToDevice(content.cy);
  const int32_t vw = m_nViewWidth, vh = m_nViewHeight;
  // The inner min must come before the max: content of 300 in a view of 500 gives -200, which then
  // becomes 0.
  x = std::max(0, std::min(x, cw - vw));
  y = std::max(0, std::min(y, ch - vh));
  const int32_t oldX = ScrollX(), oldY = ScrollY();
  const int64_t s = m_nHimetric100 > 0 ? m_nHimetric100 : 2646;
  // Pixels become layout units at s/100 each: with s at 2646, 100 pixels are 2646 units. The
  // product is taken in 64 bits, as 32 would overflow at about 811,000 pixels.
  m_scroll = {LONG(int64_t(x) * s / 100), LONG(int64_t(y) * s / 100)};
  // The bars run 0..1000; their page is the visible part of the content.
  auto bar = [&](int32_t pos, int32_t visible, int32_t excluded, int32_t extent, int* page) {
    *page = extent > 0 ? int(std::clamp<int64_t>(int64_t(kBarRange) * (visible - excluded) / extent, 0, kBarRange)) : kBarRange;
    // The value ends at 1000 less the page. For an extent of 2000, 500 visible and nothing
    // excluded, the page is 250 and position 750 gives 750 * 750 / 1500 = 375. The divisor is kept
    // at 1 or more for content that fits.
    return int(int64_t(kBarRange - *page) * pos / std::max(1, extent - visible));
  };
  int pageX = 0, pageY = 0;
  m_nBarValue[0] = bar(x, vw, m_excluded.cx, cw, &pageX);
  m_nBarValue[1] = bar(y, vh, m_excluded.cy, ch, &pageY);
  HWND frame = m_hFrame ? m_hFrame : (m_hView ? GetParent(m_hView) : nullptr);
  // Only bars the frame shows: setting one would show it.
  const LONG style = frame ? GetWindowLongA(frame, GWL_STYLE) : 0;
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, kBarRange, UINT(pageX), m_nBarValue[0], 0};
  if (style & WS_HSCROLL) SetScrollInfo(frame, SB_HORZ, &si, TRUE);
  si.nPage = UINT(pageY);
  si.nPos = m_nBarValue[1];
  if (style & WS_VSCROLL) SetScrollInfo(frame, SB_VERT, &si, TRUE);
  // The order matters: the windows are tested against the new scroll position, then pending damage
  // is replaced by the whole view, and UpdateWindow paints before this returns.
  if ((ScrollX() != oldX || ScrollY() != oldY) && m_hView) {
    HideObjectWindowsOutside(*this, m_hView);
    ValidateRect(m_hView, nullptr);
    InvalidateRect(m_hView, nullptr, TRUE);
    UpdateWindow(m_hView);
  }
}

void CHtmPainter::ScrollToLayoutPoint(POINT layout) { ScrollToPoint(ToDevice(layout.x), ToDevice(layout.y)); }

namespace {

// The new position of one axis for a bar code; *bar gets its bar value.
int32_t ScrollAxis(int code, int* bar, int32_t old, int32_t visible, int32_t extent, int32_t step, int32_t amount) {
  const int32_t max = extent - visible;
  // Content that fits cannot scroll, and the caller's bar value is left alone.
  if (max < 1) return old;
  // The page stops at 999, one short of the range, because the thumb case divides by what remains.
  const int page = extent > 0 ? int(std::clamp<int64_t>(int64_t(kBarRange) * visible / extent, 0, kBarRange - 1)) : 0;
  int32_t pos = old;
  switch (code) {
    // The codes have the values of the Windows SB_ scroll codes. Here amount counts lines; in the
    // two page cases it is the overlap that stays visible, so a view of 400 with amount 20 moves
    // by 380.
    case 0: pos = std::max<int32_t>(0, old - step * amount); break;
    case 1: pos = std::min<int32_t>(max, old + step * amount); break;
    case 2: pos = std::max<int32_t>(0, old - (visible - amount)); break;
    case 3: pos = std::min<int32_t>(max, old + (visible - amount)); break;
    case 4:
    // The reverse of the bar formula: value 375 with page 250 and max 1500 gives 375 * 1500 / 750
    // = 750. A missing bar counts as 0.
    case 5: pos = int32_t(std::clamp<int64_t>(int64_t(bar ? *bar : 0) * max / (kBarRange - page), 0, max)); break;
    case 6: pos = 0; break;
    case 7: pos = max; break;
    default: break;
  }
  // Written for each code, so a thumb value out of range comes back corrected.
  if (bar) *bar = int(int64_t(kBarRange - page) * pos / std::max(1, max));
  return pos;
}

}  // namespace

int32_t CHtmPainter::ScrollVert(int code, int* bar, HDC, int32_t amount) { return ScrollAxisBy(true, code, bar, amount); }
int32_t CHtmPainter::ScrollHorz(int code, int* bar, HDC, int32_t amount) { return ScrollAxisBy(false, code, bar, amount); }

// Only changes the stored scroll position; drawing and the bars are left to the caller. Returns
// old minus new in pixels, which is negative when the view moves down or right.
int32_t CHtmPainter::ScrollAxisBy(bool vertical, int code, int* bar, int32_t amount) {
  const SIZE content = store_.GetContentSize();
  const int32_t extent = ToDevice(vertical ? content.cy : content.cx);
  const int32_t old = vertical ? ScrollY() : ScrollX();
  // A negative amount means the default line count for the two line codes, and no overlap for the
  // rest.
  const int32_t line = amount < 0 ? m_nDefaultLine : amount;
  const int32_t pos = ScrollAxis(code, bar, old, vertical ? m_nViewHeight : m_nViewWidth, extent,
                                 std::max(1, m_nLineStep), code <= 1 ? line : std::max(0, amount));
  // Skipped when nothing moved, since turning pixels back into layout units truncates and could
  // shift the stored value.
  if (pos != old) (vertical ? m_scroll.y : m_scroll.x) = LONG(int64_t(pos) * (m_nHimetric100 > 0 ? m_nHimetric100 : 2646) / 100);
  return old - pos;
}

// Does nothing while both ends are in view. Otherwise one end is picked and ScrollToPoint brings
// it to the middle of the view, as far as its clamping allows.
void CHtmPainter::ShowRange(int32_t block, int32_t start, int32_t end) {
  KeepBlock keep(store_);
  if (!store_.SelectBlock(block)) return;
  auto viewPoint = [&](int32_t pos, POINT* out) {
    int32_t line = store_.LineOfPosition(DWORD(std::max(0, pos)));
    if (line == kHtmNone) line = 0;  // before the first line's first cell
    if (line < 0 || line >= store_.CurrentState().terminatingLine) return false;
    const HtmLineRecord l = store_.GetLine(DWORD(line));
    int got = 0;
    const HtmLineItem* items = store_.MeasureLineItems(line, &got);
    int32_t x = l.contentStart;
    // Adds up the items before pos, which gives the left edge of its cell. Without items the point
    // is the start of the line.
    for (int i = 0; items && i < got && items[i].pos < pos; ++i) x += items[i].width + items[i].extra;
    *out = store_.PointToView(x, l.top);
    return true;
  };
  POINT a{}, b{};
  if (!viewPoint(start, &a) || !viewPoint(end, &b)) return;
  const int64_t s = m_nHimetric100 > 0 ? m_nHimetric100 : 2646;
  // The view's rectangle is turned into layout units because the two points are in them.
  const int32_t vx = int32_t(int64_t(ScrollX()) * s / 100), vy = int32_t(int64_t(ScrollY()) * s / 100);
  const int32_t vw = int32_t(int64_t(m_nViewWidth) * s / 100), vh = int32_t(int64_t(m_nViewHeight) * s / 100);
  // The right and bottom edges do not belong to the view.
  auto inside = [&](POINT p) { return p.x >= vx && p.x < vx + vw && p.y >= vy && p.y < vy + vh; };
  if (inside(a) && inside(b)) return;
  const bool vertVisible = a.y >= vy && b.y < vy + vh;
  POINT target = a;
  // If the rows are visible and the end is off to the right, the end is centred. Otherwise a start
  // off to the left wins, then an end below the view, then a start above it.
  if (vertVisible && b.x >= vx + vw) target = b;
  else if (a.x < vx) target = a;
  else if (b.y >= vy + vh) target = b;
  else if (a.y < vy) target = a;
  const int32_t tx = ToDevice(target.x), ty = ToDevice(target.y);
  int32_t x = tx - m_nViewWidth / 2;
  // When the rows must change too, the view returns to the left edge if the target fits there: in
  // a view of 800, x 500 gives 0, but x 1000 gives 600.
  if (!vertVisible) x = tx < m_nViewWidth ? 0 : x;
  ScrollToPoint(x, ty - m_nViewHeight / 2);
}

bool CHtmPainter::IsFarFromEnd(POINT pt, bool otherwise) {
  // This is the content's bottom in view pixels, the same measure as pt. Content of 2000 scrolled
  // by 1500 ends at 500, so a point at 100 has 400 left below it.
  const int32_t bottom = ToDevice(store_.GetContentSize().cy) - ScrollY();
  return bottom - pt.y >= m_nLowerThreshold ? true : otherwise;
}

void CHtmPainter::PlaceObjectWindows(int32_t block, HDC dc) {
  HtmBlockEntry e;
  if (!store_.ReadBlockEntry(block, &e) || !e.node || e.placed.left == kHtmNone || e.placed.right == kHtmNone ||
      e.placed.bottom == kHtmNone)
    return;
  const RECT r = BlockRectToClient(e.placed);
  RECT clip{}, meet{};
  // GetClipBox returns less than NULLREGION only on failure; an empty clip is caught by
  // IntersectRect. Without a DC the block is handled wherever it lies.
  if (dc && (GetClipBox(dc, &clip) < NULLREGION || !IntersectRect(&meet, &clip, &r))) return;
  // A marquee's or a movie's window stands inside the block's spaces.
  auto* marquee = e.node->m_nKind == CHtmMarqueeElement::kKind ? dynamic_cast<CHtmMarqueeElement*>(e.node) : nullptr;
  auto* image = marquee ? nullptr : dynamic_cast<CHtmImageElement*>(e.node);
  if (marquee) {
    const POINT at{r.left + ToDevice(e.margins.left), r.top + ToDevice(e.margins.top)};
    // Margins larger than the block give a size of 0, not a negative one.
    const SIZE size{std::max<LONG>(0, r.right - ToDevice(e.margins.right) - at.x),
                    std::max<LONG>(0, r.bottom - ToDevice(e.margins.bottom) - at.y)};
    // Moving comes before showing, so the window does not appear at its old place.
    marquee->Move(at, TRUE, size);
    e.node->ShowControl();
    return;
  }
  if (image && image->m_pMovie) {
    // The image's block counts the store's whole pixels; a rounded conversion would lose some.
    const RECT inner = InsideSpaces(e);
    image->m_pMovie->Move({inner.left, inner.top}, TRUE, {inner.right - inner.left, inner.bottom - inner.top});
    e.node->ShowControl();
    return;
  }
  if (e.node->m_nKind == kKindContainer) {
    // A container can be painted many times but is listed once.
    if (std::find(m_drawnContainers.begin(), m_drawnContainers.end(), block) == m_drawnContainers.end())
      m_drawnContainers.push_back(block);
    if (dc && std::find(m_selectedObjects.begin(), m_selectedObjects.end(), block) != m_selectedObjects.end())
      InvertRect(dc, &r);
  }
}

// ---- the selection

void CHtmSelection::Select(int32_t inBlock, int32_t start, int32_t end, CHtmPainter* painter, HDC dc) {
  // The old highlight has to go while block, first and last still describe it.
  if (active) Erase(painter, dc);
  block = inBlock;
  first = start;
  last = end;
  if (painter) {
    CHtmBlockStore& store = painter->Store();
    KeepBlock keep(store);
    // The lines are looked up from the ends in the order given, so firstLine belongs to start even
    // when start is the later position.
    firstLine = store.FindLineOfBlock(inBlock, DWORD(std::max(0, start)));
    lastLine = store.FindLineOfBlock(inBlock, DWORD(std::max(0, end)));
  }
  active = true;
  if (painter) painter->InvertRange(dc, block, std::min(first, last), true, std::max(first, last), true);
}

void CHtmSelection::Erase(CHtmPainter* painter, HDC dc) {
  if (!active) return;
  // Repeats the inversion that drew the highlight. The ends keep their values; only the flags are
  // cleared.
  if (painter) painter->InvertRange(dc, block, std::min(first, last), true, std::max(first, last), true);
  active = false;
  dragging = false;
}

void CHtmSelection::MoveEndTo(int32_t* end, int32_t* endLine, int32_t pos, CHtmPainter* painter, HDC dc) {
  // end must point to this object's first or last, as the other one is taken as the fixed anchor.
  const int32_t anchor = end == &last ? first : last;
  const int32_t old = *end;
  if (painter && active && old != pos) {
    // Both comparisons are needed so that an end resting on the anchor counts as neither side.
    // With anchor 5, moving 8 to 10 inverts 9 and 10, moving 8 to 6 inverts 7 and 8, and moving 2
    // to 4 inverts 2 and 3. The anchor's own cell is never touched on this path.
    if ((old >= anchor) == (pos >= anchor) && (old <= anchor) == (pos <= anchor)) {
      // Same side of the anchor: only the span between the two ends changes.
      if (pos > anchor || old > anchor)
        painter->InvertRange(dc, block, std::min(old, pos), false, std::max(old, pos), true);
      else
        painter->InvertRange(dc, block, std::min(old, pos), true, std::max(old, pos), false);
    } else {
      // The old range is taken off and the new one drawn. With anchor 5, going from 8 to 3 inverts
      // 5 to 8 and then 3 to 5; the anchor is flipped twice and stays highlighted.
      painter->InvertRange(dc, block, std::min(anchor, old), true, std::max(anchor, old), true);
      painter->InvertRange(dc, block, std::min(anchor, pos), true, std::max(anchor, pos), true);
    }
  } else if (painter && !active) {
    // Nothing is on the screen yet, so the full range is drawn, even if the end has not moved.
    painter->InvertRange(dc, block, std::min(anchor, pos), true, std::max(anchor, pos), true);
  }
  *end = pos;
  if (painter) {
    CHtmBlockStore& store = painter->Store();
    KeepBlock keep(store);
    *endLine = store.FindLineOfBlock(block, DWORD(std::max(0, pos)));
  }
  active = true;
}

void CHtmSelection::MoveStart(int32_t pos, CHtmPainter* painter, HDC dc) { MoveEndTo(&first, &firstLine, pos, painter, dc); }
void CHtmSelection::MoveEnd(int32_t pos, CHtmPainter* painter, HDC dc) { MoveEndTo(&last, &lastLine, pos, painter, dc); }

void CHtmSelection::OnMouseMove(int32_t inBlock, int32_t pos, CHtmPainter* painter, HDC dc) {
  // A drag extends the selection only inside the block it began in; entering another block starts
  // afresh there.
  if (active && dragging && inBlock == block) {
    MoveEnd(pos, painter, dc);
    return;
  }
  Select(inBlock, pos, pos, painter, dc);
  // Set after Select, because the Erase inside it clears the flag.
  dragging = true;
}

DWORD CHtmSelection::GetText(CHtmPainter* painter, HGLOBAL* out) const {
  if (out) *out = nullptr;
  if (!painter || !out || !HasSelection(painter)) return 0;
  CHtmBlockStore& store = painter->Store();
  KeepBlock keep(store);
  // The export reports the length first, and CopyExportedText then fetches that same text.
  // Reversed ends are put in order and negative ones become 0.
  const DWORD n = store.ExportRangeText(block, DWORD(std::max(0, std::min(first, last))), DWORD(std::max(0, std::max(first, last))), 3);
  if (n == 0) return 0;
  // Two bytes for each unit and two for the zero at the end, which the zeroed memory supplies: 5
  // units take 12 bytes.
  pel::win32::UniqueGlobal mem(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, SIZE_T(n) * 2 + 2));
  if (!mem) return 0;
  {
    // The inner scope unlocks the memory before the handle is passed on. A failed return frees it
    // through the owner; after release the caller must free it.
    pel::win32::GlobalLockGuard text(mem.get());
    if (!text || store.CopyExportedText(n, text.as<HtmTextUnit>()) != n) return 0;
  }
  *out = mem.release();
  return n;
}

// ---- the view's selection commands

namespace {

constexpr DWORD kKindLineEdit = 0x8009;
constexpr DWORD kKindTextArea = 0x800D;

}  // namespace

CHtmNode* CHtmView::FocusedField() const {
  // Form fields take the focus once they exist; until then no element answers here.
  if (!m_pFocus || (m_pFocus->m_nKind != kKindLineEdit && m_pFocus->m_nKind != kKindTextArea)) return nullptr;
  return m_pFocus;
}

void CHtmView::EraseSelection(HDC dc) {
  if (!m_pDocument) return;
  CHtmPainter& p = Painter();
  m_selection.Erase(&p, dc);
  // The painter holds its own copy of the selection, which has to follow each change or it would
  // go on with the old range.
  p.m_selection = m_selection;
}

int CHtmView::ClearSelection() {
  if (!m_pDocument || m_pDocument->m_store.Root() == kHtmNone) return 0;
  if (FocusedField() && m_hFocusWindow && IsWindow(m_hFocusWindow)) {
    DWORD start = 0, end = 0;
    // The field's own selection collapses to its end, leaving the caret there. The page's
    // selection is erased as well afterwards.
    SendMessageA(m_hFocusWindow, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    SendMessageA(m_hFocusWindow, EM_SETSEL, end, end);
    SendMessageA(m_hFocusWindow, EM_SCROLLCARET, 0, 0);
  }
  // Without a window the DC is null: nothing is inverted, but the selection's state still changes.
  pel::gdi::WindowDC dc(m_hWnd, m_hWnd ? GetDC(m_hWnd) : nullptr);
  EraseSelection(dc.get());
  return 1;
}

int CHtmView::SelectAll() {
  if (!m_pDocument || m_pDocument->m_store.Root() == kHtmNone) return 0;
  CHtmBlockStore& store = m_pDocument->m_store;
  KeepBlock keep(store);
  // Selects within a single block: the current one, or the root if there is none.
  const int32_t block = store.Current() == kHtmNone ? store.Root() : store.Current();
  CHtmPainter& p = Painter();
  pel::gdi::WindowDC dc(m_hWnd, m_hWnd ? GetDC(m_hWnd) : nullptr);
  m_selection.Select(block, 1, HtmLastTextPos(store, block), &p, dc.get());
  p.m_selection = m_selection;
  return 1;
}

HGLOBAL CHtmView::CopyToClipboard() {
  if (!m_pDocument || m_pDocument->m_store.Root() == kHtmNone) return nullptr;
  HGLOBAL selected = nullptr;
  const DWORD n = m_selection.GetText(&Painter(), &selected);
  // Owned at once, so that each return below frees it.
  pel::win32::UniqueGlobal text(selected);
  if (n == 0 || !text) return nullptr;
  // A unit takes at most two bytes in code page 932, and one more holds the zero.
  pel::win32::UniqueGlobal out(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, SIZE_T(n) * 2 + 1));
  if (!out) return nullptr;
  int written = 0;
  {
    pel::win32::GlobalLockGuard units(text.get());
    pel::win32::GlobalLockGuard bytes(out.get());
    if (!bytes) return nullptr;
    char* to = bytes.as<char>();
    if (units) written = TkWideToMultiByte(932, 0, units.as<const WCHAR>(), int(n), to, int(n) * 2 + 1, nullptr, nullptr, 0);
    // The clamp keeps the zero inside the block even for a negative result: with n at 3 the block
    // has 7 bytes and the last index is 6.
    to[std::clamp(written, 0, int(n) * 2)] = 0;
  }
  if (written <= 0) return nullptr;
  // The caller receives the memory and must dispose of it; the clipboard itself is not opened
  // here.
  return out.release();
}

HGLOBAL CHtmView::CopyAllText() {
  if (!m_pDocument || m_pDocument->m_store.Root() == kHtmNone) return nullptr;
  CHtmBlockStore& store = m_pDocument->m_store;
  KeepBlock keep(store);
  // Unlike CopyToClipboard this ignores the selection and takes the text of the whole store.
  const DWORD n = store.ExportAllText(3);
  if (n < 1) return nullptr;
  std::vector<HtmTextUnit> buffer(size_t(n) + 2, 0);
  if (store.CopyExportedText(n, buffer.data()) != n) return nullptr;
  pel::win32::UniqueGlobal out(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, SIZE_T(n) * 2 + 2));
  int written = 0;
  {
    pel::win32::GlobalLockGuard bytes(out.get());
    if (!bytes) return nullptr;
    // The limit passed is two bytes short of the block, so the zeroed tail always ends the string.
    written = SunWideToSjis(reinterpret_cast<const WCHAR*>(buffer.data()), int(n), bytes.as<char>(), int(n) * 2, 0);
  }
  if (written <= 0) return nullptr;
  return out.release();
}
