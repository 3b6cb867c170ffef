#include "qvquery/qvlistctrl.h"

#include <algorithm>


namespace {

// Members of the list control and of its collections, row, column and cell objects.
namespace list {
constexpr DISPID kWindow = -515, kEnabled = -514, kForeColor = -513, kBackColor = -501, kRows = 1, kColumns = 2,
                 kCurrentRow = 9, kRowSource = 19, kRefresh = 25, kCopy = 26, kReload = 31, kPrepare = 32;
}
namespace cols {
constexpr DISPID kItem = DISPID_VALUE, kCount = 2, kAdd = 8, kSort = 11;
}
namespace col {
constexpr DISPID kKey = 3, kWidth = 4, kVisible = 5;
}
namespace rows {
constexpr DISPID kItem = DISPID_VALUE, kCount = 2, kAdd = 3, kRemove = 5, kClear = 6;
}
namespace row {
constexpr DISPID kCells = 2, kNumber = 6, kTag = 7;
}
namespace cell {
constexpr DISPID kValue = 2, kPicture = 3;
}

struct FixedSpec {
  const char* key;
  const char* header;
  int width;
  short alignment;
  int option;
};

const FixedSpec kQuerySpecs[] = {
    {"RelativeScore", "類似度", 55, 0, 0}, {"Title", "見出し", 350, 0, 0},       {"Rank", "順位", 50, 2, 2},
    {"Author", "作成者名", 90, 0, 0},      {"PubDate", "前回更新日", 90, 2, 0},
};
const FixedSpec kWebSpecs[] = {
    {"Check", " ", 28, 0, 0},   {"Sight", "ｻｲﾄ", 55, 0, 0},         {"Title2", "ﾀｲﾄﾙ", 200, 0, 0},
    {"URL", "URL", 250, 0, 0}, {"Summary", "ｻﾏﾘｰ", 350, 0, 0},
};

}  // namespace

// ---- column sets

CQvColumnSet::CQvColumnSet(int templateId) { Build(templateId); }

void CQvColumnSet::Build(int templateId) {
  specs_.clear();
  const FixedSpec* table = templateId == kQvQueryDialog ? kQuerySpecs : templateId == kQvWebSearchDialog ? kWebSpecs : nullptr;
  if (!table) return;
  for (int i = 0; i < 5; ++i)
    specs_.push_back(std::make_unique<CQvColumnSpec>(
        CQvColumnSpec{table[i].key, table[i].header, table[i].width, table[i].alignment, table[i].option}));
}

bool CQvColumnSet::GetColumnSpec(int position, CQvColumnSpec* out) const {
  if (!out || position < 1 || position > Count()) return false;
  *out = *specs_[position - 1];
  return true;
}

// ---- selected rows

bool CQvIntSelection::Contains(int n) const { return std::find(items_.begin(), items_.end(), n) != items_.end(); }

void CQvIntSelection::AddUnique(int n) {
  if (!Contains(n)) items_.push_back(n);
}

void CQvIntSelection::Toggle(int n) {
  auto it = std::find(items_.begin(), items_.end(), n);
  if (it != items_.end())
    items_.erase(it);
  else
    items_.push_back(n);
}

void CQvIntSelection::SetRange(int a, int b) {
  items_.clear();
  int step = a <= b ? 1 : -1;
  for (int n = a;; n += step) {
    items_.push_back(n);
    if (n == b) break;
  }
}

bool QvResultListKey(CQvIntSelection& set, int& anchor, int r, int key, int shift) {
  if (key == 0x20 && shift == 2) {
    set.Toggle(r);
    anchor = r;
  } else if (key >= 33 && key <= 40) {
    if (shift == 1) {
      set.SetRange(anchor, r);
    } else if (shift == 0) {
      set.RemoveAll();
      set.AddUnique(r);
      anchor = r;
    }
  } else if ((key == 99 || key == 67) && shift == 2) {
    return true;
  }
  return false;
}

void QvResultListClick(CQvIntSelection& set, int& anchor, int r, int kind) {
  if (kind == 0) {
    set.RemoveAll();
    set.AddUnique(r);
  } else if (kind == 1) {
    set.SetRange(anchor, r);
  } else if (kind == 2) {
    set.Toggle(r);
  }
  anchor = r;
}

// ---- the wrapper

HWND CPLLWListViewCtrl::GetHwnd() const { return static_cast<HWND>(LongToHandle(control_.GetLong(list::kWindow))); }
bool CPLLWListViewCtrl::GetEnabled() const { return control_.GetLong(list::kEnabled) != 0; }
void CPLLWListViewCtrl::SetEnabled(bool on) const { control_.Put(list::kEnabled, CQvArg(on)); }
void CPLLWListViewCtrl::SetForeColor(long color) const { control_.Put(list::kForeColor, CQvArg(color)); }
void CPLLWListViewCtrl::SetBackColor(long color) const { control_.Put(list::kBackColor, CQvArg(color)); }
CQvDispatch CPLLWListViewCtrl::GetListItems() const { return control_.GetObj(list::kRows); }
CQvDispatch CPLLWListViewCtrl::GetColumnHeaders() const { return control_.GetObj(list::kColumns); }
void CPLLWListViewCtrl::SetProperty(DISPID id, const CQvArg& value) const { control_.Put(id, value); }
long CPLLWListViewCtrl::GetCurrentRow() const { return control_.GetLong(list::kCurrentRow); }
void CPLLWListViewCtrl::SetCurrentRow(long r) const { control_.Put(list::kCurrentRow, CQvArg(r)); }
CQvDispatch CPLLWListViewCtrl::GetRowSource() const { return control_.GetObj(list::kRowSource); }
void CPLLWListViewCtrl::SetRowSource(IDispatch* source) const { control_.Put(list::kRowSource, CQvArg(source)); }
void CPLLWListViewCtrl::RefreshRows() const { control_.Call(list::kRefresh); }
void CPLLWListViewCtrl::CopyRows() const { control_.Call(list::kCopy); }
void CPLLWListViewCtrl::ReloadRows() const { control_.Call(list::kReload); }
void CPLLWListViewCtrl::PrepareRefresh() const { control_.Call(list::kPrepare); }

long CPLLWListViewCtrl::ColumnCount() const { return GetColumnHeaders().GetLong(cols::kCount); }
CQvDispatch CPLLWListViewCtrl::GetColumn(long position) const {
  return GetColumnHeaders().CallObject(cols::kItem, {CQvArg(position)});
}
CQvDispatch CPLLWListViewCtrl::GetColumn(const std::string& key) const {
  return GetColumnHeaders().CallObject(cols::kItem, {CQvArg(key)});
}
CQvDispatch CPLLWListViewCtrl::AddColumn(const std::string& key, const std::string& header, long width,
                                         short alignment, long option) const {
  return GetColumnHeaders().CallObject(cols::kAdd,
                                       {CQvArg(key), CQvArg(header), CQvArg(width), CQvArg(alignment), CQvArg(option)});
}
std::string CPLLWListViewCtrl::GetColumnKey(const CQvDispatch& column) { return column.GetText(col::kKey); }
long CPLLWListViewCtrl::GetColumnWidth(const CQvDispatch& column) { return column.GetLong(col::kWidth); }
void CPLLWListViewCtrl::SetColumnVisible(const CQvDispatch& column, bool visible) {
  column.Put(col::kVisible, CQvArg(visible));
}
void CPLLWListViewCtrl::SortRows(const std::string& key, long order) const {
  GetColumnHeaders().Call(cols::kSort, {CQvArg(key), CQvArg(order)});
}

long CPLLWListViewCtrl::RowCount() const { return GetListItems().GetLong(rows::kCount); }
CQvDispatch CPLLWListViewCtrl::GetRow(long index) const { return GetListItems().CallObject(rows::kItem, {CQvArg(index)}); }
CQvDispatch CPLLWListViewCtrl::AddRow(long position) const {
  return GetListItems().CallObject(rows::kAdd, {CQvArg(position)});
}
void CPLLWListViewCtrl::RemoveRow(long index) const { GetListItems().Call(rows::kRemove, {CQvArg(index)}); }
void CPLLWListViewCtrl::ClearRows() const { GetListItems().Call(rows::kClear); }
long CPLLWListViewCtrl::GetRowNumber(const CQvDispatch& r) { return r.GetLong(row::kNumber); }
long CPLLWListViewCtrl::GetRowTagLong(const CQvDispatch& r) {
  pel::com::Variant v;
  r.Invoke(row::kTag, DISPATCH_PROPERTYGET, {}, &v);
  if (v.vt == VT_EMPTY || v.vt == VT_NULL || FAILED(VariantChangeType(&v, &v, 0, VT_I4))) return 0;
  return v.lVal;
}
void CPLLWListViewCtrl::SetRowTag(const CQvDispatch& r, const CQvArg& tag) { r.Put(row::kTag, tag); }
CQvDispatch CPLLWListViewCtrl::GetCell(const CQvDispatch& r, const std::string& key) {
  return r.GetObj(row::kCells).CallObject(DISPID_VALUE, {CQvArg(key)});
}
std::string CPLLWListViewCtrl::GetCellText(const CQvDispatch& r, const std::string& key) {
  return GetCell(r, key).GetText(cell::kValue);
}
void CPLLWListViewCtrl::SetCellText(const CQvDispatch& r, const std::string& key, const std::string& text) {
  GetCell(r, key).Put(cell::kValue, CQvArg(text));
}
void CPLLWListViewCtrl::SetCellPicture(const CQvDispatch& r, const std::string& key, IDispatch* picture) {
  GetCell(r, key).Put(cell::kPicture, CQvArg(picture));
}

void CPLLWListViewCtrl::ApplyListSetup(bool resultList, bool queryResultList) const {
  control_.Put(4, CQvArg(true));
  SetForeColor(static_cast<long>(0x80000008));
  SetBackColor(static_cast<long>(0x80000005));
  control_.Put(6, CQvArg(0x808000L));
  if (!queryResultList) control_.Put(18, CQvArg(false));
  if (resultList) {
    control_.Put(10, CQvArg(short(1)));
    control_.Put(11, CQvArg(true));
  }
}
