// Points, sizes and rectangles, and the device contexts painting code is given.
#pragma once

#include "mfc/afxfwd.h"

// ---- geometry

class CPoint : public POINT {
 public:
  CPoint() : POINT{0, 0} {}
  CPoint(int x_, int y_) : POINT{x_, y_} {}
  CPoint(POINT p) : POINT(p) {}
  bool operator==(const CPoint& o) const { return x == o.x && y == o.y; }
};

// Adds constructors and no data members, so a CSize can go wherever a SIZE, or a pointer to one,
// is expected.
class CSize : public SIZE {
 public:
  CSize() : SIZE{0, 0} {}
  CSize(int cx_, int cy_) : SIZE{cx_, cy_} {}
  CSize(SIZE s) : SIZE(s) {}
};

// Right and bottom lie one past the last pixel, as in RECT. The sides are stored as given and not
// put in order, so Width and Height turn negative when the sides are swapped.
class CRect : public RECT {
 public:
  CRect() : RECT{0, 0, 0, 0} {}
  CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
  CRect(const RECT& r) : RECT(r) {}
  // The point (10, 20) with the size 30 by 40 gives right 40 and bottom 60.
  CRect(POINT p, SIZE s) : RECT{p.x, p.y, p.x + s.cx, p.y + s.cy} {}
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  CSize Size() const { return CSize(Width(), Height()); }
  CPoint TopLeft() const { return CPoint(left, top); }
  CPoint BottomRight() const { return CPoint(right, bottom); }
  // Integer division drops the half: edges 0 and 5 give 2.
  CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
  BOOL IsRectEmpty() const { return ::IsRectEmpty(this); }
  BOOL PtInRect(POINT p) const { return ::PtInRect(this, p); }
  void SetRect(int l, int t, int r, int b) { ::SetRect(this, l, t, r, b); }
  void SetRectEmpty() { ::SetRectEmpty(this); }
  void OffsetRect(int dx, int dy) { ::OffsetRect(this, dx, dy); }
  void InflateRect(int dx, int dy) { ::InflateRect(this, dx, dy); }
  // Each side moves inwards, so the width shrinks by twice dx: sides 0 and 10 deflated by 2 become
  // 2 and 8.
  void DeflateRect(int dx, int dy) { ::InflateRect(this, -dx, -dy); }
  // Hands out the object's own storage, so a function that fills a RECT writes straight into this
  // rectangle.
  operator LPRECT() { return this; }
  operator LPCRECT() const { return this; }
  bool operator==(const RECT& o) const { return ::EqualRect(this, &o) != FALSE; }
};

// ---- device contexts (thin: painting code mostly calls the GDI with m_hDC)

class PEL_EXPORT CDC : public CObject {
  DECLARE_DYNAMIC(CDC)
 public:
  CDC() = default;
  ~CDC() override;
  // A temporary wrapper for the painting of one message.
  static CDC* FromHandle(HDC dc);
  // Replaces the stored handle and does nothing with the earlier one. A null handle is stored too,
  // and gives FALSE.
  BOOL Attach(HDC dc) {
    m_hDC = dc;
    return dc != nullptr;
  }
  HDC Detach() {
    HDC d = m_hDC;
    m_hDC = nullptr;
    return d;
  }
  HDC GetSafeHdc() const { return m_hDC; }
  operator HDC() const { return m_hDC; }

  // The result is the object selected before; painting code selects it back before deleting its
  // own, as a GDI object must not be deleted while selected.
  HGDIOBJ SelectObject(HGDIOBJ object) { return ::SelectObject(m_hDC, object); }
  COLORREF SetTextColor(COLORREF c) { return ::SetTextColor(m_hDC, c); }
  COLORREF SetBkColor(COLORREF c) { return ::SetBkColor(m_hDC, c); }
  int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
  BOOL TextOut(int x, int y, const CString& text) {
    return ::TextOutA(m_hDC, x, y, text, text.GetLength());
  }
  int DrawText(const CString& text, LPRECT rect, UINT format) {
    return ::DrawTextA(m_hDC, text, text.GetLength(), rect, format);
  }
  CSize GetTextExtent(const CString& text) const {
    // Zero to start with, so a failed measurement yields an empty size instead of stray values.
    SIZE s{0, 0};
    ::GetTextExtentPoint32A(m_hDC, text, text.GetLength(), &s);
    return CSize(s);
  }
  void FillRect(LPCRECT rect, HBRUSH brush) { ::FillRect(m_hDC, rect, brush); }
  void FillSolidRect(LPCRECT rect, COLORREF color);
  // A one-pixel frame: top and left edges in one colour, right and bottom in the other.
  void Draw3dRect(LPCRECT rect, COLORREF topLeft, COLORREF bottomRight);
  void Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight);
  BOOL Rectangle(int l, int t, int r, int b) { return ::Rectangle(m_hDC, l, t, r, b); }
  CPoint MoveTo(int x, int y) {
    POINT old{0, 0};
    ::MoveToEx(m_hDC, x, y, &old);
    return CPoint(old);
  }
  BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
  int SaveDC() { return ::SaveDC(m_hDC); }
  BOOL RestoreDC(int saved) { return ::RestoreDC(m_hDC, saved); }

  HDC m_hDC = nullptr;
};

class PEL_EXPORT CPaintDC : public CDC {
  DECLARE_DYNAMIC(CPaintDC)
 public:
  explicit CPaintDC(CWnd* wnd);
  ~CPaintDC() override;
  // EndPaint needs the structure that BeginPaint filled, so it is kept as long as the object.
  PAINTSTRUCT m_ps{};
  HWND m_hWnd;
};

class PEL_EXPORT CClientDC : public CDC {
  DECLARE_DYNAMIC(CClientDC)
 public:
  explicit CClientDC(CWnd* wnd);
  ~CClientDC() override;
  HWND m_hWnd;
};
