// The kit's simple combo box: a one-line edit field drawn and edited by the kit's edit engine,
// over an always visible owner-drawn list of wide strings. Typing scrolls the first item that
// starts with the typed text to the top; choosing an item copies its text into the field.
#pragma once

#include "mfc/afxctl.h"
#include "qvkit/qvctrl.h"
#include "qvkit/qvedit.h"

// Event dispatch ids.
#define QV_STDCOMBO_EVENT_CHANGE 1     // the user changed the edit text
#define QV_STDCOMBO_EVENT_SELCHANGE 2  // (previous, new) 1-based list selection, 0 for none

// The list's control id inside the combo.
#define QV_STDCOMBO_LIST_ID 1

// The list child: items are owned wide strings (item data), drawn with the engine's font.
class CQvComboListWnd : public CListBox {
 public:
  explicit CQvComboListWnd(CQvEditEngine* engine) : engine_(engine) {}
  // Destroyed here, while the items' strings can still be freed through this object.
  ~CQvComboListWnd() override {
    if (m_hWnd) DestroyWindow();
  }
  // 0: the order of insertion; 1 ascending, 2 descending by code units.
  void SetSortMode(int mode) { sortMode_ = mode; }
  int SortMode() const { return sortMode_; }
  // The item's string (null outside the list).
  const WCHAR* ItemString(int index) const;

  void DrawItem(LPDRAWITEMSTRUCT di) override;
  void MeasureItem(LPMEASUREITEMSTRUCT) override {}
  int CompareItem(LPCOMPAREITEMSTRUCT ci) override;
  void DeleteItem(LPDELETEITEMSTRUCT di) override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  CQvEditEngine* engine_;
  int sortMode_ = 0;
};

class PLStandardCombo10 : public CQvCtrlWnd {
 public:
  PLStandardCombo10();
  ~PLStandardCombo10() override;

  CQvEditEngine* Engine() { return engine_; }
  CQvComboListWnd* List() { return list_; }
  int ItemHeight() const { return itemHeight_; }
  RECT EditRect() const { return editRect_; }
  int LastSelection() const { return lastSel_; }

  // Adds a copy of `text` to the list (placed by the sort mode); its index, or LB_ERR.
  int AddItem(const WCHAR* text);
  // The first item from `start` on, going round, that equals `text` (exact) or starts with it;
  // -1 for a null text, an empty list or a start outside the list.
  int FindListString(const WCHAR* text, int start, bool exact, bool caseSensitive) const;

  // Which edit commands of the context menu apply now (bit i: command 32001 + i).
  UINT CommandMask() const;
  // Runs one of the six edit commands; whether it was one.
  bool RunCommand(UINT id);

  LRESULT CtrlOnMnemonic(MSG* msg) override;
  int CtrlGetInputKind() override { return 2; }

  void PreSubclassWindow() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  // The creation steps for a window of the given size: font, item height, list, height.
  bool CreateSteps(int cx, int cy);
  void SetEditRect(int width);
  // After every edit that changed the text.
  void OnTextChanged();
  void OnSelChange();
  void ShowContextMenu(LPARAM lParam);
  HFONT ParentFont() const;
  bool InEdit(LPARAM clientPoint) const;
  // An engine call's result: 1 means the text changed.
  void AfterEdit(int result) {
    if (result == 1) OnTextChanged();
  }

  CQvEditEngine* engine_;
  CQvComboListWnd* list_;
  int itemHeight_ = 0;
  RECT editRect_{0, 0, 0, 0};
  int lastSel_ = 0;
};
