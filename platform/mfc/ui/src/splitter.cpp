#include <algorithm>

#include "mfc/afxwin.h"

IMPLEMENT_DYNAMIC(CSplitterWnd, CWnd)

BEGIN_MESSAGE_MAP(CSplitterWnd, CWnd)
  ON_WM_SIZE()
  ON_WM_PAINT()
  ON_WM_LBUTTONDOWN()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

CSplitterWnd::CSplitterWnd() = default;
CSplitterWnd::~CSplitterWnd() = default;

BOOL CSplitterWnd::CreateStatic(CWnd* parent, int rows, int cols, DWORD style, UINT id) {
  if (!parent || rows < 1 || cols < 1 || rows > 16 || cols > 16) return FALSE;
  rows_ = rows;
  cols_ = cols;
  colInfo_.assign(static_cast<size_t>(cols), Track{});
  rowInfo_.assign(static_cast<size_t>(rows), Track{});
  CRect client;
  parent->GetClientRect(&client);
  LPCSTR cls = AfxRegisterWndClass(CS_DBLCLKS, nullptr, reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_BTNFACE + 1)));
  return CreateEx(0, cls, nullptr, style | WS_CHILD, client, parent, id);
}

BOOL CSplitterWnd::CreateView(int row, int col, CRuntimeClass* viewClass, SIZE initSize, CCreateContext* context) {
  if (row < 0 || row >= rows_ || col < 0 || col >= cols_ || GetPane(row, col)) return FALSE;
  if (!viewClass || !viewClass->IsDerivedFrom(RUNTIME_CLASS(CWnd))) return FALSE;
  colInfo_[static_cast<size_t>(col)].ideal = initSize.cx;
  rowInfo_[static_cast<size_t>(row)].ideal = initSize.cy;
  auto* view = static_cast<CWnd*>(viewClass->CreateObject());
  if (!view) return FALSE;
  if (!view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this,
                    static_cast<UINT>(IdFromRowCol(row, col)), context)) {
    delete view;
    return FALSE;
  }
  if (m_hWnd) RecalcLayout();
  return TRUE;
}

CWnd* CSplitterWnd::GetPane(int row, int col) const {
  return FromHandlePermanent(::GetDlgItem(m_hWnd, IdFromRowCol(row, col)));
}

BOOL CSplitterWnd::IsChildPane(CWnd* wnd, int* row, int* col) {
  for (int r = 0; r < rows_; ++r)
    for (int c = 0; c < cols_; ++c)
      if (wnd && GetPane(r, c) == wnd) {
        if (row) *row = r;
        if (col) *col = c;
        return TRUE;
      }
  return FALSE;
}

void CSplitterWnd::SetColumnInfo(int col, int ideal, int minimum) {
  if (col < 0 || col >= cols_) return;
  colInfo_[static_cast<size_t>(col)].ideal = std::max(ideal, 0);
  colInfo_[static_cast<size_t>(col)].minimum = std::max(minimum, 0);
}

void CSplitterWnd::GetColumnInfo(int col, int& current, int& minimum) const {
  current = minimum = 0;
  if (col < 0 || col >= cols_) return;
  current = colInfo_[static_cast<size_t>(col)].current;
  minimum = colInfo_[static_cast<size_t>(col)].minimum;
}

void CSplitterWnd::SetRowInfo(int row, int ideal, int minimum) {
  if (row < 0 || row >= rows_) return;
  rowInfo_[static_cast<size_t>(row)].ideal = std::max(ideal, 0);
  rowInfo_[static_cast<size_t>(row)].minimum = std::max(minimum, 0);
}

void CSplitterWnd::GetRowInfo(int row, int& current, int& minimum) const {
  current = minimum = 0;
  if (row < 0 || row >= rows_) return;
  current = rowInfo_[static_cast<size_t>(row)].current;
  minimum = rowInfo_[static_cast<size_t>(row)].minimum;
}

void CSplitterWnd::Lay(std::vector<Track>& tracks, int total, int bar) {
  // Every track but the last takes its ideal size within what is left; the last takes the
  // rest. A track below its minimum is hidden (size 0, no bar), and what it would have had
  // goes to the track before it.
  int x = 0;
  int lastShown = -1;
  for (size_t i = 0; i < tracks.size(); ++i) {
    Track& t = tracks[i];
    bool last = i + 1 == tracks.size();
    int room = std::max(total - x, 0);
    int size = last ? room : std::min(t.ideal, room);
    if (size < t.minimum || size <= 0) size = 0;
    if (last && size == 0 && lastShown >= 0) tracks[static_cast<size_t>(lastShown)].current += room;
    t.start = x;
    t.current = size;
    if (size > 0) {
      lastShown = static_cast<int>(i);
      x += size;
      if (!last) x += bar;
    }
  }
  // A bar is drawn only between shown tracks: give a trailing one back to the last shown.
  if (lastShown >= 0 && lastShown + 1 < static_cast<int>(tracks.size())) {
    Track& t = tracks[static_cast<size_t>(lastShown)];
    t.current = std::max(total - t.start, 0);
  }
}

void CSplitterWnd::RecalcLayout() {
  if (!m_hWnd) return;
  CRect client;
  GetClientRect(&client);
  Lay(colInfo_, client.Width(), m_cxSplitter);
  Lay(rowInfo_, client.Height(), m_cySplitter);
  for (int r = 0; r < rows_; ++r) {
    for (int c = 0; c < cols_; ++c) {
      CWnd* pane = GetPane(r, c);
      if (!pane) continue;
      const Track& ct = colInfo_[static_cast<size_t>(c)];
      const Track& rt = rowInfo_[static_cast<size_t>(r)];
      bool shown = ct.current > 0 && rt.current > 0;
      pane->ShowWindow(shown ? SW_SHOWNA : SW_HIDE);
      if (shown) pane->MoveWindow(ct.start, rt.start, ct.current, rt.current, TRUE);
    }
  }
  Invalidate();
}

CWnd* CSplitterWnd::GetActivePane(int* row, int* col) {
  CFrameWnd* frame = GetParentFrame();
  CWnd* view = frame ? reinterpret_cast<CWnd*>(frame->GetActiveView()) : nullptr;
  if (!view || !IsChildPane(view, row, col)) {
    CWnd* focus = CWnd::GetFocus();
    view = focus && IsChildPane(focus, row, col) ? focus : nullptr;
  }
  return view;
}

void CSplitterWnd::SetActivePane(int row, int col, CWnd* wnd) {
  CWnd* pane = wnd ? wnd : GetPane(row, col);
  if (!pane) return;
  CFrameWnd* frame = GetParentFrame();
  if (frame && pane->IsKindOf(RUNTIME_CLASS(CView)))
    frame->SetActiveView(static_cast<CView*>(pane));
  else
    pane->SetFocus();
}

int CSplitterWnd::HitTest(CPoint pt) const {
  for (int c = 0; c + 1 < cols_; ++c) {
    const Track& t = colInfo_[static_cast<size_t>(c)];
    int barStart = t.start + t.current;
    if (t.current > 0 && colInfo_[static_cast<size_t>(c) + 1].current > 0 && pt.x >= barStart &&
        pt.x < barStart + m_cxSplitter)
      return 100 + c;
  }
  for (int r = 0; r + 1 < rows_; ++r) {
    const Track& t = rowInfo_[static_cast<size_t>(r)];
    int barStart = t.start + t.current;
    if (t.current > 0 && rowInfo_[static_cast<size_t>(r) + 1].current > 0 && pt.y >= barStart &&
        pt.y < barStart + m_cySplitter)
      return 200 + r;
  }
  return 0;
}

void CSplitterWnd::StartTracking(int hitTest) {
  tracking_ = hitTest;
  SetCapture(m_hWnd);
}

void CSplitterWnd::StopTracking(BOOL accept) {
  (void)accept;
  tracking_ = 0;
  if (GetCapture() == m_hWnd) ReleaseCapture();
}

void CSplitterWnd::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  RecalcLayout();
}

void CSplitterWnd::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  dc.FillRect(&client, GetSysColorBrush(COLOR_BTNFACE));
}

void CSplitterWnd::OnLButtonDown(UINT, CPoint pt) {
  int hit = HitTest(pt);
  if (!hit) return;
  trackOffset_ = hit < 200 ? pt.x - (colInfo_[static_cast<size_t>(hit - 100)].start +
                                     colInfo_[static_cast<size_t>(hit - 100)].current)
                           : pt.y - (rowInfo_[static_cast<size_t>(hit - 200)].start +
                                     rowInfo_[static_cast<size_t>(hit - 200)].current);
  StartTracking(hit);
}

void CSplitterWnd::OnMouseMove(UINT, CPoint pt) {
  if (!tracking_) return;
  // The pane before the bar follows the pointer, never below its minimum.
  if (tracking_ < 200) {
    Track& t = colInfo_[static_cast<size_t>(tracking_ - 100)];
    t.ideal = std::max(pt.x - trackOffset_ - t.start, t.minimum);
  } else {
    Track& t = rowInfo_[static_cast<size_t>(tracking_ - 200)];
    t.ideal = std::max(pt.y - trackOffset_ - t.start, t.minimum);
  }
  RecalcLayout();
}

void CSplitterWnd::OnLButtonUp(UINT, CPoint) {
  if (tracking_) StopTracking(TRUE);
}
