/*
 * Handles both directions of drag and drop. Outgoing, CListDragOut subclasses the received list
 * and turns mouse moves into an OLE drag, while CViewDrop::DragSiteItem starts one for a site tree
 * item. Incoming, two small OLE targets read the URL once on entry and answer from that stored
 * text until the drop or leave. The view's target passes decisions to CViewDrop, where siteDrag_
 * tells a drag of the tree's own item from foreign text.
 */
#include "dragout.h"

#include <cstdlib>
#include <map>

#include "com/dragdrop.h"
#include "sitetree.h"
#include "user/controls.h"
#include "user/messages.h"
#include "view.h"

namespace deepskiff {

using pel::com::RefCounted;

bool DroppedUrlText(const std::string& text, std::string* url) {
  std::string t = text;
  while (!t.empty() && (t.back() == '\r' || t.back() == '\n' || t.back() == ' ' || t.back() == '\t')) t.pop_back();
  if (t.empty() || t.size() > kMaxItemText || !IsSchemeWord(t)) return false;
  // One line: a line end inside would split the item in the list file.
  for (unsigned char c : t)
    if (c < 0x20 || c == 0x7F) return false;
  *url = t;
  return true;
}

// DoDragDrop runs its own message loop, so this returns only after the drop or the cancel, and
// other window code runs meanwhile. A cancelled drag reports DROPEFFECT_NONE.
DWORD DragTextOut(const std::string& text, DWORD effects) {
  IDataObject* data = nullptr;
  if (FAILED(pel::ole::CreateTextDataObject(text, false, &data))) return DROPEFFECT_NONE;
  IDropSource* source = nullptr;
  pel::ole::CreateDropSource(&source);
  DWORD effect = DROPEFFECT_NONE;
  const HRESULT hr = DoDragDrop(data, source, effects, &effect);
  source->Release();
  data->Release();
  return hr == DRAGDROP_S_DROP ? effect : DROPEFFECT_NONE;
}

// ---- the received list's drag out

namespace {

// A window procedure is given only the window handle; this map leads from it back to the object
// that subclassed the window.
std::map<HWND, CListDragOut*>& Lists() {
  static std::map<HWND, CListDragOut*> lists;  // the user-interface thread's
  return lists;
}

}  // namespace

CListDragOut::~CListDragOut() { Detach(); }

void CListDragOut::Attach(HWND list, std::function<std::string()> url) {
  Detach();
  list_ = list;
  url_ = std::move(url);
  Lists()[list] = this;
  base_ = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CListDragOut::Proc)));
}

void CListDragOut::Detach() {
  if (!list_) return;
  // The old procedure is put back only while the window still exists. Clearing list_ below makes a
  // repeated Detach, such as the destructor's, do nothing.
  if (IsWindow(list_) && base_) SetWindowLongPtrA(list_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(base_));
  Lists().erase(list_);
  list_ = nullptr;
}

LRESULT CALLBACK CListDragOut::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto at = Lists().find(hwnd);
  if (at == Lists().end()) return DefWindowProcA(hwnd, msg, wParam, lParam);
  CListDragOut* self = at->second;
  // Copied before the switch because WM_NCDESTROY detaches the object, and the message must still
  // go on to the old procedure afterwards.
  const WNDPROC base = self->base_;
  const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (msg) {
    case WM_NCDESTROY:
      self->Detach();
      break;
    case WM_LBUTTONDOWN: {
      const LRESULT r = CallWindowProcA(base, hwnd, msg, wParam, lParam);  // the row is selected first
      self->OnMouse(msg, wParam, p);
      return r;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
      // A move that belongs to the drag is kept from the list's own procedure; the button release
      // reaches it in every case, since OnMouse returns false for it.
      if (self->OnMouse(msg, wParam, p)) return 0;
      break;
  }
  return CallWindowProcA(base, hwnd, msg, wParam, lParam);
}

// Goes through three stages: armed on button down, waiting once the pointer is more than 8 pixels
// off, dragging once it leaves the start rectangle. With the button pressed at (100,100), a move
// to (109,100) sets the rectangle to 104..114 by 95..105. PtInRect leaves out the right and bottom
// edges, so x = 113 still waits and x = 114 starts the drag.
bool CListDragOut::OnMouse(UINT msg, WPARAM wParam, POINT at) {
  const auto release = [this] {
    armed_ = waiting_ = false;
    if (GetCapture() == list_) ReleaseCapture();
  };
  switch (msg) {
    case WM_LBUTTONDOWN:
      armed_ = true;
      waiting_ = false;
      downAt_ = at;
      SetCapture(list_);
      return false;
    case WM_LBUTTONUP:
      release();
      return false;
    case WM_MOUSEMOVE:
      break;
    default:
      return false;
  }
  if (!armed_) return false;
  if (!(wParam & MK_LBUTTON)) {
    release();
    return false;
  }
  if (!waiting_) {
    if (std::abs(at.x - downAt_.x) <= 8 && std::abs(at.y - downAt_.y) <= 8) return true;
    if ((url_ ? url_() : std::string()).empty()) {
      // The capture is kept here; the button release that follows gives it back.
      armed_ = false;  // nothing selected to drag
      return true;
    }
    start_ = RECT{at.x - 5, at.y - 5, at.x + 5, at.y + 5};
    waiting_ = true;
  }
  if (PtInRect(&start_, at)) return true;
  // The URL is asked for again because the selection may have changed since the rectangle was set.
  const std::string url = url_();
  armed_ = waiting_ = false;
  if (url.empty()) return true;
  // Dragging() answers true for the whole of the nested drag loop, so that drop code called from
  // inside it can recognise this drag.
  dragging_ = true;
  DragTextOut(url, DROPEFFECT_COPY);
  dragging_ = false;
  if (GetCapture() == list_) ReleaseCapture();
  return true;
}

// ---- drops on the view and the URL box

namespace {

std::string DraggedUrl(IDataObject* data) {
  std::string text, url;
  // The eight extra bytes leave room for trailing line ends and blanks, which DroppedUrlText cuts
  // before it measures the length.
  if (pel::ole::GetDataText(data, CF_TEXT, &text, kMaxItemText + 8) && DroppedUrlText(text, &url)) return url;
  return "";
}

DWORD TextEffect(DWORD allowed) {
  if (allowed & DROPEFFECT_COPY) return DROPEFFECT_COPY;
  return allowed & DROPEFFECT_MOVE ? DROPEFFECT_MOVE : DROPEFFECT_NONE;
}

// Holds a plain pointer to its CViewDrop, so that object must revoke the target before it goes
// away, as its destructor does.
class ViewTarget final : public RefCounted<ViewTarget, IDropTarget, IID_IDropTarget> {
 public:
  explicit ViewTarget(CViewDrop* owner) : owner_(owner) {}
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keys, POINTL pt, DWORD* effect) override {
    // During a site tree drag the text stays empty: CViewDrop then decides by the dragged item,
    // not by the text that travels with it.
    text_ = owner_->DraggingSiteItem() ? "" : DraggedUrl(data);
    return DragOver(keys, pt, effect);
  }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL pt, DWORD* effect) override {
    *effect = owner_->Over(!text_.empty(), keys, POINT{pt.x, pt.y}, *effect);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragLeave() override {
    text_.clear();
    owner_->EndOver();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject*, DWORD keys, POINTL pt, DWORD* effect) override {
    const POINT at{pt.x, pt.y};
    *effect = owner_->Over(!text_.empty(), keys, at, *effect);
    if (*effect) owner_->Drop(text_, keys, at);
    text_.clear();
    owner_->EndOver();
    return S_OK;
  }

 private:
  CViewDrop* owner_;
  std::string text_;
};

class UrlBoxTarget final : public RefCounted<UrlBoxTarget, IDropTarget, IID_IDropTarget> {
 public:
  explicit UrlBoxTarget(HWND box) : box_(box) {}
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keys, POINTL pt, DWORD* effect) override {
    url_ = DraggedUrl(data);
    return DragOver(keys, pt, effect);
  }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) override {
    *effect = url_.empty() ? DROPEFFECT_NONE : TextEffect(*effect);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DragLeave() override {
    url_.clear();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject*, DWORD keys, POINTL pt, DWORD* effect) override {
    DragOver(keys, pt, effect);
    if (*effect) {
      SetWindowTextA(box_, url_.c_str());
      const auto end = static_cast<WORD>(url_.size());
      // Equal start and end positions put the caret behind the URL without selecting it.
      SendMessageA(box_, CB_SETEDITSEL, 0, MAKELPARAM(end, end));
      SetFocus(box_);
    }
    url_.clear();
    return S_OK;
  }

 private:
  HWND box_;
  std::string url_;
};

}  // namespace

bool CViewDrop::Register(HWND view, HWND siteTree, HWND urlBox, std::function<bool()> draggingOut) {
  // Lets Register be called again: the earlier targets are withdrawn before their pointers are
  // overwritten.
  Revoke();
  view_ = view;
  tree_ = siteTree;
  box_ = urlBox;
  draggingOut_ = std::move(draggingOut);
  viewTarget_ = new ViewTarget(this);
  bool ok = RegisterDragDrop(view, viewTarget_) == S_OK;
  if (box_) {
    boxTarget_ = new UrlBoxTarget(box_);
    // The call stands before `&& ok`, so the box is registered even when the view's registration
    // failed.
    ok = RegisterDragDrop(box_, boxTarget_) == S_OK && ok;
  }
  return ok;
}

void CViewDrop::Revoke() {
  if (viewTarget_) {
    // OLE gives up the target first, then this object's own reference is released.
    RevokeDragDrop(view_);
    viewTarget_->Release();
    viewTarget_ = nullptr;
  }
  if (boxTarget_) {
    RevokeDragDrop(box_);
    boxTarget_->Release();
    boxTarget_ = nullptr;
  }
}

void CViewDrop::DragSiteItem(HTREEITEM item) {
  if (!item || siteDrag_) return;
  // Set for the whole length of the drag: Over, Drop and the view target take their tree branch
  // while it is not null, and a second drag cannot start.
  siteDrag_ = item;
  // Other targets get what the copy command gives: the URL, or a folder's URLs by line.
  DragTextOut(SiteTreeCopyText(tree_, item), DROPEFFECT_COPY | DROPEFFECT_MOVE);
  siteDrag_ = nullptr;
  EndOver();
}

HTREEITEM CViewDrop::SiteTargetAt(POINT at) const {
  TVHITTESTINFO hit{};
  hit.pt = at;
  ScreenToClient(tree_, &hit.pt);
  RECT inside;
  GetClientRect(tree_, &inside);
  if (!PtInRect(&inside, hit.pt)) return nullptr;
  SendMessageA(tree_, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
  if (!hit.hItem) return nullptr;
  // The dragged item and whatever lies below it are refused, since a branch cannot be moved into
  // itself.
  if (hit.hItem == siteDrag_ || IsBelow(tree_, hit.hItem, siteDrag_)) return nullptr;
  return hit.hItem;
}

DWORD CViewDrop::Over(bool text, DWORD keys, POINT at, DWORD allowed) {
  if (siteDrag_) {
    HTREEITEM target = SiteTargetAt(at);
    // A null target removes the highlight, so moving off the items leaves none behind.
    SendMessageA(tree_, TVM_SELECTITEM, TVGN_DROPHILITE, reinterpret_cast<LPARAM>(target));
    if (!target) return DROPEFFECT_NONE;
    // Masked with what the source allows: Ctrl over a source that permits only moving yields no
    // effect.
    return allowed & ((keys & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE);
  }
  if (!text || (draggingOut_ && draggingOut_())) return DROPEFFECT_NONE;
  return TextEffect(allowed);
}

void CViewDrop::Drop(const std::string& text, DWORD keys, POINT at) {
  if (siteDrag_) {
    if (HTREEITEM target = SiteTargetAt(at)) DropInSiteTree(tree_, siteDrag_, target, (keys & MK_CONTROL) != 0);
    return;
  }
  AddUrlToSiteTree(tree_, text);
}

void CViewDrop::EndOver() {
  if (tree_) SendMessageA(tree_, TVM_SELECTITEM, TVGN_DROPHILITE, 0);
}

}  // namespace deepskiff
