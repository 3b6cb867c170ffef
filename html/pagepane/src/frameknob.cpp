// The cells and child frames of a frameset frame, and dragging the borders between them with
// the knob.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "gdi/owned.h"
#include "pagepane/htmframe.h"
#include "pagepane/htmview.h"
#include "user/user.h"

namespace {

const char kKnobClass[] = "PLHtmKnob";

LRESULT CALLBACK KnobProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT r;
    GetClientRect(hwnd, &r);
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// Cell geometry along a split's direction: start and length.
int32_t Start(const HtmFrameCell& c, bool cols) { return cols ? c.x : c.y; }
int32_t Length(const HtmFrameCell& c, bool cols) { return cols ? c.width : c.height; }
int32_t End(const HtmFrameCell& c, bool cols) { return Start(c, cols) + Length(c, cols); }

// The sizes of a split cell's sub-cells from what the page asked for (pixels, percent, shares
// of the rest), then their positions, and so on down the split cells below.
void LayoutCells(HtmFrameCell* cells, int count, int k, int depth = 0) {
  if (k < 0 || k >= count || depth > count) return;
  const HtmFrameCell& parent = cells[k];
  if (parent.slot >= 0 || parent.firstChild <= 0) return;
  const bool cols = parent.direction == 1;
  std::vector<int> kids;
  for (int i = parent.firstChild; i > 0 && i < count && kids.size() < static_cast<size_t>(count); i = cells[i].nextSibling)
    kids.push_back(i);
  const int64_t n = static_cast<int64_t>(kids.size());
  if (!n) return;
  // Page values can be near the 32-bit limit: sums and products are kept in 64 bits.
  int64_t pixels = 0, percent = 0, shares = 0;
  for (int i : kids) {
    HtmFrameCell& c = cells[i];
    c.x = parent.x;
    c.y = parent.y;
    c.width = parent.width;
    c.height = parent.height;
    const int64_t v = c.sizeValue;
    (c.sizeKind == 1 ? pixels : c.sizeKind == 2 ? percent : shares) += v;
  }
  if (pixels && percent) pixels = percent = 0;  // mixed: each taken as written
  const int64_t room = Length(parent, cols) - int64_t(parent.border) * (n - 1);
  int64_t rest = room, most = room - n + 1;
  std::vector<int64_t> sizes(kids.size(), 0);
  for (size_t j = 0; j < kids.size(); ++j) {
    const HtmFrameCell& c = cells[kids[j]];
    const int64_t v = c.sizeValue;
    int64_t size;
    if (c.sizeKind == 1) {
      if (!pixels) size = v;
      else if (pixels > room) size = v * room / pixels;
      else if (shares) size = v;
      else if (!percent && pixels < room) size = v * room / pixels;
      else size = v;
    } else if (c.sizeKind == 2) {
      if (!percent) size = v * room / 100;
      else if (percent > 100) size = v * room / percent;
      else if (!pixels && !shares && percent < 100) size = v * room / percent;
      else size = v * room / 100;
    } else {
      continue;
    }
    size = std::max<int64_t>(0, std::min(size, most));
    sizes[j] = size;
    rest -= size;
    most += 1 - size;
  }
  for (size_t j = 0; j < kids.size(); ++j) {
    const HtmFrameCell& c = cells[kids[j]];
    if (c.sizeKind == 1 || c.sizeKind == 2) continue;
    sizes[j] = shares ? std::max<int64_t>(0, int64_t(c.sizeValue) * rest / shares) : 0;
  }
  int64_t used = 0;
  for (int64_t v : sizes) used += v;
  sizes.back() = std::max<int64_t>(0, sizes.back() + room - used);
  int64_t at = Start(parent, cols);
  for (size_t j = 0; j < kids.size(); ++j) {
    HtmFrameCell& c = cells[kids[j]];
    (cols ? c.x : c.y) = static_cast<int32_t>(at);
    (cols ? c.width : c.height) = static_cast<int32_t>(sizes[j]);
    at += sizes[j] + parent.border;
  }
  for (int i : kids) LayoutCells(cells, count, i, depth + 1);
}

}  // namespace

// ---- knob

CHtmFrameKnob::~CHtmFrameKnob() {
  if (m_hWnd && IsWindow(m_hWnd)) DestroyWindow(m_hWnd);
}

bool CHtmFrameKnob::Create(HWND parent) {
  static bool registered = false;
  if (!registered) {
    WNDCLASSA wc{};
    wc.style = CS_SAVEBITS;
    wc.lpfnWndProc = KnobProc;
    wc.lpszClassName = kKnobClass;
    RegisterClassA(&wc);
    registered = true;
  }
  m_hWnd = CreateWindowExA(0, kKnobClass, "knob", 0x4C800000, 0, 0, 0, 0, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(100)), nullptr, nullptr);
  return m_hWnd != nullptr;
}

void CHtmFrameKnob::Move(int x, int y, int width, int height) {
  m_x = x;
  m_y = y;
  m_width = width;
  m_height = height;
  if (m_hWnd) MoveWindow(m_hWnd, x, y, width, height, TRUE);
}

// ---- frameset

CHtmFrameSet::~CHtmFrameSet() {
  DestroySlots();
  std::free(m_pCells);
}

void CHtmFrameSet::DestroySlots() {
  // Each child frame takes its own frameset down in its destructor, so a tree goes from the root.
  for (int i = 0; i < m_nSlots; ++i) {
    HtmFrameSlot* slot = m_slots[i];
    m_slots[i] = nullptr;
    if (!slot) continue;
    if (CHtmFrameWnd* f = slot->frame) {
      slot->frame = nullptr;
      f->DestroyWindow();
      delete f;
    }
    delete slot;
  }
  m_nSlots = 0;
}

int CHtmFrameSet::Init(CHtmFrameWnd* owner) {
  m_pOwner = owner;
  if (!m_knob.m_hWnd && owner) m_knob.Create(owner->GetSafeHwnd());
  if (!m_pCells) m_pCells = static_cast<HtmFrameCell*>(std::calloc(kMaxCells, sizeof(HtmFrameCell)));
  if (!m_pCells) return 0;
  DestroySlots();
  std::memset(m_pCells, 0, kMaxCells * sizeof(HtmFrameCell));
  m_pCells[0].width = m_nOuterWidth;
  m_pCells[0].height = m_nOuterHeight;
  m_pCells[0].parent = -1;
  m_pCells[0].resizable = 1;
  m_slots[0] = new HtmFrameSlot{0, 0, m_nOuterWidth, m_nOuterHeight, nullptr};
  m_nSlots = 1;
  m_nCells = 1;
  m_bActive = 0;
  return 1;
}

void CHtmFrameSet::Reset() {
  if (!m_pCells) return;
  m_bDragging = m_bKnobShown = m_bHit = 0;
  if (m_knob.m_hWnd) ShowWindow(m_knob.m_hWnd, SW_HIDE);
  Init(m_pOwner);
}

int CHtmFrameSet::Resize(int width, int height) {
  if (!m_bActive || !m_pCells) return 0;
  m_nOuterWidth = width;
  m_nOuterHeight = height;
  m_pCells[0].width = width;
  m_pCells[0].height = height;
  LayoutCells(m_pCells, m_nCells, 0);
  MoveChildFrames();
  return 1;
}

CHtmFrameWnd* CHtmFrameSet::SlotFrame(int slot) const {
  return slot >= 0 && slot < m_nSlots && m_slots[slot] ? m_slots[slot]->frame : nullptr;
}

CHtmFrameWnd* CHtmFrameSet::GetFirstChildFrame() {
  m_nIter = 0;
  return GetNextChildFrame();
}

CHtmFrameWnd* CHtmFrameSet::GetNextChildFrame() {
  while (m_pCells && m_nIter < m_nCells) {
    const HtmFrameCell& c = m_pCells[m_nIter++];
    if (CHtmFrameWnd* f = SlotFrame(c.slot)) return f;
  }
  return nullptr;
}

int CHtmFrameSet::AddCell(int parent, const HtmFrameCell& cell) {
  if (!m_pCells || m_nCells >= kMaxCells || parent < 0 || parent >= m_nCells) return -1;
  const int index = m_nCells++;
  HtmFrameCell& c = m_pCells[index];
  c = cell;
  c.parent = parent;
  c.nextSibling = -1;
  c.firstChild = 0;
  HtmFrameCell& p = m_pCells[parent];
  if (p.firstChild <= 0) {
    p.firstChild = index;
  } else {
    int last = p.firstChild;
    for (int guard = 0; m_pCells[last].nextSibling > 0 && guard < kMaxCells; ++guard) last = m_pCells[last].nextSibling;
    m_pCells[last].nextSibling = index;
  }
  p.slot = -1;
  return index;
}

int CHtmFrameSet::Split(int slot, int direction, int border, int borderColour, std::vector<HtmFrameDesc>& descs,
                        CRURUrizareCtrl* control) {
  if (!m_pCells || !m_pOwner || descs.empty()) return 0;
  int k = -1;
  for (int i = 0; i < m_nCells && k < 0; ++i)
    if (m_pCells[i].slot == slot) k = i;
  if (k < 0) return 0;
  const int n = static_cast<int>(descs.size());
  // The block holds 100 cells; a split that would fill it is refused whole, so the cells and
  // frames of earlier splits stay as they were.
  if (m_nCells + n >= kMaxCells || m_nSlots + n - 1 > kMaxSlots) return 0;
  if (k == 0 && m_pOwner->GetSafeHwnd()) {
    RECT client{0, 0, 0, 0};
    GetClientRect(m_pOwner->GetSafeHwnd(), &client);
    m_nOuterWidth = m_pCells[0].width = client.right;
    m_nOuterHeight = m_pCells[0].height = client.bottom;
  }
  for (int i = 0; i < n; ++i) {
    const HtmFrameDesc& s = descs[static_cast<size_t>(i)];
    HtmFrameCell c{};
    c.frameBorder = borderColour;
    c.sizeValue = s.sizeValue;
    c.sizeKind = s.sizeKind;
    c.resizable = s.resizable;
    c.scrolling = s.scrolling;
    c.marginWidth = s.marginWidth;
    c.marginHeight = s.marginHeight;
    c.noBorder = s.noBorder;
    if (i == 0) {
      c.slot = slot;
    } else {
      c.slot = m_nSlots;
      m_slots[m_nSlots++] = new HtmFrameSlot{c.x, c.y, c.width, c.height, nullptr};
    }
    const int index = AddCell(k, c);
    m_pCells[index].slot = c.slot;
    descs[static_cast<size_t>(i)].slot = c.slot;
  }
  m_pCells[k].direction = direction;
  m_pCells[k].border = border;
  m_pCells[k].slot = -1;
  LayoutCells(m_pCells, m_nCells, k);
  for (int index = m_pCells[k].firstChild, guard = 0; index > 0 && guard < kMaxCells;
       index = m_pCells[index].nextSibling, ++guard) {
    const HtmFrameCell& c = m_pCells[index];
    HtmFrameSlot* s = m_slots[c.slot];
    *s = HtmFrameSlot{c.x, c.y, c.width, c.height, s->frame};
    if (s->frame) continue;
    auto* frame = new CHtmFrameWnd(control, m_pOwner);
    frame->m_nMarginWidth = frame->m_nMarginWidthSet = c.marginWidth;
    frame->m_nMarginHeight = frame->m_nMarginHeightSet = c.marginHeight;
    frame->m_dwState = static_cast<DWORD>(c.scrolling);
    if (!frame->Create(m_pOwner->GetSafeHwnd(), RECT{c.x, c.y, c.x + c.width, c.y + c.height})) {
      delete frame;
      return 0;
    }
    s->frame = frame;
  }
  for (const HtmFrameDesc& s : descs)
    if (CHtmFrameWnd* f = SlotFrame(s.slot); f && !s.name.empty()) f->SetTargetName(s.name.c_str());
  m_bActive = 1;
  return 1;
}

// ---- borders

void CHtmFrameSet::EdgeCells(int cell, int direction, bool farEdge, std::vector<int>& out) {
  if (cell <= 0 || cell >= m_nCells || out.size() > static_cast<size_t>(kMaxCells)) return;
  out.push_back(cell);
  const HtmFrameCell& c = m_pCells[cell];
  if (c.slot >= 0 || c.firstChild <= 0) return;
  if (c.direction == direction) {
    // Only the sub-cell at the edge touches it.
    int pick = c.firstChild;
    if (farEdge)
      for (int guard = 0; m_pCells[pick].nextSibling > 0 && guard < kMaxCells; ++guard) pick = m_pCells[pick].nextSibling;
    EdgeCells(pick, direction, farEdge, out);
  } else {
    for (int i = c.firstChild, guard = 0; i > 0 && guard < kMaxCells; i = m_pCells[i].nextSibling, ++guard)
      EdgeCells(i, direction, farEdge, out);
  }
}

bool CHtmFrameSet::EdgeResizable(int cell, int direction, bool farEdge) {
  std::vector<int> cells;
  EdgeCells(cell, direction, farEdge, cells);
  return std::all_of(cells.begin(), cells.end(), [&](int i) { return m_pCells[i].resizable != 0; });
}

int CHtmFrameSet::HitTestBorder(POINT pt) {
  m_bHit = 0;
  if (!m_pCells) return 0;
  int k = 0;
  for (int depth = 0; depth < kMaxCells; ++depth) {
    const HtmFrameCell& split = m_pCells[k];
    if (split.slot >= 0 || split.firstChild <= 0 || split.firstChild >= m_nCells) return 0;
    const bool cols = split.direction == 1;
    const int32_t p = cols ? pt.x : pt.y;
    int inside = -1;
    for (int c = split.firstChild, guard = 0; c > 0 && c < m_nCells && guard < kMaxCells; ++guard) {
      const HtmFrameCell& cell = m_pCells[c];
      if (p >= Start(cell, cols) && p < End(cell, cols)) {
        inside = c;
        break;
      }
      const int next = cell.nextSibling;
      if (next <= 0 || next >= m_nCells) break;
      if (p >= End(cell, cols) && p < Start(m_pCells[next], cols)) {
        m_nSplitCell = k;
        m_nFirstCell = c;
        m_nSecondCell = next;
        m_bHit = EdgeResizable(c, split.direction, true) && EdgeResizable(next, split.direction, false) &&
                         !m_pCells[next].noBorder
                     ? 1
                     : 0;
        return m_bHit;
      }
      c = next;
    }
    if (inside < 0) return 0;
    k = inside;
  }
  return 0;
}

void CHtmFrameSet::OnMouseMove(UINT, POINT pt) {
  if (!m_bActive || !m_pCells) return;
  if (m_bDragging) {
    const bool cols = m_pCells[m_nSplitCell].direction == 1;
    const int32_t v = std::clamp<int32_t>(cols ? pt.x - m_nGripX : pt.y - m_nGripY, m_nMinimum, m_nMaximum);
    m_knob.Move(cols ? v : m_knob.m_x, cols ? m_knob.m_y : v, m_knob.m_width, m_knob.m_height);
    if (m_knob.m_hWnd) UpdateWindow(m_knob.m_hWnd);
    return;
  }
  HitTestBorder(pt);
  const bool cols = m_pCells[m_nSplitCell].direction == 1;
  m_nCursor = m_bHit ? (cols ? kHtmColumnCursor : kHtmRowCursor) : 0;
  HCURSOR cursor = nullptr;
  if (m_nCursor) {
    cursor = LoadCursorA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(m_nCursor));
    // Without the program's own cursors the system's sizing ones stand in.
    if (!cursor) cursor = LoadCursorA(nullptr, cols ? IDC_SIZEWE : IDC_SIZENS);
  } else {
    cursor = LoadCursorA(nullptr, IDC_ARROW);
  }
  SetCursor(cursor);
}

void CHtmFrameSet::OnLButtonDown(UINT, POINT pt) {
  if (!m_bActive || !m_pCells || m_bDragging) return;
  if (!HitTestBorder(pt)) return;
  const HtmFrameCell& split = m_pCells[m_nSplitCell];
  const HtmFrameCell& first = m_pCells[m_nFirstCell];
  const bool cols = split.direction == 1;
  if (cols)
    m_knob.Move(first.x + first.width, first.y, split.border, first.height);
  else
    m_knob.Move(first.x, first.y + first.height, first.width, split.border);
  std::vector<int> near, far;
  EdgeCells(m_nFirstCell, split.direction, true, near);
  EdgeCells(m_nSecondCell, split.direction, false, far);
  int32_t lowest = Start(first, cols);
  for (int i : near) lowest = std::max(lowest, Start(m_pCells[i], cols));
  int32_t highest = End(m_pCells[m_nSecondCell], cols);
  for (int i : far) highest = std::min(highest, End(m_pCells[i], cols));
  // Each cell keeps at least one unit; cells too narrow for that leave the border where it is.
  m_nMinimum = lowest + 1;
  m_nMaximum = highest - split.border - 1;
  if (m_nMaximum < m_nMinimum) return;
  SetCapture(m_pOwner->GetSafeHwnd());
  m_bDragging = 1;
  if (m_knob.m_hWnd) {
    SetWindowPos(m_knob.m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    UpdateWindow(m_knob.m_hWnd);
  }
  m_bKnobShown = 1;
  m_nGripX = pt.x - m_knob.m_x;
  m_nGripY = pt.y - m_knob.m_y;
}

void CHtmFrameSet::OnLButtonUp(UINT, POINT) {
  if (!m_bDragging) return;
  if (GetCapture() == m_pOwner->GetSafeHwnd()) ReleaseCapture();
  m_bDragging = 0;
  if (!m_bKnobShown) return;
  m_bKnobShown = 0;
  if (m_knob.m_hWnd) ShowWindow(m_knob.m_hWnd, SW_HIDE);
  const HtmFrameCell& split = m_pCells[m_nSplitCell];
  HtmFrameCell& first = m_pCells[m_nFirstCell];
  HtmFrameCell& second = m_pCells[m_nSecondCell];
  const bool cols = split.direction == 1;
  const int32_t knob = cols ? m_knob.m_x : m_knob.m_y;
  const int32_t old = End(first, cols);
  const int32_t secondEnd = End(second, cols);
  (cols ? first.width : first.height) = knob - Start(first, cols);
  (cols ? second.x : second.y) = knob + split.border;
  (cols ? second.width : second.height) = secondEnd - (knob + split.border);
  const int32_t lo = std::min(old, knob), hi = std::max(old, knob) + split.border;
  RECT band = cols ? RECT{lo, split.y, hi, split.y + split.height} : RECT{split.x, lo, split.x + split.width, hi};
  InvalidateRect(m_pOwner->GetSafeHwnd(), &band, TRUE);
  PropagateCellSize(m_nFirstCell);
  PropagateCellSize(m_nSecondCell);
  MoveChildFrames();
}

void CHtmFrameSet::PropagateCellSize(int cell) {
  if (!m_pCells || cell < 0 || cell >= m_nCells) return;
  const HtmFrameCell k = m_pCells[cell];
  if (k.slot >= 0 || k.firstChild <= 0) return;
  const bool cols = k.direction == 1;
  int last = -1;
  for (int i = k.firstChild, guard = 0; i > 0 && i < m_nCells && guard < kMaxCells; i = m_pCells[i].nextSibling, ++guard) {
    HtmFrameCell& c = m_pCells[i];
    // Across the split every sub-cell takes the parent's extent.
    if (cols) {
      c.y = k.y;
      c.height = k.height;
    } else {
      c.x = k.x;
      c.width = k.width;
    }
    if (i == k.firstChild) {
      const int32_t end = End(c, cols);
      (cols ? c.x : c.y) = Start(k, cols);
      (cols ? c.width : c.height) = end - Start(k, cols);
    }
    last = i;
  }
  if (last > 0) {
    HtmFrameCell& c = m_pCells[last];
    (cols ? c.width : c.height) = End(k, cols) - Start(c, cols);
  }
  for (int i = k.firstChild, guard = 0; i > 0 && i < m_nCells && guard < kMaxCells; i = m_pCells[i].nextSibling, ++guard)
    PropagateCellSize(i);
}

void CHtmFrameSet::MoveChildFrames() {
  if (!m_pCells) return;
  bool moved = false;
  for (int i = 0; i < m_nCells; ++i) {
    const HtmFrameCell& c = m_pCells[i];
    if (c.slot < 0 || c.slot >= m_nSlots || !m_slots[c.slot]) continue;
    HtmFrameSlot& s = *m_slots[c.slot];
    s.x = c.x;
    s.y = c.y;
    s.width = c.width;
    s.height = c.height;
    if (!s.frame || !s.frame->GetSafeHwnd()) continue;
    MoveWindow(s.frame->GetSafeHwnd(), c.x, c.y, std::max(0, c.width), std::max(0, c.height), TRUE);
    moved = true;
  }
  if (moved && m_pOwner) InvalidateRect(m_pOwner->GetSafeHwnd(), nullptr, TRUE);
}

void CHtmFrameSet::PaintBorders(HDC dc) {
  if (m_pCells && m_nCells > 1) PaintCell(dc, 0);
}

void CHtmFrameSet::PaintCell(HDC dc, int cell) {
  const HtmFrameCell& k = m_pCells[cell];
  const HtmFrameCell* parent = k.parent >= 0 && k.parent < m_nCells && cell != 0 ? &m_pCells[k.parent] : nullptr;
  if (parent && k.nextSibling > 0 && k.nextSibling < m_nCells && parent->border >= 1) {
    const HtmFrameCell& next = m_pCells[k.nextSibling];
    const bool cols = parent->direction == 1;
    RECT gap = cols ? RECT{End(k, true), k.y, next.x, k.y + k.height} : RECT{k.x, End(k, false), k.x + k.width, next.y};
    COLORREF fill;
    if (k.noBorder) {
      const CHtmPainter* painter = m_pOwner ? m_pOwner->Painter() : nullptr;
      fill = painter ? painter->m_pageBackground & 0x00FFFFFF : RGB(255, 255, 255);
    } else {
      // Without a colour of the frameset's own: the 3D face, or the user's background while
      // its switch is on.
      const CRURUrizareCtrl* control = m_pOwner ? m_pOwner->m_pControl : nullptr;
      if (k.frameBorder != -1)
        fill = static_cast<COLORREF>(k.frameBorder) & 0x00FFFFFF;
      else if (control && control->Settings().color.bBack)
        fill = control->Settings().color.back & 0x00FFFFFF;
      else
        fill = GetSysColor(COLOR_BTNFACE);
    }
    FillRect(dc, &gap, pel::gdi::UniqueBrush(CreateSolidBrush(fill)).get());
    if (parent->border >= 3 && !k.noBorder) {
      const int inset = parent->border >= 5 ? 1 : 0;
      auto line = [&](int at, COLORREF colour) {
        RECT r = cols ? RECT{at, gap.top, at + 1, gap.bottom} : RECT{gap.left, at, gap.right, at + 1};
        FillRect(dc, &r, pel::gdi::UniqueBrush(CreateSolidBrush(colour)).get());
      };
      const int nearEdge = cols ? gap.left : gap.top, farEdge = (cols ? gap.right : gap.bottom) - 1;
      line(nearEdge + inset, GetSysColor(COLOR_BTNHIGHLIGHT));
      line(farEdge - inset, GetSysColor(COLOR_BTNSHADOW));
      if (inset) line(farEdge, RGB(0, 0, 0));
    }
  }
  if (k.slot >= 0) return;
  for (int i = k.firstChild, guard = 0; i > 0 && i < m_nCells && guard < kMaxCells; i = m_pCells[i].nextSibling, ++guard)
    PaintCell(dc, i);
}
