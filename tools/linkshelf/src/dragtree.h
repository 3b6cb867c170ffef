// The editor's tree: the link collection with drag and drop. An item dragged with either button
// goes into the folder under the pointer or after the item there; Ctrl at the release copies it
// instead. A site's URL can be dragged out of the tree to other windows, and URL text or
// collection files dropped from other windows are added.
#pragma once

#include <vector>

#include "linkcollection/linkcollection.h"

struct IDataObject;
class CLinkDropTarget;

class CLinkTree : public CLinkCollection {
 public:
  static constexpr UINT kScrollTimer = 1, kOpenTimer = 2;
  static constexpr UINT kScrollMs = 200, kOpenMs = 1500;
  static constexpr int kScrollMargin = 15;
  static constexpr UINT kIntoCursor = 133, kAfterCursor = 134;

  ~CLinkTree() override;

  // Set by every completed move, copy or drop; the editor reads it as "modified".
  BOOL Moved() const { return moved_; }
  void ClearMoved() { moved_ = FALSE; }

  // The drag in progress, for the editor and the tests.
  BOOL Dragging() const { return dragging_; }
  HTREEITEM DragSource() const { return source_; }
  HTREEITEM DragTarget() const { return target_; }
  BOOL DropInto() const { return into_; }
  // The cursor the last pointer move chose: 133 into, 134 after, 0 the platform's "no".
  UINT DragCursorId() const { return cursorId_; }

  // Drag start as the tree reports it (TVN_BEGINDRAG, forwarded by the parent).
  void BeginItemDrag();
  // Takes URL text and collection files dropped from other windows (after Create).
  BOOL AcceptDrops();
  // What a drop from outside would add at `client`: the folder it goes into (null: refused).
  HTREEITEM DropFolderAt(CPoint client) const;
  // Adds what `data` holds under the folder at `client`; FALSE when it offers nothing usable.
  BOOL DropData(IDataObject* data, CPoint client);
  // Whether `data` offers one URL line or files.
  static BOOL Droppable(IDataObject* data);

 protected:
  friend class CLinkDropTarget;
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  void DragOver(CPoint client);
  void DragTimer(UINT id);
  void Release(CPoint client, BOOL copy);
  void Cancel();
  // Hides and ends the drag image and stops the drag's timers and capture.
  void StopDrag();
  BOOL MayDrop(BOOL copy) const;
  // The folder of the destination list that already has the source's name.
  BOOL NameTaken(BOOL copy) const;
  void MoveOrCopy(BOOL copy);
  // Copies `item` with its children to `parent` after `after`; a copy made for Ctrl gets
  // records of its own.
  HTREEITEM CopyBranch(HTREEITEM item, HTREEITEM parent, HTREEITEM after, BOOL ownRecords);
  // Cancels the drag within the tree and offers the site's URL to other windows.
  void DragUrlOut();
  void ShowCursor(UINT id);

  CPoint down_;
  BOOL rightArmed_ = FALSE;
  BOOL dragging_ = FALSE, dropVisible_ = FALSE, into_ = TRUE, moved_ = FALSE;
  BOOL draggingOut_ = FALSE;
  CImageList* image_ = nullptr;
  HTREEITEM source_ = nullptr, target_ = nullptr, hover_ = nullptr, selectAfter_ = nullptr;
  std::vector<HTREEITEM> expandAfter_;
  UINT cursorId_ = 0;
  CLinkDropTarget* dropTarget_ = nullptr;
};
