// The common base of the kit's colour and gradation controls: a paint context of its own, the
// input method off for the window, painting through BeginPaint, and a repaint when another
// window changes the palette.
#pragma once

#include "gdi/owned.h"
#include "paintkit/paintkit.h"
#include "qvkit/qvcolortable.h"
#include "qvkit/qvctrl.h"

class CQvColorCtrlBase : public CQvCtrlWnd {
 public:
  ~CQvColorCtrlBase() override;
  void PreSubclassWindow() override;

 protected:
  CQvColorCtrlBase() = default;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  // The window is attached (created or subclassed).
  virtual void OnAttached() {}
  virtual void Paint(HDC dc, const RECT& invalid) = 0;
  // The context (coordinate mode 1, options 1,1,1,1,1,0,0,0), made on first use; null when it
  // cannot be had.
  PKCTX Context();
  // Draws at once on the window's DC, outside painting.
  template <class F>
  void DrawNow(F draw) {
    PKCTX ctx = Context();
    if (!ctx || !m_hWnd) return;
    pel::gdi::WindowDC dc(m_hWnd);
    if (dc && PK_Attach(ctx, dc.get())) {
      draw(ctx);
      PK_Detach(ctx);
    }
  }
  void Repaint(const RECT* area = nullptr) {
    if (m_hWnd) ::InvalidateRect(m_hWnd, area, TRUE);
  }

 private:
  PKCTX ctx_ = nullptr;
};

// The gradation bar and editor: the transition colour table each embeds (a property hands its
// address out typed), told its owner window once the window is attached.
class CQvGradationCtrlBase : public CQvColorCtrlBase {
 public:
  CQvTransitionColorTable* GetTable() { return &table_; }

 protected:
  void OnAttached() override { table_.SetOwnerWindow(m_hWnd); }
  CQvTransitionColorTable table_;
};
