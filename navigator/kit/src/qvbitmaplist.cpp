// The bitmap list view: 32-pixel tiles, their painter through paintkit, the keys, the mouse and
// the vertical bar.
#include "qvkit/qvbitmaplist.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "gdi/owned.h"
#include "user/controls.h"
#include "user/dialogs.h"
#include "user/user.h"

namespace {

bool Visible(CQvListLayout* layout, CqvListItem* item) { return item && layout->FindCellOfItem(item) >= 0; }

void Line(HDC dc, COLORREF color, std::initializer_list<POINT> points) {
  pel::gdi::UniquePen pen(CreatePen(PS_SOLID, 1, color));
  HGDIOBJ old = SelectObject(dc, pen.get());
  bool first = true;
  for (POINT p : points) {
    if (first)
      MoveToEx(dc, p.x, p.y, nullptr);
    else
      LineTo(dc, p.x, p.y);
    first = false;
  }
  SelectObject(dc, old);
}

// Where a packed DIB's bits begin: after its header and its colour table.
const void* BitsOf(const BITMAPINFO* info) {
  const BITMAPINFOHEADER& h = info->bmiHeader;
  DWORD colors = h.biClrUsed;
  if (!colors && h.biBitCount <= 8) colors = 1u << h.biBitCount;
  return reinterpret_cast<const BYTE*>(info) + h.biSize + colors * sizeof(RGBQUAD);
}

// A header this view can draw from: its own size, a known depth, a colour table of at most 256
// entries and a size within reason. Anything else is left undrawn rather than read past.
bool PictureUsable(const BITMAPINFO* info) {
  if (!info) return false;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  const int d = h.biBitCount;
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > 1024 || h.biCompression != BI_RGB) return false;
  if (d != 1 && d != 4 && d != 8 && d != 16 && d != 24 && d != 32) return false;
  if (h.biClrUsed > 256 || (d <= 8 && h.biClrUsed > (1u << d))) return false;
  const int64_t w = h.biWidth, ht = h.biHeight < 0 ? -int64_t(h.biHeight) : int64_t(h.biHeight);
  return w > 0 && ht > 0 && w <= 4096 && ht <= 4096;
}

}  // namespace

// ------------------------------------------------------------------------------------- item

CqvBitmapListItem::~CqvBitmapListItem() { ReleaseImages(); }

void CqvBitmapListItem::ReleaseImages() {
  if (image) PK_FreeImage(image);
  if (mask) PK_FreeImage(mask);
  image = mask = nullptr;
}

// ----------------------------------------------------------------------------------- layout

CQvBitmapListLayout::CQvBitmapListLayout(CQvBitmapListView* view) : CQvListLayout(view), bitmaps_(view) {}

void CQvBitmapListLayout::Recalc() {
  const RECT area = bitmaps_->GetItemArea();
  rows_ = std::max(1, static_cast<int>(area.bottom - area.top) / cellHeight);
  columns_ = std::max(1, static_cast<int>(area.right - area.left) / cellWidth);
  BuildCells(area, cellWidth, cellHeight);
}

CqvListItem* CQvBitmapListLayout::EnsureVisible(CqvListItem* item) {
  CqvListItem* first = CQvListLayout::EnsureVisible(item);
  HWND bar = bitmaps_->ScrollBars()->GetScrollBar(1);
  if (first && bar && bitmaps_->ScrollBars()->IsShown(1)) {
    const int pos = bitmaps_->Position(first);
    if (GetScrollPos(bar, SB_CTL) != pos) SetScrollPos(bar, SB_CTL, pos, TRUE);
  }
  return first;
}

// ---------------------------------------------------------------------------------- painter

CQvBitmapListPainter::CQvBitmapListPainter(CQvBitmapListView* view) : CQvListPainter(view), bitmaps_(view) {}

void CQvBitmapListPainter::DrawPicture(HDC, CqvBitmapListItem* item, RECT r) {
  const BITMAPINFO* pic = item->picture;
  if (!PictureUsable(pic)) return;
  const int flags = bitmaps_->drawFlags;
  const int fullWidth = pic->bmiHeader.biWidth, height = std::abs(static_cast<int>(pic->bmiHeader.biHeight));
  const int width = (flags & QVBL_MASKED) ? fullWidth / 2 : fullWidth;
  if (width <= 0 || height <= 0) return;
  if (!(flags & QVBL_STRETCH)) {
    const int x = r.left + (r.right - r.left - width) / 2, y = r.top + (r.bottom - r.top - height) / 2;
    r = {x, y, x + width, y + height};
  }
  if (r.right - r.left <= 1 || r.bottom - r.top <= 1) return;
  PKCTX ctx = bitmaps_->Context();
  if (!item->image) {
    PKIMAGE whole = PK_CreateImage(fullWidth, height, 24);
    if (!whole || !PK_LoadImageBits(whole, pic, BitsOf(pic))) {
      if (whole) PK_DeleteImage(whole);
      return;
    }
    if (!(flags & QVBL_MASKED)) {
      item->image = whole;
    } else {
      // The right half is the picture, the left half its mask: each drawn into an image of
      // half the width, the picture shifted left by that half.
      auto half = [&](int originX, int depth) -> PKIMAGE {
        PKImageRecord rec{};
        rec.origin = {originX, 0};
        rec.width = width;
        rec.height = height;
        rec.bitsPerPixel = depth;
        rec.initial = RGB(255, 255, 255);
        PKCTX c = PK_CreateImageContext(&rec);
        if (!c) return nullptr;
        RECT all{0, 0, fullWidth, height};
        PK_DrawImage(c, whole, &all);
        PK_DestroyContext(c);
        return rec.image;
      };
      item->image = half(width, 24);
      item->mask = half(0, 1);
      PK_DeleteImage(whole);
    }
  }
  if (item->mask)
    PK_DrawImageMasked(ctx, item->image, item->mask, &r, PK_ROP_MASK);
  else if (item->image)
    PK_DrawImage(ctx, item->image, &r);
}

void CQvBitmapListPainter::DrawItem(HDC dc, CqvListItem* base) {
  auto* item = static_cast<CqvBitmapListItem*>(base);
  CQvListLayout* layout = bitmaps_->Layout();
  const int n = layout->FindCellOfItem(item);
  if (n < 0) return;
  const RECT c = layout->GetCell(n)->rect;
  const int x = c.left, y = c.top, right = c.right, bottom = c.bottom;
  const bool current = item == bitmaps_->Current();
  const bool focus = bitmaps_->HasFocus();
  const int flags = bitmaps_->drawFlags;
  const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), shadow = GetSysColor(COLOR_BTNSHADOW);
  if (!bitmaps_->buttonStyle) {
    if (!(flags & QVBL_STRETCH)) QvListFillSolid(dc, {x + 1, y + 1, right - 1, bottom - 1}, GetSysColor(COLOR_BTNFACE));
    Line(dc, light, {{right - 2, y}, {x, y}, {x, bottom - 1}});
    Line(dc, shadow, {{x, bottom - 1}, {right - 1, bottom - 1}, {right - 1, y - 1}});
    if (item->picture && !(flags & QVBL_NOPICTURES)) DrawPicture(dc, item, {x + 1, y + 1, right - 1, bottom - 1});
    if (current) {
      PKCTX ctx = bitmaps_->Context();
      PK_SetLineColor(ctx, GetSysColor(COLOR_HIGHLIGHT));
      // Without the focus the outline is dotted.
      PKDash dash{-1, 0, focus ? 0 : 2, {1, 1}};
      PK_SetDash(ctx, focus ? nullptr : &dash);
      PK_SetLineWidth(ctx, 2);
      PK_SetFillStyle(ctx, PK_FILL_NONE);
      PK_SetOutline(ctx, 1);
      PK_Rectangle(ctx, x + 1, y + 1, right, bottom);
    }
    return;
  }
  const bool pressed = current && focus;
  if (!(flags & QVBL_STRETCH)) {
    const RECT face = pressed ? RECT{x + 2, y + 2, right - 1, bottom - 1} : RECT{x + 1, y + 1, right, bottom};
    QvListFillSolid(dc, face, GetSysColor(COLOR_BTNFACE));
  }
  Line(dc, pressed ? shadow : light, {{right - 1, y}, {x, y}, {x, bottom}});
  Line(dc, pressed ? light : shadow, {{x + 1, bottom - 1}, {right - 1, bottom - 1}, {right - 1, y}});
  if (item->picture && !(flags & QVBL_NOPICTURES)) DrawPicture(dc, item, {x + 2, y + 2, right - 2, bottom - 2});
  if (pressed) {
    RECT frame{x + 1, y + 1, right - 1, bottom - 1};
    FrameRect(dc, &frame, GetSysColorBrush(COLOR_HIGHLIGHT));
  }
}

// ------------------------------------------------------------------------------ scroll bars

CQvBitmapListScrollBars::CQvBitmapListScrollBars(CQvBitmapListView* view) : CQvScrollBarPair(view), bitmaps_(view) {}

void CQvBitmapListScrollBars::Scroll(QvScrollStep what, int position) {
  switch (what) {
    case QvScrollStep::kLineDown: {
      CQvListLayout* layout = bitmaps_->Layout();
      QvListCell* last = layout->LastCell();
      if (!last || !last->item) return;
      if (!layout->GetItemDown(last->item) && last->item == bitmaps_->Model()->GetTailItem()) return;
      if (layout->ScrollDownRows(1)) bitmaps_->Painter()->ScrollContentUp(32, TRUE);
      return;
    }
    case QvScrollStep::kLineUp: {
      CQvListLayout* layout = bitmaps_->Layout();
      CqvListItem* F = layout->FirstVisible();
      if (!F || bitmaps_->Up(F) == F) return;
      if (layout->ScrollUpRows(1)) bitmaps_->Painter()->ScrollContentDown(32, TRUE);
      return;
    }
    case QvScrollStep::kPageDown: PageDownByRow(); return;
    case QvScrollStep::kPageUp: {
      CQvListLayout* layout = bitmaps_->Layout();
      CqvListItem* F = layout->FirstVisible();
      if (!F) return;
      const int f = bitmaps_->Position(F), K = layout->GetColumns(), R = layout->GetRows();
      const int to = R < 2 ? f - K : f - (R - 1) * K;
      if (f > 0) ScrollTo(bitmaps_->ItemAt(std::max(0, to)));
      return;
    }
    case QvScrollStep::kThumb: ThumbToRow(position, 32); return;
    default: CQvScrollBarPair::Scroll(what, position); return;
  }
}

// ------------------------------------------------------------------------------------- view

CQvBitmapListView::CQvBitmapListView(HWND control, CQvBitmapListOwner* owner) : CQvListView(control), owner_(owner) {
  layout_ = new CQvBitmapListLayout(this);
  painter_ = new CQvBitmapListPainter(this);
  model_ = new CQvListModel(this);
  scrollBars_ = new CQvBitmapListScrollBars(this);
}

CQvBitmapListView::~CQvBitmapListView() {
  OnCancel();
  if (context_) PK_DestroyContext(context_);
}

PKCTX CQvBitmapListView::Context() {
  if (!context_) {
    context_ = PK_CreateContext(reinterpret_cast<HANDLE>(this));
    PK_SetCoordMode(context_, 1);
    const int settings[8] = {1, 1, 1, 1, 1, 0, 0, 0};
    PK_SetOptions(context_, settings);
  }
  return context_;
}

void CQvBitmapListView::Append(CqvBitmapListItem* item) {
  if (!item) return;
  model_->AddItem(item);
  CqvListItem* first = layout_->FirstVisible();
  const int pos = Position(item);
  if (layout_->HasCells() && (!first || pos < Position(first) + layout_->GetCellCount()))
    layout_->EnsureVisible(first ? first : item);
  UpdateVScroll();
  InvalidateItemArea(TRUE);
}

void CQvBitmapListView::ResetContent() {
  OnCancel();
  model_->RemoveAll();
  current_ = nullptr;
  layout_->Recalc();
  UpdateVScroll();
  InvalidateItemArea(TRUE);
}

int CQvBitmapListView::GetCurIndex() { return Count() && current_ ? Position(current_) : -1; }

int CQvBitmapListView::SetCurIndex(int index) {
  if (index < -1 || index >= Count()) return -2;
  const int old = GetCurIndex();
  OnCurrentChange(current_, index < 0 ? nullptr : ItemAt(index), TRUE);
  return old;
}

void CQvBitmapListView::OnSize() {
  CqvListItem* first = layout_->FirstVisible();
  layout_->Recalc();
  if (Count()) layout_->EnsureVisible(first ? first : model_->GetHeadItem());
  UpdateVScroll();
  scrollBars_->Reposition();
}

void CQvBitmapListView::UpdateVScroll() {
  const bool before = scrollBars_->IsShown(1);
  scrollBars_->Show(1, wantVScroll ? 1 : 0);
  if (before != (wantVScroll != 0)) {
    CqvListItem* first = layout_->FirstVisible();
    layout_->Recalc();
    if (Count()) layout_->EnsureVisible(first ? first : model_->GetHeadItem());
    scrollBars_->Reposition();
  }
  HWND bar = scrollBars_->GetScrollBar(1);
  if (!wantVScroll || !bar) return;
  const int K = std::max(1, layout_->GetColumns());
  SCROLLINFO si{};
  si.cbSize = sizeof(si);
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMax = std::max(0, K * ((Count() + K - 1) / K) - 1);
  si.nPage = static_cast<UINT>(layout_->GetCellCount());
  si.nPos = layout_->FirstVisible() ? Position(layout_->FirstVisible()) : 0;
  SetScrollInfo(bar, SB_CTL, &si, TRUE);
  const bool scrolls = Enabled() && Count() > layout_->GetCellCount();
  EnableScrollBar(bar, SB_CTL, scrolls ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH);
}

void CQvBitmapListView::SetVScroll(int want) {
  wantVScroll = want ? 1 : 0;
  if (scrollBars_->IsShown(1) != (wantVScroll != 0)) UpdateVScroll();
  scrollBars_->Reposition();
}

void CQvBitmapListView::StartTimer(int id) {
  if (hwnd_) SetTimer(hwnd_, id, 30, nullptr);
  timers_ |= 1 << id;
}

void CQvBitmapListView::StopTimer(int id) {
  if (hwnd_ && (timers_ & (1 << id))) KillTimer(hwnd_, id);
  timers_ &= ~(1 << id);
}

void CQvBitmapListView::OnCancel() {
  if (hwnd_ && GetCapture() == hwnd_) ReleaseCapture();
  for (int id = 1; id <= 5; ++id) StopTimer(id);
}

void CQvBitmapListView::Paint(HDC dc, const RECT& control, const RECT& area) {
  PKCTX ctx = Context();
  PK_Attach(ctx, dc);
  painter_->DrawBorder(dc, control);
  const RECT items = GetItemArea();
  RECT clip;
  if (!IntersectRect(&clip, &items, &area)) clip = RECT{};
  const COLORREF ground = owner_->Color(0);
  PaintCells(dc, items, clip, [ground](HDC to, const RECT& part) { QvListFillSolid(to, part, ground); });
  PK_Detach(ctx);
}

void CQvBitmapListView::OnCurrentChange(CqvListItem* oldItem, CqvListItem* newItem, BOOL repaint) {
  if (newItem == current_) return;
  CQvListView::OnCurrentChange(oldItem, newItem, repaint);
  if (oldItem) owner_->CurrentChanged(Position(oldItem), newItem ? Position(newItem) : -1);
}

CqvListItem* CQvBitmapListView::Down(CqvListItem* from) {
  if (CqvListItem* below = layout_->GetItemDown(from)) return below;
  CqvListItem* last = model_->GetTailItem();
  return last && RowOf(Position(last)) > RowOf(Position(from)) ? last : from;
}

CqvListItem* CQvBitmapListView::Up(CqvListItem* from) {
  if (CqvListItem* above = layout_->GetItemUp(from)) return above;
  CqvListItem* first = model_->GetHeadItem();
  return first && RowOf(Position(first)) < RowOf(Position(from)) ? first : from;
}

void CQvBitmapListView::MoveTo(CqvListItem* T, bool back) {
  if (!T || T == current_) return;
  if (!Visible(layout_, current_)) {
    OnCurrentChange(current_, T, TRUE);
    ScrollCurrentIntoView();
  } else if (Visible(layout_, T)) {
    OnCurrentChange(current_, T, TRUE);
  } else {
    ScrollRowsToCurrent(T, back, 32);
  }
}

void CQvBitmapListView::Move(QvListMove to, int mods) {
  switch (to) {
    case QvListMove::kUp: MoveTo(current_ ? Up(current_) : model_->GetHeadItem(), true); return;
    case QvListMove::kDown: MoveTo(current_ ? Down(current_) : model_->GetHeadItem(), false); return;
    case QvListMove::kRight: {
      CqvListItem* right = current_ ? layout_->GetItemRight(current_) : model_->GetHeadItem();
      MoveTo(right ? right : current_, false);
      return;
    }
    case QvListMove::kLeft: {
      CqvListItem* left = current_ ? layout_->GetItemLeft(current_) : model_->GetHeadItem();
      MoveTo(left ? left : current_, true);
      return;
    }
    case QvListMove::kHome: {
      CqvListItem* T = model_->GetHeadItem();
      if (T != layout_->FirstVisible()) {
        layout_->EnsureVisible(T);
        InvalidateItemArea(TRUE);
      }
      OnCurrentChange(current_, T, TRUE);
      return;
    }
    case QvListMove::kEnd: {
      CqvListItem* T = model_->GetTailItem();
      CqvListItem* page = layout_->GetLastPageItem();
      if (page && page != layout_->FirstVisible()) {
        layout_->EnsureVisible(page);
        InvalidateItemArea(TRUE);
      }
      OnCurrentChange(current_, T, TRUE);
      return;
    }
    case QvListMove::kPageUp: {
      const int R = layout_->GetRows(), K = std::max(1, layout_->GetColumns());
      if (R < 2 || !current_) return MoveUp(mods);
      const int c = Position(current_);
      const bool top = c < (R - 1) * K;
      CqvListItem* T = ItemAt(top ? c % K : c - (R - 1) * K);
      if (!Visible(layout_, T)) {
        layout_->EnsureVisible(ItemAt(top ? 0 : RowOf(Position(T)) * K));
        InvalidateItemArea(TRUE);
      }
      OnCurrentChange(current_, T, TRUE);
      return;
    }
    case QvListMove::kPageDown: {
      const int R = layout_->GetRows(), K = std::max(1, layout_->GetColumns());
      if (R < 2 || !current_) return MoveDown(mods);
      const int c = Position(current_);
      CqvListItem* T = ItemAt(std::min(c + (R - 1) * K, Count() - 1));
      if (!Visible(layout_, T)) {
        int first = std::max(0, (RowOf(Position(T)) - (R - 1)) * K);
        if (CqvListItem* page = layout_->GetLastPageItem()) first = std::min(first, Position(page));
        layout_->EnsureVisible(ItemAt(first));
        InvalidateItemArea(TRUE);
      }
      OnCurrentChange(current_, T, TRUE);
      return;
    }
  }
}

void CQvBitmapListView::OnEnter() {
  if (current_) owner_->FireEvent(1, Position(current_) + 1);
}

void CQvBitmapListView::OnKeyDown(UINT vk) {
  if (!Count()) return;
  if (vk == VK_RETURN)
    OnEnter();
  else
    MoveByKey(vk, 0);
}

void CQvBitmapListView::OnLButtonDown(UINT, int x, int y) {
  if (hwnd_) SetCapture(hwnd_);
  QvListCell* cell = layout_->HitTest(x, y);
  if (cell && cell->item) OnCurrentChange(current_, cell->item, TRUE);
}

void CQvBitmapListView::OnMouseMove(UINT keys, int x, int y) {
  if (!(keys & MK_LBUTTON)) return;
  const RECT A = GetItemArea();
  int wanted = 0;
  CqvListItem* next = nullptr;
  if (current_) {
    if (y < A.top && x >= A.left && x < A.right) wanted = 1, next = Up(current_);
    if (y >= A.bottom && x >= A.left && x < A.right) wanted = 2, next = Down(current_);
    if (x < A.left && y >= A.top && y < A.bottom) wanted = 3, next = layout_->GetItemLeft(current_);
    if (x >= A.right && y >= A.top && y < A.bottom) wanted = 4, next = layout_->GetItemRight(current_);
  }
  for (int id = 1; id <= 4; ++id)
    if (id != wanted) StopTimer(id);
  if (wanted) {
    if (next && next != current_ && !Visible(layout_, next)) {
      if (!TimerRunning(wanted)) StartTimer(wanted);
    } else {
      StopTimer(wanted);
    }
  }
  QvListCell* cell = layout_->HitTest(x, y);
  if (cell && cell->item) OnCurrentChange(current_, cell->item, TRUE);
}

void CQvBitmapListView::OnLButtonUp() {
  if (hwnd_ && GetCapture() == hwnd_) ReleaseCapture();
  for (int id = 1; id <= 4; ++id) StopTimer(id);
}

CqvBitmapListItem* CQvBitmapListView::OnLButtonDblClk(int x, int y) {
  QvListCell* cell = layout_->HitTest(x, y);
  return cell ? static_cast<CqvBitmapListItem*>(cell->item) : nullptr;
}

void CQvBitmapListView::OnTimer(UINT_PTR id) {
  switch (id) {
    case 1: MoveUp(1); break;
    case 2: MoveDown(1); break;
    case 3: MoveLeft(1); break;
    case 4: MoveRight(1); break;
    default: StopTimer(static_cast<int>(id)); break;
  }
}
