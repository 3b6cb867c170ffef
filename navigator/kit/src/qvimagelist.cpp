// The image list view: layout, enabled-item navigation, scrolling and the cell painter.
#include "qvkit/qvimagelist.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "com/oleauto.h"
#include "com/owned.h"
#include "gdi/owned.h"
#include "qvkit/qvutil.h"
#include "user/controls.h"
#include "user/dialogs.h"
#include "user/imm.h"
#include "user/user.h"
#include "win32/codepage.h"

namespace {

// Null counts as not enabled, so the item of an empty cell can be passed straight in.
bool IsEnabledItem(CqvListItem* item) { return item && static_cast<CQvImageListItem*>(item)->IsEnabled(); }

void Frame(HDC dc, RECT r, COLORREF c) {
  pel::gdi::UniqueBrush b(CreateSolidBrush(c));
  FrameRect(dc, &r, b.get());
}

}  // namespace

// ----------------------------------------------------------------------------------- layout

CQvImageListLayout::CQvImageListLayout(CQvImageListView* view) : CQvListLayout(view), images_(view) {}

// Without a window there is no item area, so the cells stay as they were. Both counts are raised
// to at least 1 and stored back before they divide the area. The division drops the remainder: an
// area 100 pixels wide with 3 columns gives w = 33.
void CQvImageListLayout::Recalc() {
  if (!images_->Hwnd()) return;
  const RECT I = images_->GetItemArea();
  rows_ = std::max(1, rows_);
  columns_ = std::max(1, columns_);
  const int w = (I.right - I.left) / columns_, h = (I.bottom - I.top) / rows_;
  cellHeight = h;
  BuildCells(I, w, h);
}

// Zero is dropped, so a stored row count of 0 leaves the current one in force.
void CQvImageListLayout::SetRows(int n) {
  if (n != 0) CQvListLayout::SetRows(n);
}

void CQvImageListLayout::SetColumns(int n) {
  if (n != 0) CQvListLayout::SetColumns(n);
}

// Scroll positions are item indexes, not rows or pixels. The bar is therefore set to the index of
// the item that the base call reports as first, and is touched only when it shows another
// position.
CqvListItem* CQvImageListLayout::EnsureVisible(CqvListItem* item) {
  CqvListItem* first = CQvListLayout::EnsureVisible(item);
  HWND bar = images_->ScrollBars()->GetScrollBar(1);
  if (first && bar && images_->Position(first) != GetScrollPos(bar, SB_CTL))
    SetScrollPos(bar, SB_CTL, images_->Position(first), TRUE);
  return first;
}

// Rows count from 1. With 3 columns, positions 0 to 2 give row 1 and position 5 gives (3 + 5) / 3
// = 2. A position of -1 gives row 0, so it matches no real row.
int CQvImageListLayout::RowOf(CqvListItem* item) {
  const int n = std::max(1, columns_);
  return (n + images_->Position(item)) / n;
}

// Looks straight down the column first. If that finds nothing enabled, it takes the last enabled
// item of any later row, so a short last row can still be reached: with 3 columns and 8 items,
// position 5 has nothing below it but can move to 7. Returns p itself when there is nowhere to go;
// callers compare the result with p to notice that.
CqvListItem* CQvImageListLayout::GetEnabledItemDown(CqvListItem* p) {
  if (!p) return nullptr;
  for (CqvListItem* q = GetItemDown(p); q; q = GetItemDown(q))
    if (IsEnabledItem(q)) return q;
  CQvListModel* model = images_->Model();
  const int row = RowOf(p);
  // Already in the last row, so there is no later row to search.
  if (row == RowOf(model->GetTailItem())) return p;
  for (int i = model->GetCount() - 1; i >= 0; --i) {
    CqvListItem* q = model->GetItemAt(i);
    // The backward scan has come up to p's own row, so no later row holds an enabled item.
    if (RowOf(q) == row) return p;
    if (IsEnabledItem(q)) return q;
  }
  return p;
}

// Mirror of GetEnabledItemDown: the column upwards first, then a scan from the head that stops at
// p's row. The fallback therefore gives the first enabled item of the list, not the one nearest to
// p.
CqvListItem* CQvImageListLayout::GetEnabledItemUp(CqvListItem* p) {
  if (!p) return nullptr;
  for (CqvListItem* q = GetItemUp(p); q; q = GetItemUp(q))
    if (IsEnabledItem(q)) return q;
  CQvListModel* model = images_->Model();
  const int row = RowOf(p);
  if (row == RowOf(model->GetHeadItem())) return p;
  for (int i = 0; i < model->GetCount(); ++i) {
    CqvListItem* q = model->GetItemAt(i);
    if (RowOf(q) == row) return p;
    if (IsEnabledItem(q)) return q;
  }
  return p;
}

// Skips disabled items along GetItemRight. Unlike the vertical searches it has no second scan, and
// it gives back p when no enabled neighbour turns up.
CqvListItem* CQvImageListLayout::GetEnabledItemRight(CqvListItem* p) {
  if (!p) return nullptr;
  for (CqvListItem* q = GetItemRight(p); q; q = GetItemRight(q))
    if (IsEnabledItem(q)) return q;
  return p;
}

CqvListItem* CQvImageListLayout::GetEnabledItemLeft(CqvListItem* p) {
  if (!p) return nullptr;
  for (CqvListItem* q = GetItemLeft(p); q; q = GetItemLeft(q))
    if (IsEnabledItem(q)) return q;
  return p;
}

// ---------------------------------------------------------------------------------- painter

CQvImageListPainter::CQvImageListPainter(CQvImageListView* view) : CQvListPainter(view), images_(view) {}

// A null rect means the whole item area.
void CQvImageListPainter::EraseBackground(HDC dc, const RECT* rect) {
  RECT r = rect ? *rect : images_->GetItemArea();
  QvListFillSolid(dc, r, GetSysColor(COLOR_WINDOW));
}

// Types 0 to 3 each repaint the same ring, two pixels wide, just inside r. One mark can thus
// replace another without redrawing the picture, which DrawItem keeps two pixels inside the cell.
// Type 0 is the plain cell, 1 the selection without focus, 2 the selection with focus, 3 a grey
// ring; other values draw nothing.
void CQvImageListPainter::DrawCellFrame(HDC dc, const RECT& r, int type) {
  COLORREF bk = GetBkColor(dc);
  RECT in{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
  switch (type) {
    case 0:
      QvListDraw3dRect(dc, r, GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_3DDKSHADOW));
      // Must follow the 3D rectangle: it gives the bottom left corner to the light edge.
      SetPixel(dc, r.left, r.bottom - 1, GetSysColor(COLOR_3DLIGHT));
      Frame(dc, in, GetSysColor(COLOR_WINDOW));
      break;
    case 1: {
      // Both rings are cleared first, so no pixel of an earlier solid frame is left beside the
      // line drawn next.
      Frame(dc, r, GetSysColor(COLOR_WINDOW));
      Frame(dc, in, GetSysColor(COLOR_WINDOW));
      PKCTX ctx = images_->Context();
      // The context belongs to the view and is shared with the picture drawing, so it is tied to
      // this dc only until PK_Detach.
      PK_Attach(ctx, dc);
      PK_SetLineColor(ctx, GetSysColor(COLOR_HIGHLIGHT));
      PK_SetLineWidth(ctx, 2);
      PK_SetDash(ctx, nullptr);
      PK_SetFillStyle(ctx, PK_FILL_NONE);
      PK_SetOutline(ctx, 1);
      PK_Rectangle(ctx, r.left + 1, r.top + 1, r.right, r.bottom);
      PK_Detach(ctx);
      break;
    }
    case 2:
    case 3: {
      COLORREF c = GetSysColor(type == 2 ? COLOR_HIGHLIGHT : COLOR_GRAYTEXT);
      Frame(dc, r, c);
      Frame(dc, in, c);
      break;
    }
    default: break;
  }
  // Restores the colour read on entry, so callers see no change whichever helper altered it.
  SetBkColor(dc, bk);
}

// An item that is in no cell has index -1 and is skipped. A hidden selection gets the plain frame.
void CQvImageListPainter::DrawItemFrame(HDC dc, CqvListItem* item, bool selected) {
  const int n = images_->Layout()->FindCellOfItem(item);
  if (n < 0) return;
  DrawCellFrame(dc, images_->Layout()->GetCell(n)->rect, selected && !images_->selectionHidden ? 1 : 0);
}

void CQvImageListPainter::DrawFocus(HDC dc, CqvListItem* item) {
  const int n = images_->Layout()->FindCellOfItem(item);
  if (n < 0) return;
  DrawCellFrame(dc, images_->Layout()->GetCell(n)->rect, images_->selectionHidden ? 0 : 2);
}

// The selection frame is drawn here only while the view lacks the focus; with focus the cell gets
// the plain frame and DrawFocus supplies the solid one. In a disabled control no item counts as
// selected.
void CQvImageListPainter::DrawItem(HDC dc, CqvListItem* base) {
  auto* item = static_cast<CQvImageListItem*>(base);
  const int n = images_->Layout()->FindCellOfItem(item);
  if (n < 0) return;
  const RECT cell = images_->Layout()->GetCell(n)->rect;
  const bool enabled = images_->Enabled();
  const bool selected = item == images_->Current() && enabled;
  DrawCellFrame(dc, cell, selected && !images_->selectionHidden && !images_->HasFocus() ? 1 : 0);
  DrawPicture(dc, {cell.left + 2, cell.top + 2, cell.right - 2, cell.bottom - 2}, item, enabled);
}

// Keeps a picture that already has the right size and loads it again otherwise. The picture must
// fit inside the margins and above the caption strip: for a 100 by 100 area with margin 5 and
// caption height 12, g is 4 and the box is 90 by 74. In small cells the box can come out negative,
// which the size test before LoadPicture catches.
void CQvImageListPainter::DrawPicture(HDC dc, const RECT& P, CQvImageListItem* item, bool enabled) {
  const int m = images_->cellMargin;
  const int c = images_->captions ? images_->captionHeight : 0, g = images_->captions ? 4 : 0;
  const int pw = P.right - P.left, ph = P.bottom - P.top;
  const int boxW = pw - 2 * m, boxH = ph - 2 * m - c - g;
  // Centres a size in the space above the caption strip. In the 100 pixel high area, a picture 60
  // high starts at (100 - 60 - 4 - 12) / 2 = 12 from the top.
  auto placed = [&](SIZE s) {
    const int x = P.left + (pw - s.cx) / 2, y = P.top + (ph - s.cy - g - c) / 2;
    return RECT{x, y, x + s.cx, y + s.cy};
  };
  // The background around a picture that already has its fitted size, not under it.
  pel::gdi::UniqueRegion ground(CreateRectRgnIndirect(&P));
  const int format = item->GetFormat();
  SIZE fitted{0, 0};
  // The size is found by probing the first row and the first column until a pixel lies outside the
  // image, so the cost grows with width plus height.
  if (item->picture && format != QVIMG_UNKNOWN && format != QVIMG_NOT_LOADED) {
    SIZE own{0, 0};
    while (PK_GetImagePixel(item->picture, own.cx, 0) != CLR_INVALID) ++own.cx;
    while (PK_GetImagePixel(item->picture, 0, own.cy) != CLR_INVALID) ++own.cy;
    SIZE want = QvFitPicture(boxW, boxH, own.cx, own.cy);
    // Fitting gives back the same size, so the picture was made for this box. A nonzero fitted.cx
    // then stands for "no need to load" further down.
    if (want.cx == own.cx && want.cy == own.cy) {
      fitted = own;
      RECT at = placed(own);
      pel::gdi::UniqueRegion hole(CreateRectRgnIndirect(&at));
      // Cutting the picture's place out of the fill avoids a flash of background before the
      // picture is drawn over itself.
      CombineRgn(ground.get(), ground.get(), hole.get(), RGN_DIFF);
    }
  }
  SelectClipRgn(dc, ground.get());
  QvListFillSolid(dc, P, GetSysColor(COLOR_WINDOW));
  // The clipping has to go before the picture is drawn, because the picture lies exactly in the
  // hole and would be cut away.
  SelectClipRgn(dc, nullptr);
  // Loads when there is no picture or when it was fitted to another box size. The window colour
  // goes along because pictures that are not opaque are composed over it. Boxes under 4 pixels
  // either way load nothing.
  if (!fitted.cx && boxW >= 4 && boxH >= 4) item->LoadPicture(boxW, boxH, GetSysColor(COLOR_WINDOW), TRUE);
  // With no picture the crossed box takes its place and the caption is left out as well.
  if (!item->picture) {
    DrawMissingPicture(dc, {P.left + 2, P.top + 2, P.right - 2, P.bottom - 2});
    return;
  }
  // Measured afresh, since LoadPicture may have put a picture of another size in place.
  SIZE s{0, 0};
  while (PK_GetImagePixel(item->picture, s.cx, 0) != CLR_INVALID) ++s.cx;
  while (PK_GetImagePixel(item->picture, 0, s.cy) != CLR_INVALID) ++s.cy;
  RECT at = placed(s);
  PKCTX ctx = images_->Context();
  PK_Attach(ctx, dc);
  PK_DrawImage(ctx, item->picture, &at);
  PK_Detach(ctx);
  // The light frame lies one pixel outside the picture, so it covers none of it.
  if (images_->lightFrame && item->IsOpaque()) {
    RECT around{at.left - 1, at.top - 1, at.right + 1, at.bottom + 1};
    Frame(dc, around, GetSysColor(COLOR_3DLIGHT));
  }
  if (images_->captions) DrawCaption(dc, {P.left, P.bottom - g - c, P.right, P.bottom - g}, item, enabled);
}

// Draws with whatever font the dc holds; PLImageList10::Draw selects the control's font
// beforehand. Without DT_NOCLIP, a caption too wide for the strip is cut at its edges. The three
// dc settings are put back at the end.
void CQvImageListPainter::DrawCaption(HDC dc, const RECT& rect, CQvImageListItem* item, bool enabled) {
  int mode = SetBkMode(dc, TRANSPARENT);
  COLORREF text = SetTextColor(dc, GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
  COLORREF bk = SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  RECT r = rect;
  DrawTextA(dc, item->caption, item->caption.GetLength(), &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  SetBkColor(dc, bk);
  SetTextColor(dc, text);
  SetBkMode(dc, mode);
}

// LineTo leaves out its end point, but both diagonals end on corners that the frame has already
// painted.
void CQvImageListPainter::DrawMissingPicture(HDC dc, const RECT& r) {
  Frame(dc, r, RGB(0, 0, 0));
  pel::gdi::UniquePen pen(CreatePen(PS_SOLID, 1, RGB(0, 0, 0)));
  HGDIOBJ old = SelectObject(dc, pen.get());
  MoveToEx(dc, r.left, r.top, nullptr);
  LineTo(dc, r.right - 1, r.bottom - 1);
  MoveToEx(dc, r.right - 1, r.top, nullptr);
  LineTo(dc, r.left, r.bottom - 1);
  // The pen must leave the dc before its owner deletes it, as GDI does not delete a selected pen.
  SelectObject(dc, old);
}

// ------------------------------------------------------------------------------ scroll bars

CQvImageListScrollBars::CQvImageListScrollBars(CQvImageListView* view) : CQvScrollBarPair(view), images_(view) {}

// Line steps move the layout by one row and shift the pixels already on screen. Page steps choose
// a target item and pass it to ScrollTo. Dragging the thumb does either a shift or a full repaint,
// depending on the distance.
void CQvImageListScrollBars::Scroll(QvScrollStep what, int position) {
  switch (what) {
    case QvScrollStep::kLineDown: {
      CQvImageListLayout* layout = images_->ImageLayout();
      QvListCell* last = layout->LastCell();
      // An empty last cell means the end of the list is already showing.
      if (!last || !last->item) return;
      if (!layout->GetItemDown(last->item) && last->item == images_->Model()->GetTailItem()) return;
      // The layout moves first, so the cells already hold their new items when the uncovered row
      // is painted.
      layout->ScrollDownRows(1);
      images_->Painter()->ScrollContentUp(layout->cellHeight, TRUE);
      return;
    }
    case QvScrollStep::kLineUp: {
      CQvImageListLayout* layout = images_->ImageLayout();
      CqvListItem* first = layout->FirstVisible();
      if (!first || !layout->GetItemUp(first)) return;
      layout->ScrollUpRows(1);
      images_->Painter()->ScrollContentDown(layout->cellHeight, TRUE);
      return;
    }
    case QvScrollStep::kPageDown: {
      CQvImageListLayout* layout = images_->ImageLayout();
      if (!images_->Count() || !layout->HasCells()) return;
      CqvListItem* f = layout->FirstVisible();
      CqvListItem* L = layout->GetLastPageItem();
      if (!f || !L) return;
      CqvListItem* next;
      if (layout->GetRows() < 2) {
        if (f == L) return;
        next = layout->GetItemDown(f);
      } else {
        // The target is the item in the last visible cell, but never one past L, the start of the
        // last page. For example, with the last cell at position 8 and L at 12 the target is 8;
        // with L at 6 it is 6.
        next = images_->Position(f) < images_->Position(L) ? layout->LastCell()->item : L;
        if (next && images_->Position(next) > images_->Position(L)) next = L;
      }
      if (next && next != f) ScrollTo(next);
      return;
    }
    case QvScrollStep::kPageUp: {
      CQvImageListLayout* layout = images_->ImageLayout();
      if (!images_->Count() || !layout->HasCells()) return;
      CqvListItem* f = layout->FirstVisible();
      if (!f) return;
      const int c = images_->Position(f), N = std::max(1, layout->GetColumns()), R = std::max(1, layout->GetRows());
      int to;
      if (R < 2) {
        if (c < N) return;
        to = c - N;
      } else {
        // Goes back one row less than a page, so the old first row stays in view. With 3 columns
        // and 4 rows, position 12 goes to 12 - 9 = 3, while position 6 is less than 9 and goes to
        // 0.
        to = c < N * (R - 1) ? 0 : c - N * (R - 1);
      }
      if (to != c) ScrollTo(images_->ItemAt(to));
      return;
    }
    case QvScrollStep::kThumb: {
      CQvImageListLayout* layout = images_->ImageLayout();
      if (!layout->HasCells() || !vertical_) return;
      SCROLLINFO si{};
      si.cbSize = sizeof si;
      si.fMask = 0x17;
      // The track position is read from the bar itself, because the position argument arrives from
      // WM_VSCROLL as only 16 bits.
      GetScrollInfo(vertical_, SB_CTL, &si);
      const int N = std::max(1, layout->GetColumns()), R = std::max(1, layout->GetRows());
      // Rounds down to the start of a row: with 4 columns, track position 10 becomes 8. The next
      // step caps it at the start of the last page.
      int to = N * (si.nTrackPos / N);
      CqvListItem* L = layout->GetLastPageItem();
      if (L) to = std::min(to, images_->Position(L));
      CqvListItem* target = images_->ItemAt(std::max(0, to));
      CqvListItem* first = layout->FirstVisible();
      if (!target || target == first) return;
      // Has to be read before EnsureVisible changes which item is first.
      const int before = images_->Position(first);
      layout->EnsureVisible(target);
      const int k = std::abs(to - before) / N;
      // Shifting pays only while some old rows remain on screen. With 3 rows, a move of 2 is
      // shifted and a move of 3 repaints everything.
      if (k < R) {
        if (to > before)
          images_->Painter()->ScrollContentUp(k * layout->cellHeight, TRUE);
        else
          images_->Painter()->ScrollContentDown(k * layout->cellHeight, TRUE);
      } else {
        images_->InvalidateItemArea(TRUE);
      }
      return;
    }
    default: CQvScrollBarPair::Scroll(what, position); return;
  }
}

// ------------------------------------------------------------------------------------- view

CQvImageListView::CQvImageListView(HWND control, CQvImageListOwner* owner) : CQvKitListView(control), owner_(owner) {
  // The four helpers each hold a pointer back to this view and reach one another through it. The
  // control may be null, as it is for PLImageList10; the layout then makes no cells until a window
  // is set.
  layout_ = new CQvImageListLayout(this);
  model_ = new CQvListModel(this);
  scrollBars_ = new CQvImageListScrollBars(this);
  painter_ = new CQvImageListPainter(this);
}

CQvImageListView::~CQvImageListView() {
  if (context_) PK_DestroyContext(context_);
}

// Created on first use and kept until the destructor, so frames and pictures share one context and
// must attach and detach it in pairs.
PKCTX CQvImageListView::Context() {
  if (!context_) {
    context_ = PK_CreateContext(nullptr);
    PK_SetCoordMode(context_, 1);
    const int options[8] = {1, 1, 1, 1, 1, 0, 0, 0};
    PK_SetOptions(context_, options);
  }
  return context_;
}

void CQvImageListView::Append(CQvImageListItem* item) {
  if (!item) return;
  model_->AddItem(item);
  // Refills the cells around the present first item, so the list does not jump when an item is
  // added. If nothing is visible yet, the new item is used instead.
  if (layout_->HasCells()) layout_->EnsureVisible(layout_->FirstVisible() ? layout_->FirstVisible() : item);
  UpdateScrollBar();
  InvalidateItemArea(TRUE);
}

// The inner rectangle less the scroll bars that are showing. The final limits keep width and
// height from going negative when the control is narrower than a bar.
RECT CQvImageListView::GetItemArea() const {
  RECT r = GetInnerRect();
  if (scrollBars_ && scrollBars_->IsShown(1)) r.right -= GetSystemMetrics(SM_CXVSCROLL);
  if (scrollBars_ && scrollBars_->IsShown(2)) r.bottom -= GetSystemMetrics(SM_CYHSCROLL);
  r.right = std::max(r.right, r.left);
  r.bottom = std::max(r.bottom, r.top);
  return r;
}

void CQvImageListView::Erase(HDC dc, const RECT* rect) { painter_->EraseBackground(dc, rect); }

void CQvImageListView::OnSize() {
  // The cells come first, because the bar takes its page size from the cell count.
  layout_->Recalc();
  UpdateScrollBar();
  scrollBars_->Reposition();
}

void CQvImageListView::UpdateScrollBar() {
  if (!hwnd_) return;
  const bool before = scrollBars_->IsShown(1);
  scrollBars_->Show(1, vScrollBar ? 1 : 0);
  // Showing or hiding the bar changes the width left for items, so the cells must be rebuilt
  // before the range is worked out from them.
  if (before != scrollBars_->IsShown(1)) {
    layout_->Recalc();
    scrollBars_->Reposition();
  }
  HWND bar = scrollBars_->GetScrollBar(1);
  if (!scrollBars_->IsShown(1) || !bar) return;
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  const int cells = layout_->GetCellCount(), N = std::max(1, layout_->GetColumns());
  const bool scrolls = cells > 0 && cells < Count();
  if (scrolls) {
    // The range is rounded up to whole rows so that the last position starts a row. With 10 items,
    // 3 columns and 6 cells, nMax is 3 * 4 - 1 = 11 and nPage is 6, so the furthest position is 11
    // - 6 + 1 = 6, the start of row 3. When all items fit, the range stays zero and the bar is
    // disabled.
    si.nMax = N * ((Count() + N - 1) / N) - 1;
    si.nPage = UINT(cells);
    si.nPos = layout_->FirstVisible() ? Position(layout_->FirstVisible()) : 0;
  }
  SetScrollInfo(bar, SB_CTL, &si, TRUE);
  EnableScrollBar(bar, SB_CTL, scrolls && Enabled() ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH);
}

void CQvImageListView::SetVScrollBar(int on) {
  if (on == vScrollBar) return;
  vScrollBar = on;
  if (scrollBars_->IsShown(1) != (on != 0)) UpdateScrollBar();
  // The cells may have been rebuilt for a new width, so they are filled again from the same first
  // item.
  if (CqvListItem* first = layout_->FirstVisible()) layout_->EnsureVisible(first);
  InvalidateItemArea(TRUE);
}

// Paints straight to the window, outside WM_PAINT. Items not in view are skipped, and the clip
// keeps the frame off the scroll bars.
void CQvImageListView::FrameCell(CqvListItem* item, int type) {
  if (!hwnd_ || !item || !IsVisible(item)) return;
  pel::gdi::WindowDC windowDc(hwnd_);
  HDC dc = windowDc.get();
  RECT items = GetItemArea();
  IntersectClipRect(dc, items.left, items.top, items.right, items.bottom);
  ImagePainter()->DrawCellFrame(dc, layout_->GetCell(layout_->FindCellOfItem(item))->rect, type);
}

void CQvImageListView::SelectItem(CqvListItem* oldItem, CqvListItem* newItem, BOOL repaint) {
  // While the selection is hidden only the current item is recorded: nothing is painted and no
  // event is sent.
  if (selectionHidden) {
    SetCurItem(newItem);
    return;
  }
  if (oldItem == newItem || !newItem) return;
  SetCurItem(newItem);
  // With repaint FALSE the caller has to deal with the frames, as Move does when it is about to
  // scroll.
  if (repaint && hwnd_) {
    FrameCell(oldItem, 0);
    FrameCell(newItem, HasFocus() ? 2 : 1);
  }
  // Event 1 is sent only when one item replaces another, so the very first selection is silent.
  // Item numbers in events count from 1.
  if (oldItem) {
    auto* item = static_cast<CQvImageListItem*>(newItem);
    owner_->FireEvent(1, Position(newItem) + 1, item->path);
  }
}

// Ends the hidden state and sends event 1 even if the item was already current, since its
// selection only now becomes visible. A null item means the current one.
void CQvImageListView::ShowSelection(CqvListItem* item) {
  if (!selectionHidden) return;
  selectionHidden = 0;
  if (!item) item = current_;
  if (!item) return;
  SetCurItem(item);
  if (hwnd_) owner_->FireEvent(1, Position(item) + 1, static_cast<CQvImageListItem*>(item)->path);
  FrameCell(item, HasFocus() ? 2 : 1);
}

void CQvImageListView::Paint(HDC dc, const RECT& control, const RECT& area) {
  // Items exist but the first cell is empty, so the cells are filled from the head before
  // painting.
  if (Count() && layout_->HasCells() && !layout_->GetCell(0)->item) layout_->EnsureVisible(model_->GetHeadItem());
  // The focus mark only while the selection is shown.
  CqvListItem* keep = current_;
  if (selectionHidden) current_ = nullptr;
  CQvKitListView::Paint(dc, control, area);
  // The current item must survive the painting, because ShowSelection(nullptr) later picks it up
  // from here.
  current_ = keep;
}

void CQvImageListView::OnKeyDown(UINT vk) {
  if (!Count()) return;
  if (vk == VK_RETURN) return OnEnter();
  CQvKitListView::OnKeyDown(vk);
}

void CQvImageListView::OnEnter() {
  if (current_) owner_->FireEvent(2, Position(current_) + 1, static_cast<CQvImageListItem*>(current_)->path);
}

// True only when the point lies in the current item's cell; WindowProc then tells the parent as
// well.
bool CQvImageListView::OnLButtonDblClk(int x, int y) {
  if (!current_ || !IsVisible(current_)) return false;
  POINT p{x, y};
  if (!PtInRect(&layout_->GetCell(layout_->FindCellOfItem(current_))->rect, p)) return false;
  OnEnter();
  return true;
}

// Shared by the button press and by dragging. Empty cells and disabled items are ignored, and
// staying on the current item sends no repeated event.
void CQvImageListView::PressAt(int x, int y) {
  QvListCell* cell = layout_->HitTest(x, y);
  if (!cell || !IsEnabledItem(cell->item)) return;
  if (selectionHidden)
    ShowSelection(cell->item);
  else if (cell->item != current_)
    SelectItem(current_, cell->item, TRUE);
}

void CQvImageListView::OnLButtonDown(UINT, int x, int y) {
  // The capture keeps mouse moves coming after the pointer leaves the window, which the scroll
  // timers depend on.
  if (hwnd_) SetCapture(hwnd_);
  PressAt(x, y);
}

void CQvImageListView::OnLButtonUp() { Cancel(); }

// Ends a drag: used for button up, loss of focus and WM_CANCELMODE. The capture is released only
// if this window holds it.
void CQvImageListView::Cancel() {
  if (hwnd_ && GetCapture() == hwnd_) ReleaseCapture();
  Timer(1, false);
  Timer(2, false);
}

void CQvImageListView::OnMouseMove(UINT flags, int x, int y) {
  if (!(flags & MK_LBUTTON)) return;
  TrackScrollTimers(x, y);
  PressAt(x, y);
}

// timers_ keeps one bit per running id: id 1 is bit value 2 and id 2 is bit value 4. Starting an
// id that already runs just restarts its 30 ms, and KillTimer is called only for one that was
// started.
void CQvImageListView::Timer(int id, bool run) {
  if (run) {
    if (hwnd_) SetTimer(hwnd_, UINT_PTR(id), 30, nullptr);
    timers_ |= 1 << id;
  } else {
    if (hwnd_ && (timers_ & (1 << id))) KillTimer(hwnd_, UINT_PTR(id));
    timers_ &= ~(1 << id);
  }
}

// Timer 1 scrolls up and timer 2 down, and starting one stops the other. A timer runs only while
// the pointer is above or below the items, not off to the side, and the next enabled item that way
// is out of view.
void CQvImageListView::TrackScrollTimers(int x, int y) {
  if (!layout_->HasCells() || !current_ || !IsVisible(current_)) return;
  const RECT I = GetItemArea();
  const bool within = I.left <= x && x <= I.right;
  CQvImageListLayout* l = ImageLayout();
  if (within && y < I.top) {
    Timer(2, false);
    CqvListItem* up = l->GetEnabledItemUp(current_);
    Timer(1, up != current_ && !IsVisible(up));
  } else if (within && y >= I.bottom) {
    Timer(1, false);
    CqvListItem* down = l->GetEnabledItemDown(current_);
    Timer(2, down != current_ && !IsVisible(down));
  } else {
    Timer(1, false);
    Timer(2, false);
  }
}

void CQvImageListView::OnTimer(UINT_PTR id) {
  if (id == 1) MoveUp(0);
  if (id == 2) MoveDown(0);
}

// Moves the selection to t, with up telling which way to scroll. If the current item is itself out
// of view, t is selected and brought into view. If t is visible, only the frames change. Otherwise
// the rows are scrolled just far enough to show t.
void CQvImageListView::Move(CqvListItem* t, bool up) {
  CqvListItem* p = current_;
  if (!IsVisible(p)) {
    if (t != p) SelectItem(p, t, IsVisible(t));
    ScrollCurrentIntoView();
    return;
  }
  if (t == p) return;
  if (IsVisible(t)) {
    SelectItem(p, t, TRUE);
    return;
  }
  // Selected without painting because t has no cell yet. The old item's mark is wiped before
  // scrolling, or the shifted pixels would carry it along.
  SelectItem(p, t, FALSE);
  FrameCell(p, 0);
  const int N = std::max(1, layout_->GetColumns());
  CQvImageListLayout* l = ImageLayout();
  if (up) {
    // Difference of one-based rows, as in RowOf. With 3 columns, first visible position 6 and t at
    // 5, it is 9 / 3 - 8 / 3 = 1 row.
    const int d = (N + Position(layout_->FirstVisible())) / N - (N + Position(t)) / N;
    if (d > 0) {
      l->ScrollUpRows(d);
      painter_->ScrollContentDown(d * l->cellHeight, TRUE);
    }
  } else {
    QvListCell* last = layout_->LastCell();
    int lastVisible = Position(last->item);
    // Empty cells at the end give a negative position, so the loop walks back to the last cell
    // that holds an item.
    for (int i = layout_->GetCellCount() - 1; lastVisible < 0 && i >= 0; --i)
      lastVisible = Position(layout_->GetCell(i)->item);
    const int d = (N + Position(t)) / N - (N + lastVisible) / N;
    if (d > 0) {
      l->ScrollDownRows(d);
      painter_->ScrollContentUp(d * l->cellHeight, TRUE);
    }
  }
}

void CQvImageListView::Step(CqvListItem* (CQvImageListLayout::*neighbour)(CqvListItem*), bool up) {
  if (!layout_->HasCells() || !current_) return;
  // The first key after the selection was hidden only brings it back; it does not move it.
  if (selectionHidden) {
    ShowSelection(nullptr);
    ScrollCurrentIntoView();
    return;
  }
  Move((ImageLayout()->*neighbour)(current_), up);
}

void CQvImageListView::Move(QvListMove to, int mods) {
  switch (to) {
    case QvListMove::kUp: Step(&CQvImageListLayout::GetEnabledItemUp, true); return;
    case QvListMove::kDown: Step(&CQvImageListLayout::GetEnabledItemDown, false); return;
    case QvListMove::kRight: Step(&CQvImageListLayout::GetEnabledItemRight, false); return;
    case QvListMove::kLeft: Step(&CQvImageListLayout::GetEnabledItemLeft, true); return;
    case QvListMove::kHome: {
      if (!Count() || !layout_->HasCells()) return;
      CqvListItem* first = model_->GetHeadItem();
      // Scrolling comes before selecting, since FrameCell can mark only an item that has a cell.
      if (layout_->FirstVisible() != first) {
        layout_->EnsureVisible(first);
        InvalidateItemArea(TRUE);
      }
      if (selectionHidden)
        ShowSelection(first);
      else if (first != current_)
        SelectItem(current_, first, TRUE);
      return;
    }
    case QvListMove::kEnd: {
      if (!Count() || !layout_->HasCells()) return;
      CqvListItem* lastPage = layout_->GetLastPageItem();
      CqvListItem* last = model_->GetTailItem();
      // Scrolls to the start of the last page rather than to the tail itself, so the tail is shown
      // with the rows before it.
      if (lastPage && layout_->FirstVisible() != lastPage) {
        layout_->EnsureVisible(lastPage);
        InvalidateItemArea(TRUE);
      }
      if (selectionHidden)
        ShowSelection(last);
      else if (last != current_)
        SelectItem(current_, last, TRUE);
      return;
    }
    default: CQvKitListView::Move(to, mods); return;
  }
}

// ---------------------------------------------------------------------------------- control

PLImageList10::PLImageList10() : view_(nullptr, this) {
  Core().backColor = 0x80000005;
  Core().foreColor = 0x80000008;
  Core().eventMask = 0xFF;
  Core().SetPersistsVersion(true);  // ExchangeVersion 0x00010000 heads the exchange
}

void PLImageList10::FireEvent(int event, int number, const char* path) {
  // The path goes by reference as a BSTR.
  std::u16string wide;
  if (path && *path) {
    // The length -1 makes the count include the closing zero, which the last resize cuts off: "ab"
    // gives n = 3 and a final size of 2. If the conversion fails, n is 0 and the text ends up
    // empty.
    int n = MultiByteToWideChar(932, 0, path, -1, nullptr, 0);
    wide.resize(size_t(std::max(n, 1)));
    MultiByteToWideChar(932, 0, path, -1, reinterpret_cast<LPWSTR>(wide.data()), n);
    wide.resize(wide.size() - 1);
  }
  // A handler may put a string of its own in its place: the owner frees whichever is left.
  pel::com::UniqueBstr text;
  BSTR* slot = text.put();
  *slot = SysAllocString(wide.c_str());
  // Types and arguments must stay in the same order, one type byte for each argument.
  const BYTE types[] = {VT_I4, VT_BSTR | 0x40, 0};
  QvEventArg args[] = {QvEventArg::Number(number), QvEventArg::Ref(slot)};
  CQvCtrlWnd::FireEvent(event, types, args);
}

// The bar's range depends on the cell count, so the cells are recalculated first and the repaint
// comes last.
void PLImageList10::Relayout() {
  view_.Layout()->Recalc();
  view_.UpdateScrollBar();
  view_.InvalidateItemArea(TRUE);
}

HRESULT PLImageList10::CtrlGetProperty(DISPID id, VARTYPE vt, QvPropValue* out) {
  switch (id) {
    case 1: out->value = view_.Layout()->GetRows(); return S_OK;
    case 2: out->value = view_.Layout()->GetColumns(); return S_OK;
    case 3: out->value = view_.vScrollBar; return S_OK;
    default: return CQvCtrlWnd::CtrlGetProperty(id, vt, out);
  }
}

// Zero and negative counts are ignored yet still answer S_OK. Setting the present value again
// causes no relayout.
HRESULT PLImageList10::CtrlSetProperty(DISPID id, VARTYPE vt, const QvPropValue& in) {
  const int v = in.value;
  switch (id) {
    case 1:
      if (v > 0 && v != view_.Layout()->GetRows()) {
        view_.Layout()->SetRows(v);
        Relayout();
      }
      return S_OK;
    case 2:
      if (v > 0 && v != view_.Layout()->GetColumns()) {
        view_.Layout()->SetColumns(v);
        Relayout();
      }
      return S_OK;
    case 3: view_.SetVScrollBar(v ? 1 : 0); return S_OK;
    default: return CQvCtrlWnd::CtrlSetProperty(id, vt, in);
  }
}

HRESULT PLImageList10::CtrlDoPropExchange(CQvPropReader& in) {
  HRESULT hr = CQvCtrlWnd::CtrlDoPropExchange(in);
  if (FAILED(hr)) return hr;
  uint32_t lines = 0, columns = 0;
  uint8_t bar = 0;
  // All three values are read before any is applied, so data that ends early leaves the view as it
  // was. Order and widths must match CtrlStorePropExchange.
  if (!in.U32(&lines) || !in.U32(&columns) || !in.U8(&bar)) return E_FAIL;
  view_.Layout()->SetRows(int(lines));
  view_.Layout()->SetColumns(int(columns));
  // Set directly, without showing the bar; UpdateScrollBar brings the bar in line later.
  view_.vScrollBar = bar ? 1 : 0;
  return S_OK;
}

HRESULT PLImageList10::CtrlStorePropExchange(CQvPropWriter& out) {
  HRESULT hr = CQvCtrlWnd::CtrlStorePropExchange(out);
  if (FAILED(hr)) return hr;
  out.U32(uint32_t(view_.Layout()->GetRows()));
  out.U32(uint32_t(view_.Layout()->GetColumns()));
  out.U8(view_.vScrollBar ? 1 : 0);
  return S_OK;
}

void PLImageList10::FocusFrame(int type) {
  CqvListItem* current = view_.Current();
  if (!m_hWnd || !current || !view_.IsVisible(current)) return;
  pel::gdi::WindowDC windowDc(m_hWnd);
  HDC dc = windowDc.get();
  view_.ImagePainter()->DrawCellFrame(dc, view_.Layout()->GetCell(view_.Layout()->FindCellOfItem(current))->rect, type);
}

BOOL PLImageList10::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN && view_.Current()) {
    // As in the list box: a loop nested in the handler took messages, so the key is handled.
    const uint64_t taken = pel::user::RetrievedMessageCount();
    view_.OnEnter();
    // An unchanged count means that no message was fetched during the event, and the key goes on
    // to the base class.
    if (pel::user::RetrievedMessageCount() != taken) return TRUE;
  }
  return CQvCtrlWnd::PreTranslateMessage(msg);
}

void PLImageList10::Draw(HDC dc, const RECT& rect, const RECT& clip) {
  // Without a window there are no items to paint, so only a background and a border are drawn,
  // coloured by the Enabled property of the control object.
  if (!m_hWnd) {
    QvPropValue enabled;
    GetCtrl()->GetProperty(QV_DISPID_ENABLED, VT_I4, &enabled);
    QvListFillSolid(dc, clip, ::GetSysColor(enabled.value ? COLOR_WINDOW : COLOR_BTNFACE));
    view_.Painter()->SetClip(dc, &clip);
    view_.Painter()->DrawBorder(dc, rect);
    view_.Painter()->SetClip(dc, nullptr);
    return;
  }
  HFONT font = reinterpret_cast<HFONT>(::SendMessageA(m_hWnd, WM_GETFONT, 0, 0));
  // Only captions need the font. old stays null when none was selected, and then nothing is put
  // back.
  HGDIOBJ old = view_.captions && font ? SelectObject(dc, font) : nullptr;
  view_.Paint(dc, rect, clip);
  if (old) SelectObject(dc, old);
}

LRESULT PLImageList10::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  auto base = [&] { return CQvCtrlWnd::WindowProc(msg, wParam, lParam); };
  auto fontHeight = [&](HFONT font) {
    pel::gdi::WindowDC windowDc(m_hWnd);
    HDC dc = windowDc.get();
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    if (old) SelectObject(dc, old);
    return int(tm.tmHeight);
  };
  // Gives the view its window, without which the layout builds no cells, and measures the caption
  // height from the window's font.
  auto setUp = [&] {
    view_.SetHwnd(m_hWnd);
    ::SetWindowLongA(m_hWnd, GWL_STYLE, ::GetWindowLongA(m_hWnd, GWL_STYLE) | WS_VISIBLE | WS_TABSTOP);
    view_.captionHeight = fontHeight(reinterpret_cast<HFONT>(::SendMessageA(m_hWnd, WM_GETFONT, 0, 0)));
  };
  LRESULT answer = 0;
  if (QvCreateOrPaint(m_hWnd, msg, base, setUp,
                      [this](HDC dc, const RECT& client, const RECT& area) { Draw(dc, client, area); }, answer))
    return answer;
  switch (msg) {
    // The base class handles the message first, because an argument is evaluated before the call.
    case WM_SIZE: return QvListSized(view_, base());
    case WM_LBUTTONDOWN:
      leftButton = 1;
      view_.OnLButtonDown(UINT(wParam), GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return base();
    case WM_LBUTTONUP:
      leftButton = 0;
      view_.OnLButtonUp();
      return base();
    case WM_MOUSEMOVE:
      // Moves count only after a press in this control, so a button held down elsewhere and
      // dragged in selects nothing.
      if (leftButton) view_.OnMouseMove(UINT(wParam), GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return base();
    case WM_LBUTTONDBLCLK:
      if (view_.OnLButtonDblClk(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam))) {
        HWND parent = ::GetParent(m_hWnd);
        if (parent)
          ::SendMessageA(parent, WM_COMMAND, WPARAM((2 << 16) | (::GetDlgCtrlID(m_hWnd) & 0xFFFF)),
                         reinterpret_cast<LPARAM>(m_hWnd));
      }
      return base();
    case WM_KEYDOWN:
      view_.OnKeyDown(UINT(wParam));
      return base();
    // Asks the dialog for the arrow keys, which would otherwise move the focus to another control.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_SETFOCUS: {
      LRESULT r = base();
      FocusFrame(view_.selectionHidden ? 0 : 2);
      return r;
    }
    case WM_KILLFOCUS: {
      LRESULT r = base();
      view_.Cancel();
      // Together with Cancel this ends the drag, so later moves are ignored until a new press.
      leftButton = 0;
      FocusFrame(view_.selectionHidden ? 0 : 1);
      return r;
    }
    case WM_TIMER:
      view_.OnTimer(wParam);
      return base();
    case WM_VSCROLL:
      view_.ScrollBars()->OnScroll(true, LOWORD(wParam), short(HIWORD(wParam)));
      return base();
    case WM_MOUSEWHEEL: {
      // Pages for -1 lines a notch, else that many lines; the selection stays.
      const int lines = QvGetWheelScrollLines();
      // Only the sign of the wheel movement matters, not its size. A setting of 0 lines scrolls
      // nothing, and the loop stops at 1000 lines.
      const bool down = short(HIWORD(wParam)) < 0;
      if (lines == -1) {
        if (down) view_.ScrollBars()->PageDown();
        else view_.ScrollBars()->PageUp();
      } else {
        for (int i = 0; i < lines && i < 1000; ++i) {
          if (down) view_.ScrollBars()->LineDown();
          else view_.ScrollBars()->LineUp();
        }
      }
      return 1;
    }
    case WM_ENABLE:
      // The bar is enabled only while the control is, so it has to be updated here.
      if (view_.vScrollBar) view_.UpdateScrollBar();
      ::InvalidateRect(m_hWnd, nullptr, TRUE);
      return base();
    case WM_CANCELMODE:
      view_.Cancel();
      return base();
    case WM_SYSCOLORCHANGE: {
      LRESULT r = base();
      // Pictures composed over the window colour are built again with the new one.
      for (int i = 0; i < view_.Count(); ++i) {
        CQvImageListItem* item = view_.ItemAt(i);
        if (!item->IsOpaque()) {
          item->FreePicture();
          // Marked as not loaded, so the next painting finds no fitted picture and loads it with
          // the new colour.
          item->SetFormat(QVIMG_NOT_LOADED);
        }
      }
      return r;
    }
    case WM_SETFONT:
      // Measured from the font in the message, because the base class has not yet handled the
      // change and the window may still report the old one.
      view_.captionHeight = fontHeight(reinterpret_cast<HFONT>(wParam));
      return base();
    case WM_PALETTECHANGED:
      // A change made by this window itself is skipped, so its own repaint cannot set off another.
      if (reinterpret_cast<HWND>(wParam) != m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
      return base();
    default: return base();
  }
}
