// The style entry list and combo: a caller's entries drawn as samples (a text, a line type, a
// dash style or a fill pattern).
#pragma once

#include <vector>

#include "qvkit/qventry.h"
#include "qvkit/qvstdlist.h"

// An entry's kind (CQvEntry::first); its value (second) is the line type 1..15, the dash style
// 1..7 or the fill pattern 1..7.
enum QvStyleEntryKind { kQvStyleText = 0, kQvStyleLine = 1, kQvStyleDash = 2, kQvStyleFill = 3 };

// The style group the kit hands paintkit with a line type (0 outside 1..15).
int QvLineTypeStyleGroup(int lineType);

template <class Base, bool List>
class CQvStyleEntryCtrl : public Base {
 public:
  explicit CQvStyleEntryCtrl(uint32_t version);
  ~CQvStyleEntryCtrl() override;
  HRESULT CtrlGetProperty(DISPID id, VARTYPE vt, QvPropValue* out) override;
  HRESULT CtrlSetProperty(DISPID id, VARTYPE vt, const QvPropValue& in) override;
  // Property 1 (the array's address in the value's `pointer`): the entries copied out and put.
  void GetEntries(CQvEntryArray& out) const;
  void SetEntries(const CQvEntryArray& in);
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  void CreateSetup() override;
  void OnNotifyCode(WORD code) override;
  void DrawItem(DRAWITEMSTRUCT* di) override;
  BOOL MeasureItem(MEASUREITEMSTRUCT* mi) override;

 private:
  LRESULT Box(UINT listMsg, UINT comboMsg, WPARAM w = 0, LPARAM l = 0) const {
    return ::SendMessageA(this->m_hWnd, List ? listMsg : comboMsg, w, l);
  }
  std::vector<CQvEntry> entries_;
  int lastSelection_ = -1;
  PKCTX paint_ = nullptr;
};

// Event 1: the selection changed (1-based).
class CQvStyleEntryList : public CQvStyleEntryCtrl<CQvStdListCtrl, true> {
 public:
  CQvStyleEntryList() : CQvStyleEntryCtrl(0x10001) {}
};
class CQvStyleEntryCombo : public CQvStyleEntryCtrl<CQvStdComboCtrl, false> {
 public:
  CQvStyleEntryCombo() : CQvStyleEntryCtrl(0x10002) {}
};
