// The list control: rows of cells under keyed columns, a current row, rows taken from a row
// source (a search server's document set), clicks and keys reported as events.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "com/control.h"
#include "com/font.h"
#include "com/owned.h"
#include "gdi/owned.h"
#include "rowlist/rowlist.h"
#include "user/clipboard.h"
#include "user/controls.h"
#include "user/dialogs.h"
#include "win32/codepage.h"
#include "win32/owned.h"

namespace {

using pel::com::ComPtr;
using pel::com::DispatchCall;
using pel::com::DispatchEntry;
using pel::com::DispatchException;
using pel::com::DispMethod;
using pel::com::DispProperty;
using pel::com::DispRawMethod;
using pel::com::ServerModule;
using pel::com::Variant;

// The brush lives until the function returns, so no GDI object is left behind per call. FillRect
// leaves out the right and bottom edges, which lets neighbouring bands share a coordinate without
// overlapping.
void FillSolid(HDC dc, const RECT& r, COLORREF colour) {
  pel::gdi::UniqueBrush brush(CreateSolidBrush(colour));
  FillRect(dc, &r, brush.get());
}

// The one module object that the dispatch objects below are constructed with. The class table and
// the server macro at the end name it too, so it has to be defined ahead of them all.
ServerModule g_module;

// Because it does not return, callers use the looked-up object right after the check without an
// else branch. Failures raised here carry DISP_E_BADINDEX; those of the row source are thrown
// separately with E_FAIL.
[[noreturn]] void Fail(const char16_t* what) { throw DispatchException(u"RowList", what, DISP_E_BADINDEX); }

// ---- the model the dispatch objects look at

struct ColumnData {
  std::u16string key, header;
  // Pixels. Both ways of setting it, Columns::Add and Column::SetWidth, clamp to 0 to 4000, so the
  // sums made in Scroll, Draw and Click never meet a negative width.
  int32_t width = 80;
  // 1 draws the text to the right, 2 centred, and other values to the left; see Text.
  int16_t alignment = 0;
  int32_t option = 0;
  bool visible = true;
  int16_t p9 = 0, p10 = 0, p11 = 0;
};

// Held through a shared_ptr, so a Cell object given to a script keeps working on its data even
// after the row has been removed or the list reloaded.
struct CellData {
  Variant value;
  ComPtr<IDispatch> picture;
};

// One row. Its cells are found by column key and not by position, so a row needs no change when
// columns are added, and two columns with the same key show the same cell.
struct RowData {
  int32_t number = 0;  // the row's number in the row source
  bool selected = false;
  Variant tag;
  std::map<std::u16string, std::shared_ptr<CellData>> cells;  // by column key
  // Creates the cell on first use, so the result is never null. Code that only looks, such as Draw
  // and CopyRows, uses cells.find instead and so does not fill the map with empty cells.
  std::shared_ptr<CellData> Cell(const std::u16string& key) {
    auto& c = cells[key];
    if (!c) c = std::make_shared<CellData>();
    return c;
  }
};

// The state shared by the control and the row, column and cell objects it hands out. Each of them
// holds the model by shared_ptr, so a change made through one is seen by the others, and the model
// lives as long as the last of them. Row numbers passed to its methods count from 1, while the
// vectors count from 0.
struct ListModel {
  std::vector<std::shared_ptr<ColumnData>> columns;
  std::vector<std::shared_ptr<RowData>> rows;
  int32_t current = 0;  // 1-based; 0 without rows
  std::weak_ptr<RowData> anchor;  // where a Shift range starts
  int16_t c3 = 0, c4 = 0, c7 = 0;
  // Not owned. Draw and OnMessage set it, and until one of them has run Redraw does nothing, so
  // rows and columns can be filled in before there is a window.
  HWND window = nullptr;
  // What the window shows: the first row in view (from 0) and how far the columns are scrolled
  // to the left, in pixels.
  int32_t top = 0, left = 0;
  // Row n alone is selected and becomes the anchor.
  void SelectOnly(int32_t n) {
    // The old selection is cleared before the range check, so a number outside the rows, such as
    // the 0 of an empty list, leaves nothing selected and the anchor as it was.
    for (auto& r : rows) r->selected = false;
    if (n < 1 || n > int32_t(rows.size())) return;
    rows[size_t(n - 1)]->selected = true;
    anchor = rows[size_t(n - 1)];
  }
  // The rows from the anchor (else row n) to n.
  void SelectRange(int32_t n) {
    // Starts as n, so that without an anchor in the list, because none was set or its row was
    // removed, only row n is selected. The anchor itself is not moved: with the anchor at 4, a
    // range to 7 selects 4 to 7, and a following range to 2 selects 2 to 4.
    int32_t from = n;
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i] == anchor.lock()) from = int32_t(i + 1);
    for (size_t i = 0; i < rows.size(); ++i)
      rows[i]->selected = int32_t(i + 1) >= std::min(from, n) && int32_t(i + 1) <= std::max(from, n);
  }
  void Toggle(int32_t n) {
    if (n < 1 || n > int32_t(rows.size())) return;
    rows[size_t(n - 1)]->selected = !rows[size_t(n - 1)]->selected;
    // The toggled row becomes the anchor even when it was just deselected, so the next Shift range
    // starts from it.
    anchor = rows[size_t(n - 1)];
  }
  void Redraw() const {
    // This only marks the window for painting; several changes in a row end in one WM_PAINT. The
    // scroll limits are brought up to date there as well, since Draw calls Scroll.
    if (window) InvalidateRect(window, nullptr, TRUE);
  }
  // Returns the first column with the key, which settles the case of a key given twice, or null
  // when there is none. The search is linear and compares keys exactly, including case.
  std::shared_ptr<ColumnData> Column(const std::u16string& key) const {
    for (auto& c : columns)
      if (c->key == key) return c;
    return nullptr;
  }
};

// The text of a value for drawing, sorting, copying and key lookup. Empty values, omitted
// arguments (VT_ERROR) and values that do not convert to a string, such as VT_NULL, all give an
// empty text, so callers have no error to handle.
std::u16string VariantText(VARIANT* v) {
  v = pel::com::RefTarget(v);
  if (!v || v->vt == VT_EMPTY || v->vt == VT_ERROR) return u"";
  Variant s;
  if (FAILED(VariantChangeType(&s, v, 0, VT_BSTR))) return u"";
  return std::u16string(pel::com::BstrView(s.bstrVal));
}

// Tells a position from a key. A string is refused even if it holds digits, so Item(2) means the
// second entry while Item("2") looks for the key 2. When it returns false, *out is untouched,
// which OptionalLong relies on for its fallback.
bool VariantIndex(VARIANT* v, int32_t* out) {
  v = pel::com::RefTarget(v);
  if (!v || v->vt == VT_BSTR) return false;
  Variant n;
  if (FAILED(VariantChangeType(&n, v, 0, VT_I4))) return false;
  *out = n.lVal;
  return true;
}

// Reads an optional argument. An omitted one arrives as VT_ERROR and takes the fallback, as do an
// empty value and one that VariantIndex refuses, strings among them. The result is narrowed to T
// before it is widened again, so with int16_t only the low 16 bits count.
template <class T>
int32_t OptionalLong(VARIANT* v, int32_t fallback) {
  int32_t n = fallback;
  if (v && pel::com::RefTarget(v)->vt != VT_ERROR && pel::com::RefTarget(v)->vt != VT_EMPTY) VariantIndex(v, &n);
  return T(n);
}

HRESULT PutVariant(VARIANT* slot, DispatchCall& call) {
  VARIANT* v = call.PutValue();
  if (!v) return DISP_E_PARAMNOTFOUND;
  // VariantCopyInd follows a by-reference value and copies what it points to. A plain VariantCopy
  // would store the caller's pointer, which may be gone by the time the slot is read. It also
  // frees what the slot held before.
  return VariantCopyInd(slot, v);
}
HRESULT GetVariant(const VARIANT* slot, DispatchCall& call) {
  // The caller may not want a result, in which case there is nothing to copy. Otherwise it gets a
  // copy of its own, and the slot keeps its value.
  return call.Result() ? VariantCopy(call.Result(), slot) : S_OK;
}

// ---- columns

class Column : public pel::com::DispatchObject<Column> {
 public:
  Column(std::shared_ptr<ListModel> m, std::shared_ptr<ColumnData> c)
      : DispatchObject(g_module), model_(std::move(m)), c_(std::move(c)) {}
  std::u16string Text() { return c_->header; }
  void SetText(std::u16string v) {
    c_->header = std::move(v);
    model_->Redraw();
  }
  std::u16string Key() { return c_->key; }
  int32_t Width() { return c_->width; }
  void SetWidth(int32_t v) {
    // For example -5 becomes 0 and 5000 becomes 4000; the caller is not told of the change.
    c_->width = std::clamp(v, 0, 4000);
    model_->Redraw();
  }
  bool Visible() { return c_->visible; }
  void SetVisible(bool v) {
    c_->visible = v;
    model_->Redraw();
  }
  int16_t P9() { return c_->p9; }
  void SetP9(int16_t v) { c_->p9 = v; }
  int16_t P10() { return c_->p10; }
  void SetP10(int16_t v) { c_->p10 = v; }
  int16_t P11() { return c_->p11; }
  void SetP11(int16_t v) { c_->p11 = v; }
  static std::span<const DispatchEntry> DispatchEntries() {
    static const DispatchEntry t[] = {
        DispProperty<&Column::Text, &Column::SetText>(u"Text", 2),
        DispProperty<&Column::Key>(u"Key", 3),
        DispProperty<&Column::Width, &Column::SetWidth>(u"Width", 4),
        DispProperty<&Column::Visible, &Column::SetVisible>(u"Visible", 5),
        DispProperty<&Column::P9, &Column::SetP9>(u"CheckBox", 9),
        DispProperty<&Column::P10, &Column::SetP10>(u"Sortable", 10),
        DispProperty<&Column::P11, &Column::SetP11>(u"Sizable", 11),
    };
    return t;
  }

 private:
  std::shared_ptr<ListModel> model_;
  std::shared_ptr<ColumnData> c_;
};

// The columns as a collection, built anew on each request over the shared model. Positions count
// from 1 and include the hidden columns, the same numbering that the click event reports.
class Columns : public pel::com::DispatchObject<Columns> {
 public:
  explicit Columns(std::shared_ptr<ListModel> m) : DispatchObject(g_module), model_(std::move(m)) {}
  int32_t Count() { return int32_t(model_->columns.size()); }
  IDispatch* Get(VARIANT* which) {
    int32_t n = 0;
    std::shared_ptr<ColumnData> c;
    // A number is taken as a position and anything else as a key. A number out of range leaves c
    // null and ends in the same failure as an unknown key.
    if (VariantIndex(which, &n)) {
      if (n >= 1 && n <= Count()) c = model_->columns[size_t(n - 1)];
    } else {
      c = model_->Column(VariantText(which));
    }
    if (!c) Fail(u"no such column");
    return new Column(model_, c);
  }
  IDispatch* Add(std::u16string key, VARIANT* header, VARIANT* width, VARIANT* alignment, VARIANT* option) {
    // A key given twice makes a second column over the same cells (a saved layout may show
    // one description at two positions); the key finds the first.
    if (key.empty()) Fail(u"a column needs a key");
    auto c = std::make_shared<ColumnData>();
    c->key = key;
    // A header left out in the call falls back to the key only when the pointer itself is null; a
    // value that is present but empty gives an empty header.
    c->header = header ? VariantText(header) : key;
    c->width = std::clamp(OptionalLong<int32_t>(width, 80), 0, 4000);
    c->alignment = int16_t(OptionalLong<int16_t>(alignment, 0));
    c->option = OptionalLong<int32_t>(option, 0);
    model_->columns.push_back(c);
    model_->Redraw();
    return new Column(model_, c);
  }
  // Sorts by the column's texts (numbers as numbers); order 0 ascending.
  void Sort(VARIANT* key, VARIANT* order) {
    std::u16string k = VariantText(key);
    if (!model_->Column(k)) Fail(u"no such column");
    bool down = OptionalLong<int32_t>(order, 0) != 0;
    // The current row is remembered by its data, since its number will belong to some other row
    // after the sort. Its new number is looked up afterwards, so the same row stays current and no
    // event is fired.
    std::shared_ptr<RowData> current =
        model_->current > 0 ? model_->rows[size_t(model_->current - 1)] : nullptr;
    // A stable sort keeps rows with equal texts in their previous order. Descending swaps the
    // comparison instead of reversing the result, so that holds in both directions, and sorting by
    // one column and then by another gives a two-level order.
    std::stable_sort(model_->rows.begin(), model_->rows.end(), [&](const auto& a, const auto& b) {
      VARIANT* va = &a->Cell(k)->value;
      VARIANT* vb = &b->Cell(k)->value;
      int32_t na = 0, nb = 0;
      // Numbers are compared as numbers only if neither value is a string and both convert.
      // Otherwise both are compared as texts, so the numbers 9 and 10 sort as 9, 10, but the
      // strings sort as 10, 9.
      bool numeric = va->vt != VT_BSTR && vb->vt != VT_BSTR && VariantIndex(va, &na) && VariantIndex(vb, &nb);
      bool less = numeric ? na < nb : VariantText(va) < VariantText(vb);
      bool greater = numeric ? nb < na : VariantText(vb) < VariantText(va);
      return down ? greater : less;
    });
    for (size_t i = 0; current && i < model_->rows.size(); ++i)
      if (model_->rows[i] == current) model_->current = int32_t(i + 1);
    model_->Redraw();
  }
  int16_t P3() { return model_->c3; }
  void SetP3(int16_t v) { model_->c3 = v; }
  int16_t P4() { return model_->c4; }
  void SetP4(int16_t v) { model_->c4 = v; }
  int16_t P7() { return model_->c7; }
  void SetP7(int16_t v) { model_->c7 = v; }
  static std::span<const DispatchEntry> DispatchEntries() {
    static const DispatchEntry t[] = {
        DispMethod<&Columns::Get>(u"Item", DISPID_VALUE),
        DispProperty<&Columns::Count>(u"Count", 2),
        DispProperty<&Columns::P3, &Columns::SetP3>(u"HeaderStyle", 3),
        DispProperty<&Columns::P4, &Columns::SetP4>(u"Reorderable", 4),
        DispProperty<&Columns::P7, &Columns::SetP7>(u"HeaderHeight", 7),
        DispMethod<&Columns::Add>(u"Add", 8),
        DispMethod<&Columns::Sort>(u"SortRows", 11),
    };
    return t;
  }

 private:
  std::shared_ptr<ListModel> model_;
};

// ---- rows and cells

class Cell : public pel::com::DispatchObject<Cell> {
 public:
  Cell(std::shared_ptr<ListModel> m, std::shared_ptr<CellData> c, std::u16string key)
      : DispatchObject(g_module), model_(std::move(m)), c_(std::move(c)), key_(std::move(key)) {}
  HRESULT GetValue(DispatchCall& call) { return GetVariant(&c_->value, call); }
  HRESULT PutValue(DispatchCall& call) {
    HRESULT hr = PutVariant(&c_->value, call);
    model_->Redraw();
    return hr;
  }
  HRESULT GetPicture(DispatchCall& call) {
    if (call.Result() && c_->picture) {
      // The caller receives a reference of its own, so one is added before the pointer goes into
      // the result; the cell keeps the one it holds. Without a picture the result is left as it
      // came.
      c_->picture->AddRef();
      pel::com::detail::SetResult(call.Result(), c_->picture.Get());
    }
    return S_OK;
  }
  HRESULT PutPicture(DispatchCall& call) {
    VARIANT* v = pel::com::RefTarget(call.PutValue());
    // Only an object or an empty value is accepted, the empty one removing the picture. The check
    // comes before the assignment, so a refused value leaves the old picture in place.
    if (!v || (v->vt != VT_DISPATCH && v->vt != VT_EMPTY)) return DISP_E_TYPEMISMATCH;
    c_->picture = v->vt == VT_DISPATCH ? ComPtr<IDispatch>(v->pdispVal) : ComPtr<IDispatch>();
    model_->Redraw();
    return S_OK;
  }
  IDispatch* GetColumn() {
    auto c = model_->Column(key_);
    if (!c) Fail(u"the cell's column is gone");
    return new Column(model_, c);
  }
  void Redraw() { model_->Redraw(); }
  static std::span<const DispatchEntry> DispatchEntries() {
    using pel::com::detail::InvokeRaw;
    static const DispatchEntry t[] = {
        {u"Value", 2, pel::com::kDispProperty, &InvokeRaw<&Cell::GetValue>, &InvokeRaw<&Cell::PutValue>},
        {u"Picture", 3, pel::com::kDispProperty, &InvokeRaw<&Cell::GetPicture>, &InvokeRaw<&Cell::PutPicture>},
        DispProperty<&Cell::GetColumn>(u"Column", 5),
        DispMethod<&Cell::Redraw>(u"Redraw", 11),
    };
    return t;
  }

 private:
  std::shared_ptr<ListModel> model_;
  std::shared_ptr<CellData> c_;
  std::u16string key_;
};

class Cells : public pel::com::DispatchObject<Cells> {
 public:
  Cells(std::shared_ptr<ListModel> m, std::shared_ptr<RowData> r)
      : DispatchObject(g_module), model_(std::move(m)), r_(std::move(r)) {}
  IDispatch* Get(VARIANT* which) {
    std::u16string key;
    int32_t n = 0;
    if (VariantIndex(which, &n)) {
      // A position is turned into the column's key, as cells are stored by key. Out of range, the
      // key stays empty, and as Columns::Add refuses empty keys, that can be treated as not found.
      if (n >= 1 && n <= int32_t(model_->columns.size())) key = model_->columns[size_t(n - 1)]->key;
    } else {
      key = VariantText(which);
    }
    if (key.empty() || !model_->Column(key)) Fail(u"no such column");
    // The column is checked first, so that a mistyped key fails instead of quietly creating a cell
    // that no column would show. For a known column a missing cell is created here.
    return new Cell(model_, r_->Cell(key), key);
  }
  static std::span<const DispatchEntry> DispatchEntries() {
    static const DispatchEntry t[] = {DispMethod<&Cells::Get>(u"Item", DISPID_VALUE)};
    return t;
  }

 private:
  std::shared_ptr<ListModel> model_;
  std::shared_ptr<RowData> r_;
};

// A script's view of one row, tied to the row's data and not to its position. It goes on referring
// to the same row after sorting and inserting, and can still be read once the row is removed.
class Row : public pel::com::DispatchObject<Row> {
 public:
  Row(std::shared_ptr<ListModel> m, std::shared_ptr<RowData> r)
      : DispatchObject(g_module), model_(std::move(m)), r_(std::move(r)) {}
  IDispatch* GetCells() { return new Cells(model_, r_); }
  int32_t Number() { return r_->number; }
  bool GetSelected() { return r_->selected; }
  void SetSelected(bool v) {
    r_->selected = v;
    model_->Redraw();
  }
  HRESULT GetTag(DispatchCall& call) { return GetVariant(&r_->tag, call); }
  HRESULT PutTag(DispatchCall& call) { return PutVariant(&r_->tag, call); }
  static std::span<const DispatchEntry> DispatchEntries() {
    using pel::com::detail::InvokeRaw;
    static const DispatchEntry t[] = {
        DispProperty<&Row::GetCells>(u"Cells", 2),
        DispProperty<&Row::Number>(u"RowNumber", 6),
        {u"Tag", 7, pel::com::kDispProperty, &InvokeRaw<&Row::GetTag>, &InvokeRaw<&Row::PutTag>},
        DispProperty<&Row::GetSelected, &Row::SetSelected>(u"Selected", 8),
    };
    return t;
  }

 private:
  std::shared_ptr<ListModel> model_;
  std::shared_ptr<RowData> r_;
};

class Rows : public pel::com::DispatchObject<Rows> {
 public:
  explicit Rows(std::shared_ptr<ListModel> m) : DispatchObject(g_module), model_(std::move(m)) {}
  int32_t Count() { return int32_t(model_->rows.size()); }
  IDispatch* Get(VARIANT* which) {
    int32_t n = 0;
    if (!VariantIndex(which, &n) || n < 1 || n > Count()) Fail(u"no such row");
    return new Row(model_, model_->rows[size_t(n - 1)]);
  }
  IDispatch* Add(VARIANT* position) {
    // Without a position the row goes to the end. Others are clamped: in a list of 4, 0 inserts
    // before the first row and 9 after the last.
    int32_t at = OptionalLong<int32_t>(position, Count() + 1);
    at = std::clamp(at, 1, Count() + 1);
    auto r = std::make_shared<RowData>();
    // Taken before the insertion and independent of the position: a row inserted at the top of a
    // list of 4 gets number 5.
    r->number = Count() + 1;
    model_->rows.insert(model_->rows.begin() + (at - 1), r);
    // The first row added becomes current. Later ones shift the number if they land at or before
    // the current row: with row 3 current, inserting at 2 makes it 4, which is the same row as
    // before.
    if (model_->current == 0)
      model_->current = 1;
    else if (at <= model_->current)
      ++model_->current;
    model_->Redraw();
    return new Row(model_, r);
  }
  void Remove(VARIANT* which) {
    int32_t n = 0;
    if (!VariantIndex(which, &n) || n < 1 || n > Count()) Fail(u"no such row");
    model_->rows.erase(model_->rows.begin() + (n - 1));
    // Keeps the number on the same row when an earlier one goes: with row 3 current, removing row
    // 1 makes it 2. If the current row itself is removed, the following row takes over its number,
    // or the new last row if it was at the end. Removing the only row gives 0.
    if (model_->current > Count() || (n < model_->current)) --model_->current;
    if (model_->current == 0 && Count() > 0) model_->current = 1;
    model_->Redraw();
  }
  void Clear() {
    model_->rows.clear();
    model_->current = 0;
    model_->anchor.reset();
    model_->Redraw();
  }
  static std::span<const DispatchEntry> DispatchEntries() {
    static const DispatchEntry t[] = {
        DispMethod<&Rows::Get>(u"Item", DISPID_VALUE),
        DispProperty<&Rows::Count>(u"Count", 2),
        DispMethod<&Rows::Add>(u"Add", 3),
        DispMethod<&Rows::Remove>(u"Remove", 5),
        DispMethod<&Rows::Clear>(u"Clear", 6),
    };
    return t;
  }

 private:
  std::shared_ptr<ListModel> model_;
};

// ---- the control

const pel::com::TypeLibMember kEventMembers[] = {
    {u"CellClick", 8, INVOKE_FUNC, VT_EMPTY, nullptr, 0},
    {u"CellDblClick", 7, INVOKE_FUNC, VT_EMPTY, nullptr, 0},
    {u"CurrentRowChanged", 2, INVOKE_FUNC, VT_EMPTY, nullptr, 0},
    {u"KeyDown", -602, INVOKE_FUNC, VT_EMPTY, nullptr, 0},
    {u"MouseUp", -607, INVOKE_FUNC, VT_EMPTY, nullptr, 0},
};
// The ids must agree with those in RowList::DispatchEntries, because a client bound through the
// type library calls by id and not by name.
const pel::com::TypeLibMember kMembers[] = {
    {u"ListItems", 1, INVOKE_PROPERTYGET, VT_DISPATCH, nullptr, 0},
    {u"ColumnHeaders", 2, INVOKE_PROPERTYGET, VT_DISPATCH, nullptr, 0},
    {u"CurrentRow", 9, INVOKE_PROPERTYGET, VT_I4, nullptr, 0},
    {u"RowSource", 19, INVOKE_PROPERTYGET, VT_DISPATCH, nullptr, 0},
    {u"RefreshRows", 25, INVOKE_FUNC, VT_EMPTY, nullptr, 0},
    {u"CopyRows", 26, INVOKE_FUNC, VT_EMPTY, nullptr, 0},
    {u"ReloadRows", 31, INVOKE_FUNC, VT_EMPTY, nullptr, 0},
    {u"PrepareRefresh", 32, INVOKE_FUNC, VT_EMPTY, nullptr, 0},
};
const pel::com::TypeLibInterface kInterfaces[] = {
    {DIID_DRowList, u"DRowList", u"List control", kMembers, std::size(kMembers)},
    {DIID_DRowListEvents, u"DRowListEvents", u"List control events", kEventMembers, std::size(kEventMembers)},
};
const pel::com::TypeLibImplType kImpl[] = {
    {DIID_DRowList, IMPLTYPEFLAG_FDEFAULT},
    {DIID_DRowListEvents, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE},
};
// The final 2 is the number of entries in kImpl and has to follow it, just as the counts in
// kLibrary have to follow kInterfaces and kCoclasses.
const pel::com::TypeLibCoclass kCoclasses[] = {{CLSID_RowList, u"RowList", u"List control", kImpl, 2}};
const pel::com::TypeLibDescription kLibrary = {
    LIBID_RowList, 1, 0, 0, u"ROWLISTLIB", u"List control", kInterfaces, 2, kCoclasses, 1};

// Pixels. Drawing, hit testing in Click and the page size all use these two, so a click lands on
// the row that was painted there. A row holds a picture 16 pixels high with one pixel above and
// below.
constexpr int kHeaderHeight = 20, kRowHeight = 18;

// The control itself. Window messages come in through OnMessage, change the model and ask for a
// redraw; Draw then settles the scroll position and paints from the model. Scripts reach the same
// model through the members in DispatchEntries. User moves go through Select and ChangeCurrent,
// which keep selection and current row apart and fire the events.
class RowList final : public pel::com::ControlObject<RowList> {
 public:
  explicit RowList(ServerModule& m) : ControlObject(m), model_(std::make_shared<ListModel>()) {}

  static const pel::com::ControlClassInfo& ClassInfo() {
    static const pel::com::ControlClassInfo info{CLSID_RowList, DIID_DRowListEvents, &kLibrary};
    return info;
  }
  bool Exchange(pel::com::PropertyExchange& px) {
    if (px.Version(1) != 1) return false;
    px.Bool(p4_, false);
    px.Int(p6_, 0);
    // The exchange works on an int32_t while p10_ has 16 bits. The local starts from the present
    // value and is copied back afterwards, so it serves whether the value is being read or
    // written.
    int32_t p10 = p10_;
    px.Int(p10, 0);
    p10_ = int16_t(p10);
    px.Bool(p11_, false);
    px.Bool(p18_, false);
    px.Int(fore_, int32_t(0x80000008));
    px.Int(back_, int32_t(0x80000005));
    return true;
  }

  // The view follows the current row when that changes, and the bars the rows and columns
  // that do not fit; both are kept within what there is to show.
  void Scroll(const RECT& r) {
    const int32_t rows = int32_t(model_->rows.size()), visible = VisibleRows(r);
    int32_t width = 0;
    for (auto& c : model_->columns)
      if (c->visible) width += c->width;
    // Acts only when the current row has changed since the last paint; otherwise scrolling away
    // with the wheel or the bar would be undone at once. With 10 rows visible, top 0 and row 15
    // made current, top becomes 5 and row 15 is the last one shown.
    if (model_->current != followed_) {
      followed_ = model_->current;
      if (followed_ >= 1 && followed_ - 1 < model_->top) model_->top = followed_ - 1;
      if (followed_ >= 1 && followed_ - 1 >= model_->top + visible) model_->top = followed_ - visible;
    }
    // The outer max keeps the upper limit at 0 when everything fits, which clamp needs for a valid
    // range. With 12 rows and 10 visible, top runs from 0 to 2. Draw relies on top not being
    // negative.
    model_->top = std::clamp(model_->top, 0, std::max(0, rows - visible));
    model_->left = std::clamp(model_->left, 0, std::max(0, width - int32_t(r.right - r.left)));
    HWND w = Window();
    if (!w) return;
    auto bar = [&](int which, bool wanted, bool& shown, int32_t max, int32_t page, int32_t pos) {
      // Range and page are given so that the furthest thumb position is max - page + 1, that is
      // rows - visible, the same limit as the clamp above.
      SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, max), UINT(std::max(1, page)), pos, 0};
      SetScrollInfo(w, which, &si, FALSE);
      // ShowScrollBar changes the client area, which brings WM_SIZE and another paint. It is
      // therefore called only when the wanted state differs from the last one, and not at every
      // paint.
      if (wanted != shown) ShowScrollBar(w, which, wanted);
      shown = wanted;
    };
    bar(SB_VERT, rows > visible, vbar_, rows - 1, visible, model_->top);
    bar(SB_HORZ, width > r.right - r.left, hbar_, width - 1, r.right - r.left, model_->left);
  }
  static int32_t VisibleRows(const RECT& r) {
    // Counts whole rows below the header: a height of 200 gives (200 - 20) / 18 = 10. At least 1
    // is returned, so paging still moves in a very small window.
    return std::max<int32_t>(1, (r.bottom - r.top - kHeaderHeight) / kRowHeight);
  }
  void ScrollBy(int which, WPARAM wp) {
    RECT r{};
    if (!Window() || !GetClientRect(Window(), &r)) return;
    const bool vert = which == SB_VERT;
    // A page sideways is the window's width less 20 pixels, so a strip of the old view stays
    // visible.
    const int32_t line = vert ? 1 : 20, page = vert ? VisibleRows(r) : std::max<int32_t>(20, r.right - r.left - 20);
    int32_t& at = vert ? model_->top : model_->left;
    // The horizontal codes have the same values as the vertical ones (SB_LINELEFT equals
    // SB_LINEUP, and so on), so one switch serves both bars.
    switch (LOWORD(wp)) {
      case SB_LINEUP: at -= line; break;
      case SB_LINEDOWN: at += line; break;
      case SB_PAGEUP: at -= page; break;
      case SB_PAGEDOWN: at += page; break;
      case SB_TOP: at = 0; break;
      // Just a number beyond any real position. The upper limit is not applied here; Scroll brings
      // it down to the last page at the next paint.
      case SB_BOTTOM: at = 1 << 30; break;
      case SB_THUMBTRACK:
      case SB_THUMBPOSITION: {
        // The message carries only 16 bits of the thumb position, so the full value is asked for,
        // and the message's own is used only if that fails.
        SCROLLINFO si{sizeof si, SIF_TRACKPOS, 0, 0, 0, 0, 0};
        at = GetScrollInfo(Window(), which, &si) ? si.nTrackPos : int32_t(HIWORD(wp));
        break;
      }
      default: return;
    }
    at = std::max(at, 0);
    model_->Redraw();
  }

  void Draw(HDC dc, const RECT& r) {
    model_->window = Window();
    // Has to come before any drawing, as it brings top and left within range and everything below
    // is placed by them.
    Scroll(r);
    COLORREF back = Colour(back_, RGB(255, 255, 255)), fore = Colour(fore_, RGB(0, 0, 0));
    FillSolid(dc, r, back);
    FillSolid(dc, RECT{r.left, r.top, r.right, r.top + kHeaderHeight}, GetSysColor(COLOR_BTNFACE));
    SetBkMode(dc, TRANSPARENT);
    LOGFONTA lf{};
    Variant font;
    // Stays empty if the container offers no usable font; the text is then drawn in whatever font
    // the device context already has.
    pel::gdi::UniqueFont hfont;
    if (Ambient(DISPID_AMBIENT_FONT, &font) && font.vt == VT_DISPATCH && pel::com::FontLogFont(font.pdispVal, &lf))
      hfont.reset(CreateFontIndirectA(&lf));
    HGDIOBJ oldFont = hfont ? SelectObject(dc, hfont.get()) : nullptr;
    // Columns start to the left of the view when scrolled sideways. Header and rows use the same
    // start and skip the same hidden columns, which keeps them aligned.
    int x = r.left - model_->left;
    for (auto& c : model_->columns) {
      if (!c->visible) continue;
      RECT cell{x + 3, r.top + 2, x + c->width - 2, r.top + kHeaderHeight};
      SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
      Text(dc, c->header, cell, c->alignment);
      x += c->width;
    }
    int y = r.top + kHeaderHeight;
    // Runs until the bottom edge and not for VisibleRows rows, so a row that fits only in part is
    // painted too.
    for (size_t i = size_t(model_->top); i < model_->rows.size() && y < r.bottom; ++i, y += kRowHeight) {
      const bool current = int32_t(i + 1) == model_->current;
      // With several rows selectable the selection is shown, and the current row framed.
      const bool marked = MultiSelect() ? model_->rows[i]->selected : current;
      if (current && MultiSelect()) {
        RECT band{r.left, y, r.right, y + kRowHeight};
        DrawFocusRect(dc, &band);
      }
      if (marked) {
        FillSolid(dc, RECT{r.left, y, r.right, y + kRowHeight}, GetSysColor(COLOR_HIGHLIGHT));
      }
      SetTextColor(dc, marked ? GetSysColor(COLOR_HIGHLIGHTTEXT) : fore);
      x = r.left - model_->left;
      for (auto& c : model_->columns) {
        if (!c->visible) continue;
        auto& row = *model_->rows[i];
        auto it = row.cells.find(c->key);
        RECT cell{x + 3, y + 2, x + c->width - 2, y + kRowHeight};
        if (it != row.cells.end()) {
          if (it->second->picture) {
            // The picture takes 16 by 16 pixels at the cell's left edge. The text then starts 18
            // pixels further on, which leaves a gap of 2.
            pel::com::RenderPicture(it->second->picture.Get(), dc, RECT{x + 3, y + 1, x + 19, y + 17});
            cell.left += 18;
          }
          Variant v;
          VariantCopy(&v, &it->second->value);
          Text(dc, VariantText(&v), cell, c->alignment);
        }
        x += c->width;
      }
    }
    // A font cannot be deleted while it is selected, so the old one is put back before hfont goes
    // out of scope.
    if (oldFont) SelectObject(dc, oldFont);
  }

  LRESULT OnMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) override {
    model_->window = hwnd;
    switch (msg) {
      case WM_GETDLGCODE:  // moves, Space and Ctrl+C are the list's, not a dialog's navigation
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
      case WM_KEYDOWN:
        if (enabled_) Key(int16_t(wp));
        return 0;
      case WM_LBUTTONDOWN:
        if (enabled_) Click(GET_X_LPARAM(lp), GET_Y_LPARAM(lp), 8, ClickKind(wp));
        return 0;
      case WM_LBUTTONDBLCLK:
        if (enabled_) Click(GET_X_LPARAM(lp), GET_Y_LPARAM(lp), 7, ClickKind(wp));
        return 0;
      case WM_LBUTTONUP:
      case WM_RBUTTONUP:
        if (enabled_) MouseUp(msg == WM_LBUTTONUP ? 1 : 2, GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
        return 0;
      case WM_VSCROLL:
      case WM_HSCROLL:
        if (enabled_) ScrollBy(msg == WM_VSCROLL ? SB_VERT : SB_HORZ, wp);
        return 0;
      case WM_MOUSEWHEEL:
        if (enabled_) {
          // The cast to a signed 16-bit value matters, as turning towards the user gives a
          // negative number. A delta of 120 moves up 3 rows, -120 down 3, and 40 from a finer
          // wheel one row. Only the lower limit is applied here; Scroll applies the other.
          model_->top = std::max(0, model_->top - 3 * int16_t(HIWORD(wp)) / 120);  // 120 a notch
          model_->Redraw();
        }
        return 0;
      case WM_SIZE:
        // The number of visible rows and the need for scroll bars depend on the size, and both are
        // worked out when painting.
        model_->Redraw();
        return ControlWindowSink::OnMessage(hwnd, msg, wp, lp);
      default:
        return ControlWindowSink::OnMessage(hwnd, msg, wp, lp);
    }
  }

  // ---- members
  // Window handles are the layer's 32-bit values.
  int32_t WindowHandle() { return HandleToLong(Window()); }
  bool GetEnabled() { return enabled_; }
  void SetEnabled(bool v) {
    // The flag is kept apart from the window's state because OnMessage tests it for keys, mouse
    // and scrolling, and because it can be set while there is no window.
    enabled_ = v;
    if (Window()) EnableWindow(Window(), v);
  }
  int32_t GetFore() { return fore_; }
  void SetFore(int32_t v) {
    fore_ = v;
    SetDirty();
  }
  int32_t GetBack() { return back_; }
  void SetBack(int32_t v) {
    back_ = v;
    SetDirty();
  }
  IDispatch* ListItems() { return new Rows(model_); }
  IDispatch* ColumnHeaders() { return new Columns(model_); }
  bool GetP4() { return p4_; }
  void SetP4(bool v) { p4_ = v; }
  int32_t GetP6() { return p6_; }
  void SetP6(int32_t v) { p6_ = v; }
  int32_t GetCurrent() { return model_->current; }
  // Unlike a move by the user, setting the number from a script fires no event and leaves the
  // selection alone. The view follows at the next paint.
  void SetCurrent(int32_t n) {
    if (n < 1 || n > int32_t(model_->rows.size())) Fail(u"no such row");
    model_->current = n;
    model_->Redraw();
  }
  int16_t GetP10() { return p10_; }
  void SetP10(int16_t v) { p10_ = v; }
  bool GetP11() { return p11_; }
  void SetP11(bool v) { p11_ = v; }
  bool GetP18() { return p18_; }
  void SetP18(bool v) { p18_ = v; }
  HRESULT GetSource(DispatchCall& call) {
    if (call.Result() && source_) {
      source_->AddRef();
      pel::com::detail::SetResult(call.Result(), source_.Get());
    }
    return S_OK;
  }
  // Only stores the source; the rows stay as they are until Reload is called. An empty value lets
  // go of the source, after which Reload fails.
  HRESULT PutSource(DispatchCall& call) {
    VARIANT* v = pel::com::RefTarget(call.PutValue());
    if (!v || (v->vt != VT_DISPATCH && v->vt != VT_EMPTY)) return DISP_E_TYPEMISMATCH;
    source_ = v->vt == VT_DISPATCH ? ComPtr<IDispatch>(v->pdispVal) : ComPtr<IDispatch>();
    return S_OK;
  }
  void Refresh() { model_->Redraw(); }
  void PrepareRefresh() {}
  // The selected rows (else the current one), one a line, their visible cells tab-separated:
  // to the clipboard, and kept where CopiedText finds them.
  void CopyRows() {
    copied_.clear();
    bool any = false;
    for (size_t i = 0; i < model_->rows.size(); ++i) {
      // Selected rows are taken only if rows can be selected one by one and at least one is;
      // otherwise just the current row is. A list without rows yields nothing.
      const bool take = MultiSelect() && std::any_of(model_->rows.begin(), model_->rows.end(),
                                                     [](auto& r) { return r->selected; })
                            ? model_->rows[i]->selected
                            : int32_t(i + 1) == model_->current;
      if (!take) continue;
      if (any) copied_ += u"\r\n";
      any = true;
      bool first = true;
      for (auto& c : model_->columns) {
        if (!c->visible) continue;
        if (!first) copied_ += u'\t';
        first = false;
        auto it = model_->rows[i]->cells.find(c->key);
        // The tab is added before this test, so a missing cell still takes its place: three
        // columns with the second missing give the first text, two tabs and the third.
        if (it != model_->rows[i]->cells.end()) copied_ += VariantText(&it->second->value);
      }
    }
    // With no row to copy, the clipboard keeps what it had, while copied_ has already been
    // emptied.
    if (any) PutOnClipboard(copied_);
  }
  std::u16string CopiedText() { return copied_; }
  void Reload();

  static std::span<const DispatchEntry> DispatchEntries() {
    using pel::com::detail::InvokeRaw;
    static const DispatchEntry t[] = {
        DispProperty<&RowList::WindowHandle>(u"hWnd", -515),
        DispProperty<&RowList::GetEnabled, &RowList::SetEnabled>(u"Enabled", -514),
        DispProperty<&RowList::GetFore, &RowList::SetFore>(u"ForeColor", -513),
        DispProperty<&RowList::GetBack, &RowList::SetBack>(u"BackColor", -501),
        DispProperty<&RowList::ListItems>(u"ListItems", 1),
        DispProperty<&RowList::ColumnHeaders>(u"ColumnHeaders", 2),
        DispProperty<&RowList::GetP4, &RowList::SetP4>(u"FullRowSelect", 4),
        DispProperty<&RowList::GetP6, &RowList::SetP6>(u"GridColor", 6),
        DispProperty<&RowList::GetCurrent, &RowList::SetCurrent>(u"CurrentRow", 9),
        DispProperty<&RowList::GetP10, &RowList::SetP10>(u"SelectMode", 10),
        DispProperty<&RowList::GetP11, &RowList::SetP11>(u"HotTrack", 11),
        DispProperty<&RowList::GetP18, &RowList::SetP18>(u"SortOnClick", 18),
        {u"RowSource", 19, pel::com::kDispProperty, &InvokeRaw<&RowList::GetSource>, &InvokeRaw<&RowList::PutSource>},
        DispMethod<&RowList::Refresh>(u"RefreshRows", 25),
        DispMethod<&RowList::CopyRows>(u"CopyRows", 26),
        DispMethod<&RowList::Reload>(u"ReloadRows", 31),
        DispMethod<&RowList::PrepareRefresh>(u"PrepareRefresh", 32),
        DispProperty<&RowList::CopiedText>(u"CopiedText", 100),
    };
    return t;
  }

 protected:
  bool AnswersIid(REFIID riid) override { return riid == DIID_DRowList; }

 private:
  COLORREF Colour(int32_t ole, COLORREF fallback) {
    COLORREF c = fallback;
    // An OLE colour may be an index into the system colours and not an RGB value, so it is
    // translated before GDI gets it. The fallback is used when translation fails.
    return SUCCEEDED(OleTranslateColor(OLE_COLOR(ole), nullptr, &c)) ? c : fallback;
  }
  static void Text(HDC dc, const std::u16string& text, RECT cell, int16_t alignment) {
    // The text is drawn through the ANSI function, so it is converted to code page 932 first. If
    // the conversion gives no value, a single question mark stands for the whole text. DT_NOPREFIX
    // below keeps an ampersand in the data from turning into an underline.
    std::string s = pel::cp932::FromUtf16(text).value_or("?");
    DrawTextA(dc, s.c_str(), int(s.size()), &cell,
              (alignment == 2 ? DT_CENTER : alignment == 1 ? DT_RIGHT : DT_LEFT) | DT_SINGLELINE | DT_NOPREFIX);
  }
  // The other modes allow one row: Select then ignores Shift and Ctrl, and Draw marks the current
  // row instead of the selected ones.
  bool MultiSelect() const { return p10_ == 1; }
  // The click kind from the mouse message's keys: 1 Shift, 2 Ctrl, 3 both, 0 neither.
  static int32_t ClickKind(WPARAM keys) { return ((keys & MK_SHIFT) ? 1 : 0) | ((keys & MK_CONTROL) ? 2 : 0); }
  // The selection after a click or a move to row n of that kind (Shift: from the anchor; Ctrl:
  // the row toggled; both: unchanged).
  void Select(int32_t n, int32_t kind) {
    // Kind 3 matches none of the branches in multiple selection, which is how both keys together
    // leave the selection unchanged.
    if (!MultiSelect() || kind == 0)
      model_->SelectOnly(n);
    else if (kind == 1)
      model_->SelectRange(n);
    else if (kind == 2)
      model_->Toggle(n);
  }
  static void PutOnClipboard(const std::u16string& text) {
    // SetClipboardData requires a movable block, and CF_UNICODETEXT a closing zero, hence the
    // extra character. The inner scope ends the lock before the block is handed over. If a later
    // step fails, block still owns the memory and frees it.
    pel::win32::UniqueGlobal block(GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(char16_t)));
    {
      pel::win32::GlobalLockGuard lock(block.get());
      auto* p = lock.as<char16_t>();
      if (!p) return;
      std::copy(text.begin(), text.end(), p);
      p[text.size()] = 0;
    }
    if (!OpenClipboard(nullptr)) return;
    if (EmptyClipboard() && SetClipboardData(CF_UNICODETEXT, block.get())) block.release();  // the clipboard's now
    CloseClipboard();
  }
  // Events go out once the state they announce is in place.
  void ChangeCurrent(int32_t n) {
    // A move that ends on the row already current, such as Up on the first row, fires nothing. The
    // range check also covers the empty list, where no number is valid.
    if (n < 1 || n > int32_t(model_->rows.size()) || n == model_->current) return;
    int32_t old = model_->current;
    model_->current = n;
    model_->Redraw();
    VARIANT a[4];
    a[0].vt = VT_I4, a[0].lVal = old;
    a[1].vt = VT_I4, a[1].lVal = n;
    a[2].vt = VT_I2, a[2].iVal = 0;
    a[3].vt = VT_I2, a[3].iVal = 0;
    Fire(2, a, 4);
  }
  static int16_t ShiftState() {
    return int16_t((GetKeyState(VK_SHIFT) < 0 ? 1 : 0) | (GetKeyState(VK_CONTROL) < 0 ? 2 : 0));
  }
  void Key(int16_t key) {
    VARIANT a[2];
    // Passed by reference so that the handler can replace the key, and the code below then acts on
    // the replacement. The shift state is passed by value, so the handler cannot change that.
    a[0].vt = VT_BYREF | VT_I2;
    a[0].piVal = &key;
    a[1].vt = VT_I2;
    a[1].iVal = ShiftState();
    if (Fire(-602, a, 2) != S_OK) return;
    // The handler may have eaten the key (set it to 0).
    const int16_t shift = a[1].iVal;
    if (key == VK_SPACE && shift == 2 && MultiSelect()) {
      model_->Toggle(model_->current);
      model_->Redraw();
      return;
    }
    // The virtual key codes from VK_PRIOR to VK_DOWN are contiguous and take in Page Up and Down,
    // End, Home and the arrows. A key set to 0 falls out here. Left and Right pass the test but
    // reach the switch's default.
    if (key < VK_PRIOR || key > VK_DOWN) return;
    // Read after the event, since the handler may have added or removed rows.
    int32_t n = model_->current, last = int32_t(model_->rows.size());
    // Shift extends from the anchor, Ctrl moves alone, both leave the selection.
    auto move = [&](int32_t to) {
      // The inner max keeps the limits valid for an empty list. There to becomes 1, nothing is
      // selected, and ChangeCurrent turns it down.
      to = std::clamp(to, 1, std::max(last, 1));
      if (last > 0 && shift != 2 && shift != 3) Select(to, shift);
      ChangeCurrent(to);
      model_->Redraw();
    };
    int32_t page = std::max<int32_t>(1, (Extent().cy - kHeaderHeight) / kRowHeight);
    switch (key) {
      case VK_UP: move(n - 1); break;
      case VK_DOWN: move(n + 1); break;
      case VK_PRIOR: move(n - page); break;
      case VK_NEXT: move(n + page); break;
      case VK_HOME: move(1); break;
      case VK_END: move(last); break;
      default: break;
    }
  }
  void Click(int x, int y, DISPID event, int32_t kind) {
    if (y < kHeaderHeight) return;
    // Counts from the first row in view: with top 5 and y 60, (60 - 20) / 18 is 2, so this is row
    // 8. The same header and row heights are used when painting.
    int32_t n = model_->top + (y - kHeaderHeight) / kRowHeight + 1;
    if (n > int32_t(model_->rows.size())) return;
    // Turns the window position into one measured from the start of the first column, to match the
    // running left below.
    x += model_->left;
    int32_t column = 0, left = 0;
    for (size_t i = 0; i < model_->columns.size(); ++i) {
      if (!model_->columns[i]->visible) continue;
      // The number reported is the position among all columns, though hidden ones take no width.
      // With widths 80, 50 (hidden) and 100, x = 90 falls in the third column and gives 3, not 2.
      if (x >= left && x < left + model_->columns[i]->width) column = int32_t(i + 1);
      left += model_->columns[i]->width;
    }
    // Windows sends the button-down of the first click before a double click, so the selection is
    // already made. Applying it again would undo what a Ctrl click had toggled.
    if (event == 8) Select(n, kind);
    ChangeCurrent(n);
    model_->Redraw();
    // To the right of the last column the row is still selected and made current, but there is no
    // cell to report, so no click event is fired.
    if (column == 0) return;
    auto row = model_->rows[size_t(n - 1)];
    auto key = model_->columns[size_t(column - 1)]->key;
    Variant vrow, vcell;
    vrow.vt = VT_DISPATCH;
    vrow.pdispVal = new Row(model_, row);
    vcell.vt = VT_DISPATCH;
    vcell.pdispVal = new Cell(model_, row->Cell(key), key);
    VARIANT a[4];
    // Plain copies of the two variants. The references stay with vrow and vcell, so the entries of
    // a must not be cleared.
    a[0] = vrow;
    a[1] = vcell;
    a[2].vt = VT_I4, a[2].lVal = column;
    a[3].vt = VT_I4, a[3].lVal = kind;
    // The single click passes the kind as a fourth argument; the double click passes only row,
    // cell and column.
    if (event == 8)
      Fire(8, a, 4);
    else
      Fire(7, a, 3);
  }
  // Fired wherever the button is released, the header and the empty area included, with the plain
  // window position and without working out a row.
  void MouseUp(int16_t button, int x, int y) {
    VARIANT a[4];
    a[0].vt = VT_I2, a[0].iVal = button;
    a[1].vt = VT_I2, a[1].iVal = ShiftState();
    a[2].vt = VT_I4, a[2].lVal = x;
    a[3].vt = VT_I4, a[3].lVal = y;
    Fire(-607, a, 4);
  }

  std::shared_ptr<ListModel> model_;
  ComPtr<IDispatch> source_;
  bool enabled_ = true;
  // The same defaults as in Exchange; the two have to be changed together.
  int32_t fore_ = int32_t(0x80000008), back_ = int32_t(0x80000005);
  bool p4_ = false, p11_ = false, p18_ = false;
  int32_t p6_ = 0;
  int16_t p10_ = 0;
  std::u16string copied_;
  int32_t followed_ = -1;  // the current row the view last followed
  // Whether each bar was shown at the last call of Scroll, kept so that it acts only on a change.
  bool vbar_ = false, hbar_ = false;
};

// ---- rows from the row source

namespace ds {
// The ids a row source has to answer. Reload calls by number and never looks up names, so an
// object with other ids cannot serve as a source.
constexpr DISPID kCount = 7, kCurrent = 8, kScore = 10, kFieldText = 21;
}

// For values that loading cannot do without: a failed call or a result that is no number is
// thrown. SourceField, by contrast, gives an empty text, as a document may lack a field.
int32_t SourceLong(IDispatch* d, DISPID id) {
  Variant v;
  if (FAILED(pel::com::InvokeByDispid(d, id, DISPATCH_PROPERTYGET, nullptr, 0, &v)) ||
      FAILED(VariantChangeType(&v, &v, 0, VT_I4)))
    throw DispatchException(u"RowList", u"the row source does not answer", E_FAIL);
  return v.lVal;
}

std::u16string SourceField(IDispatch* d, const char16_t* name) {
  const pel::com::UniqueBstr field(SysAllocString(reinterpret_cast<const OLECHAR*>(name)));
  VARIANT arg;
  arg.vt = VT_BSTR;
  // The argument only borrows the string; field owns it and outlives the call, so arg must not be
  // cleared.
  arg.bstrVal = field.get();
  Variant v;
  HRESULT hr = pel::com::InvokeByDispid(d, ds::kFieldText, DISPATCH_METHOD, &arg, 1, &v);
  if (FAILED(hr) || v.vt != VT_BSTR) return u"";
  return std::u16string(pel::com::BstrView(v.bstrVal));
}

void SetText(RowData& row, ListModel& m, const char16_t* key, const std::u16string& text) {
  // A column that is not defined gets no cell. Columns therefore have to be added before the rows
  // are loaded; one added later shows these texts only after another Reload.
  if (!m.Column(key)) return;
  CellData& c = *row.Cell(key);
  // Frees the old value before vt and bstrVal are overwritten directly, which would otherwise leak
  // a string already stored there.
  VariantClear(&c.value);
  c.value.vt = VT_BSTR;
  c.value.bstrVal = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()), UINT(text.size()));
}

// Widens byte by byte, which is right only for 7-bit characters. It is used here for numbers and
// the percent sign.
std::u16string Ascii(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Builds the new rows aside and puts them in the model only at the end. If the source fails on the
// way, the exception leaves the list showing its old rows.
void RowList::Reload() {
  if (!source_) Fail(u"the list has no row source");
  IDispatch* d = source_.Get();
  int32_t count = SourceLong(d, ds::kCount);
  // Asked only if there are documents; 0 means there is nothing to put back afterwards.
  int32_t before = count > 0 ? SourceLong(d, ds::kCurrent) : 0;
  std::vector<std::shared_ptr<RowData>> rows;
  std::vector<double> scores;
  for (int32_t n = 1; n <= count; ++n) {
    VARIANT at;
    at.vt = VT_I4;
    at.lVal = n;
    // Moves the source to document n. The score and the fields read below carry no number of their
    // own and refer to whichever document is current, so this has to come first in each round.
    if (FAILED(pel::com::InvokeByDispid(d, ds::kCurrent, DISPATCH_PROPERTYPUT, &at, 1, nullptr)))
      throw DispatchException(u"RowList", u"the row source refused a document number", E_FAIL);
    Variant score;
    // A document whose score cannot be read counts as 0 and stays in the list.
    double s = 0;
    if (SUCCEEDED(pel::com::InvokeByDispid(d, ds::kScore, DISPATCH_PROPERTYGET, nullptr, 0, &score)) &&
        SUCCEEDED(VariantChangeType(&score, &score, 0, VT_R8)))
      s = score.dblVal;
    auto row = std::make_shared<RowData>();
    row->number = n;
    SetText(*row, *model_, u"Title", SourceField(d, u"title"));
    SetText(*row, *model_, u"Author", SourceField(d, u"author"));
    SetText(*row, *model_, u"PubDate", SourceField(d, u"PubDate"));
    SetText(*row, *model_, u"Rank", Ascii(std::to_string(n)));
    rows.push_back(row);
    scores.push_back(s);
  }
  // The score relative to the best one of the set, in percent.
  double best = scores.empty() ? 0 : *std::max_element(scores.begin(), scores.end());
  for (size_t i = 0; i < rows.size(); ++i) {
    // Scores of 8, 4 and 3 give 100%, 50% and 38%, as lround takes 37.5 upwards. If the best score
    // is 0 or less, each row gets 0%, which also avoids dividing by zero.
    long pct = best > 0 ? std::lround(100 * scores[i] / best) : 0;
    SetText(*rows[i], *model_, u"RelativeScore", Ascii(std::to_string(pct) + "%"));
  }
  // The row source is shared: its current document is left as it was.
  if (before > 0) {
    VARIANT at;
    at.vt = VT_I4;
    at.lVal = before;
    pel::com::InvokeByDispid(d, ds::kCurrent, DISPATCH_PROPERTYPUT, &at, 1, nullptr);
  }
  model_->rows = std::move(rows);
  // The first row becomes current without an event, as ChangeCurrent is not used here. For an
  // empty set the number is 0, which SelectOnly below accepts and ignores.
  model_->current = model_->rows.empty() ? 0 : 1;
  model_->SelectOnly(model_->current);
  model_->Redraw();
}

// Apartment threading means that COM calls each control on the thread that created it, which is
// why the model gets by without locks.
const pel::com::ServerClass kClasses[] = {
    {CLSID_RowList, "PL.RowList.1", "List control", "Apartment", &pel::com::CreateControl<RowList, g_module>},
};

}  // namespace

PEL_CONTROL_SERVER(g_module, kClasses, kLibrary)
