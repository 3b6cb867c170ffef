// The members of the image list, list view, tree view and tab control wrappers that need more
// than one message.
#include <cstring>

#include "mfc/afxwin.h"

namespace {
// Reads a text through `read` (buffer, size -> characters copied), growing the buffer until
// the text fits.
template <typename Read>
CString ReadWhole(Read read) {
  CString s;
  // Sizes run 256, 1024, 4096 and so on up to 2^24. A read that returns size - 1 characters may
  // have been cut off, so it counts as too small: a 255-character text fills the first buffer and
  // is read again at 1024. A text that never fits comes back empty, not truncated.
  for (int size = 256; size <= (1 << 24); size *= 4) {
    char* p = s.GetBuffer(size);
    // ReleaseBuffer() below finds the length from the terminator, so a read that writes nothing
    // must still leave a valid empty string.
    p[0] = 0;
    int n = read(p, size);
    if (n < size - 1) {
      s.ReleaseBuffer();
      return s;
    }
    // Drops the partial text before the next, larger attempt; after the last size this is what
    // leaves s empty.
    s.ReleaseBuffer(0);
  }
  return s;
}

// The list a control held before, wrapped without being owned, as the caller may only read it.
struct BorrowedList {
  CImageList list;
  // Runs before the member itself is destroyed, so the wrapper has already let go of the control's
  // handle by then.
  ~BorrowedList() { list.Detach(); }
};

// Sends the new handle, or null to leave the control without a list, and wraps the handle the
// message returns. The result points to one wrapper per thread, shared by the list, tree and tab
// controls: a later call on that thread that gets an old list back changes what an earlier result
// refers to. Callers must not delete it.
CImageList* SwapImageList(CWnd* wnd, UINT msg, WPARAM kind, CImageList* list) {
  auto old = reinterpret_cast<HIMAGELIST>(
      wnd->SendMessage(msg, kind, reinterpret_cast<LPARAM>(list ? list->m_hImageList : nullptr)));
  if (!old) return nullptr;
  static thread_local BorrowedList previous;
  // Attach refuses while a handle is held, so without this the wrapper would keep showing the list
  // from an earlier call.
  previous.list.Detach();
  previous.list.Attach(old);
  return &previous.list;
}
}  // namespace

// ---- CImageList

IMPLEMENT_DYNAMIC(CImageList, CObject)

BOOL CImageList::Create(int cx, int cy, UINT flags, int initial, int grow) {
  // The old list goes first, so a failed creation leaves the object empty instead of holding its
  // former images.
  DeleteImageList();
  m_hImageList = ImageList_Create(cx, cy, flags, initial, grow);
  return m_hImageList != nullptr;
}

BOOL CImageList::Create(UINT bitmapId, int cx, int grow, COLORREF mask) {
  DeleteImageList();
  HINSTANCE module = AfxGetResourceHandle();
  m_hImageList = ImageList_LoadImageA(module, MAKEINTRESOURCEA(bitmapId), cx, grow, mask, IMAGE_BITMAP, 0);
  // A bitmap not found in the resource module is tried once more with a null module; if module was
  // null already, the same call would only repeat.
  if (!m_hImageList && module)
    m_hImageList = ImageList_LoadImageA(nullptr, MAKEINTRESOURCEA(bitmapId), cx, grow, mask, IMAGE_BITMAP, 0);
  return m_hImageList != nullptr;
}

BOOL CImageList::Attach(HIMAGELIST list) {
  // Refusing to replace a held handle keeps that list from being leaked.
  if (m_hImageList || !list) return FALSE;
  m_hImageList = list;
  return TRUE;
}

// Hands the handle to the caller, who is then responsible for destroying it.
HIMAGELIST CImageList::Detach() {
  HIMAGELIST l = m_hImageList;
  m_hImageList = nullptr;
  return l;
}

BOOL CImageList::DeleteImageList() {
  if (!m_hImageList) return FALSE;
  // Detach clears the member as it yields the handle, so the object never keeps a destroyed one.
  ImageList_Destroy(Detach());
  return TRUE;
}

// ---- CListCtrl

int CListCtrl::InsertColumn(int col, LPCSTR heading, int format, int width, int subItem) {
  LVCOLUMNA c{};
  c.mask = LVCF_FMT | LVCF_TEXT;
  c.fmt = format;
  c.pszText = const_cast<LPSTR>(heading ? heading : "");
  // -1 means "not given" for both width and subItem, and the mask bit stays off so the control
  // ignores the field. A width of 0 is still sent.
  if (width != -1) c.mask |= LVCF_WIDTH, c.cx = width;
  if (subItem != -1) c.mask |= LVCF_SUBITEM, c.iSubItem = subItem;
  return InsertColumn(col, &c);
}

int CListCtrl::InsertItem(UINT mask, int item, LPCSTR text, UINT state, UINT stateMask, int image, LPARAM param) {
  LVITEMA it{};
  // The control uses only the fields named in mask, so the other arguments may hold anything.
  it.mask = mask;
  it.iItem = item;
  it.state = state;
  it.stateMask = stateMask;
  it.pszText = const_cast<LPSTR>(text ? text : "");
  it.iImage = image;
  it.lParam = param;
  return InsertItem(&it);
}

int CListCtrl::GetItemText(int item, int subItem, LPSTR text, int size) const {
  LVITEMA it{};
  it.iSubItem = subItem;
  it.pszText = text;
  it.cchTextMax = size;
  // The row travels in the message's WPARAM, not in the structure. The result is the number of
  // characters copied, which the CString overload needs to tell whether its buffer was large
  // enough.
  return Int(LVM_GETITEMTEXTA, item, &it);
}

CString CListCtrl::GetItemText(int item, int subItem) const {
  return ReadWhole([&](char* p, int size) { return GetItemText(item, subItem, p, size); });
}

BOOL CListCtrl::SetItemText(int item, int subItem, LPCSTR text) {
  LVITEMA it{};
  it.iSubItem = subItem;
  it.pszText = const_cast<LPSTR>(text ? text : "");
  return Int(LVM_SETITEMTEXTA, item, &it);
}

DWORD_PTR CListCtrl::GetItemData(int item) const {
  LVITEMA it{};
  it.mask = LVIF_PARAM;
  it.iItem = item;
  // 0 means either a failed lookup or a stored value of 0; callers can't tell them apart.
  return GetItem(&it) ? static_cast<DWORD_PTR>(it.lParam) : 0;
}

BOOL CListCtrl::SetItemData(int item, DWORD_PTR data) {
  LVITEMA it{};
  it.mask = LVIF_PARAM;
  it.iItem = item;
  it.lParam = static_cast<LPARAM>(data);
  return SetItem(&it);
}

BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask) {
  LVITEMA it{};
  it.state = state;
  // Only the bits set in mask change: state 0 with mask LVIS_SELECTED deselects the row and leaves
  // its focus alone.
  it.stateMask = mask;
  return Int(LVM_SETITEMSTATE, item, &it);
}

// A position is the selected row's index plus one, so that null ends the walk.
POSITION CListCtrl::GetFirstSelectedItemPosition() const {
  // Searching after -1 includes row 0, whose position is 1 and so differs from null.
  int i = GetNextItem(-1, LVNI_SELECTED);
  return i < 0 ? nullptr : reinterpret_cast<POSITION>(static_cast<intptr_t>(i) + 1);
}

int CListCtrl::GetNextSelectedItem(POSITION& pos) const {
  int i = static_cast<int>(reinterpret_cast<intptr_t>(pos)) - 1;
  // The following row is looked up before this one is returned. With rows 2 and 5 selected, pos
  // starts at 3; the first call returns 2 and sets pos to 6, the second returns 5 and sets pos to
  // null. Callers must stop at null, since it decodes to -1 and the search would start over from
  // the top.
  int next = GetNextItem(i, LVNI_SELECTED);
  pos = next < 0 ? nullptr : reinterpret_cast<POSITION>(static_cast<intptr_t>(next) + 1);
  return i;
}

BOOL CListCtrl::GetItemRect(int item, LPRECT rect, UINT code) const {
  if (!rect) return FALSE;
  // LVM_GETITEMRECT reads which part of the row to measure from left, then overwrites the whole
  // rectangle.
  rect->left = static_cast<LONG>(code);
  return Int(LVM_GETITEMRECT, item, rect);
}

int CListCtrl::HitTest(CPoint pt, UINT* flags) const {
  LVHITTESTINFO info{};
  info.pt = pt;
  int i = HitTest(&info);
  if (flags) *flags = info.flags;
  return i;
}

CImageList* CListCtrl::SetImageList(CImageList* list, int kind) {
  return SwapImageList(this, LVM_SETIMAGELIST, static_cast<WPARAM>(kind), list);
}

// ---- CTreeCtrl

HTREEITEM CTreeCtrl::InsertItem(UINT mask, LPCSTR text, int image, int selectedImage, UINT state, UINT stateMask,
                                LPARAM param, HTREEITEM parent, HTREEITEM after) {
  TVINSERTSTRUCTA ins{};
  ins.hParent = parent;
  ins.hInsertAfter = after;
  ins.item.mask = mask;
  ins.item.pszText = const_cast<LPSTR>(text ? text : "");
  ins.item.iImage = image;
  ins.item.iSelectedImage = selectedImage;
  ins.item.state = state;
  ins.item.stateMask = stateMask;
  ins.item.lParam = param;
  return InsertItem(&ins);
}

HTREEITEM CTreeCtrl::InsertItem(LPCSTR text, HTREEITEM parent, HTREEITEM after) {
  // With TVIF_TEXT alone, the zeros passed for images, state and param are ignored.
  return InsertItem(TVIF_TEXT, text, 0, 0, 0, 0, 0, parent, after);
}

HTREEITEM CTreeCtrl::InsertItem(LPCSTR text, int image, int selectedImage, HTREEITEM parent, HTREEITEM after) {
  return InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE, text, image, selectedImage, 0, 0, 0, parent, after);
}

CString CTreeCtrl::GetItemText(HTREEITEM item) const {
  return ReadWhole([&](char* p, int size) {
    TVITEMA it{};
    it.mask = TVIF_TEXT | TVIF_HANDLE;
    it.hItem = item;
    it.pszText = p;
    it.cchTextMax = size;
    // GetItem reports only success, so the length is measured from the buffer. A failed read
    // counts as 0 characters, which ends ReadWhole at once with an empty string.
    if (!GetItem(&it)) return 0;
    return static_cast<int>(strlen(p));
  });
}

BOOL CTreeCtrl::SetItemText(HTREEITEM item, LPCSTR text) {
  TVITEMA it{};
  it.mask = TVIF_TEXT | TVIF_HANDLE;
  it.hItem = item;
  it.pszText = const_cast<LPSTR>(text ? text : "");
  return SetItem(&it);
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM item) const {
  TVITEMA it{};
  it.mask = TVIF_PARAM | TVIF_HANDLE;
  it.hItem = item;
  return GetItem(&it) ? static_cast<DWORD_PTR>(it.lParam) : 0;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM item, DWORD_PTR data) {
  TVITEMA it{};
  it.mask = TVIF_PARAM | TVIF_HANDLE;
  it.hItem = item;
  it.lParam = static_cast<LPARAM>(data);
  return SetItem(&it);
}

BOOL CTreeCtrl::GetItemImage(HTREEITEM item, int& image, int& selectedImage) const {
  TVITEMA it{};
  it.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_HANDLE;
  it.hItem = item;
  // On failure both output arguments keep the values the caller gave them.
  if (!GetItem(&it)) return FALSE;
  image = it.iImage;
  selectedImage = it.iSelectedImage;
  return TRUE;
}

BOOL CTreeCtrl::SetItemImage(HTREEITEM item, int image, int selectedImage) {
  TVITEMA it{};
  it.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_HANDLE;
  it.hItem = item;
  it.iImage = image;
  it.iSelectedImage = selectedImage;
  return SetItem(&it);
}

BOOL CTreeCtrl::SetItemState(HTREEITEM item, UINT state, UINT mask) {
  TVITEMA it{};
  it.mask = TVIF_STATE | TVIF_HANDLE;
  it.hItem = item;
  it.state = state;
  it.stateMask = mask;
  return SetItem(&it);
}

// Children the tree holds, or children promised through cChildren (filled on expansion).
BOOL CTreeCtrl::ItemHasChildren(HTREEITEM item) const {
  // A real child settles the answer; only a node without one needs its cChildren value queried.
  if (GetChildItem(item)) return TRUE;
  TVITEMA it{};
  it.mask = TVIF_CHILDREN | TVIF_HANDLE;
  it.hItem = item;
  return GetItem(&it) && it.cChildren != 0;
}

// TVM_GETITEMRECT takes the item handle in the first bytes of the rectangle it later fills, so the
// handle is written there before sending. With textOnly set, the result covers just the label, not
// the whole line.
BOOL CTreeCtrl::GetItemRect(HTREEITEM item, LPRECT rect, BOOL textOnly) const {
  if (!rect) return FALSE;
  *reinterpret_cast<HTREEITEM*>(rect) = item;
  return Int(TVM_GETITEMRECT, textOnly, rect);
}

CImageList* CTreeCtrl::CreateDragImage(HTREEITEM item) {
  auto list = reinterpret_cast<HIMAGELIST>(SendMessage(TVM_CREATEDRAGIMAGE, 0, reinterpret_cast<LPARAM>(item)));
  if (!list) return nullptr;
  // Unlike the pointer from SetImageList, this object is newly allocated and belongs to the
  // caller, who must delete it.
  auto* image = new CImageList;
  image->Attach(list);
  return image;
}

HTREEITEM CTreeCtrl::HitTest(CPoint pt, UINT* flags) const {
  TVHITTESTINFO info{};
  info.pt = pt;
  HTREEITEM h = HitTest(&info);
  if (flags) *flags = info.flags;
  return h;
}

CImageList* CTreeCtrl::SetImageList(CImageList* list, int kind) {
  return SwapImageList(this, TVM_SETIMAGELIST, static_cast<WPARAM>(kind), list);
}

// ---- CTabCtrl

LONG CTabCtrl::InsertItem(int item, LPCSTR text, int image) {
  TCITEMA tab{};
  tab.mask = TCIF_TEXT;
  tab.pszText = const_cast<LPSTR>(text ? text : "");
  // Any negative image leaves the tab without one, while 0 is a valid index and is sent.
  if (image >= 0) tab.mask |= TCIF_IMAGE, tab.iImage = image;
  return InsertItem(item, &tab);
}

CImageList* CTabCtrl::SetImageList(CImageList* list) {
  // A tab control has a single image list, so there is no kind to choose and WPARAM stays 0.
  return SwapImageList(this, TCM_SETIMAGELIST, 0, list);
}
