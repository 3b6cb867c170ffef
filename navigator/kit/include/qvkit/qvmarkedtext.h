// Text items with a mark (the marked text list and combo) and the history combo, whose list
// starts with the recently confirmed entries.
#pragma once

#include <string>

#include "qvkit/qvstdlist.h"

// Item data bits of a marked item: 0x02 or 0x04 shows a mark, 0x04 the second picture.
#define QV_MARK_SHOWN 0x06
#define QV_MARK_SECOND 0x04

// Draws a marked item: the square mark area at the left as wide as the item is high, the text
// single-line and vertically centred in the rest, over the background (nothing but the
// background for index -1).
void QvDrawMarkedItem(HDC dc, const RECT& rc, int index, const char* text, ULONG_PTR data, QvItemColours colours);

class CQvMarkedTextList : public CQvStdListCtrl {
 public:
  CQvMarkedTextList() : CQvStdListCtrl(0x10001) {}
  HRESULT CtrlGetProperty(DISPID id, VARTYPE vt, QvPropValue* out) override;
  HRESULT CtrlSetProperty(DISPID id, VARTYPE vt, const QvPropValue& in) override;

 protected:
  void CreateSetup() override { SetItemHeightFromFont(); }
  void OnNotifyCode(WORD code) override;
  void DrawItem(DRAWITEMSTRUCT* di) override;
  BOOL MeasureItem(MEASUREITEMSTRUCT* mi) override;

 private:
  int lastReported_ = 0;
};

class CQvMarkedTextCombo : public CQvStdComboCtrl {
 public:
  CQvMarkedTextCombo() : CQvStdComboCtrl(0x10001) {}
  HRESULT CtrlGetProperty(DISPID id, VARTYPE vt, QvPropValue* out) override;
  HRESULT CtrlSetProperty(DISPID id, VARTYPE vt, const QvPropValue& in) override;

 protected:
  void CreateSetup() override { SetComboMetrics(); }
  void OnNotifyCode(WORD code) override;
  void DrawItem(DRAWITEMSTRUCT* di) override;

 private:
  void Report(int index, const CString& text);
  int lastReported_ = 0;
  int selectionAtOpening_ = -1;
  int dropState_ = 0;
};

class CQvHistoryCombo : public CQvStdComboCtrl {
 public:
  static constexpr int kMaxRecent = 5;
  CQvHistoryCombo();
  ~CQvHistoryCombo() override;
  HRESULT CtrlGetProperty(DISPID id, VARTYPE vt, QvPropValue* out) override;
  HRESULT CtrlSetProperty(DISPID id, VARTYPE vt, const QvPropValue& in) override;
  int RecentCount() const { return recent_; }
  // The logical index of the current item: its place among the dialog's own items.
  int LogicalIndex() const;

 protected:
  void CreateSetup() override;
  void OnNotifyCode(WORD code) override;
  void DrawItem(DRAWITEMSTRUCT* di) override;
  HRESULT LoadOwnProps(CQvPropReader& in) override;
  void StoreOwnProps(CQvPropWriter& out) override;

 private:
  void SetEditText(const char* text);
  CString EditText() const;
  void AddRecent(const CString& text);
  void FireCurrent(const CString& text);
  int recent_ = 0;
  int itemCount_ = 0;
  int current_ = 0;
  int reported_ = 0;
  CString textAtOpening_;
  int lastDrawnSelected_ = -1;
  int dropState_ = 0;
  std::string persistedText_;
};
