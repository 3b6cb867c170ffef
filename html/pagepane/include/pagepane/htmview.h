// The view window ("viewHTML"): the child of a frame window that shows its document, paints it,
// tracks the mouse (panning, link dragging, hovering) and drives the document's layout while
// the page loads and when its images change size. The frame owns its view.
#pragma once

#include <string>

#include "pagepane/api.h"
#include "pagepane/htmpaint.h"
#include "user/user.h"

class CHtmFrameWnd;
class CHtmDocument;
class CHtmElement;
class CHtmNode;
class CHtmLink;
class CRURUrizareCtrl;

class PAGEPANE_API CHtmView {
 public:
  explicit CHtmView(CHtmFrameWnd* frame);
  ~CHtmView();
  CHtmView(const CHtmView&) = delete;
  CHtmView& operator=(const CHtmView&) = delete;

  // The view window inside `parent` (the frame window) over `rect` (client coordinates).
  bool Create(HWND parent, const RECT& rect);
  HWND GetSafeHwnd() const { return m_hWnd; }
  void SetDocument(CHtmDocument* document) { m_pDocument = document; }
  CHtmDocument* GetDocument() const { return m_pDocument; }

  // Lays out what was parsed since the last step and shows what changed.
  void LayoutStep();
  // Re-places `element` (null: the root when a full relayout is pending) after its size
  // changed; 1 when it repainted a changed area. *top receives the container to re-place next.
  int RelayoutImages(CHtmNode* element, BOOL complete, CHtmNode** top, BOOL first);
  // Invalidates a rectangle in document pixels (the scroll origin is taken off).
  void InvalidateDocRect(const RECT& docRect);

  // ---- state the frame, the handlers and the tests read
  LONG m_nLines = 0;  // the root block's laid-out line count; 0 before the first layout
  int m_nWidth = 0, m_nHeight = 0;
  CHtmLink* m_pPressedLink = nullptr;  // held
  CHtmLink* m_pHoverLink = nullptr;    // held
  int m_bDragFinished = 1;
  int m_bPainting = 0;
  int m_bPanning = 0;
  POINT m_ptPanAnchor{0, 0};
  int m_nPanSpeedX = 0, m_nPanSpeedY = 0;
  int m_nPanBits = 0;  // bit 0 vertical, bit 1 horizontal
  UINT_PTR m_nPanTimer = 0;
  int m_bBackgroundLoaded = 0;
  int m_bNewScrollBars = 0;    // image re-placement asks the frame for new bars
  int m_bSuppressJump = 0;     // the user scrolled: a pending jump is not applied
  int m_nPaints = 0;           // paints that drew (tests read it)

 private:
  static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT msg, WPARAM wParam, LPARAM lParam);

  CHtmFrameWnd* m_pFrame;
  CHtmDocument* m_pDocument = nullptr;
  HWND m_hWnd = nullptr;
};
