// The dash style list and combo: the five built-in dash styles and the user's dash patterns,
// with a leading none item and, in the list, a trailing create-new item.
#pragma once

#include <memory>
#include <vector>

#include "qvkit/qvstdlist.h"

// One item's record (its item data).
struct QvDashItem {
  int16_t kind = 0;   // 0 text, 1 built-in style, 2 user pattern
  int16_t index = 0;  // style 0..4, pattern number, or 0 none / 1 create-new
  int32_t bits = 0;   // pattern length in bits
  uint32_t pattern = 0;  // the bits as bytes in memory order, each byte's high bit first
  char text[32] = {};
};

// A user dash pattern: its length in bits (at most 32) and its bits, as an item carries them.
struct QvDashPattern {
  int bits = 0;
  uint32_t pattern = 0;
};

// The run lengths of a pattern, starting with an "on" run (0 when the first bit is off): at
// most `max` runs; answers how many.
int QvDashRuns(int bitCount, uint32_t pattern, int* runs, int max);
// The bit pattern of bytes b0, b1, b2 in memory order.
uint32_t QvDashBytes(uint8_t b0, uint8_t b1 = 0, uint8_t b2 = 0, uint8_t b3 = 0);

// The model and drawing the list and the combo share.
class CQvDashModel {
 public:
  explicit CQvDashModel(bool list) : list_(list) {}
  int view = 0;
  int showCaption = 1;
  int current = 1;
  const std::vector<QvDashPattern>* table = nullptr;

  // Fills the window's items for view `v` (see the rebuild rules); `previous` is the view the
  // items were built for (-1: none).
  void Fill(HWND hwnd, int v, int previous);
  // The record behind an item's data, when it is one of this model's.
  const QvDashItem* Find(ULONG_PTR data) const;
  void Draw(DRAWITEMSTRUCT* di, PKCTX ctx, HFONT font, bool oldField) const;

 private:
  void Clear(HWND hwnd);
  void Add(HWND hwnd, const QvDashItem& item);
  bool list_;
  std::vector<std::unique_ptr<QvDashItem>> items_;
};

// The behaviour both controls share; `List` picks the list box's messages and events.
template <class Base, bool List>
class CQvDashStyleCtrl : public Base {
 public:
  explicit CQvDashStyleCtrl(uint32_t version);
  ~CQvDashStyleCtrl() override;
  HRESULT CtrlGetProperty(DISPID id, VARTYPE vt, QvPropValue* out) override;
  HRESULT CtrlSetProperty(DISPID id, VARTYPE vt, const QvPropValue& in) override;
  HRESULT CtrlInvoke(DISPID id, WORD flags, VARTYPE retType, QvPropValue* ret, const BYTE* argTypes,
                     const QvPropValue* args) override;
  // Attaches the user's pattern table (not owned; null: none).
  void AttachPatterns(const std::vector<QvDashPattern>* table) { model_.table = table; }
  const CQvDashModel& Model() const { return model_; }
  void Rebuild(int view, bool force, bool selectFirst);

 protected:
  void CreateSetup() override;
  void OnNotifyCode(WORD code) override;
  void DrawItem(DRAWITEMSTRUCT* di) override;
  BOOL MeasureItem(MEASUREITEMSTRUCT* mi) override;
  HRESULT LoadOwnProps(CQvPropReader& in) override;
  void StoreOwnProps(CQvPropWriter& out) override;
  void AfterLoad() override;

 private:
  LRESULT Box(UINT listMsg, UINT comboMsg, WPARAM w = 0, LPARAM l = 0) const {
    return ::SendMessageA(this->m_hWnd, List ? listMsg : comboMsg, w, l);
  }
  void SelectionChanged();
  void PutCaption(int c);
  CQvDashModel model_{List};
  bool dropGuard_ = true;
};

// Events: 2 (previous, new) and 3 (the none item chosen).
class CQvDashStyleList : public CQvDashStyleCtrl<CQvStdListCtrl, true> {
 public:
  CQvDashStyleList() : CQvDashStyleCtrl(0x10002) {}
};

// Events: 4 (previous, new), 6 (none), 1 (opened), 5 (closed: current, accepted).
class CQvDashStyleCombo : public CQvDashStyleCtrl<CQvStdComboCtrl, false> {
 public:
  CQvDashStyleCombo() : CQvDashStyleCtrl(0x10001) {}
};
