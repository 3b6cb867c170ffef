// The icon list: every icon of a program, library or icon file as a button-like cell in one
// row of columns, five to the visible width.
#pragma once

#include <vector>

#include "gdi/owned.h"
#include "qvkit/qvstdlist.h"

// Event 1: the current icon changed (1-based, 0 = none).
class CQvIconListCtrl : public CQvStdListCtrl {
 public:
  CQvIconListCtrl();
  ~CQvIconListCtrl() override;
  HRESULT CtrlGetProperty(DISPID id, VARTYPE vt, QvPropValue* out) override;
  HRESULT CtrlSetProperty(DISPID id, VARTYPE vt, const QvPropValue& in) override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void SetFileName(const char* name);

 protected:
  void DrawItem(DRAWITEMSTRUCT* di) override;
  BOOL CtlColor(HDC dc, LRESULT* result) override;

 private:
  void FreeIcons();
  CString fileName_;
  COLORREF background_;
  pel::gdi::UniqueBrush brush_;
  PKCTX paint_ = nullptr;
  std::vector<pel::gdi::UniqueIcon> icons_;
};
