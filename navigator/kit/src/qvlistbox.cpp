// The list box view's content: items and columns, sorting, the line layout, the painter and the
// scroll bars.
#include "qvkit/qvlistbox.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "gdi/owned.h"
#include "user/controls.h"
#include "user/dialogs.h"
#include "user/user.h"
#include "win32/codepage.h"

namespace {

// Null and empty text both give a fresh one-character buffer holding the terminator, so the result
// can always be read. The caller owns it and frees it with delete[].
WCHAR* Copy(const WCHAR* text) {
  size_t n = 0;
  if (text)
    while (text[n]) ++n;
  WCHAR* out = new WCHAR[n + 1];
  if (n) std::memcpy(out, text, n * sizeof(WCHAR));
  out[n] = 0;
  return out;
}

int Length(const WCHAR* text) {
  int n = 0;
  if (text)
    while (text[n]) ++n;
  return n;
}

// One textkit context serves every list of the process.
HTKCONTEXT g_context = nullptr;
// Counts the living CQvListBoxOwner objects: the first one creates g_context and the last one
// releases it.
int g_owners = 0;

}  // namespace

// ------------------------------------------------------------------------------------- item

CQvListBoxItem::~CQvListBoxItem() {
  // The loop runs over the whole capacity because texts can sit beyond a gap. Deleting the null
  // slots does nothing.
  for (int i = 0; i < capacity; ++i) delete[] texts[i];
  delete[] texts;
}

// Stores its own copy of the text. The array grows by doubling until it has room for slot i and
// one more: with capacity 2 and i = 3 it goes 2, 4, 8, the first size that reaches 5.
void CQvListBoxItem::SetText(const WCHAR* text, int i) {
  if (i < 0) return;
  if (i >= capacity) {
    int grown = capacity ? capacity : 2;
    while (grown < i + 2) grown *= 2;
    // The trailing parentheses zero the new slots. GetTextCount() and ClearSubTexts() take a null
    // as the end of the texts, and line-by-line deletion needs null in unused slots.
    WCHAR** bigger = new WCHAR*[grown]();
    for (int k = 0; k < capacity; ++k) bigger[k] = texts[k];
    delete[] texts;
    texts = bigger;
    capacity = grown;
  }
  delete[] texts[i];
  texts[i] = Copy(text);
}

// Counts up to the first null slot, not the highest one in use: texts in slots 0 and 2 count as 1.
// The capacity test covers an array filled to its end.
int CQvListBoxItem::GetTextCount() const {
  int n = 0;
  while (n < capacity && texts[n]) ++n;
  return n;
}

// Drops the column texts but keeps text 0, the one Compare() sorts by. Each freed slot is set to
// null so that neither SetText() nor the destructor frees it again.
void CQvListBoxItem::ClearSubTexts() {
  for (int i = 1; i < capacity && texts[i]; ++i) {
    delete[] texts[i];
    texts[i] = nullptr;
  }
}

// Returns the earlier flag bit as it stood in the state, so test it against zero and not against
// 1.
int CQvListBoxItem::SetSelectable(int flag) {
  int old = state & QVLI_SELECTABLE;
  state = flag ? state | QVLI_SELECTABLE : state & ~QVLI_SELECTABLE;
  return old;
}

// ------------------------------------------------------------------------------------ owner

CQvListBoxOwner::CQvListBoxOwner() {
  // The counter is tested before it is raised, so only the owner that finds it at zero sets up the
  // context.
  if (g_owners++ == 0) {
    TKSETUP setup;
    TkInitSetup(&setup);
    g_context = TkCreateContext(&setup);
  }
  // Creation can leave this null. SetFont(), MeasureText() and DrawText() check for that and then
  // do nothing or measure 0.
  context_ = g_context;
}

CQvListBoxOwner::~CQvListBoxOwner() {
  // The font was created in the context, so it has to go before the last owner releases that
  // context.
  if (tkFont_) TkReleaseFont(tkFont_);
  if (--g_owners == 0 && g_context) {
    TkReleaseContext(g_context);
    g_context = nullptr;
  }
}

// Maps the view's own indices to system colours: 0 and 1 are plain ground and text, 2 and 3 the
// same for a selected item, 4 greyed text. An index outside 0 to 4 gives the window colour.
COLORREF CQvListBoxOwner::Color(int index) {
  static const int kColors[] = {COLOR_WINDOW, COLOR_WINDOWTEXT, COLOR_HIGHLIGHT, COLOR_HIGHLIGHTTEXT, COLOR_GRAYTEXT};
  return GetSysColor(index >= 0 && index < 5 ? kColors[index] : COLOR_WINDOW);
}

// Keeps the GDI handle without taking ownership and builds a matching textkit font from its
// description. The GDI font serves for row metrics, the textkit font for measuring and drawing
// text.
void CQvListBoxOwner::SetFont(HFONT font) {
  font_ = font;
  LOGFONTA lf{};
  if (!context_ || !font || GetObjectA(font, sizeof(lf), &lf) <= 0) return;
  LOGFONTW w{};
  // LOGFONTA and LOGFONTW have the same layout up to the face name, so everything before it can be
  // copied as bytes. The name itself needs converting from code page 932.
  std::memcpy(&w, &lf, offsetof(LOGFONTA, lfFaceName));
  std::u16string face = pel::cp932::ToUtf16(lf.lfFaceName).value_or(u"");
  // Stops one short of LF_FACESIZE, so the zero from the initialisation of w remains as the
  // terminator of a long name.
  for (size_t i = 0; i < face.size() && i + 1 < LF_FACESIZE; ++i) w.lfFaceName[i] = face[i];
  HTKFONT f = TkCreateFont(context_, &w, 0);
  // The old font is released only once the new one exists. If creation fails, the list goes on
  // drawing with the previous font.
  if (f) {
    if (tkFont_) TkReleaseFont(tkFont_);
    tkFont_ = f;
  }
}

// ------------------------------------------------------------------------------------ model

int CQvListBoxModel::IndexOf(CqvListItem* item) {
  // In sort mode item->index holds the item's id, so the position in the list has to come from
  // sortPosition instead.
  if (!sortMode) return CQvListModel::IndexOf(item);
  if (!item) return -1;
  if (item != renumberAfter_) Renumber();
  return static_cast<CQvListBoxItem*>(item)->sortPosition;
}

// Counterpart of IndexOf(): writes the position to the field that holds it in the present mode,
// which leaves the ids untouched while the list is sorted.
void CQvListBoxModel::SetIndex(CqvListItem* item, int index) {
  if (!item) return;
  if (sortMode)
    static_cast<CQvListBoxItem*>(item)->sortPosition = index;
  else
    item->index = index;
}

void CQvListBoxModel::RemoveItem(CqvListItem* item) {
  if (!item || !item->position) return;
  if (sortMode) {
    // Ids stay a gapless run from 0. Removing id 0 from items with ids 2, 0, 1 leaves 1, 0. This
    // must happen while the item is still linked, before the base class removes it.
    const int id = item->index;
    for (POSITION p = items_.GetHeadPosition(); p;) {
      auto* it = static_cast<CqvListItem*>(items_.GetNext(p));
      if (it->index > id) --it->index;
    }
  }
  CQvListModel::RemoveItem(item);
}

// Gives the pixel width of the text in the textkit font, or 0 when the context, the font, the
// window or the text is missing. The window's device context is released when windowDc goes out of
// scope.
int CQvListBoxModel::MeasureText(const WCHAR* text) {
  auto* box = static_cast<CQvListBoxView*>(view_);
  CQvListBoxOwner* owner = box->Owner();
  if (!owner->TextContext() || !owner->TextFont() || !box->Hwnd() || !text) return 0;
  pel::gdi::WindowDC windowDc(box->Hwnd());
  HDC dc = windowDc.get();
  TkBeginDC(owner->TextContext(), dc);
  HTKFONT old = TkSelectFont(owner->TextContext(), owner->TextFont());
  SIZE size{};
  TkTextExtent(owner->TextContext(), text, Length(text), &size);
  // The previous font goes back in before TkEndDC(), while the context is still bound to the
  // device context.
  TkSelectFont(owner->TextContext(), old);
  TkEndDC(owner->TextContext());
  return size.cx;
}

// The width is the left edge of the rightmost column that has a text, plus that text's width.
// Texts further left are not measured, as each is cut off at the next column anyway.
int CQvListBoxModel::ItemWidth(CQvListBoxItem* item) {
  auto* box = static_cast<CQvListBoxView*>(view_);
  if (!item) return 0;
  int column = 0, left = std::max(0, box->ColumnPixels(0)), largest = -1;
  for (int i = 0; i < box->columnCapacity && box->columns[i] >= 0; ++i) {
    const int pos = box->ColumnPixels(i);
    // Columns need not be in ascending order. With columns at 0, 100 and 60 the third is passed
    // over, because the second already reaches further right.
    if (pos < largest) continue;
    largest = pos;
    if (!item->GetText(i)) break;
    column = i;
    left = pos;
  }
  return left + MeasureText(item->GetText(column));
}

// ----------------------------------------------------------------------------------- layout

CQvListBoxLayout::CQvListBoxLayout(CQvListBoxView* view) : CQvListLayout(view), box_(view) {}

// Throws the old cells away and works out rows and columns from the item area and the font height.
// Callers that want to keep their place take FirstVisible() beforehand and call Refill()
// afterwards.
void CQvListBoxLayout::Recalc() {
  ClearCells();
  if (!box_->Hwnd()) return;
  const int h = box_->FontHeight();
  const RECT area = box_->GetItemArea();
  const int H = area.bottom - area.top, W = area.right - area.left;
  if (h <= 0) return;
  if (fixedRows) {
    // With a fixed row count the height is shared out: 100 pixels and 4 rows give 25 each. If 10
    // rows were asked for and the font needs 12, only 8 rows fit, rows_ becomes 8 and the height
    // 12.
    rowHeight = H / rows_;
    if (rowHeight < h) {
      const int fit = H / h;
      if (fit >= 1) rows_ = fit;
      rowHeight = fit >= 1 ? H / rows_ : 0;
    }
  } else {
    // Here the font sets the row height and the row count follows. 100 pixels at height 12 give 8
    // rows, with 4 pixels left over below them.
    rowHeight = h;
    const int fit = H / h;
    if (fit >= 1)
      rows_ = fit;
    else
      rowHeight = 0;
  }
  columnWidth = W / columns_;
  // A column is kept at least as wide as the font is high, if need be by having fewer columns: 50
  // pixels, 5 columns and a height of 12 end up as 4 columns of 12. When not even one fits, the
  // width becomes 0.
  if (columnWidth < h) {
    const int fit = W / h;
    if (fit < 1) {
      columnWidth = 0;
    } else {
      columns_ = fit;
      columnWidth = W / columns_;
    }
  }
  BuildCells(area, columnWidth, rowHeight);
}

// Adds two things to the base class's scrolling: the owner hears of a new top item, and the
// vertical bar follows. Refill() comes through here too, so re-layouts are reported the same way.
CqvListItem* CQvListBoxLayout::EnsureVisible(CqvListItem* item) {
  CqvListItem* first = CQvListLayout::EnsureVisible(item);
  if (!first) return first;
  // lastTop_ is the item last seen at the top. Comparing with it keeps repeated refills from
  // notifying the owner again for an unchanged top item.
  if (first != lastTop_) {
    lastTop_ = first;
    if (box_->notifyTopItem) box_->Owner()->TopItemChanged(static_cast<CQvListBoxItem*>(first));
  }
  HWND bar = box_->ScrollBars()->GetScrollBar(1);
  const int pos = box_->Position(first);
  if (bar && box_->ScrollBars()->IsShown(1) && GetScrollPos(bar, SB_CTL) != pos) SetScrollPos(bar, SB_CTL, pos, TRUE);
  return first;
}

// The check box takes the strip from the cell's left edge to the first column, moved along with
// horizontal scrolling. With a first column at 14 and hOffset -10, a cell at 0 gives -10 to 4.
// Without an item or a check mode the rectangle is empty.
RECT CQvListBoxLayout::CheckBoxRectOfCell(const QvListCell* cell) {
  RECT r{};
  if (!cell || !cell->item || !box_->CheckMode()) return r;
  const int c0 = std::max(0, box_->ColumnPixels(0));
  return {cell->rect.left + box_->hOffset, cell->rect.top, cell->rect.left + c0 + box_->hOffset, cell->rect.bottom};
}

RECT CQvListBoxLayout::CheckBoxRectOfItem(CqvListItem* item) {
  const int n = FindCellOfItem(item);
  return n < 0 ? RECT{} : CheckBoxRectOfCell(GetCell(n));
}

// ---------------------------------------------------------------------------------- painter

CQvListBoxPainter::CQvListBoxPainter(CQvListBoxView* view) : CQvListPainter(view), box_(view) {}

// Draws one run of text through textkit with the given colours. Every setting changed on the
// shared context is saved first and put back in reverse order before TkEndDC(), since all lists of
// the process use that context.
void CQvListBoxPainter::DrawText(HDC dc, const WCHAR* text, int x, int y, COLORREF back, COLORREF fore) {
  const int n = Length(text);
  CQvListBoxOwner* owner = box_->Owner();
  HTKCONTEXT tk = owner->TextContext();
  if (!n || !tk || !owner->TextFont()) return;
  TkBeginDC(tk, dc);
  HTKFONT font = TkSelectFont(tk, owner->TextFont());
  COLORREF oldBack = TkSetBkColor(tk, back);
  COLORREF oldFore = TkSetTextColor(tk, fore);
  int mode = TkSetBkMode(tk, TK_OPAQUE);
  DWORD drawFlags = TkGetDrawFlags(tk);
  TkSetDrawFlags(tk, 0);
  TkDrawRun(tk, x, y, text, n, nullptr);
  TkSetDrawFlags(tk, drawFlags);
  TkSetBkMode(tk, mode);
  TkSetTextColor(tk, oldFore);
  TkSetBkColor(tk, oldBack);
  TkSelectFont(tk, font);
  TkEndDC(tk);
}

void CQvListBoxPainter::DrawTick(HDC dc, const RECT& box, bool selectable) {
  const COLORREF color = GetSysColor(selectable ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
  pel::gdi::UniquePen pen(CreatePen(PS_SOLID, 1, color));
  pel::gdi::UniqueBrush brush(CreateSolidBrush(color));
  HGDIOBJ oldPen = SelectObject(dc, pen.get());
  HGDIOBJ oldBrush = SelectObject(dc, brush.get());
  // LineTo() leaves out the end point, so a segment from y to y + 3 colours three pixels.
  auto segment = [&](int x1, int y1, int x2, int y2) {
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
  };
  // The box includes its right and bottom pixels, hence the + 1.
  const int width = box.right - box.left + 1, height = box.bottom - box.top + 1;
  // From 10 pixels up the tick has a fixed size and is centred: three columns going down, then
  // four going up, each three pixels high. At width 12 L lies 2 pixels inside the left edge.
  // Smaller boxes get a tick fitted to their inner rectangle.
  if (width >= 10) {
    const int L = box.left + (width - 9) / 2 + 1, T = box.top + (height - 9) / 2 + 1;
    for (int i = 0; i < 3; ++i) segment(L + 1 + i, T + 3 + i, L + 1 + i, T + 6 + i);
    for (int i = 0; i < 4; ++i) segment(L + 4 + i, T + 4 - i, L + 4 + i, T + 7 - i);
  } else {
    const RECT in{box.left + 1, box.top + 1, box.right - 1, box.bottom - 1};
    const int M = in.top + (in.bottom - in.top) / 2;
    segment(in.left + 1, M + 1, in.left + 1, in.bottom);
    segment(in.left + 2, M + 2, in.left + 2, in.bottom + 1);
    for (int i = 0; i < 3 && in.left + i + 3 <= in.right; ++i) segment(in.left + i + 3, M - i + 1, in.left + i + 3, in.bottom - i);
  }
  // A GDI object must not be deleted while it is selected, so the old brush and pen go back before
  // the owning handles end with the function.
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
}

// Centres a square in the strip from CheckBoxRectOfCell(). A strip of 0, 0, 16, 20 gives a = 14
// and y = 3, so b is 1, 2, 16, 17, with the right and bottom values being the last pixels of the
// frame.
void CQvListBoxPainter::DrawCheckBox(HDC dc, const RECT& area, CQvListBoxItem* item) {
  const int a = area.right - area.left - 2;
  const int y = area.top + (area.bottom - area.top - a) / 2;
  // Nothing is drawn when the strip leaves no room for a box or when the box would start above the
  // view's first pixel row.
  if (a <= 0 || y < 1) return;
  const RECT b{area.left + 1, y - 1, area.right, y + a};
  const COLORREF ground = box_->Color(0);
  QvListFillSolid(dc, {area.left, area.top, area.right, b.top}, ground);
  QvListFillSolid(dc, {area.left, b.bottom, area.right, area.bottom}, ground);
  QvListFillSolid(dc, {area.left, b.top, b.left, b.bottom}, ground);
  QvListFillSolid(dc, {b.right, b.top, area.right, b.bottom}, ground);
  const COLORREF back = GetBkColor(dc);
  QvListFillSolid(dc, {b.left + 1, b.top + 1, b.right, b.bottom}, GetSysColor(COLOR_WINDOW));
  if (item->state & QVLI_CHECKED) DrawTick(dc, b, (item->state & QVLI_SELECTABLE) != 0);
  // The rectangle for the frame excludes its right and bottom edge, so b grows by one to bring its
  // last pixels in.
  QvListDraw3dRect(dc, {b.left, b.top, b.right + 1, b.bottom + 1}, GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_BTNFACE));
  SetBkColor(dc, back);
}

// Paints ground, check box and column texts of one item into its cell; an item without a cell is
// skipped. The device context must already have the list's font selected, as Paint() sees to.
void CQvListBoxPainter::DrawItem(HDC dc, CqvListItem* base) {
  auto* item = static_cast<CQvListBoxItem*>(base);
  CQvListLayout* layout = box_->Layout();
  const int n = layout->FindCellOfItem(item);
  if (n < 0) return;
  const RECT cell = layout->GetCell(n)->rect;
  RECT painting;
  // The clip box limits which columns get drawn and is set again at the end. If it can't be read
  // or is empty, the whole cell stands in for it.
  if (GetClipBox(dc, &painting) == RGN_ERROR || painting.right <= painting.left) painting = cell;
  // Both are indices for Color(). A disabled view or an unselectable item is greyed even when
  // selected. Otherwise mode 2 goes by each item's own selected bit, and the other modes highlight
  // the current item while QVLB_SHOWSEL is set.
  int back = 0, fore = 1;
  const int mode = box_->CheckMode();
  if (!box_->Enabled() || !(item->state & QVLI_SELECTABLE)) {
    fore = 4;
  } else if ((mode != 2 && item == box_->Current() && (box_->flags & QVLB_SHOWSEL)) ||
             (mode == 2 && (item->state & QVLI_SELECTED))) {
    back = 2, fore = 3;
  }
  RECT text = cell;
  // Distance from the cell's edge to the first column after scrolling. Once it is 0 or less the
  // check box has left the view, and the ground fill covers the whole cell.
  const int d = std::max(0, box_->ColumnPixels(0)) + box_->hOffset;
  if (d > 0 && mode) {
    DrawCheckBox(dc, layout->GetCell(n) ? static_cast<CQvListBoxLayout*>(layout)->CheckBoxRectOfCell(layout->GetCell(n)) : RECT{}, item);
    // The box's frame reaches one pixel past the strip, so the ground starts after that pixel and
    // does not paint over it.
    text.left = cell.left + d + 1;
  }
  QvListFillSolid(dc, text, box_->Color(back));
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  // Centres the line: a 16 pixel font in a 20 pixel cell starts 2 pixels down.
  const int y = cell.top + (cell.bottom - cell.top - tm.tmHeight) / 2;
  const int count = box_->ColumnCount();
  for (int i = 0; i < count; ++i) {
    const int left = box_->ColumnPixels(i);
    if (left < 0) continue;
    // A column ends at the nearest column to its right, whatever order they were set in. With
    // columns at 0, 120 and 60 the first ends at 60, the third at 120 and the second at the cell's
    // edge.
    int right = cell.right - cell.left;
    for (int k = 0; k < count; ++k) {
      const int other = box_->ColumnPixels(k);
      if (k != i && other > left && other < right) right = other;
    }
    RECT col{cell.left + left, cell.top, cell.left + right, cell.bottom};
    if (mode) col.left += 2;
    // Inner columns move as a whole when scrolled. A column that runs to the cell's edge moves
    // only its left side, so the space freed on the right shows more of its text: 120 to 200 at
    // hOffset -50 becomes 70 to 200.
    if (col.right < cell.right) {
      OffsetRect(&col, box_->hOffset, 0);
    } else {
      col.left += box_->hOffset;
    }
    RECT meet;
    if (!IntersectRect(&meet, &col, &painting) || i >= item->GetTextCount()) continue;
    // Clipping to the column keeps a long text from running into its neighbour.
    SetClip(dc, &meet);
    DrawText(dc, item->GetText(i), col.left, y, box_->Color(back), box_->Color(fore));
  }
  SetClip(dc, &painting);
}

// The mark leaves out the check box strip and starts at the first column. DrawFocusRect() works by
// XOR, so drawing it twice on the same pixels removes it; the item must be freshly painted
// underneath.
void CQvListBoxPainter::DrawFocus(HDC dc, CqvListItem* item) {
  const int n = box_->Layout()->FindCellOfItem(item);
  if (n < 0) return;
  RECT r = box_->Layout()->GetCell(n)->rect;
  const int d = std::max(0, box_->ColumnPixels(0)) + box_->hOffset;
  if (d > 0) r.left += d + (box_->CheckMode() ? 1 : 0);
  const COLORREF fore = SetTextColor(dc, RGB(0, 0, 0));
  const COLORREF back = SetBkColor(dc, RGB(255, 255, 255));
  DrawFocusRect(dc, &r);
  SetTextColor(dc, fore);
  SetBkColor(dc, back);
}

// ------------------------------------------------------------------------------ scroll bars

CQvListBoxScrollBars::CQvListBoxScrollBars(CQvListBoxView* view) : CQvScrollBarPair(view), box_(view) {}

// Carries out one scroll step. Vertical steps move the first visible item, horizontal ones move
// hOffset, which is 0 or negative. Steps without a case here go to the base class.
void CQvListBoxScrollBars::Scroll(QvScrollStep what, int position) {
  switch (what) {
    case QvScrollStep::kLineDown: {
      CQvListLayout* layout = box_->Layout();
      QvListCell* last = layout->LastCell();
      // An empty last cell means the end of the list is already in view.
      if (!last || !last->item) return;
      if (!layout->GetItemDown(last->item) && last->item == box_->Model()->GetTailItem()) return;
      if (layout->ScrollDownRows(1)) box_->Painter()->ScrollContentUp(last->rect.bottom - last->rect.top, TRUE);
      return;
    }
    case QvScrollStep::kPageDown: PageDownByRow(); return;
    case QvScrollStep::kPageUp: {
      CQvListLayout* layout = box_->Layout();
      CqvListItem* F = layout->FirstVisible();
      if (!F) return;
      const int f = box_->Position(F), K = layout->GetColumns(), R = layout->GetRows();
      // Paging up goes back by all rows but one, so the old top row stays visible: with 1 column,
      // 10 rows and first position 25 it goes to 16, and from 5 it goes to 0. With a single row
      // that would be no movement, so it goes back one full row.
      if (R < 2) {
        if (f >= K) ScrollTo(box_->ItemAt(f - K));
        return;
      }
      const int to = f < (R - 1) * K ? 0 : f - (R - 1) * K;
      if (to != f) ScrollTo(box_->ItemAt(to));
      return;
    }
    case QvScrollStep::kThumb: ThumbToRow(position, box_->BoxLayout()->rowHeight); return;
    case QvScrollStep::kLineRight: box_->ScrollPictureRight(); return;
    case QvScrollStep::kLineLeft: box_->ScrollPictureLeft(); return;
    case QvScrollStep::kPageRight: {
      const RECT A = box_->GetItemArea();
      // A fifth of the width stays in view as overlap. With width 200 and content 500 the first
      // page moves by 160. The second would pass the end, so it moves 140 and stops at offset
      // -300, where the content's right edge meets the area's.
      const int w = A.right - A.left, step = std::max(0, w / 5), E = box_->contentWidth, o = box_->hOffset;
      int amount = w - step;
      if (w * 2 - step - o >= E) amount = E + A.left + o - A.right;
      if (amount <= 0) return;
      box_->SetScrollOffset(o - amount);
      return;
    }
    case QvScrollStep::kPageLeft: {
      const RECT A = box_->GetItemArea();
      const int w = A.right - A.left, step = std::max(0, w / 5), o = box_->hOffset;
      // Limited to what is scrolled off on the left, so the offset ends at 0: from -300 pages of
      // 160 lead to -140 and then to 0.
      const int amount = std::min(-o, w - step);
      if (amount <= 0) return;
      box_->SetScrollOffset(o + amount);
      return;
    }
    case QvScrollStep::kHThumb: {
      const int n = position;
      const int old = box_->hOffset;
      if (-n == old || n < 0) return;
      // The offset is set here and not through SetScrollOffset(), because that would invalidate
      // the whole item area, while ScrollCells() moves what is there by the difference. From -20
      // to thumb position 50 that is 30 pixels.
      box_->hOffset = -n;
      if (horizontal_) SetScrollPos(horizontal_, SB_CTL, n, TRUE);
      box_->Painter()->ScrollCells(old + n, 0, TRUE);
      return;
    }
    default: CQvScrollBarPair::Scroll(what, position); return;
  }
}

// ------------------------------------------------------------------------------------- view

CQvListBoxView::CQvListBoxView(HWND control, CQvListBoxOwner* owner) : CQvListView(control), owner_(owner) {
  model_ = new CQvListBoxModel(this);
  layout_ = new CQvListBoxLayout(this);
  painter_ = new CQvListBoxPainter(this);
  scrollBars_ = new CQvListBoxScrollBars(this);
  columnCapacity = 2;
  // One column at position 0. A -1 marks the end of the columns.
  columns = new int[2]{0, -1};
}

CQvListBoxView::~CQvListBoxView() {
  OnCancel();
  delete[] columns;
  delete[] emptyText;
}

// Measures with the owner's font, or with whatever the window's device context holds if the owner
// has none. Without a window it gives 0, which makes Recalc() build no cells.
int CQvListBoxView::FontHeight() const {
  if (!hwnd_) return 0;
  pel::gdi::WindowDC windowDc(hwnd_);
  HDC dc = windowDc.get();
  HGDIOBJ old = owner_->Font() ? SelectObject(dc, owner_->Font()) : nullptr;
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  if (old) SelectObject(dc, old);
  return tm.tmHeight;
}

int CQvListBoxView::CheckBoxWidth() const { return CheckMode() && hwnd_ ? FontHeight() - 2 : 0; }

// Turns a column's dialog units into pixels and adds the check box width, so every column moves
// right when check boxes are on. It returns -1 for an unset column or when there is no parent
// window to convert against.
int CQvListBoxView::ColumnPixels(int i) const {
  if (i < 0 || i >= columnCapacity || columns[i] < 0) return -1;
  HWND parent = hwnd_ ? GetParent(hwnd_) : nullptr;
  if (!parent) return -1;
  RECT r{columns[i], 0, columns[i], 0};
  if (!MapDialogRect(parent, &r)) {
    // A parent that is not a dialog: the system's dialog units.
    const int baseX = LOWORD(GetDialogBaseUnits());
    // Four horizontal dialog units make one base width, and adding 2 rounds to the nearest pixel:
    // 10 units at a base of 7 are 17.5 and give 18.
    r.left = (columns[i] * baseX + 2) / 4;
  }
  return CheckBoxWidth() + r.left;
}

// Stops at the first -1, so a column set beyond a gap is not counted until the gap is filled.
int CQvListBoxView::ColumnCount() const {
  int n = 0;
  while (n < columnCapacity && columns[n] >= 0) ++n;
  return n;
}

void CQvListBoxView::SetColumnPos(int dialogUnits, int column) {
  if (dialogUnits < 0 || column < 0) return;
  // Growth leaves at least one slot after the new column, so the last slot stays -1 and the list
  // keeps its end mark. Column 1 with capacity 2 already grows the array to 4.
  if (column + 2 > columnCapacity) {
    int grown = std::max(1, columnCapacity);
    while (grown < column + 2) grown *= 2;
    int* bigger = new int[grown];
    std::fill(bigger, bigger + grown, -1);
    std::copy(columns, columns + columnCapacity, bigger);
    delete[] columns;
    columns = bigger;
    columnCapacity = grown;
  }
  columns[column] = dialogUnits;
  InvalidateItemArea(TRUE);
}

// Column 0 keeps its position and its texts; all further columns go, together with the items'
// texts for them.
void CQvListBoxView::ResetColumns() {
  for (int i = 1; i < columnCapacity; ++i) columns[i] = -1;
  for (CqvListItem* it = model_->GetHeadItem(); it;) {
    static_cast<CQvListBoxItem*>(it)->ClearSubTexts();
    it = model_->GetNextItem(it);
    // The list is a ring: after the tail GetNextItem() gives the head again, so the walk has to
    // end there.
    if (it == model_->GetHeadItem()) break;
  }
}

// Null takes the text away. A repaint is asked for only when the list is empty, the one state in
// which the text shows.
void CQvListBoxView::SetEmptyText(const WCHAR* text) {
  delete[] emptyText;
  emptyText = text ? Copy(text) : nullptr;
  if (!Count()) InvalidateItemArea(TRUE);
}

// Only records the mode: 0 unsorted, 1 ascending, 2 descending. Existing items keep their order
// until Sort() is called.
void CQvListBoxView::SetSortMode(int mode) {
  if (mode < 0 || mode > 2) return;
  flags = (flags & ~QVLB_SORTMASK) | mode;
}

void CQvListBoxView::SetCheckMode(int mode) {
  if (mode < 0 || mode > 3) return;
  const bool had = CheckMode() != 0;
  flags = (flags & ~QVLB_CHECKMASK) | (mode << 2);
  // Switching between two modes that both show check boxes changes no widths. The flags must be
  // set before this call, since ApplyCheckBoxWidth() reads the new mode from them.
  if (had != (mode != 0)) ApplyCheckBoxWidth();
}

void CQvListBoxView::ApplyCheckBoxWidth() {
  const int before = contentWidth;
  const int box = std::max(0, FontHeight() - 2) + 2;
  if (CheckMode()) {
    if (flags & QVLB_AUTOEXTENT) contentWidth += box;
  } else {
    // Without check boxes the columns move left until the first is at 0: 14 and 80 become 0 and
    // 66. The distance is copied first because the loop changes columns[0] itself.
    const int d = columns[0];
    for (int i = 0; i < columnCapacity; ++i)
      if (columns[i] >= 0) columns[i] -= d;
    if (flags & QVLB_AUTOEXTENT) contentWidth = std::max(0, contentWidth - box);
  }
  InvalidateItemArea(TRUE);
  if (contentWidth != before) {
    UpdateHScroll();
    scrollBars_->Reposition();
  }
}

// Compares text 0 by UTF-16 code units, with no regard to case or language. A missing text counts
// as empty, and a text comes after its own beginning, so "ab" precedes "abc". Mode 2 turns the
// result round.
int CQvListBoxView::Compare(CQvListBoxItem* a, CQvListBoxItem* b) const {
  const int mode = SortMode();
  if (!mode) return 0;
  const WCHAR* x = a->GetText(0);
  const WCHAR* y = b->GetText(0);
  if (!x) x = u"";
  if (!y) y = u"";
  int c = 0;
  for (;; ++x, ++y) {
    if (*x != *y) {
      c = *x < *y ? -1 : 1;
      break;
    }
    if (!*x) break;
  }
  return mode == 2 ? -c : c;
}

// Fills the cells again from the given item, or from the head if none is given. For an empty list
// the cells are cleared, so none keeps a pointer to a removed item.
void CQvListBoxView::Refill(CqvListItem* first) {
  if (!layout_->HasCells()) return;
  if (!first) first = model_->GetHeadItem();
  if (first)
    layout_->EnsureVisible(first);
  else
    for (int i = 0; i < layout_->GetCellCount(); ++i) layout_->GetCell(i)->item = nullptr;
}

// The model switches between base indices and sort positions; going sorted, the positions start
// from the present order.
static void UseSortMode(CQvListBoxModel* model, int mode) {
  if (model->sortMode == mode) return;
  // Positions are brought up to date under the old mode first. Going sorted, the indices left by
  // this become the items' ids.
  model->Renumber();
  if (!model->sortMode) {
    int i = 0;
    // Runs by count, since the ring of items has no null at its end.
    for (CqvListItem* it = model->GetHeadItem(); i < model->GetCount(); it = model->GetNextItem(it))
      static_cast<CQvListBoxItem*>(it)->sortPosition = i++;
  }
  model->SetSortMode(mode);
}

// Common last step of every insertion: refills the page if the new item falls on it, widens the
// content if needed and updates the bar. The item must be linked and have its id by now.
void CQvListBoxView::AfterInsert(CQvListBoxItem* item) {
  const int pos = Position(item);
  CqvListItem* first = layout_->FirstVisible();
  if (layout_->HasCells()) {
    if (first) {
      // The page's first position as it was: the first item moved on when the new one went in
      // before it.
      const int after = Position(first);
      const int f = pos < after ? after - 1 : after;
      // If the page began at 10 with ten cells, an insertion at 3 leaves its items as they are and
      // needs no refill. An insertion at 10 pushes the first item to 11, and refilling from 10
      // brings the new one in.
      if (pos >= f && pos < f + layout_->GetCellCount()) Refill(ItemAt(f));
    } else if (Count() == 1) {
      Refill(item);
    }
  }
  if (flags & QVLB_AUTOEXTENT) {
    const int w = BoxModel()->ItemWidth(item);
    if (w > contentWidth) SetContentWidth(w);
  }
  UpdateVScroll();
  InvalidateItemArea(TRUE);
}

void CQvListBoxView::Append(CQvListBoxItem* item) {
  if (!item) return;
  model_->AddItem(item);
  // The item goes to the end of the list in either mode. In sort mode it also needs an id, the
  // next free one, which is the count after adding minus one.
  if (BoxModel()->sortMode) item->index = Count() - 1;
  AfterInsert(item);
}

// Walks to the first item that does not sort before the new one and links in front of it, so among
// equal texts the newest comes first. The list must already be in the order of the current mode.
void CQvListBoxView::LinkInOrder(CQvListBoxItem* item) {
  CqvListItem* head = model_->GetHeadItem();
  CqvListItem* walk = head;
  while (walk && Compare(item, static_cast<CQvListBoxItem*>(walk)) > 0) {
    walk = model_->GetNextItem(walk);
    // Coming back to the head means every item sorts before the new one, which then goes to the
    // end.
    if (walk == head) walk = nullptr;
  }
  if (walk)
    model_->InsertBefore(walk, item);
  else
    model_->AddItem(item);
}

// Brings the model's mode in line with the view's flags before anything is linked. The id records
// the order of arrival and lets Sort() restore it later.
void CQvListBoxView::AddSorted(CQvListBoxItem* item) {
  if (!item) return;
  UseSortMode(BoxModel(), SortMode());
  if (!SortMode()) {
    Append(item);
    return;
  }
  LinkInOrder(item);
  item->index = Count() - 1;
  AfterInsert(item);
}

// Places the item at an exact position whatever the sort order. A position equal to the count
// appends; anything outside 0 to the count returns 0 and leaves the item unlinked.
int CQvListBoxView::InsertAt(CQvListBoxItem* item, int position) {
  if (!item || position < 0 || position > Count()) return 0;
  if (position == Count())
    model_->AddItem(item);
  else
    model_->InsertBefore(model_->GetItemAt(position), item);
  if (BoxModel()->sortMode) item->index = Count() - 1;
  AfterInsert(item);
  return 1;
}

void CQvListBoxView::InsertSorted(CQvListBoxItem* item, int id) {
  if (!item) return;
  if (id < 0 || id > Count()) {
    AddSorted(item);
    return;
  }
  UseSortMode(BoxModel(), SortMode());
  for (CqvListItem* it = model_->GetHeadItem(); it;) {
    // Makes room for the new id: inserting id 1 among 0, 1, 2 leaves 0, 2, 3 for the old items.
    // This comes before linking so that the new item is not raised as well.
    if (it->index >= id) ++it->index;
    it = model_->GetNextItem(it);
    if (it == model_->GetHeadItem()) break;
  }
  LinkInOrder(item);
  item->index = id;
  AfterInsert(item);
}

// Clears the view's own pointers to an item that is about to leave. If lastTop_ were kept, a later
// item at the same address would pass for the old top item and go unreported.
void CQvListBoxView::ForgetItem(CQvListBoxItem* item) {
  if (item->state & QVLI_SELECTED) {
    POSITION p = selected.Find(item);
    if (p) selected.RemoveAt(p);
  }
  if (anchor == item) anchor = nullptr;
  if (extent == item) extent = nullptr;
  if (BoxLayout()->lastTop_ == item) BoxLayout()->lastTop_ = nullptr;
}

void CQvListBoxView::RemoveItem(CQvListBoxItem* item) {
  if (!item || !item->position) return;
  if (Count() == 1) {
    ResetContent();
    return;
  }
  // Gives the next item, or the previous one for the tail, where the ring would lead back to the
  // head. It needs at least two items, which the check for a single item above ensures.
  auto neighbour = [&](CqvListItem* it) {
    CqvListItem* next = model_->GetNextItem(it);
    return next == model_->GetHeadItem() ? model_->GetPrevItem(it) : next;
  };
  if (current_ == item) current_ = neighbour(item);
  CqvListItem* first = layout_->FirstVisible();
  if (first == item) first = neighbour(item);
  const int firstPos = first ? Position(first) : 0;
  // Measured while the item still has its texts. Only when it was at least as wide as the content
  // can the width shrink, and only then are all remaining items measured again.
  const bool widest = (flags & QVLB_AUTOEXTENT) && BoxModel()->ItemWidth(item) >= contentWidth;
  ForgetItem(item);
  model_->RemoveItem(item);
  Refill(first ? first : ItemAt(std::min(firstPos, Count() - 1)));
  if (widest) {
    int w = 0;
    for (int i = 0; i < Count(); ++i) w = std::max(w, BoxModel()->ItemWidth(ItemAt(i)));
    contentWidth = w;
  }
  UpdateVScroll();
  if (flags & QVLB_HSCROLL) UpdateHScroll();
  InvalidateItemArea(TRUE);
}

// Empties the list and returns scrolling, columns and selection to their start. The columns' texts
// and all pointers to items are cleared while the items still exist, before RemoveAll().
void CQvListBoxView::ResetContent() {
  OnCancel();
  hOffset = 0;
  contentWidth = 0;
  flags &= ~QVLB_SHOWSEL;
  ResetColumns();
  selected.RemoveAll();
  anchor = extent = nullptr;
  model_->RemoveAll();
  // Marks the order as unsorted, so the next Sort() does a full sort and not a reversal or
  // nothing.
  BoxModel()->appliedOrder = 0;
  current_ = nullptr;
  // Read before the bars are hidden, because afterwards it would no longer tell whether they need
  // repositioning.
  const int shown = scrollBars_->Shown();
  scrollBars_->Show(1, 0);
  UpdateHScroll();
  if (shown) scrollBars_->Reposition();
  BoxLayout()->lastTop_ = nullptr;
  if (notifyTopItem) owner_->TopItemChanged(nullptr);
  // Comes after the bars are hidden, so the new cells can use the space they took.
  layout_->Recalc();
  InvalidateItemArea(TRUE);
}

// Gathers the items in a vector, orders it, then relinks them all. Between the two sorted modes a
// reversal is enough, and with the mode already applied nothing is done. Mode 0 brings back the
// order of the ids.
void CQvListBoxView::Sort() {
  const int mode = SortMode();
  const int n = Count();
  const int firstPos = layout_->FirstVisible() ? Position(layout_->FirstVisible()) : 0;
  // Walked, not indexed: indices change meaning with the mode.
  std::vector<CQvListBoxItem*> order;
  order.reserve(n);
  for (CqvListItem* it = model_->GetHeadItem(); static_cast<int>(order.size()) < n; it = model_->GetNextItem(it))
    order.push_back(static_cast<CQvListBoxItem*>(it));
  UseSortMode(BoxModel(), mode);
  const int applied = BoxModel()->appliedOrder;
  if (mode) {
    if (applied == 0) {
      // Hoare partitioning around the middle element; recursion on the left, a loop on the right.
      auto sort = [&](auto&& self, int lo, int hi) -> void {
        while (lo < hi) {
          // Rounding the middle down keeps j below hi after partitioning, so both parts are
          // smaller than the whole and the loop ends. Items with equal texts may change places.
          CQvListBoxItem* pivot = order[lo + (hi - lo) / 2];
          int i = lo - 1, j = hi + 1;
          for (;;) {
            do ++i;
            while (Compare(order[i], pivot) < 0);
            do --j;
            while (Compare(order[j], pivot) > 0);
            if (i >= j) break;
            std::swap(order[i], order[j]);
          }
          self(self, lo, j);
          lo = j + 1;
        }
      };
      if (n > 1) sort(sort, 0, n - 1);
    } else if (applied != mode) {
      std::reverse(order.begin(), order.end());
    } else {
      return;
    }
  } else {
    std::vector<CQvListBoxItem*> slots(n, nullptr);
    for (CQvListBoxItem* it : order) {
      // The ids must fill 0 to n - 1 exactly once. On a gap, a duplicate or a value out of range
      // the links stay as they are.
      if (it->index < 0 || it->index >= n || slots[it->index]) return;
      slots[it->index] = it;
    }
    order.swap(slots);
  }
  // The items live on in the vector while the list is taken apart. Each is then appended and
  // numbered in turn; SetIndex() picks the field by mode, so UseSortMode() has to come first.
  model_->DetachAll();
  for (int i = 0; i < n; ++i) {
    model_->AppendNode(order[i]);
    model_->SetIndex(order[i], i);
  }
  BoxModel()->appliedOrder = mode;
  // The page stays at the same position, not at the same item, which may now be elsewhere.
  Refill(ItemAt(std::min(firstPos, n - 1)));
  InvalidateItemArea(TRUE);
}

int CQvListBoxView::GetItemIdAt(int position) {
  CqvListItem* it = model_->GetItemAt(position);
  return it ? it->index : -1;
}

// Unsorted, the id is the position. Sorted, the items are searched one after another, so each
// lookup takes time in proportion to the count.
CQvListBoxItem* CQvListBoxView::ItemOfId(int id) {
  if (id < 0 || id >= Count()) return nullptr;
  if (!BoxModel()->sortMode) return ItemAt(id);
  for (int i = 0; i < Count(); ++i)
    if (ItemAt(i)->index == id) return ItemAt(i);
  return nullptr;
}

int CQvListBoxView::GetPositionOfId(int id) {
  CQvListBoxItem* it = ItemOfId(id);
  return it ? Position(it) : -1;
}

void CQvListBoxView::OnSize() {
  // The first item is noted before Recalc() clears the cells, and the page is refilled from it.
  CqvListItem* first = layout_->FirstVisible();
  layout_->Recalc();
  Refill(first);
  UpdateVScroll();
  if (flags & QVLB_HSCROLL) UpdateHScroll();
  scrollBars_->Reposition();
  // A new size also takes horizontal scrolling back to the left edge.
  if (hOffset) SetScrollOffset(0);
}

void CQvListBoxView::RefreshLayout() {
  CqvListItem* first = layout_->FirstVisible();
  layout_->Recalc();
  Refill(first);
  UpdateVScroll();
  if (flags & QVLB_HSCROLL) UpdateHScroll();
  if (hwnd_) InvalidateRect(hwnd_, nullptr, TRUE);
}

// Offsets are 0 or negative while the bar counts upwards, so -30 puts the thumb at 30. Positive
// values are ignored; there is no lower limit here, so callers must not go past the content's end.
void CQvListBoxView::SetScrollOffset(int o) {
  if (o > 0 || o == hOffset) return;
  hOffset = o;
  HWND bar = scrollBars_->GetScrollBar(2);
  if (bar && GetScrollPos(bar, SB_CTL) != -o) SetScrollPos(bar, SB_CTL, -o, TRUE);
  InvalidateItemArea(TRUE);
}

void CQvListBoxView::SetContentWidth(int w) {
  // An unchanged width is skipped, but 0 passes through so that the bar is still updated.
  if (w < 0 || (w == contentWidth && w != 0)) return;
  contentWidth = w;
  if (flags & QVLB_HSCROLL) UpdateHScroll();
}

void CQvListBoxView::UpdateVScroll() {
  const bool before = scrollBars_->IsShown(1);
  const RECT view = GetViewRect();
  // The bar is shown only when there are more items than cells and the view is at least two row
  // heights wide.
  const bool wanted = (flags & QVLB_VSCROLL) && layout_->HasCells() && Count() > layout_->GetCellCount() &&
                      view.right - view.left >= 2 * BoxLayout()->rowHeight;
  scrollBars_->Show(1, wanted ? 1 : 0);
  // Showing or hiding the bar changes the item area, so the cells are built again before the range
  // below reads their number.
  if (wanted != before) {
    CqvListItem* first = layout_->FirstVisible();
    layout_->Recalc();
    Refill(first);
    scrollBars_->Reposition();
  }
  HWND bar = scrollBars_->GetScrollBar(1);
  if (wanted && bar) {
    const int step = std::max(1, layout_->Step());
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    // The range is rounded up to whole steps: 10 items at a step of 3 give 11 as the maximum,
    // which is positions 0 to 11, so the last partly filled step can be reached.
    si.nMax = step * ((Count() + step - 1) / step) - 1;
    si.nPage = static_cast<UINT>(layout_->GetCellCount());
    si.nPos = layout_->FirstVisible() ? Position(layout_->FirstVisible()) : 0;
    SetScrollInfo(bar, SB_CTL, &si, TRUE);
    EnableScrollBar(bar, SB_CTL, Enabled() ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH);
  }
}

void CQvListBoxView::UpdateHScroll() {
  const bool before = scrollBars_->IsShown(2);
  RECT area = GetItemArea();
  // A visible bar's height is added back, so the decision is made on the same area whether or not
  // the bar is showing, and it does not flip back and forth.
  if (before) area.bottom += GetSystemMetrics(SM_CYHSCROLL);
  const int w = area.right - area.left;
  // The horizontal bar belongs to horizontal scrolling: without it there is nothing to scroll.
  bool wanted = (flags & QVLB_HSCROLL) && (flags & QVLB_AUTOEXTENT) && layout_->HasCells();
  if (wanted && area.bottom - area.top - GetSystemMetrics(SM_CYHSCROLL) < BoxLayout()->rowHeight) wanted = false;
  if (wanted && (flags & QVLB_AUTOEXTENT) && w >= contentWidth) wanted = false;
  scrollBars_->Show(2, wanted ? 1 : 0);
  HWND bar = scrollBars_->GetScrollBar(2);
  if (wanted && bar) {
    const bool arrows = w < contentWidth && Enabled();
    const int state = arrows ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH;
    // Once the bar has been disabled, further disabled updates skip setting its range.
    if (state != ESB_DISABLE_BOTH || hArrows != ESB_DISABLE_BOTH) {
      SCROLLINFO si{};
      si.cbSize = sizeof(si);
      si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
      si.nMax = arrows ? contentWidth + 2 : 0;
      // The furthest position is the maximum less the page plus one: content 500 in width 200
      // gives 502 and 201, so the thumb goes up to 302.
      si.nPage = arrows ? static_cast<UINT>(w + 1) : 0;
      si.nPos = -hOffset <= si.nMax ? -hOffset : 0;
      SetScrollInfo(bar, SB_CTL, &si, TRUE);
    }
    EnableScrollBar(bar, SB_CTL, state);
    hArrows = state;
  } else if ((flags & QVLB_AUTOEXTENT) && w >= contentWidth) {
    hOffset = 0;
  }
  if (wanted != before) {
    CqvListItem* first = layout_->FirstVisible();
    const int cells = layout_->GetCellCount();
    layout_->Recalc();
    Refill(first);
    scrollBars_->Reposition();
    // The bar costs height, so fewer rows may fit and the vertical bar may now be needed.
    // UpdateVScroll() does not call back here, so the two cannot chase each other.
    if ((flags & QVLB_VSCROLL) && cells != layout_->GetCellCount()) UpdateVScroll();
  }
}

// Both rectangles come in the device context's coordinates. The border is drawn in these; then the
// origin moves to the control's corner and everything else uses the view's own. The font is
// selected early because DrawItem() takes its metrics from the device context.
void CQvListBoxView::Paint(HDC dc, const RECT& control, const RECT& area) {
  painter_->DrawBorder(dc, control);
  HGDIOBJ oldFont = owner_->Font() ? SelectObject(dc, owner_->Font()) : nullptr;
  POINT oldOrigin{};
  OffsetViewportOrgEx(dc, control.left, control.top, &oldOrigin);
  const RECT items = GetItemArea();
  // The area is the device context's, the cells the view's own.
  RECT own = area;
  // With the control at 5, an area starting at 15 becomes 10 in the view's terms and can be
  // intersected with the item area.
  OffsetRect(&own, -control.left, -control.top);
  RECT clip;
  if (!IntersectRect(&clip, &items, &own)) clip = RECT{};
  const auto erase = [this](HDC to, const RECT& part) { painter_->EraseBackground(to, &part); };
  const bool cells = PaintCells(dc, items, clip, erase);
  // Without cells nothing has covered the ground, so the whole clipped area is erased.
  if (!cells && clip.right > clip.left) erase(dc, clip);
  // The cells' rest lies outside every cell, so the focus mark can follow it.
  if (HasFocus() && current_ && layout_->FindCellOfItem(current_) >= 0) {
    painter_->SetClip(dc, &layout_->GetCell(layout_->FindCellOfItem(current_))->rect);
    painter_->DrawFocus(dc, current_);
    painter_->SetClip(dc, nullptr);
  }
  if (!Count() && cells) {
    RECT line = layout_->GetCell(0)->rect;
    // With several columns the first cell is narrow, so the line is widened to the full item area
    // for the empty text and its focus mark.
    line.right = items.right;
    if (emptyText) {
      painter_->SetClip(dc, &line);
      QvListFillSolid(dc, line, GetSysColor(COLOR_WINDOW));
      TEXTMETRICA tm{};
      GetTextMetricsA(dc, &tm);
      static_cast<CQvListBoxPainter*>(painter_)->DrawText(
          dc, emptyText, line.left, line.top + (line.bottom - line.top - tm.tmHeight) / 2, GetSysColor(COLOR_WINDOW),
          GetSysColor(Enabled() ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
      painter_->SetClip(dc, nullptr);
    }
    if (HasFocus()) {
      const COLORREF fore = SetTextColor(dc, RGB(0, 0, 0));
      const COLORREF back = SetBkColor(dc, RGB(255, 255, 255));
      DrawFocusRect(dc, &line);
      SetTextColor(dc, fore);
      SetBkColor(dc, back);
    }
  }
  if (scrollBars_->IsShown(1) && scrollBars_->IsShown(2)) {
    const RECT view = GetViewRect();
    // With both bars showing, the corner between them belongs to neither and is filled here.
    QvListFillSolid(dc, {items.right, items.bottom, view.right, view.bottom}, GetSysColor(COLOR_BTNFACE));
  }
  // The caller's origin and font are put back, so the device context can be used further in its
  // own coordinates.
  SetViewportOrgEx(dc, oldOrigin.x, oldOrigin.y, nullptr);
  if (oldFont) SelectObject(dc, oldFont);
}
