// The edit engine's view: geometry, its own scroll bars, scrolling and painting at the stored
// advances.
#include <algorithm>

#include "gdi/owned.h"
#include "qvkit/qvedit.h"
#include "user/caret.h"
#include "user/controls.h"

namespace {

void Fill(HDC dc, const RECT& r, COLORREF color) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  pel::gdi::UniqueBrush brush(CreateSolidBrush(color));
  FillRect(dc, &r, brush.get());
}

void Line(HDC dc, COLORREF color, std::initializer_list<POINT> points) {
  pel::gdi::UniquePen pen(CreatePen(PS_SOLID, 1, color));
  HGDIOBJ old = SelectObject(dc, pen.get());
  auto it = points.begin();
  MoveToEx(dc, it->x, it->y, nullptr);
  for (++it; it != points.end(); ++it) LineTo(dc, it->x, it->y);
  SelectObject(dc, old);
}

}  // namespace

// ---------------------------------------------------------------------------------- geometry

int CQvEditEngine::SetViewSize(int width, int height) {
  corner_ = {width - GetSystemMetrics(SM_CXVSCROLL), height - GetSystemMetrics(SM_CYHSCROLL), width, height};
  LayoutScrollBars();
  return Rebuild(0);
}

void CQvEditEngine::LayoutScrollBars() {
  const int d = borderStyle_ == 1 ? 2 : borderStyle_ == 2 ? 1 : 0;
  const bool both = scrollBarStyle_ == 3;
  HWND hwnd = Hwnd();
  auto place = [&](HWND& bar, bool wanted, const RECT& r, DWORD style) {
    if (!wanted) {
      if (bar && IsWindow(bar)) DestroyWindow(bar);
      bar = nullptr;
      return;
    }
    if (!hwnd) return;
    if (bar && IsWindow(bar)) {
      MoveWindow(bar, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
      return;
    }
    bar = CreateWindowExA(0, WC_SCROLLBARA, "", style, r.left, r.top, r.right - r.left, r.bottom - r.top, hwnd,
                          nullptr, nullptr, nullptr);
  };
  RECT v{corner_.left - d, d, corner_.right - d, (both ? corner_.top : corner_.bottom) - d};
  place(vBar_, scrollBarStyle_ & 2, v, 0x50000005);
  textRect_.right = (scrollBarStyle_ & 2) ? v.left : corner_.right - 2;
  RECT h{d, corner_.top - d, (both ? corner_.left : corner_.right) - d, corner_.bottom - d};
  place(hBar_, scrollBarStyle_ & 1, h, 0x50000004);
  textRect_.bottom = (scrollBarStyle_ & 1) ? h.top : corner_.bottom - 2;
  RECT box{corner_.left - d, corner_.top - d, corner_.right - d, corner_.bottom - d};
  place(sizeBox_, both, box, 0x5C000008);
  for (HWND bar : {hBar_, vBar_})
    if (bar) EnableScrollBar(bar, SB_CTL, enabled_ ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH);
}

void CQvEditEngine::RecomputeWidest() {
  int widest = 0;
  for (CQvEditLine* l = head_;; l = l->next) {
    widest = std::max(widest, l->Width());
    if (l->next == head_) break;
  }
  widest_ = widest;
}

void CQvEditEngine::UpdateScrollRanges() {
  if (readOnly_ || hBar_) RecomputeWidest();
  if (hBar_) SetScrollRange(hBar_, SB_CTL, 0, std::max(0, widest_ - 1), TRUE);
  if (vBar_) SetScrollRange(vBar_, SB_CTL, 0, GetLineCount() - 1, TRUE);
  SetBarPositions();
}

void CQvEditEngine::SetBarPositions() {
  if (vBar_) SetScrollPos(vBar_, SB_CTL, NumberOf(firstVisible_), TRUE);
  if (hBar_) SetScrollPos(hBar_, SB_CTL, -hOffset_, TRUE);
}

// ---------------------------------------------------------------------------------- scrolling

void CQvEditEngine::ApplyOffsets(int h, int v) {
  if (h > 0 || v > 0) return;
  hOffset_ = h;
  vOffset_ = v;
}

int CQvEditEngine::ScrollCaretIntoView() {
  const int x = 3 + current_->XOf(current_->caretColumn);
  const int y = current_->top;
  const int vx = x + hOffset_, vy = y + vOffset_;
  const int W = textRect_.right - textRect_.left;
  const int q = W / 4;
  int h = hOffset_, v = vOffset_;
  CQvEditLine* first = firstVisible_;
  if (vx < textRect_.left)
    h = x <= q ? 0 : q - x;
  else if (vx + 2 > textRect_.right)
    h = hOffset_ + (W - vx - q);
  const int H = textRect_.bottom - textRect_.top;
  if (vy < textRect_.top) {
    first = Last()->bottom <= textRect_.bottom ? head_ : current_;
    v = 3 - first->top;
  } else if (current_->bottom + vOffset_ > textRect_.bottom) {
    int sum = 0;
    CQvEditLine* l = current_;
    while (l != head_ && sum + l->prev->Height() < H - current_->Height()) {
      sum += l->prev->Height();
      l = l->prev;
    }
    first = l;
    v = 3 - first->top;
  }
  if (h > 0 || v > 0) return 0;
  if (h == hOffset_ && v == vOffset_ && first == firstVisible_) return 0;
  hOffset_ = h;
  vOffset_ = v;
  firstVisible_ = first;
  SetBarPositions();
  RepaintFrom(nullptr);
  ShowCaret();
  return 1;
}

void CQvEditEngine::ScrollPixels(int dx, int dy) {
  HWND hwnd = Hwnd();
  if (!hwnd) return;
  pel::gdi::WindowDC windowDc(hwnd);
  HDC dc = windowDc.get();
  RECT update{};
  ScrollDC(dc, dx, dy, &textRect_, &textRect_, nullptr, &update);
}

int CQvEditEngine::VisibleLineCount() const {
  int H = textRect_.bottom - textRect_.top;
  return metrics_.tmHeight > 0 ? H / metrics_.tmHeight : 1;
}

void CQvEditEngine::ScrollUp(int kind, int count) {
  if (firstVisible_ == head_) return;
  CQvEditLine* fv = firstVisible_;
  if (kind == 0) {
    int dy = 0;
    for (int i = 0; i < std::max(count, 1) && fv != head_; ++i) {
      fv = fv->prev;
      dy += fv->Height();
    }
    if (vOffset_ + dy > 0) return;
    vOffset_ += dy;
    firstVisible_ = fv;
    current_ = fv;
    ScrollPixels(0, dy);
    ShowCaret();
    // Only the lines that came in at the top are drawn.
    HWND hwnd = Hwnd();
    if (hwnd) {
      pel::gdi::WindowDC windowDc(hwnd);
      HDC dc = windowDc.get();
      int saved = SaveDC(dc);
      IntersectClipRect(dc, textRect_.left, textRect_.top, textRect_.right, std::min(textRect_.bottom, textRect_.top + dy));
      if (BeginText(dc, {0, 0})) {
        for (CQvEditLine* l = fv; l->top + vOffset_ < textRect_.top + dy; l = l->next) {
          DrawLine(dc, l, {0, 0}, true);
          if (l->next == head_) break;
        }
        EndText(dc);
      }
      RestoreDC(dc, saved);
    }
  } else if (kind == 2 || kind == 6) {
    if (kind == 6) {
      fv = head_;
    } else {
      int n = head_->Height() > 0 ? (textRect_.bottom - textRect_.top) / head_->Height() : 1;
      for (int i = 0; i < std::max(n, 1) && fv != head_; ++i) fv = fv->prev;
    }
    ShowFromLine(fv);
  } else {
    return;
  }
  SetBarPositions();
}

void CQvEditEngine::ShowFromLine(CQvEditLine* fv) {
  vOffset_ = 3 - fv->top;
  firstVisible_ = fv;
  current_ = fv;
  RepaintFrom(nullptr);
  ShowCaret();
}

void CQvEditEngine::ScrollDown(int kind, int count) {
  if (firstVisible_ == Last()) return;
  CQvEditLine* fv = firstVisible_;
  if (kind == 1) {
    CQvEditLine* noted = fv;
    for (int i = 0, n = VisibleLineCount(); i < n && noted->next != head_; ++i) noted = noted->next;
    int dy = 0;
    for (int i = 0; i < std::max(count, 1) && fv->next != head_; ++i) {
      dy += fv->Height();
      fv = fv->next;
    }
    vOffset_ -= dy;
    firstVisible_ = fv;
    current_ = noted;
    ScrollPixels(0, -dy);
    RepaintFrom(noted);
    ShowCaret();
  } else if (kind == 3 || kind == 7) {
    if (kind == 7) {
      fv = Last();
    } else {
      int n = head_->Height() > 0 ? (textRect_.bottom - textRect_.top) / head_->Height() : 1;
      for (int i = 0; i < std::max(n, 1) && fv->next != head_; ++i) fv = fv->next;
    }
    ShowFromLine(fv);
  } else {
    return;
  }
  SetBarPositions();
}

void CQvEditEngine::ScrollRight(int kind, int count) {
  if (-hOffset_ >= widest_) return;
  int h = hOffset_;
  if (kind == 1)
    h -= count == 1 ? std::max<int>(metrics_.tmAveCharWidth, 1) : count;
  else if (kind == 3)
    h -= textRect_.right - textRect_.left;
  else if (kind == 7)
    h = -widest_;
  else
    return;
  hOffset_ = std::max(h, -widest_);
  RepaintFrom(nullptr);
  ShowCaret();
  SetBarPositions();
}

void CQvEditEngine::ScrollLeft(int kind, int count) {
  if (hOffset_ == 0) return;
  int h = hOffset_;
  if (kind == 0)
    h += count == 1 ? std::max<int>(metrics_.tmAveCharWidth, 1) : count;
  else if (kind == 2)
    h += textRect_.right - textRect_.left;
  else if (kind == 6)
    h = 0;
  else
    return;
  hOffset_ = std::min(h, 0);
  RepaintFrom(nullptr);
  ShowCaret();
  SetBarPositions();
}

int CQvEditEngine::OnHScroll(UINT code, int position) {
  switch (code) {
    case SB_LINELEFT:
    case SB_PAGELEFT:
    case SB_LEFT:
      ScrollLeft(static_cast<int>(code), 1);
      break;
    case SB_LINERIGHT:
    case SB_PAGERIGHT:
    case SB_RIGHT:
      ScrollRight(static_cast<int>(code), 1);
      break;
    case SB_THUMBTRACK: {
      if (!hBar_) break;
      int delta = GetScrollPos(hBar_, SB_CTL) - position;
      if (delta == 0) break;
      ScrollPixels(delta, 0);
      if (delta > 0)
        ScrollLeft(0, delta == 1 ? 1 : delta);
      else
        ScrollRight(1, -delta == 1 ? 1 : -delta);
      break;
    }
    default:
      break;
  }
  return 0;
}

int CQvEditEngine::OnVScroll(UINT code, int position) {
  if (!multiLine_) return 0;
  switch (code) {
    case SB_LINEUP:
    case SB_PAGEUP:
    case SB_TOP:
      ScrollUp(static_cast<int>(code), 1);
      break;
    case SB_LINEDOWN:
    case SB_PAGEDOWN:
    case SB_BOTTOM:
      ScrollDown(static_cast<int>(code), 1);
      break;
    case SB_THUMBTRACK: {
      int delta = NumberOf(firstVisible_) - position;
      if (delta > 0) ScrollUp(0, delta);
      if (delta < 0) ScrollDown(1, -delta);
      break;
    }
    default:
      break;
  }
  return 0;
}

// ---------------------------------------------------------------------------------- painting

COLORREF CQvEditEngine::BackColor() const {
  return GetSysColor(enabled_ && !readOnly_ ? COLOR_WINDOW : COLOR_3DFACE);
}

COLORREF CQvEditEngine::ForeColor() const { return enabled_ ? textColor_ : GetSysColor(COLOR_GRAYTEXT); }

bool CQvEditEngine::BeginText(HDC dc, POINT origin) {
  (void)origin;
  HTKCONTEXT ctx = QvEditSharedContext();
  if (!ctx || !tkFont_) return false;
  TkBeginDC(ctx, dc);
  savedFont_ = TkSelectFont(ctx, tkFont_);
  savedBack_ = TkSetBkColor(ctx, BackColor());
  savedText_ = TkSetTextColor(ctx, ForeColor());
  savedMode_ = TkSetBkMode(ctx, TK_OPAQUE);
  return true;
}

void CQvEditEngine::EndText(HDC dc) {
  (void)dc;
  HTKCONTEXT ctx = QvEditSharedContext();
  TkSetBkColor(ctx, savedBack_);
  TkSetTextColor(ctx, savedText_);
  if (savedMode_) TkSetBkMode(ctx, savedMode_);
  TkSelectFont(ctx, savedFont_);
  TkEndDC(ctx);
}

void CQvEditEngine::DrawRun(HDC dc, CQvEditLine* line, int from, int to, POINT origin, bool selected) {
  if (to <= from) return;
  // Only the characters that reach into the text rectangle are drawn.
  int x0 = 3 + hOffset_ + line->XOf(from);
  while (from < to && x0 + line->widths[from] <= textRect_.left) x0 += line->widths[from++];
  int last = from, xr = x0;
  while (last < to && xr < textRect_.right) xr += line->widths[last++];
  to = last;
  if (to <= from) return;
  HTKCONTEXT ctx = QvEditSharedContext();
  const COLORREF back = selected ? GetSysColor(COLOR_HIGHLIGHT) : BackColor();
  const COLORREF fore = selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : ForeColor();
  TkSetBkColor(ctx, back);
  TkSetTextColor(ctx, fore);
  TkSetBkMode(ctx, TK_OPAQUE);
  DWORD flags = TkGetDrawFlags(ctx);
  TkSetDrawFlags(ctx, 8);
  const int x = origin.x + 3 + hOffset_ + line->XOf(from);
  const int y = origin.y + line->top + vOffset_;
  TkDrawRun(ctx, x, y, line->text + from, to - from, line->widths + from);
  TkSetDrawFlags(ctx, flags);
  TkGetDrawFlags(ctx);
  int cx = x;
  const int under = origin.y + line->bottom + vOffset_ - 1;
  for (int i = from; i < to; cx += line->widths[i], ++i)
    if (line->attributes[i] == 1) Line(dc, fore, {{cx, under}, {cx + line->widths[i], under}});
}

void CQvEditEngine::DrawLine(HDC dc, CQvEditLine* line, POINT origin, bool whole) {
  if (line->text && line->length) {
    if (line->selStart >= 0 && enabled_) {
      int s = std::clamp(line->selStart, 0, line->length), e = std::clamp(line->selEnd, s, line->length);
      DrawRun(dc, line, 0, s, origin, false);
      DrawRun(dc, line, s, e, origin, true);
      DrawRun(dc, line, e, line->length, origin, false);
    } else {
      DrawRun(dc, line, 0, line->length, origin, false);
    }
  }
  if (whole) {
    RECT rest{origin.x + 3 + hOffset_ + line->Width(), origin.y + line->top + vOffset_,
              origin.x + textRect_.right, origin.y + line->bottom + vOffset_};
    rest.left = std::max<LONG>(rest.left, origin.x + textRect_.left);
    Fill(dc, rest, BackColor());
  }
}

void CQvEditEngine::FillRest(HDC dc, int top, POINT origin) {
  RECT r{origin.x + textRect_.left, origin.y + std::max<int>(top, textRect_.top), origin.x + textRect_.right,
         origin.y + textRect_.bottom};
  Fill(dc, r, BackColor());
}

void CQvEditEngine::RedrawLine(CQvEditLine* line) {
  HWND hwnd = Hwnd();
  if (!hwnd || !line) return;
  if (line->bottom + vOffset_ <= textRect_.top || line->top + vOffset_ >= textRect_.bottom) return;
  pel::gdi::WindowDC windowDc(hwnd);
  HDC dc = windowDc.get();
  int saved = SaveDC(dc);
  IntersectClipRect(dc, textRect_.left, textRect_.top, textRect_.right, textRect_.bottom);
  if (BeginText(dc, {0, 0})) {
    DrawLine(dc, line, {0, 0}, true);
    EndText(dc);
  } else {
    DrawLine(dc, line, {0, 0}, true);
  }
  RestoreDC(dc, saved);
}

void CQvEditEngine::RepaintFrom(CQvEditLine* line) {
  HWND hwnd = Hwnd();
  if (!hwnd) return;
  if (!line) line = firstVisible_;
  pel::gdi::WindowDC windowDc(hwnd);
  HDC dc = windowDc.get();
  int saved = SaveDC(dc);
  IntersectClipRect(dc, textRect_.left, textRect_.top, textRect_.right, textRect_.bottom);
  bool text = BeginText(dc, {0, 0});
  int below = textRect_.top;
  for (CQvEditLine* l = line;; l = l->next) {
    if (l->top + vOffset_ >= textRect_.bottom) {
      below = textRect_.bottom;
      break;
    }
    if (l->bottom + vOffset_ > textRect_.top) DrawLine(dc, l, {0, 0}, true);
    below = l->bottom + vOffset_;
    if (l->next == head_) break;
  }
  if (text) EndText(dc);
  FillRest(dc, below, {0, 0});
  RestoreDC(dc, saved);
}

void CQvEditEngine::Draw(HDC dc, const RECT& rect) {
  if (!dc) return;
  const POINT origin{rect.left, rect.top};
  Fill(dc, rect, BackColor());
  const int w = rect.right - rect.left, h = rect.bottom - rect.top;
  const int l = rect.left, t = rect.top;
  if (borderStyle_ == 1) {
    Line(dc, GetSysColor(COLOR_BTNSHADOW), {{l, t + h - 1}, {l, t}, {l + w - 1, t}});
    Line(dc, GetSysColor(COLOR_BTNHIGHLIGHT), {{l, t + h - 1}, {l + w - 1, t + h - 1}, {l + w - 1, t - 1}});
    Line(dc, GetSysColor(COLOR_3DDKSHADOW), {{l + 1, t + h - 2}, {l + 1, t + 1}, {l + w - 2, t + 1}});
    Line(dc, GetSysColor(COLOR_3DLIGHT), {{l + 1, t + h - 2}, {l + w - 2, t + h - 2}, {l + w - 2, t}});
  } else if (borderStyle_ == 2) {
    pel::gdi::UniqueBrush frame(CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME)));
    FrameRect(dc, &rect, frame.get());
  }
  HWND hwnd = Hwnd();
  bool caret = hwnd && focus_ && !readOnly_ && pel::user::GetCaretInfo().owner == hwnd;
  if (caret) ::HideCaret(hwnd);
  int saved = SaveDC(dc);
  IntersectClipRect(dc, origin.x + textRect_.left, origin.y + textRect_.top, origin.x + textRect_.right,
                    origin.y + textRect_.bottom);
  if (BeginText(dc, origin)) {
    for (CQvEditLine* line = firstVisible_; line->top - firstVisible_->top < textRect_.bottom; line = line->next) {
      DrawLine(dc, line, origin, false);
      if (line->next == head_) break;
    }
    EndText(dc);
  }
  RestoreDC(dc, saved);
  if (caret && enabled_) ::ShowCaret(hwnd);
}
