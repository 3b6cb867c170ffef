// Drag and drop of the collector through the layer's OLE drags: URLs dragged out of the site
// tree and the received panes, a site tree item dragged within the tree, and text dropped on the
// view (into the site tree) or on the URL box.
#pragma once

#include <functional>
#include <string>

#include "user/commctrl.h"
#include "win32/windows.h"

struct IDropTarget;

namespace deepskiff {

// Dropped text taken as one URL: trailing line ends and blanks go; false for anything else
// (empty, too long, several lines, control bytes, no crawl scheme at its start).
bool DroppedUrlText(const std::string& text, std::string* url);
// An OLE drag of `text` as plain text; the effect the drop took (DROPEFFECT_NONE when none).
DWORD DragTextOut(const std::string& text, DWORD effects);

// The received list's drag out: the left button arms it at its point (and captures the mouse);
// moving more than 8 pixels away with the button held starts a copy of `url()` once the
// pointer leaves a 10 by 10 rectangle around where it crossed. Releasing the button, or moving
// without it, ends the capture; no URL (no row selected) disarms.
class CListDragOut {
 public:
  CListDragOut() = default;
  CListDragOut(const CListDragOut&) = delete;
  CListDragOut& operator=(const CListDragOut&) = delete;
  ~CListDragOut();
  void Attach(HWND list, std::function<std::string()> url);
  bool Dragging() const { return dragging_; }

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  // True when the message was the drag's alone.
  bool OnMouse(UINT msg, WPARAM wParam, POINT at);
  void Detach();
  HWND list_ = nullptr;
  WNDPROC base_ = nullptr;
  std::function<std::string()> url_;
  bool armed_ = false, waiting_ = false, dragging_ = false;
  POINT downAt_{};
  RECT start_{};
};

// The view's and the URL box's drop targets. Text over the view goes into the site tree (a drag
// out of the received panes is refused there); a site tree item dragged by the tree itself is
// moved or copied (Ctrl) onto the item under the pointer; a URL dropped on the URL box becomes
// its text.
class CViewDrop {
 public:
  CViewDrop() = default;
  CViewDrop(const CViewDrop&) = delete;
  CViewDrop& operator=(const CViewDrop&) = delete;
  ~CViewDrop() { Revoke(); }
  bool Register(HWND view, HWND siteTree, HWND urlBox, std::function<bool()> draggingOut);
  void Revoke();
  // The tree's begin-drag of `item`: runs the drag; the item's text goes to other targets.
  void DragSiteItem(HTREEITEM item);
  bool DraggingSiteItem() const { return siteDrag_ != nullptr; }

  // The view target's side (screen points, MK_ keys, the effects the source allows).
  DWORD Over(bool text, DWORD keys, POINT at, DWORD allowed);
  void Drop(const std::string& text, DWORD keys, POINT at);
  void EndOver();

 private:
  HTREEITEM SiteTargetAt(POINT at) const;
  HWND view_ = nullptr, tree_ = nullptr, box_ = nullptr;
  IDropTarget *viewTarget_ = nullptr, *boxTarget_ = nullptr;
  std::function<bool()> draggingOut_;
  HTREEITEM siteDrag_ = nullptr;
};

}  // namespace deepskiff
