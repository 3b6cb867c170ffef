// The navigator's hosted list control: the wrapper window CPLLWListViewCtrl with the members the
// dialogs use, the column sets of the two result lists and the selected-row set.
#pragma once

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "qvquery/qvhosted.h"

// {685247B7-0E14-11D1-8908-00C04FC33D8E}
inline constexpr GUID kQvListControlClsid = {0x685247B7, 0x0E14, 0x11D1, {0x89, 0x08, 0x00, 0xC0, 0x4F, 0xC3, 0x3D, 0x8E}};

// Dialog templates whose result lists have a column set.
inline constexpr int kQvQueryDialog = 129;
inline constexpr int kQvWebSearchDialog = 143;

struct CQvColumnSpec {
  std::string key;
  std::string header;
  int width = 0;
  short alignment = 0;
  int option = 0;
};

class CQvColumnSet {
 public:
  explicit CQvColumnSet(int templateId = 0);
  CQvColumnSet(const CQvColumnSet&) = delete;
  CQvColumnSet& operator=(const CQvColumnSet&) = delete;
  void Build(int templateId);
  int Count() const { return static_cast<int>(specs_.size()); }
  // Position from 1; false (and the record left alone) outside the set.
  bool GetColumnSpec(int position, CQvColumnSpec* out) const;

 private:
  std::vector<std::unique_ptr<CQvColumnSpec>> specs_;
};

// An ordered set of distinct row numbers.
class CQvIntSelection {
 public:
  void AddUnique(int n);
  void Toggle(int n);
  void SetRange(int a, int b);
  void RemoveAll() { items_.clear(); }
  bool Contains(int n) const;
  int Count() const { return static_cast<int>(items_.size()); }
  std::vector<int> Items() const { return {items_.begin(), items_.end()}; }

 private:
  std::list<int> items_;
};

// What the query result list's key-down handler does with the set: the current row r, the key
// and the shift state (1 Shift, 2 Ctrl); the anchor moves as the handler moves it. Returns true
// when the rows are to be copied (Ctrl+C).
bool QvResultListKey(CQvIntSelection& set, int& anchor, int r, int key, int shift);

// What the result list's click event does with the set: the clicked row r and the click kind
// (0 plain, 1 with Shift, 2 with Ctrl); the anchor becomes r.
void QvResultListClick(CQvIntSelection& set, int& anchor, int r, int kind);

// The wrapper of one hosted list control. It either hosts the control itself (Create) or is
// bound to a control a dialog's container made (Attach).
class CPLLWListViewCtrl : public CQvHostedControl {
 public:
  static const char* RuntimeClassName() { return "CPLLWListViewCtrl"; }
  HRESULT Create(HWND parent, const RECT& rect) { return CreateHosted(kQvListControlClsid, parent, rect); }

  HWND GetHwnd() const;
  bool GetEnabled() const;
  void SetEnabled(bool on) const;
  void SetForeColor(long color) const;
  void SetBackColor(long color) const;
  CQvDispatch GetListItems() const;
  CQvDispatch GetColumnHeaders() const;
  void SetProperty(DISPID id, const CQvArg& value) const;
  long GetCurrentRow() const;
  void SetCurrentRow(long row) const;
  CQvDispatch GetRowSource() const;
  void SetRowSource(IDispatch* source) const;
  void RefreshRows() const;
  void CopyRows() const;
  void ReloadRows() const;
  void PrepareRefresh() const;  // method 32, called right before RefreshRows

  // Columns (by key or position from 1).
  long ColumnCount() const;
  CQvDispatch GetColumn(long position) const;
  CQvDispatch GetColumn(const std::string& key) const;
  CQvDispatch AddColumn(const std::string& key, const std::string& header, long width, short alignment,
                        long option) const;
  static std::string GetColumnKey(const CQvDispatch& column);
  static long GetColumnWidth(const CQvDispatch& column);
  static void SetColumnVisible(const CQvDispatch& column, bool visible);
  void SortRows(const std::string& key, long order) const;

  // Rows (from 1) and their cells.
  long RowCount() const;
  CQvDispatch GetRow(long index) const;
  CQvDispatch AddRow(long position) const;
  void RemoveRow(long index) const;
  void ClearRows() const;
  static long GetRowNumber(const CQvDispatch& row);
  static long GetRowTagLong(const CQvDispatch& row);  // 0 when the tag holds no number
  static void SetRowTag(const CQvDispatch& row, const CQvArg& tag);
  static CQvDispatch GetCell(const CQvDispatch& row, const std::string& key);
  static std::string GetCellText(const CQvDispatch& row, const std::string& key);
  static void SetCellText(const CQvDispatch& row, const std::string& key, const std::string& text);
  static void SetCellPicture(const CQvDispatch& row, const std::string& key, IDispatch* picture);

  // The list set-up every dialog applies before it makes its columns; the result lists add
  // their own two settings.
  void ApplyListSetup(bool resultList, bool queryResultList) const;
};
