// The arrowhead style list: open, closed outline, filled and hollow arrowheads and, when shown,
// a dot, drawn as line ends.
#pragma once

#include "qvkit/qvstdlist.h"

// Event 1: the selection changed.
class CQvArrowStyleList : public CQvStdListCtrl {
 public:
  CQvArrowStyleList();
  ~CQvArrowStyleList() override;
  HRESULT CtrlGetProperty(DISPID id, VARTYPE vt, QvPropValue* out) override;
  HRESULT CtrlSetProperty(DISPID id, VARTYPE vt, const QvPropValue& in) override;

 protected:
  void CreateSetup() override;
  void OnNotifyCode(WORD code) override;
  void DrawItem(DRAWITEMSTRUCT* di) override;
  BOOL MeasureItem(MEASUREITEMSTRUCT* mi) override;
  HRESULT LoadOwnProps(CQvPropReader& in) override;
  void StoreOwnProps(CQvPropWriter& out) override;

 private:
  int VisibleCount() const { return dotVisible_ ? 5 : 4; }
  void PutDot(int d);
  int dotVisible_ = 0;
  int lastSelection_ = -1;
  PKCTX paint_ = nullptr;
};
