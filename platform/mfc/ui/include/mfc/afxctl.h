// Wrappers of the standard and common controls.
#pragma once

#include "mfc/afxwnd.h"

// ---- control wrappers

class PEL_EXPORT CStatic : public CWnd {
  DECLARE_DYNAMIC(CStatic)
 public:
  BOOL Create(LPCSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF);
  // The answer is the icon that was set before, or null, so a caller that created the old icon can
  // still destroy it.
  HICON SetIcon(HICON icon) { return reinterpret_cast<HICON>(SendMessage(STM_SETICON, reinterpret_cast<WPARAM>(icon))); }
  HICON GetIcon() const { return reinterpret_cast<HICON>(SendMessage(STM_GETICON)); }
};

// Holds no state of its own: each call is a message to the window, so the control must exist
// before these are used.
class PEL_EXPORT CButton : public CWnd {
  DECLARE_DYNAMIC(CButton)
 public:
  BOOL Create(LPCSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id);
  int GetCheck() const { return static_cast<int>(SendMessage(BM_GETCHECK)); }
  void SetCheck(int check) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(check)); }
  UINT GetState() const { return static_cast<UINT>(SendMessage(BM_GETSTATE)); }
  // Changes only the pressed look. The check mark is separate state, set by SetCheck.
  void SetState(BOOL highlight) { SendMessage(BM_SETSTATE, highlight); }
  // The button type sits in the low bits of the window style, so the mask drops the WS_ bits:
  // WS_CHILD | BS_AUTOCHECKBOX (0x40000003) gives 3. Flags such as BS_LEFTTEXT (0x20) also lie
  // under the mask, so compare types only after removing them.
  UINT GetButtonStyle() const { return GetStyle() & 0xFF; }
  void SetButtonStyle(UINT style, BOOL redraw = TRUE) { SendMessage(BM_SETSTYLE, style, redraw); }
};

// Character positions in this class count from 0 over the whole text, line breaks included; only
// the calls that take a `line` count lines.
class PEL_EXPORT CEdit : public CWnd {
  DECLARE_DYNAMIC(CEdit)
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  // A limit of 0 means the control's own maximum, not an empty field. The limit holds back typing
  // and pasting; text set by the program may be longer, and text already there is not cut.
  void LimitText(int max = 0) { SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(max)); }
  void SetLimitText(UINT max) { SendMessage(EM_SETLIMITTEXT, max); }
  UINT GetLimitText() const { return static_cast<UINT>(SendMessage(EM_GETLIMITTEXT)); }
  void GetSel(int& start, int& end) const;
  // Start in the low word, end (the first character after the selection) in the high word:
  // characters 2 to 4 selected give 0x00050002. Positions above 65535 do not fit, so long texts
  // need the overload with two ints.
  DWORD GetSel() const { return static_cast<DWORD>(SendMessage(EM_GETSEL)); }
  void SetSel(int start, int end, BOOL noScroll = FALSE);
  void ReplaceSel(LPCSTR text, BOOL canUndo = FALSE) {
    SendMessage(EM_REPLACESEL, canUndo, reinterpret_cast<LPARAM>(text));
  }
  int GetLineCount() const { return static_cast<int>(SendMessage(EM_GETLINECOUNT)); }
  // Turns a line number into the position of its first character; -1 stands for the line with the
  // caret. A line past the end gives -1.
  int LineIndex(int line = -1) const { return static_cast<int>(SendMessage(EM_LINEINDEX, static_cast<WPARAM>(line))); }
  int LineLength(int index = -1) const {
    return static_cast<int>(SendMessage(EM_LINELENGTH, static_cast<WPARAM>(index)));
  }
  int GetLine(int line, LPSTR buffer, int max) const;
  BOOL GetModify() const { return static_cast<BOOL>(SendMessage(EM_GETMODIFY)); }
  void SetModify(BOOL modified = TRUE) { SendMessage(EM_SETMODIFY, modified); }
  BOOL SetReadOnly(BOOL readOnly = TRUE) { return static_cast<BOOL>(SendMessage(EM_SETREADONLY, readOnly)); }
  // The cast to BYTE keeps a character above 0x7F from being sign-extended: '\xB7' goes out as
  // 0xB7 rather than 0xFFFFFFB7. A 0 makes the text readable again.
  void SetPasswordChar(char ch) { SendMessage(EM_SETPASSWORDCHAR, static_cast<BYTE>(ch)); }
  BOOL CanUndo() const { return static_cast<BOOL>(SendMessage(EM_CANUNDO)); }
  BOOL Undo() { return static_cast<BOOL>(SendMessage(EM_UNDO)); }
  void EmptyUndoBuffer() { SendMessage(EM_EMPTYUNDOBUFFER); }
  // Deletes the selection without touching the clipboard, unlike Cut; it does not empty the whole
  // field.
  void Clear() { SendMessage(WM_CLEAR); }
  void Copy() { SendMessage(WM_COPY); }
  void Cut() { SendMessage(WM_CUT); }
  void Paste() { SendMessage(WM_PASTE); }
};

// Indexes count from 0, and a failed call answers LB_ERR (-1), so test a result before using it as
// an index. Adding, inserting or deleting shifts the items behind, which makes stored indexes
// stale.
class PEL_EXPORT CListBox : public CWnd {
  DECLARE_DYNAMIC(CListBox)
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  // In a list with LBS_SORT the item lands at its sorted place, so use the index answered here for
  // SetItemData rather than assuming the last one.
  int AddString(LPCSTR text) { return Int(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)); }
  // Puts the text exactly at `index` even in a sorted list, which can break its order; -1 appends.
  int InsertString(int index, LPCSTR text) {
    return Int(LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
  }
  // The answer is the number of items left, not the index removed. When deleting several, go from
  // the highest index down so that the remaining indexes stay right.
  int DeleteString(UINT index) { return Int(LB_DELETESTRING, index); }
  void ResetContent() { SendMessage(LB_RESETCONTENT); }
  int GetCount() const { return Int(LB_GETCOUNT); }
  int GetCurSel() const { return Int(LB_GETCURSEL); }
  // An index of -1 clears the selection and answers LB_ERR although nothing failed. For
  // single-selection lists; the multiple-selection ones use SetSel.
  int SetCurSel(int index) { return Int(LB_SETCURSEL, static_cast<WPARAM>(index)); }
  int GetSel(int index) const { return Int(LB_GETSEL, static_cast<WPARAM>(index)); }
  // The message wants the flag first and the index second, the reverse of this method's
  // parameters. An index of -1 selects or clears every item.
  int SetSel(int index, BOOL select = TRUE) { return Int(LB_SETSEL, select, index); }
  int GetSelCount() const { return Int(LB_GETSELCOUNT); }
  // `items` must have room for `max` ints; the answer is how many were filled in. GetSelCount
  // gives the size to ask for.
  int GetSelItems(int max, int* items) const { return Int(LB_GETSELITEMS, static_cast<WPARAM>(max), reinterpret_cast<LPARAM>(items)); }
  // The control is not told how large the buffer is: it needs GetTextLen(index) + 1 chars, the
  // extra one for the terminating null.
  int GetText(int index, LPSTR buffer) const {
    return Int(LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer));
  }
  void GetText(int index, CString& text) const;
  int GetTextLen(int index) const { return Int(LB_GETTEXTLEN, static_cast<WPARAM>(index)); }
  // Matches by prefix, ignoring case. The search starts at the item after `startAfter` and wraps
  // round to the top, so -1 searches from the first item and passing the last hit finds the next
  // one.
  int FindString(int startAfter, LPCSTR text) const {
    return Int(LB_FINDSTRING, static_cast<WPARAM>(startAfter), reinterpret_cast<LPARAM>(text));
  }
  int FindStringExact(int startAfter, LPCSTR text) const {
    return Int(LB_FINDSTRINGEXACT, static_cast<WPARAM>(startAfter), reinterpret_cast<LPARAM>(text));
  }
  // The same prefix search as FindString, but the hit also becomes the selection; without a hit
  // the selection stays as it was.
  int SelectString(int startAfter, LPCSTR text) {
    return Int(LB_SELECTSTRING, static_cast<WPARAM>(startAfter), reinterpret_cast<LPARAM>(text));
  }
  // Does not go through Int, which would cut a 64-bit pointer to 32 bits. A failure reads as
  // LB_ERR, so a stored value of -1 cannot be told from an error.
  DWORD_PTR GetItemData(int index) const {
    return static_cast<DWORD_PTR>(SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(index)));
  }
  int SetItemData(int index, DWORD_PTR data) {
    return Int(LB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data));
  }
  void* GetItemDataPtr(int index) const { return reinterpret_cast<void*>(GetItemData(index)); }
  // The list stores only the pointer value; the object behind it stays the caller's and must live
  // as long as the item refers to it.
  int SetItemDataPtr(int index, void* data) { return SetItemData(index, reinterpret_cast<DWORD_PTR>(data)); }
  int GetTopIndex() const { return Int(LB_GETTOPINDEX); }
  int SetTopIndex(int index) { return Int(LB_SETTOPINDEX, static_cast<WPARAM>(index)); }
  int SetItemHeight(int index, UINT height) {
    return Int(LB_SETITEMHEIGHT, static_cast<WPARAM>(index), MAKELPARAM(height, 0));
  }
  int GetItemHeight(int index) const { return Int(LB_GETITEMHEIGHT, static_cast<WPARAM>(index)); }

  // The owner-draw operations of an owner-drawn list, which its parent hands back to it. A class
  // that does not override one leaves that message to the reflection map and the parent.
  virtual void DrawItem(LPDRAWITEMSTRUCT);
  // Must write the item's height into the structure. A fixed-height list asks once, while it is
  // being created; a variable-height one asks for each item.
  virtual void MeasureItem(LPMEASUREITEMSTRUCT);
  // Negative, zero or positive as the first item sorts before, with or after the second. It is
  // asked for in sorted owner-drawn lists that do not keep strings.
  virtual int CompareItem(LPCOMPAREITEMSTRUCT);
  // The place to release what an item's data points to, since it is called as items are removed
  // and when the list is destroyed.
  virtual void DeleteItem(LPDELETEITEMSTRUCT);
  // Entry point for messages the parent hands back. The owner-draw ones lead to the virtual
  // operations above, and `ownerOpMissing_` separates a handled one from one that must go on to
  // the reflection map and the parent.
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  // Narrows the answer to int, which suits counts, indexes and LB_ERR but not pointers or item
  // data.
  int Int(UINT msg, WPARAM w = 0, LPARAM l = 0) const { return static_cast<int>(SendMessage(msg, w, l)); }
  bool ownerOpMissing_ = false;  // set by the base owner-draw operations
};

// Follows the list box's conventions with the CB_ messages: indexes from 0, CB_ERR (-1) on
// failure, prefix searches that start after the given item and wrap.
class PEL_EXPORT CComboBox : public CWnd {
  DECLARE_DYNAMIC(CComboBox)
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  int AddString(LPCSTR text) { return Int(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)); }
  int InsertString(int index, LPCSTR text) {
    return Int(CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
  }
  int DeleteString(UINT index) { return Int(CB_DELETESTRING, index); }
  void ResetContent() { SendMessage(CB_RESETCONTENT); }
  int GetCount() const { return Int(CB_GETCOUNT); }
  int GetCurSel() const { return Int(CB_GETCURSEL); }
  // Also puts the item's text in the edit field; -1 clears both. The parent gets no CBN_SELCHANGE
  // for a selection made this way, so the caller must run whatever depends on it.
  int SetCurSel(int index) { return Int(CB_SETCURSEL, static_cast<WPARAM>(index)); }
  // The buffer needs GetLBTextLen(index) + 1 chars, as its size is not passed on.
  int GetLBText(int index, LPSTR buffer) const {
    return Int(CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer));
  }
  void GetLBText(int index, CString& text) const;
  int GetLBTextLen(int index) const { return Int(CB_GETLBTEXTLEN, static_cast<WPARAM>(index)); }
  int FindString(int startAfter, LPCSTR text) const {
    return Int(CB_FINDSTRING, static_cast<WPARAM>(startAfter), reinterpret_cast<LPARAM>(text));
  }
  int FindStringExact(int startAfter, LPCSTR text) const {
    return Int(CB_FINDSTRINGEXACT, static_cast<WPARAM>(startAfter), reinterpret_cast<LPARAM>(text));
  }
  int SelectString(int startAfter, LPCSTR text) {
    return Int(CB_SELECTSTRING, static_cast<WPARAM>(startAfter), reinterpret_cast<LPARAM>(text));
  }
  // Read without Int, so that a pointer stored as item data keeps its upper half in a 64-bit
  // program.
  DWORD_PTR GetItemData(int index) const {
    return static_cast<DWORD_PTR>(SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(index)));
  }
  int SetItemData(int index, DWORD_PTR data) {
    return Int(CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data));
  }
  void* GetItemDataPtr(int index) const { return reinterpret_cast<void*>(GetItemData(index)); }
  int SetItemDataPtr(int index, void* data) { return SetItemData(index, reinterpret_cast<DWORD_PTR>(data)); }
  void ShowDropDown(BOOL show = TRUE) { SendMessage(CB_SHOWDROPDOWN, show); }
  BOOL GetDroppedState() const { return static_cast<BOOL>(SendMessage(CB_GETDROPPEDSTATE)); }
  BOOL LimitText(int max) { return static_cast<BOOL>(SendMessage(CB_LIMITTEXT, static_cast<WPARAM>(max))); }
  DWORD GetEditSel() const { return static_cast<DWORD>(SendMessage(CB_GETEDITSEL)); }
  // Both ends share one LPARAM, 16 bits each: (2, 5) goes out as 0x00050002, the layout GetEditSel
  // answers with. An end of -1 selects to the end of the text, and a start of -1 removes the
  // selection.
  BOOL SetEditSel(int start, int end) { return static_cast<BOOL>(SendMessage(CB_SETEDITSEL, 0, MAKELPARAM(start, end))); }

 private:
  int Int(UINT msg, WPARAM w = 0, LPARAM l = 0) const { return static_cast<int>(SendMessage(msg, w, l)); }
};

class PEL_EXPORT CProgressCtrl : public CWnd {
  DECLARE_DYNAMIC(CProgressCtrl)
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  // The limits are packed as two 16-bit halves, 0 to 100 being 0x00640000. Limits beyond the range
  // of a short need SetRange32.
  void SetRange(short lower, short upper) { SendMessage(PBM_SETRANGE, 0, MAKELPARAM(lower, upper)); }
  void SetRange32(int lower, int upper) { SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(lower), upper); }
  void GetRange(int& lower, int& upper) const;
  int GetPos() const { return static_cast<int>(SendMessage(PBM_GETPOS)); }
  // Like OffsetPos and StepIt, this answers the position before the change; use GetPos for the new
  // one.
  int SetPos(int pos) { return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(pos))); }
  int OffsetPos(int delta) { return static_cast<int>(SendMessage(PBM_DELTAPOS, static_cast<WPARAM>(delta))); }
  int SetStep(int step) { return static_cast<int>(SendMessage(PBM_SETSTEP, static_cast<WPARAM>(step))); }
  // Moves on by the amount of SetStep. Past the upper limit the bar starts again from the
  // beginning instead of staying full.
  int StepIt() { return static_cast<int>(SendMessage(PBM_STEPIT)); }
};

class PEL_EXPORT CScrollBar : public CWnd {
  DECLARE_DYNAMIC(CScrollBar)
};

// The common controls are wrapped by class name; their messages are sent through SendMessage
// with the constants of user/commctrl.h.
#ifndef WC_LISTVIEWA
#define WC_LISTVIEWA "SysListView32"
#endif
#ifndef WC_TREEVIEWA
#define WC_TREEVIEWA "SysTreeView32"
#endif
#ifndef WC_TABCONTROLA
#define WC_TABCONTROLA "SysTabControl32"
#endif

// An image list owned by its object (Attach/Detach hand a list over).
class PEL_EXPORT CImageList : public CObject {
  DECLARE_DYNAMIC(CImageList)
 public:
  CImageList() = default;
  // The list goes with the object, so a CImageList whose list a control displays must outlive that
  // use. Detach first when the list has to live on.
  ~CImageList() override { DeleteImageList(); }
  BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
  // From a bitmap resource cut into images `cx` wide; `mask` is the transparent colour.
  BOOL Create(UINT bitmapId, int cx, int grow, COLORREF mask);
  BOOL Attach(HIMAGELIST list);
  HIMAGELIST Detach();
  BOOL DeleteImageList();
  HIMAGELIST GetSafeHandle() const { return m_hImageList; }
  // Lets the object stand in for the handle in ImageList_ calls. Ownership stays here, so the
  // receiver must not destroy it.
  operator HIMAGELIST() const { return m_hImageList; }
  int GetImageCount() const { return m_hImageList ? ImageList_GetImageCount(m_hImageList) : 0; }
  // The answer is the index of the first new image, or -1. One bitmap can add several: 64 pixels
  // wide in a list of 16-pixel images adds four. The pixels are copied, so the caller still
  // deletes both bitmaps.
  int Add(HBITMAP bitmap, HBITMAP mask) { return ImageList_Add(m_hImageList, bitmap, mask); }
  // Pixels of the colour `mask` become transparent. A literal 0 as the second argument fits this
  // overload and the one above equally well, so give it a type, such as RGB(0, 0, 0).
  int Add(HBITMAP bitmap, COLORREF mask) { return ImageList_AddMasked(m_hImageList, bitmap, mask); }
  // The -1 asks for a new image at the end instead of replacing one. The icon is copied and stays
  // the caller's.
  int Add(HICON icon) { return ImageList_ReplaceIcon(m_hImageList, -1, icon); }
  BOOL Replace(int image, HBITMAP bitmap, HBITMAP mask) { return ImageList_Replace(m_hImageList, image, bitmap, mask); }
  // Images behind the removed one move down by one, so image numbers already stored in items then
  // point at the wrong picture. -1 removes all.
  BOOL Remove(int image) { return ImageList_Remove(m_hImageList, image); }
  COLORREF SetBkColor(COLORREF c) { return ImageList_SetBkColor(m_hImageList, c); }
  COLORREF GetBkColor() const { return ImageList_GetBkColor(m_hImageList); }
  // `dc` is read without a check, so it must not be null.
  BOOL Draw(CDC* dc, int image, POINT pt, UINT style) {
    return ImageList_Draw(m_hImageList, image, dc->m_hDC, pt.x, pt.y, style);
  }
  // Makes a new icon, which the caller must release with DestroyIcon.
  HICON ExtractIcon(int image) { return ImageList_GetIcon(m_hImageList, image, ILD_NORMAL); }
  // The bitmaps named in `info` belong to the list; do not delete them.
  BOOL GetImageInfo(int image, IMAGEINFO* info) const { return ImageList_GetImageInfo(m_hImageList, image, info); }
  // The drag image (one per process while a drag runs).
  BOOL BeginDrag(int image, CPoint hotSpot) { return ImageList_BeginDrag(m_hImageList, image, hotSpot.x, hotSpot.y); }
  // Drag calls run in order: BeginDrag, DragEnter, DragMove as the mouse moves, DragLeave,
  // EndDrag. Points are relative to the corner of the locked window, not its client area; with a
  // null `lock` they are screen positions. These calls are static because they name no list: the
  // drag image belongs to the process.
  static BOOL DragEnter(CWnd* lock, CPoint at) { return ImageList_DragEnter(lock ? lock->m_hWnd : nullptr, at.x, at.y); }
  static BOOL DragMove(CPoint at) { return ImageList_DragMove(at.x, at.y); }
  // Hide the image before repainting beneath it, such as when the drop highlight moves, and show
  // it afterwards; otherwise traces of it stay on screen.
  static BOOL DragShowNolock(BOOL show) { return ImageList_DragShowNolock(show); }
  static BOOL DragLeave(CWnd* lock) { return ImageList_DragLeave(lock ? lock->m_hWnd : nullptr); }
  static void EndDrag() { ImageList_EndDrag(); }

  // Null while the object owns no list. Assigning here directly skips the release of the old list.
  HIMAGELIST m_hImageList = nullptr;
};

// Wrappers of the list view, tree view and tab control over their messages. Text answers
// are read whole, however long.
class PEL_EXPORT CHeaderCtrl : public CWnd {
  DECLARE_DYNAMIC(CHeaderCtrl)
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  int GetItemCount() const { return Int(HDM_GETITEMCOUNT); }
  // Answers the index of the new heading, or -1. The item's mask says which of its fields count.
  int InsertItem(int pos, HDITEMA* item) { return Int(HDM_INSERTITEMA, pos, item); }
  BOOL DeleteItem(int pos) { return Int(HDM_DELETEITEM, pos); }
  BOOL GetItem(int pos, HDITEMA* item) const { return Int(HDM_GETITEMA, pos, item); }
  BOOL SetItem(int pos, HDITEMA* item) { return Int(HDM_SETITEMA, pos, item); }
  BOOL GetItemRect(int index, LPRECT rect) const { return Int(HDM_GETITEMRECT, index, rect); }
  // Only computes: the header fills in the position it would take within the given rectangle, and
  // the caller then moves the window.
  BOOL Layout(HDLAYOUT* layout) { return Int(HDM_LAYOUT, 0, layout); }
  int HitTest(HDHITTESTINFO* info) { return Int(HDM_HITTEST, 0, info); }
  // Order is the place from left to right, index the heading's fixed number. With heading 2
  // dragged to the front of 0, 1, 2, OrderToIndex(0) gives 2.
  int OrderToIndex(int order) const { return Int(HDM_ORDERTOINDEX, order); }
  // count -1: every item.
  BOOL GetOrderArray(int* array, int count = -1) const {
    return Int(HDM_GETORDERARRAY, count < 0 ? GetItemCount() : count, array);
  }
  // `count` must equal GetItemCount(), and the array names each index once, from left to right.
  BOOL SetOrderArray(int count, int* array) { return Int(HDM_SETORDERARRAY, count, array); }

 private:
  // Takes the calls whose last argument is a pointer, which does not convert to LPARAM by itself;
  // the plain overload below takes the numeric ones.
  template <class T>
  int Int(UINT msg, WPARAM w, T* l) const {
    return static_cast<int>(SendMessage(msg, w, reinterpret_cast<LPARAM>(l)));
  }
  int Int(UINT msg, WPARAM w = 0, LPARAM l = 0) const { return static_cast<int>(SendMessage(msg, w, l)); }
};

// Rows are items and columns are subitems, with subitem 0 being the item itself. Indexes move when
// items are inserted, deleted or sorted, so lasting identity belongs in the item data.
class PEL_EXPORT CListCtrl : public CWnd {
  DECLARE_DYNAMIC(CListCtrl)
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  // The column headings, a header control (null outside report mode's creation).
  CHeaderCtrl* GetHeaderCtrl() const;

  int InsertColumn(int col, const LVCOLUMNA* column) { return Int(LVM_INSERTCOLUMNA, col, column); }
  int InsertColumn(int col, LPCSTR heading, int format = LVCFMT_LEFT, int width = -1, int subItem = -1);
  BOOL DeleteColumn(int col) { return Int(LVM_DELETECOLUMN, col); }
  int GetColumnWidth(int col) const { return Int(LVM_GETCOLUMNWIDTH, col); }
  // The width travels in the low word, so the automatic widths LVSCW_AUTOSIZE (-1) and
  // LVSCW_AUTOSIZE_USEHEADER (-2) go out as 0xFFFF and 0xFFFE.
  BOOL SetColumnWidth(int col, int cx) { return Int(LVM_SETCOLUMNWIDTH, col, MAKELPARAM(cx, 0)); }
  BOOL GetColumn(int col, LVCOLUMNA* column) const { return Int(LVM_GETCOLUMNA, col, column); }
  BOOL SetColumn(int col, const LVCOLUMNA* column) { return Int(LVM_SETCOLUMNA, col, column); }

  int InsertItem(const LVITEMA* item) { return Int(LVM_INSERTITEMA, 0, item); }
  // The mask decides which arguments count: the image 0 passed on here is ignored because
  // LVIF_IMAGE is not set, whereas the next overload sets it.
  int InsertItem(int item, LPCSTR text) { return InsertItem(LVIF_TEXT, item, text, 0, 0, 0, 0); }
  int InsertItem(int item, LPCSTR text, int image) { return InsertItem(LVIF_TEXT | LVIF_IMAGE, item, text, 0, 0, image, 0); }
  int InsertItem(UINT mask, int item, LPCSTR text, UINT state, UINT stateMask, int image, LPARAM param);
  BOOL DeleteItem(int item) { return Int(LVM_DELETEITEM, item); }
  BOOL DeleteAllItems() { return Int(LVM_DELETEALLITEMS); }
  int GetItemCount() const { return Int(LVM_GETITEMCOUNT); }
  // Set the mask, item and subitem before the call; to get text, also point the structure at a
  // buffer and give its size.
  BOOL GetItem(LVITEMA* item) const { return Int(LVM_GETITEMA, 0, item); }
  BOOL SetItem(const LVITEMA* item) { return Int(LVM_SETITEMA, 0, item); }
  CString GetItemText(int item, int subItem) const;
  int GetItemText(int item, int subItem, LPSTR text, int size) const;
  BOOL SetItemText(int item, int subItem, LPCSTR text);
  DWORD_PTR GetItemData(int item) const;
  BOOL SetItemData(int item, DWORD_PTR data);
  // Only the bits in `mask` come back, so compare with LVIS_SELECTED or test for non-zero rather
  // than for TRUE.
  UINT GetItemState(int item, UINT mask) const { return static_cast<UINT>(Int(LVM_GETITEMSTATE, item, mask)); }
  BOOL SetItemState(int item, UINT state, UINT mask);
  // The search leaves out `item` itself, so start with -1 and feed each hit back in:
  // GetNextItem(-1, LVNI_SELECTED), then GetNextItem(hit, LVNI_SELECTED), until -1.
  int GetNextItem(int item, int flags) const { return Int(LVM_GETNEXTITEM, item, MAKELPARAM(flags, 0)); }
  UINT GetSelectedCount() const { return static_cast<UINT>(Int(LVM_GETSELECTEDCOUNT)); }
  // Starts a walk over the selection: pass the position to GetNextSelectedItem, which moves it on,
  // until it is null. Changing the selection or deleting items during the walk upsets it.
  POSITION GetFirstSelectedItemPosition() const;
  int GetNextSelectedItem(POSITION& pos) const;
  // The mark is the item from which a range selection extends; it need not be selected.
  int GetSelectionMark() const { return Int(LVM_GETSELECTIONMARK); }
  int SetSelectionMark(int item) { return Int(LVM_SETSELECTIONMARK, 0, item); }
  BOOL EnsureVisible(int item, BOOL partialOk) { return Int(LVM_ENSUREVISIBLE, item, partialOk); }
  BOOL Scroll(CSize size) { return Int(LVM_SCROLL, size.cx, size.cy); }
  // Marks the items from `first` to `last`, both included, for repainting; they are drawn at the
  // next paint, or at once after UpdateWindow.
  BOOL RedrawItems(int first, int last) { return Int(LVM_REDRAWITEMS, first, last); }
  BOOL Update(int item) { return Int(LVM_UPDATE, item); }
  int GetTopIndex() const { return Int(LVM_GETTOPINDEX); }
  int GetCountPerPage() const { return Int(LVM_GETCOUNTPERPAGE); }
  BOOL GetItemRect(int item, LPRECT rect, UINT code) const;
  int HitTest(LVHITTESTINFO* info) const { return Int(LVM_HITTEST, 0, info); }
  int HitTest(CPoint pt, UINT* flags = nullptr) const;
  int FindItem(LVFINDINFOA* find, int start = -1) const { return Int(LVM_FINDITEMA, start, find); }
  // `compare` gets the data of two items, not their indexes, and `data` as its third argument, so
  // give the items distinct data first. The function pointer needs its own cast because it does
  // not convert to const void*.
  BOOL SortItems(PFNLVCOMPARE compare, DWORD_PTR data) {
    return Int(LVM_SORTITEMS, data, reinterpret_cast<LPARAM>(compare));
  }
  CImageList* SetImageList(CImageList* list, int kind);
  HIMAGELIST GetImageList(int kind) const {
    return reinterpret_cast<HIMAGELIST>(SendMessage(LVM_GETIMAGELIST, static_cast<WPARAM>(kind)));
  }
  // The 0 as mask makes `style` replace the whole set. To add one style, combine it with
  // GetExtendedStyle() first. The answer is the previous set.
  DWORD SetExtendedStyle(DWORD style) {
    return static_cast<DWORD>(SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(style)));
  }
  DWORD GetExtendedStyle() const { return static_cast<DWORD>(SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE)); }
  // For an LVS_OWNERDATA list this sets the number of items; for others it only reserves room
  // before many insertions and adds none.
  BOOL SetItemCount(int count) { return Int(LVM_SETITEMCOUNT, count); }
  COLORREF SetBkColor(COLORREF c) { return static_cast<COLORREF>(SendMessage(LVM_SETBKCOLOR, 0, static_cast<LPARAM>(c))); }
  BOOL SetTextColor(COLORREF c) { return Int(LVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(c)); }
  BOOL SetTextBkColor(COLORREF c) { return Int(LVM_SETTEXTBKCOLOR, 0, static_cast<LPARAM>(c)); }

 private:
  int Int(UINT msg, WPARAM w = 0, LPARAM l = 0) const { return static_cast<int>(SendMessage(msg, w, l)); }
  // Taking const void* lets one overload serve both structures the control reads and those it
  // fills in.
  int Int(UINT msg, WPARAM w, const void* p) const {
    return static_cast<int>(SendMessage(msg, w, reinterpret_cast<LPARAM>(p)));
  }
};

// Items are known by handle, not index. A handle stays good while other items come and go, and
// ends when its item or an ancestor is deleted.
class PEL_EXPORT CTreeCtrl : public CWnd {
  DECLARE_DYNAMIC(CTreeCtrl)
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

  HTREEITEM InsertItem(const TVINSERTSTRUCTA* insert) { return Item(TVM_INSERTITEMA, 0, insert); }
  HTREEITEM InsertItem(LPCSTR text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST);
  HTREEITEM InsertItem(LPCSTR text, int image, int selectedImage, HTREEITEM parent = TVI_ROOT,
                       HTREEITEM after = TVI_LAST);
  HTREEITEM InsertItem(UINT mask, LPCSTR text, int image, int selectedImage, UINT state, UINT stateMask,
                       LPARAM param, HTREEITEM parent, HTREEITEM after);
  // Takes the item's whole branch with it, so handles of its descendants must be dropped too.
  BOOL DeleteItem(HTREEITEM item) { return Int(TVM_DELETEITEM, 0, item); }
  BOOL DeleteAllItems() { return Int(TVM_DELETEITEM, 0, TVI_ROOT); }
  BOOL Expand(HTREEITEM item, UINT code) { return Int(TVM_EXPAND, code, item); }
  UINT GetCount() const { return static_cast<UINT>(Int(TVM_GETCOUNT)); }
  UINT GetVisibleCount() const { return static_cast<UINT>(Int(TVM_GETVISIBLECOUNT)); }
  // The base of the walking calls below: `code` names the relation and null means there is none.
  // To visit a branch, take GetChildItem and then GetNextSiblingItem until null, repeating for
  // each child. Relations such as the root or the selection need no starting item, hence the
  // nullptr there.
  HTREEITEM GetNextItem(HTREEITEM item, UINT code) const { return Item(TVM_GETNEXTITEM, code, item); }
  HTREEITEM GetRootItem() const { return GetNextItem(nullptr, TVGN_ROOT); }
  HTREEITEM GetChildItem(HTREEITEM item) const { return GetNextItem(item, TVGN_CHILD); }
  HTREEITEM GetNextSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXT); }
  HTREEITEM GetPrevSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PREVIOUS); }
  HTREEITEM GetParentItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PARENT); }
  HTREEITEM GetFirstVisibleItem() const { return GetNextItem(nullptr, TVGN_FIRSTVISIBLE); }
  HTREEITEM GetNextVisibleItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXTVISIBLE); }
  HTREEITEM GetSelectedItem() const { return GetNextItem(nullptr, TVGN_CARET); }
  HTREEITEM GetDropHilightItem() const { return GetNextItem(nullptr, TVGN_DROPHILITE); }
  // `code` chooses what is set: the selection, the drop highlight or the top row.
  BOOL Select(HTREEITEM item, UINT code) { return Int(TVM_SELECTITEM, code, item); }
  BOOL SelectItem(HTREEITEM item) { return Select(item, TVGN_CARET); }
  // Pass null when a drag ends, or the last target stays highlighted.
  BOOL SelectDropTarget(HTREEITEM item) { return Select(item, TVGN_DROPHILITE); }
  BOOL SelectSetFirstVisible(HTREEITEM item) { return Select(item, TVGN_FIRSTVISIBLE); }
  BOOL GetItem(TVITEMA* item) const { return Int(TVM_GETITEMA, 0, item); }
  BOOL SetItem(const TVITEMA* item) { return Int(TVM_SETITEMA, 0, item); }
  CString GetItemText(HTREEITEM item) const;
  BOOL SetItemText(HTREEITEM item, LPCSTR text);
  DWORD_PTR GetItemData(HTREEITEM item) const;
  BOOL SetItemData(HTREEITEM item, DWORD_PTR data);
  BOOL GetItemImage(HTREEITEM item, int& image, int& selectedImage) const;
  BOOL SetItemImage(HTREEITEM item, int image, int selectedImage);
  // This message takes the handle as WPARAM and the mask as LPARAM, the opposite of the helpers'
  // layout, so it is sent directly.
  UINT GetItemState(HTREEITEM item, UINT mask) const {
    return static_cast<UINT>(SendMessage(TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), static_cast<LPARAM>(mask)));
  }
  BOOL SetItemState(HTREEITEM item, UINT state, UINT mask);
  BOOL ItemHasChildren(HTREEITEM item) const;
  BOOL GetItemRect(HTREEITEM item, LPRECT rect, BOOL textOnly) const;
  // A new image list of the item for dragging it (the caller deletes it), or null.
  CImageList* CreateDragImage(HTREEITEM item);
  // FALSE is not a failure: it also comes back when no scrolling was needed or when parents had to
  // be expanded.
  BOOL EnsureVisible(HTREEITEM item) { return Int(TVM_ENSUREVISIBLE, 0, item); }
  HTREEITEM HitTest(TVHITTESTINFO* info) const { return Item(TVM_HITTEST, 0, info); }
  HTREEITEM HitTest(CPoint pt, UINT* flags = nullptr) const;
  // Sorts by text the direct children only; deeper levels need a call of their own.
  BOOL SortChildren(HTREEITEM item) { return Int(TVM_SORTCHILDREN, 0, item); }
  CImageList* SetImageList(CImageList* list, int kind);
  HIMAGELIST GetImageList(int kind) const {
    return reinterpret_cast<HIMAGELIST>(SendMessage(TVM_GETIMAGELIST, static_cast<WPARAM>(kind)));
  }
  UINT GetIndent() const { return static_cast<UINT>(Int(TVM_GETINDENT)); }
  void SetIndent(UINT indent) { SendMessage(TVM_SETINDENT, indent); }
  int GetItemHeight() const { return Int(TVM_GETITEMHEIGHT); }

 private:
  int Int(UINT msg, WPARAM w = 0, LPARAM l = 0) const { return static_cast<int>(SendMessage(msg, w, l)); }
  int Int(UINT msg, WPARAM w, const void* p) const {
    return static_cast<int>(SendMessage(msg, w, reinterpret_cast<LPARAM>(p)));
  }
  // For answers that are handles: Int would cut them to 32 bits in a 64-bit program.
  HTREEITEM Item(UINT msg, WPARAM w, const void* p) const {
    return reinterpret_cast<HTREEITEM>(SendMessage(msg, w, reinterpret_cast<LPARAM>(p)));
  }
};

// Draws the tabs only. The pages are the caller's windows, to be placed with AdjustRect and
// switched when the selection changes.
class PEL_EXPORT CTabCtrl : public CWnd {
  DECLARE_DYNAMIC(CTabCtrl)
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  LONG InsertItem(int item, const TCITEMA* tab) { return Int(TCM_INSERTITEMA, item, tab); }
  LONG InsertItem(int item, LPCSTR text, int image = -1);
  BOOL DeleteItem(int item) { return Int(TCM_DELETEITEM, item); }
  BOOL DeleteAllItems() { return Int(TCM_DELETEALLITEMS); }
  int GetItemCount() const { return Int(TCM_GETITEMCOUNT); }
  BOOL GetItem(int item, TCITEMA* tab) const { return Int(TCM_GETITEMA, item, tab); }
  BOOL SetItem(int item, const TCITEMA* tab) { return Int(TCM_SETITEMA, item, tab); }
  int GetCurSel() const { return Int(TCM_GETCURSEL); }
  // Answers the previously selected tab, or -1. The parent gets no TCN_SELCHANGE, so the caller
  // must switch the page itself.
  int SetCurSel(int item) { return Int(TCM_SETCURSEL, item); }
  int GetCurFocus() const { return Int(TCM_GETCURFOCUS); }
  // Unless the control has the button style, moving the focus also selects the tab and notifies
  // the parent, unlike SetCurSel.
  void SetCurFocus(int item) { SendMessage(TCM_SETCURFOCUS, static_cast<WPARAM>(item)); }
  BOOL GetItemRect(int item, LPRECT rect) const { return Int(TCM_GETITEMRECT, item, rect); }
  // Changes `rect` in place. With `larger` FALSE a window rectangle shrinks to the area left for
  // the page; with TRUE a page area grows to the window needed around it.
  void AdjustRect(BOOL larger, LPRECT rect) { SendMessage(TCM_ADJUSTRECT, larger, reinterpret_cast<LPARAM>(rect)); }
  int HitTest(TCHITTESTINFO* info) const { return Int(TCM_HITTEST, 0, info); }
  CImageList* SetImageList(CImageList* list);
  HIMAGELIST GetImageList() const { return reinterpret_cast<HIMAGELIST>(SendMessage(TCM_GETIMAGELIST)); }

 private:
  int Int(UINT msg, WPARAM w = 0, LPARAM l = 0) const { return static_cast<int>(SendMessage(msg, w, l)); }
  int Int(UINT msg, WPARAM w, const void* p) const {
    return static_cast<int>(SendMessage(msg, w, reinterpret_cast<LPARAM>(p)));
  }
};
