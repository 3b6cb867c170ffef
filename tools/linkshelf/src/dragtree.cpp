/*
 * Turns mouse messages into moves and copies within the tree, and passes links to and from other
 * windows by OLE drag and drop. BeginItemDrag picks the source, DragOver keeps the target, the
 * into-or-after choice and the cursor current, and Release ends the drag, checks it and calls
 * MoveOrCopy. A move is a copy of the branch followed by deletion of the source, so item handles
 * change. StopDrag must run before the tree is altered, since it takes down the drag image, timers
 * and capture. Drops from outside come through CLinkDropTarget, which hands the data to DropData.
 */
#include "dragtree.h"

#include <cstdlib>
#include <string>

#include "com/dragdrop.h"
#include "com/unknown.h"
#include "rules.h"
#include "user/dialogs.h"

namespace {

const char kSameName[] = "すでに同名のフォルダが登録されています。";
const char kUnreadable[] = "リンク集を読み込めませんでした。";
// Dropped text longer than this is no URL.
constexpr size_t kUrlLimit = 4096;

// The casts keep the sign, because a captured mouse also reports points left of or above the
// window: a low word of 0xFFFB is -5, not 65531.
CPoint PointOf(LPARAM lParam) { return CPoint(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))); }

// The URL a dropped text holds: one line without blanks or the characters a site's URL may not
// carry; empty when it is anything else.
CString DroppedUrl(IDataObject* data) {
  std::string text;
  // The limit is three bytes above kUrlLimit because trailing line ends are stripped only
  // afterwards; the length is then checked again.
  if (!data || !pel::ole::GetDataText(data, CF_TEXT, &text, kUrlLimit + 3)) return "";
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (text.empty() || text.size() > kUrlLimit) return "";
  // A line break left inside the text is refused here, so two lines are no URL. The unsigned type
  // matters: as signed values, bytes from 0x80 up would be negative and fail the first test.
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7F) return "";
  CString url(text.c_str()), title(text.c_str());
  // Something must stand before the "://": a text that begins with it gives 0, one without it
  // gives -1, and both are refused.
  if (!SiteRefusal(title, url).IsEmpty() || url.Find("://") <= 0) return "";
  return url;
}

FORMATETC FilesFormat() { return FORMATETC{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}; }

}  // namespace

// The tree's target for drops from other windows: one URL line becomes a site, files are read
// in as collections. The tree's own URL, dragged out, is not taken back.
class CLinkDropTarget final : public pel::com::RefCounted<CLinkDropTarget, IDropTarget, IID_IDropTarget> {
 public:
  explicit CLinkDropTarget(CLinkTree* tree) : tree_(tree) {}
  // The target is reference counted and can outlive the tree, so the tree cuts this pointer before
  // it gives up its own reference.
  void Forget() { tree_ = nullptr; }
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD, POINTL pt, DWORD* effect) override {
    // Decided once on entry, because DragOver is not given the data object. The answer holds until
    // the pointer leaves or drops.
    usable_ = tree_ && !tree_->draggingOut_ && CLinkTree::Droppable(data);
    return Answer(pt, effect);
  }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL pt, DWORD* effect) override { return Answer(pt, effect); }
  HRESULT STDMETHODCALLTYPE DragLeave() override {
    if (tree_) tree_->SelectDropTarget(nullptr);
    usable_ = false;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL pt, DWORD* effect) override {
    if (!effect) return E_INVALIDARG;
    // Saved first, because DragLeave clears usable_ along with the highlight.
    const bool usable = usable_;
    DragLeave();
    *effect = usable && tree_ && tree_->DropData(data, Client(pt)) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    return S_OK;
  }

 private:
  CPoint Client(POINTL pt) const {
    CPoint p(pt.x, pt.y);
    tree_->ScreenToClient(&p);
    return p;
  }
  HRESULT Answer(POINTL pt, DWORD* effect) {
    if (!effect) return E_INVALIDARG;
    // Copy is the one effect offered. A source that does not allow it gets DROPEFFECT_NONE and no
    // folder is highlighted.
    HTREEITEM folder = usable_ && (*effect & DROPEFFECT_COPY) ? tree_->DropFolderAt(Client(pt)) : nullptr;
    if (tree_) tree_->SelectDropTarget(folder);
    *effect = folder ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    return S_OK;
  }
  CLinkTree* tree_;
  bool usable_ = false;
};

CLinkTree::~CLinkTree() {
  // WM_DESTROY has normally released the target and set this to null; what is left here is a
  // target that did not go that way.
  if (dropTarget_) {
    dropTarget_->Forget();
    dropTarget_->Release();
  }
  delete image_;
}

BOOL CLinkTree::AcceptDrops() {
  // Registration needs a window, and a window takes one target at a time.
  if (!m_hWnd || dropTarget_) return FALSE;
  dropTarget_ = new CLinkDropTarget(this);
  if (RegisterDragDrop(m_hWnd, dropTarget_) == S_OK) return TRUE;
  // Giving the reference back and clearing the pointer lets a later call try again.
  dropTarget_->Release();
  dropTarget_ = nullptr;
  return FALSE;
}

BOOL CLinkTree::Droppable(IDataObject* data) {
  if (!data) return FALSE;
  FORMATETC files = FilesFormat();
  // Files are accepted by format alone; whether they can be read shows in DropData.
  return data->QueryGetData(&files) == S_OK || !DroppedUrl(data).IsEmpty();
}

HTREEITEM CLinkTree::DropFolderAt(CPoint client) const {
  HTREEITEM item = HitTest(client);
  // Empty space below the items counts as the root. A site stands for the folder that holds it.
  if (!item) return GetRootItem();
  return IsFolder(item) ? item : GetParentItem(item);
}

BOOL CLinkTree::DropData(IDataObject* data, CPoint client) {
  HTREEITEM folder = DropFolderAt(client);
  if (!data || !folder) return FALSE;
  const CString url = DroppedUrl(data);
  // URL text wins over files when the data offers both. The URL also serves as the new site's
  // title.
  if (!url.IsEmpty()) {
    CSiteInfo record;
    record.url = url;
    HTREEITEM site = InsertLinkItem(folder, url, FALSE, AppendRecord(record), FALSE);
    if (!site) return FALSE;
    // Makes the added site undoable.
    RecordInsertion(site);
    Expand(folder, TVE_EXPAND);
    SelectItem(site);
    moved_ = TRUE;
    return TRUE;
  }
  FORMATETC files = FilesFormat();
  STGMEDIUM medium{};
  if (data->GetData(&files, &medium) != S_OK) return FALSE;
  auto drop = static_cast<HDROP>(medium.hGlobal);
  BOOL added = FALSE, failed = FALSE;
  LinkReadOptions options;
  options.createMissing = false;
  // The index 0xFFFFFFFF asks for the number of files. Each file is tried by itself, so one that
  // fails does not stop the rest.
  for (UINT i = 0, n = DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0); i < n; ++i) {
    const UINT length = DragQueryFileA(drop, i, nullptr, 0);
    // The reported length leaves out the terminator: a path of 4 characters needs a buffer of 5
    // and is then cut back to 4.
    std::string name(length + 1, '\0');
    DragQueryFileA(drop, i, name.data(), length + 1);
    name.resize(length);
    if (!name.empty() && LoadFile(name.c_str(), TRUE, TRUE, options))
      added = TRUE;
    else
      failed = TRUE;
  }
  // The file names are read out of this medium, so it may be released only after the loop.
  ReleaseStgMedium(&medium);
  if (added) {
    moved_ = TRUE;
    if (HTREEITEM root = GetRootItem()) Expand(root, TVE_EXPAND);
  }
  // One message covers any number of failed files, and the result still reports those that were
  // added.
  if (failed) ::MessageBoxA(GetSafeHwnd(), kUnreadable, nullptr, MB_OK | MB_ICONEXCLAMATION);
  return added;
}

BOOL CLinkTree::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      // Pressing a button in the middle of a drag cancels it, and the press goes no further.
      if (dragging_) {
        Cancel();
        *result = 0;
        return TRUE;
      }
      down_ = PointOf(lParam);
      // A right press only arms the drag here; WM_MOUSEMOVE starts it once the pointer has gone
      // far enough.
      rightArmed_ = message == WM_RBUTTONDOWN;
      break;
    case WM_MOUSEMOVE:
      if (dragging_) {
        CPoint at = PointOf(lParam);
        CRect client;
        GetClientRect(&client);
        // Only a site turns into a URL drag when the pointer leaves the window. A folder stays in
        // DragOver, which shows the "no" cursor there.
        if (!client.PtInRect(at) && source_ && !IsFolder(source_)) {
          DragUrlOut();
        } else {
          DragOver(at);
        }
        break;
      }
      if (rightArmed_ && (wParam & MK_RBUTTON)) {
        // From a press at (100, 50), a move to (104, 54) is not yet a drag, but one to (105, 50)
        // is.
        CPoint at = PointOf(lParam);
        // As far as the tree's own left-button drag must go.
        if (std::abs(at.x - down_.x) > 4 || std::abs(at.y - down_.y) > 4) {
          rightArmed_ = FALSE;
          BeginItemDrag();
        }
      }
      break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: {
      rightArmed_ = FALSE;
      if (!dragging_) break;
      Release(PointOf(lParam), (wParam & MK_CONTROL) != 0);
      // A right drag ends without the item's menu.
      if (message == WM_RBUTTONUP) {
        *result = 0;
        // Calls the control class directly and so passes over CLinkCollection's handling of the
        // button.
        return CTreeCtrl::OnWndMsg(message, wParam, lParam, result);
      }
      break;
    }
    case WM_TIMER:
      // Both timers are swallowed even without a drag, since a tick already queued can arrive
      // after KillTimer.
      if (wParam == kScrollTimer || wParam == kOpenTimer) {
        if (dragging_) DragTimer(static_cast<UINT>(wParam));
        *result = 0;
        return TRUE;
      }
      break;
    case WM_CAPTURECHANGED:
      // Another window took the pointer: the release will never come here.
      if (dragging_ && reinterpret_cast<HWND>(lParam) != m_hWnd) Cancel();
      break;
    case WM_DESTROY:
      if (dragging_) StopDrag();
      if (dropTarget_) {
        // Revoked while the window handle is still valid. The pointer is cleared afterwards so
        // that the destructor does not release the target a second time.
        RevokeDragDrop(m_hWnd);
        dropTarget_->Forget();
        dropTarget_->Release();
        dropTarget_ = nullptr;
      }
      break;
    default:
      break;
  }
  return CLinkCollection::OnWndMsg(message, wParam, lParam, result);
}

void CLinkTree::ShowCursor(UINT id) {
  cursorId_ = id;
  HCURSOR cursor = id ? LoadCursorA(AfxGetResourceHandle(), MAKEINTRESOURCEA(id)) : nullptr;
  // Id 0 and a cursor that fails to load both show the platform's "no" cursor; cursorId_ keeps the
  // id that was asked for.
  SetCursor(cursor ? cursor : LoadCursorA(nullptr, IDC_NO));
}

void CLinkTree::BeginItemDrag() {
  if (dragging_) return;
  // Tested at the point of the press, not where the pointer is now, so the item that was pressed
  // is the one dragged. The root cannot be dragged.
  source_ = HitTest(down_);
  if (!source_ || source_ == GetRootItem()) {
    source_ = nullptr;
    return;
  }
  target_ = nullptr;
  into_ = TRUE;
  dragging_ = TRUE;
  dropVisible_ = FALSE;
  SelectItem(source_);
  delete image_;
  image_ = CreateDragImage(source_);
  // The drag goes on without an image if none could be made.
  if (image_) {
    image_->BeginDrag(0, CPoint(0, 0));
    CImageList::DragShowNolock(TRUE);
    CImageList::DragMove(down_);
    CImageList::DragEnter(this, down_);
  }
  ::SetCapture(m_hWnd);
  // Runs for the whole drag, because a pointer resting at the edge sends no mouse moves that could
  // drive the scrolling.
  SetTimer(kScrollTimer, kScrollMs, nullptr);
}

void CLinkTree::DragOver(CPoint client) {
  UINT flags = 0;
  CRect inside;
  GetClientRect(&inside);
  // Beside the window the tree still names the row's item.
  HTREEITEM item = inside.PtInRect(client) ? HitTest(client, &flags) : nullptr;
  if (!item) {
    if (image_) CImageList::DragShowNolock(FALSE);
    dropVisible_ = FALSE;
    ShowCursor(0);
    return;
  }
  // Each move over the closed folder already hovered restarts the open timer, so the folder opens
  // once the pointer has rested for 1.5 seconds. A site or a different item stops the timer.
  const BOOL folder = IsFolder(item);
  if (folder && item == hover_ && !(GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED))
    SetTimer(kOpenTimer, kOpenMs, nullptr);
  else if (!folder || item != hover_)
    KillTimer(kOpenTimer);
  hover_ = item;
  // The image must be hidden while the highlight is redrawn under it, or remains of it stay on the
  // screen.
  if (image_) CImageList::DragShowNolock(FALSE);
  SelectDropTarget(item);
  target_ = item;

  HTREEITEM root = GetRootItem();
  // The root always takes the item in. A folder over a folder, or a site over a folder deeper than
  // the top level, goes in on the label, icon or the space to the right, and after it on the
  // button or indent. A site over a top-level folder goes in anywhere on the row, since after it
  // would put the site directly under the root. Over a site the item goes after.
  BOOL into;
  if (target_ == root) {
    into = TRUE;
  } else if ((IsFolder(source_) && folder) || (!IsFolder(source_) && folder && GetParentItem(target_) != root)) {
    into = (flags & (TVHT_ONITEMLABEL | TVHT_ONITEMICON | TVHT_ONITEMRIGHT)) != 0;
  } else {
    into = folder;
  }
  into_ = into;
  ShowCursor(into ? kIntoCursor : kAfterCursor);
  dropVisible_ = TRUE;
  if (image_) {
    CImageList::DragMove(client);
    CImageList::DragShowNolock(TRUE);
  }
}

void CLinkTree::DragTimer(UINT id) {
  CPoint at;
  if (!image_ || !GetCursorPos(&at)) return;
  ScreenToClient(&at);
  if (id == kOpenTimer) {
    CImageList::DragMove(at);
    CImageList::DragShowNolock(FALSE);
    if (hover_) Expand(hover_, TVE_EXPAND);
    CImageList::DragShowNolock(TRUE);
    return;
  }
  CRect client;
  GetClientRect(&client);
  CRect inner = client;
  // In a client area 200 wide the inner part runs from 15 to 184: x = 14 scrolls left and x = 185
  // scrolls right. In a corner both directions scroll.
  inner.DeflateRect(kScrollMargin, kScrollMargin);
  if (!client.PtInRect(at) || inner.PtInRect(at)) return;
  auto scroll = [&](UINT message, UINT code) {
    CImageList::DragShowNolock(FALSE);
    SendMessage(message, code, 0);
    CImageList::DragMove(at);
    CImageList::DragShowNolock(TRUE);
  };
  if (at.x < inner.left)
    scroll(WM_HSCROLL, SB_LINELEFT);
  else if (at.x >= inner.right)
    scroll(WM_HSCROLL, SB_LINERIGHT);
  if (at.y < inner.top)
    scroll(WM_VSCROLL, SB_LINEUP);
  else if (at.y >= inner.bottom)
    scroll(WM_VSCROLL, SB_LINEDOWN);
}

// Leaves source_, target_ and into_ alone, because Release and Cancel still use them afterwards.
void CLinkTree::StopDrag() {
  if (image_) {
    CImageList::DragLeave(this);
    CImageList::EndDrag();
    delete image_;
    image_ = nullptr;
  }
  dragging_ = FALSE;  // before the capture goes, which reports itself
  // When another window has taken the capture, it is not this tree's to release.
  if (::GetCapture() == m_hWnd) ReleaseCapture();
  KillTimer(kScrollTimer);
  KillTimer(kOpenTimer);
}

void CLinkTree::Cancel() {
  // The drag ends even without an image, or the tree would stay in it.
  StopDrag();
  if (source_) {
    SelectDropTarget(nullptr);
    SelectItem(source_);
    source_ = nullptr;
  }
}

BOOL CLinkTree::MayDrop(BOOL copy) const {
  if (!dropVisible_ || !target_ || !source_ || target_ == source_) return FALSE;
  if (!IsFolder(source_) && target_ == GetRootItem()) return FALSE;
  // After the site just above it the item would stay where it is; a copy still goes there.
  if (!copy && !IsFolder(target_) && target_ == GetPrevSiblingItem(source_)) return FALSE;
  // Walks from the target up to the root, so a folder cannot land in its own branch. Without this,
  // a move would delete the new copy together with the source.
  for (HTREEITEM up = target_; up; up = GetParentItem(up))
    if (up == source_) return FALSE;
  return TRUE;
}

BOOL CLinkTree::NameTaken(BOOL copy) const {
  // The parent must be chosen as in MoveOrCopy. The source's own name counts only for a copy: a
  // folder may move within its list, but a copy beside it is refused.
  const CString name = GetItemText(source_);
  HTREEITEM parent = into_ && IsFolder(target_) ? target_ : GetParentItem(target_);
  for (HTREEITEM c = parent ? GetChildItem(parent) : GetRootItem(); c; c = GetNextSiblingItem(c))
    if (IsFolder(c) && (c != source_ || copy) && GetItemText(c) == name) return TRUE;
  return FALSE;
}

// The release point is ignored; the target and the into choice come from the last DragOver.
void CLinkTree::Release(CPoint, BOOL copy) {
  // Done first, so that neither the message box nor the rebuilding runs with the mouse captured
  // and the image on screen.
  StopDrag();
  if (MayDrop(copy)) {
    if (IsFolder(source_) && NameTaken(copy)) {
      ::MessageBoxA(GetSafeHwnd(), kSameName, nullptr, MB_OK | MB_ICONEXCLAMATION);
      SetFocus();
    } else {
      MoveOrCopy(copy);
      return;
    }
  }
  SelectDropTarget(nullptr);
  if (source_) SelectItem(source_);
}

HTREEITEM CLinkTree::CopyBranch(HTREEITEM item, HTREEITEM parent, HTREEITEM after, BOOL ownRecords) {
  int image = 0, selected = 0;
  GetItemImage(item, image, selected);
  LPARAM data = static_cast<LPARAM>(GetItemData(item));
  const BOOL folder = IsFolder(item);
  // A moved site keeps its record number. A copied one gets a new record, so that the two do not
  // share one.
  if (ownRecords && !folder) {
    CSiteInfo record;
    if (GetRecord(static_cast<int>(data), record)) data = AppendRecord(record);
  }
  HTREEITEM copy = InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM, GetItemText(item), image,
                              selected, 0, 0, data, parent, after);
  if (!copy) return nullptr;
  // A folder cannot be expanded before it has children, so the copy is only noted here and
  // MoveOrCopy expands it at the end.
  if (GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED) expandAfter_.push_back(copy);
  for (HTREEITEM c = GetChildItem(item); c; c = GetNextSiblingItem(c)) CopyBranch(c, copy, TVI_LAST, ownRecords);
  return copy;
}

void CLinkTree::MoveOrCopy(BOOL copy) {
  moved_ = TRUE;
  if (!copy) RecordDeletion(source_);  // clears the history first
  SendMessage(WM_SETREDRAW, FALSE);
  HTREEITEM firstVisible = GetFirstVisibleItem();
  // Into a folder, the item becomes its first child; otherwise it becomes the target's next
  // sibling.
  const BOOL intoFolder = into_ && IsFolder(target_);
  HTREEITEM parent = intoFolder ? target_ : GetParentItem(target_);
  HTREEITEM after = intoFolder ? TVI_FIRST : target_;
  expandAfter_.clear();
  HTREEITEM first = CopyBranch(source_, parent, after, copy);
  if (!first)
    ClearHistory();  // nothing moved: nothing to undo
  else if (copy)
    RecordInsertion(first);
  else
    SetMoveMarker(first);
  // An item dropped after the target is selected itself, whatever the choice below gives.
  if (!into_) {
    selectAfter_ = first;
    into_ = TRUE;
  }
  for (HTREEITEM up = firstVisible; up && !copy; up = GetParentItem(up))
    if (up == source_) firstVisible = nullptr;  // gone with the source
  // The source goes only once its copy exists, so a failed insertion loses nothing.
  if (!copy && first) DeleteItem(source_);
  source_ = nullptr;

  // For a drop into an open folder this is its first child, the item just inserted. A closed
  // folder is selected itself and stays closed.
  HTREEITEM select;
  if (IsFolder(target_))
    select = GetItemState(target_, TVIS_EXPANDED) & TVIS_EXPANDED ? GetChildItem(target_) : target_;
  else
    select = GetNextSiblingItem(target_);
  for (HTREEITEM e : expandAfter_) Expand(e, TVE_EXPAND);
  expandAfter_.clear();
  SelectDropTarget(nullptr);
  SelectItem(selectAfter_ ? selectAfter_ : select);
  selectAfter_ = nullptr;
  // Comes after the selection, which may scroll the tree.
  if (firstVisible) SelectSetFirstVisible(firstVisible);
  SendMessage(WM_SETREDRAW, TRUE);
  Invalidate();
  SetFocus();
}

void CLinkTree::DragUrlOut() {
  const CSiteInfo* record = SiteRecord(source_);
  // The URL is copied before Cancel, which clears source_. The tree's own drag must be over before
  // DoDragDrop runs its mouse loop.
  const CString url = record ? record->url : CString();
  Cancel();
  if (url.IsEmpty()) return;
  IDataObject* data = nullptr;
  IDropSource* dropSource = nullptr;
  if (pel::ole::CreateTextDataObject(static_cast<LPCSTR>(url), true, &data) == S_OK &&
      pel::ole::CreateDropSource(&dropSource) == S_OK) {
    // While this is set, CLinkDropTarget refuses the drag, so the URL does not come back into the
    // tree. DoDragDrop returns when the drag has ended.
    draggingOut_ = TRUE;
    DWORD effect = DROPEFFECT_NONE;
    DoDragDrop(data, dropSource, DROPEFFECT_COPY, &effect);
    draggingOut_ = FALSE;
  }
  // Either object may exist without the other having been made, so each is tested.
  if (dropSource) dropSource->Release();
  if (data) data->Release();
}
