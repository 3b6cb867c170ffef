// The one-step editing history and the private clipboard store: both keep a subtree as a flat
// list of entries that can be replayed.
#include <cstring>

#include "linkcollection/linkcollection.h"
#include "user/clipboard.h"
#include "user/dialogs.h"
#include "win32/globalmem.h"
#include "win32/owned.h"

namespace {
const char kSameName[] = "すでに同名のフォルダが登録されています。";
}

// Called after a rebuild with the handle that was first visible before it, so that an undo or a
// paste does not scroll the view.
void CLinkCollection::KeepFirstVisible(HTREEITEM item) {
  // An item gone with the edit is refused by the tree, which then keeps its own position.
  if (item) SelectSetFirstVisible(item);
}

// Appends one subtree to out in the order Replay reads it. A folder F holding the site s becomes
// F, DOWN, s, UP, and an empty folder still gets its DOWN and UP. The list is not cleared here, so
// a caller that wants a fresh one empties it first.
void CLinkCollection::Snapshot(HTREEITEM item, std::vector<CLinkEntry>& out, std::vector<CString>* texts) const {
  if (!item) return;
  CLinkEntry entry;
  entry.name = GetItemText(item);
  if (IsFolder(item)) {
    entry.kind = GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED ? ENTRY_FOLDER_OPEN : ENTRY_FOLDER_CLOSED;
    out.push_back(entry);
    if (texts) texts->push_back(entry.name);
    CLinkEntry down, up;
    down.kind = ENTRY_DOWN;
    up.kind = ENTRY_UP;
    out.push_back(down);
    for (HTREEITEM c = GetChildItem(item); c; c = GetNextSiblingItem(c)) Snapshot(c, out, texts);
    out.push_back(up);
    return;
  }
  entry.kind = ENTRY_SITE;
  if (const CSiteInfo* r = SiteRecord(item)) {
    entry.url = r->url;
    entry.summary = r->summary;
    entry.level = r->level;
    entry.sameSite = r->sameSite;
    entry.parent = r->parent;
  }
  out.push_back(entry);
  if (texts) texts->push_back(entry.url);
}

// Undo looks at history_ first, so emptying it is enough to disable undo whatever operation_ and
// historyItem_ still hold. It has to run before a new list is filled, because a leftover entry
// would become the head of the next replay.
void CLinkCollection::ClearHistory() {
  history_.clear();
  moveMarker_ = nullptr;
}

// Stores a single entry with no DOWN and UP, which describes an item without children; Paste takes
// a Snapshot because its item may carry a subtree. A folder is noted as open, so a redo expands
// it.
void CLinkCollection::RecordInsertion(HTREEITEM item) {
  ClearHistory();
  operation_ = UNDO_INSERTED;
  historyItem_ = item;
  firstChild_ = FALSE;
  CLinkEntry entry;
  entry.name = GetItemText(item);
  if (IsFolder(item)) {
    entry.kind = ENTRY_FOLDER_OPEN;
  } else if (const CSiteInfo* r = SiteRecord(item)) {
    entry.kind = ENTRY_SITE;
    entry.url = r->url;
    entry.summary = r->summary;
    entry.level = r->level;
    entry.sameSite = r->sameSite;
    entry.parent = r->parent;
  }
  history_.push_back(entry);
}

void CLinkCollection::RecordChange(HTREEITEM item, const CLinkEntry& old) {
  ClearHistory();
  operation_ = UNDO_CHANGED;
  historyItem_ = item;
  firstChild_ = FALSE;
  history_.push_back(old);
}

// Describes a place by a neighbour that outlives the item: the previous sibling or, for a first
// child, the parent with firstChild set. The item must still be in the tree.
void CLinkCollection::NoteAnchor(HTREEITEM item, HTREEITEM* anchor, BOOL* firstChild) const {
  *anchor = GetPrevSiblingItem(item);
  *firstChild = FALSE;
  if (!*anchor) {
    *anchor = GetParentItem(item);
    *firstChild = TRUE;
  }
}

void CLinkCollection::RecordDeletion(HTREEITEM item) {
  ClearHistory();
  operation_ = UNDO_DELETED;
  NoteAnchor(item, &historyItem_, &firstChild_);
  Snapshot(item, history_);
}

// Rebuilds a Snapshot list at a place given as by NoteAnchor. Sites get newly appended records and
// items get new handles, so a caller that tracks the item must take over the returned one. Null
// comes back for an empty list, a null anchor or a head that cannot be inserted.
HTREEITEM CLinkCollection::Replay(const std::vector<CLinkEntry>& entries, HTREEITEM anchor, BOOL firstChild) {
  if (entries.empty() || !anchor) return nullptr;
  auto place = [&](HTREEITEM parent, HTREEITEM after, const CLinkEntry& e) -> HTREEITEM {
    if (e.kind == ENTRY_SITE) {
      CSiteInfo info;
      info.url = e.url;
      info.summary = e.summary;
      info.level = e.level;
      info.sameSite = e.sameSite;
      info.parent = e.parent;
      return InsertAt(parent, after, e.name, FALSE, AppendRecord(info));
    }
    HTREEITEM folder = InsertAt(parent, after, e.name, TRUE, -1);
    if (folder && e.kind == ENTRY_FOLDER_OPEN) expand_.push_back(folder);
    return folder;
  };
  const CLinkEntry& head = entries[0];
  HTREEITEM placed = firstChild ? place(anchor, TVI_FIRST, head) : place(GetParentItem(anchor), anchor, head);
  if (!placed) return nullptr;
  SelectItem(placed);
  // For F, DOWN, s, UP the head F starts as both parent and last; DOWN keeps F as parent, s goes
  // under it, and UP steps to F's parent.
  HTREEITEM parent = placed, last = placed;
  for (size_t i = 1; i < entries.size(); ++i) {
    const CLinkEntry& e = entries[i];
    switch (e.kind) {
      case ENTRY_FOLDER_OPEN:
      case ENTRY_FOLDER_CLOSED:
        if (!e.name.IsEmpty()) {
          if (HTREEITEM f = InsertAt(parent, TVI_LAST, e.name, TRUE, -1)) {
            last = f;
            if (e.kind == ENTRY_FOLDER_OPEN) expand_.push_back(f);
          }
        }
        break;
      case ENTRY_SITE:
        if (HTREEITEM s = AddReadSite(parent, e.name, e.url)) {
          // AddReadSite fills in defaults of its own, so the stored values are written over them.
          int index = static_cast<int>(GetItemData(s));
          SetRecordLevel(index, e.level);
          SetRecordSameSite(index, e.sameSite);
          SetRecordParent(index, e.parent);
          if (!e.summary.IsEmpty()) SetRecordSummary(index, e.summary);
          last = s;
        }
        break;
      case ENTRY_DOWN:
        parent = last;
        break;
      case ENTRY_UP:
        if (parent != placed || GetParentItem(parent)) parent = GetParentItem(parent);
        if (!parent) parent = placed;
        break;
      default:
        break;
    }
  }
  ExpandPending();
  return placed;
}

// A successful call turns the record round, so the next one redoes what it undid: an insertion
// becomes a deletion, a deletion an insertion, and a change swaps values.
void CLinkCollection::Undo() {
  if (history_.empty()) return;
  switch (operation_) {
    case UNDO_INSERTED: {
      if (!historyItem_) return;
      HTREEITEM anchor;
      BOOL first;
      NoteAnchor(historyItem_, &anchor, &first);
      Redraw(FALSE);
      DeleteItem(historyItem_);
      if (anchor) SelectItem(anchor);
      Redraw(TRUE);
      operation_ = UNDO_DELETED;
      historyItem_ = anchor;
      firstChild_ = first;
      break;
    }
    case UNDO_DELETED: {
      Redraw(FALSE);
      HTREEITEM scroll = GetFirstVisibleItem();
      HTREEITEM markerAnchor = nullptr;
      BOOL markerFirst = FALSE;
      // With a marker set this is a move: the item sits at moveMarker_ and its old place is
      // historyItem_. The marker's place is noted, the marker deleted and the list replayed at the
      // old place. Then the two places trade roles and the operation stays UNDO_DELETED, so the
      // next call moves the item back.
      bool moved = moveMarker_ != nullptr;
      if (moved) {
        NoteAnchor(moveMarker_, &markerAnchor, &markerFirst);
        DeleteItem(moveMarker_);
      }
      HTREEITEM placed = Replay(history_, historyItem_, firstChild_);
      KeepFirstVisible(scroll);
      Redraw(TRUE);
      if (!placed) return;
      if (moved) {
        moveMarker_ = placed;
        historyItem_ = markerAnchor;
        firstChild_ = markerFirst;
      } else {
        operation_ = UNDO_INSERTED;
        historyItem_ = placed;
      }
      break;
    }
    case UNDO_CHANGED: {
      if (!historyItem_) return;
      CLinkEntry now;
      now.name = GetItemText(historyItem_);
      const CLinkEntry& old = history_[0];
      if (IsFolder(historyItem_)) {
        now.kind = ENTRY_FOLDER_OPEN;
        SetItemText(historyItem_, old.name);
      } else {
        now.kind = ENTRY_SITE;
        int index = static_cast<int>(GetItemData(historyItem_));
        CSiteInfo current;
        GetRecord(index, current);
        now.url = current.url;
        now.summary = current.summary;
        now.level = current.level;
        now.sameSite = current.sameSite;
        now.parent = current.parent;
        SetItemText(historyItem_, old.name);
        CSiteInfo info;
        info.url = old.url;
        info.summary = old.summary;
        info.level = old.level;
        info.sameSite = old.sameSite;
        info.parent = old.parent;
        SetRecord(index, info);
      }
      SelectItem(historyItem_);
      // old refers to this very entry, so it is overwritten only after its values are in the tree.
      history_[0] = now;
      break;
    }
    default:
      break;
  }
}

// Fills the private entries that Paste uses and offers plain text to other programs: a folder F
// with one site gives F, a tab, the site's URL and a tab.
void CLinkCollection::Copy() {
  HTREEITEM selected = GetSelectedItem();
  if (!selected) return;
  clipEntries_.clear();
  clipTexts_.clear();
  Snapshot(selected, clipEntries_, &clipTexts_);
  std::string text;
  for (const CString& t : clipTexts_) text += std::string(static_cast<LPCSTR>(t)) + "\t";
  pel::win32::UniqueGlobal block(GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, text.size() + 1));
  {
    // The guard's scope ends before SetClipboardData, because a block has to be unlocked when it
    // is handed over.
    pel::win32::GlobalLockGuard lock(block.get());
    if (!lock) return;
    memcpy(lock.get(), text.c_str(), text.size() + 1);
  }
  if (!OpenClipboard(GetSafeHwnd())) return;
  EmptyClipboard();
  if (SetClipboardData(CF_TEXT, block.get())) block.release();  // the clipboard's now
  CloseClipboard();
}

void CLinkCollection::Cut() {
  HTREEITEM selected = GetSelectedItem();
  if (!selected) return;
  Copy();
  DeleteLinkItem(selected);
}

// The clipboard is asked only whether it holds text, not whose; what gets pasted is clipEntries_.
// With the root selected a site is turned down and a folder accepted.
BOOL CLinkCollection::CanPaste() const {
  if (!IsClipboardFormatAvailable(CF_TEXT) || clipEntries_.empty()) return FALSE;
  HTREEITEM selected = GetSelectedItem();
  if (!selected) return FALSE;
  return !(selected == GetRootItem() && clipEntries_[0].kind == ENTRY_SITE);
}

void CLinkCollection::Refuse() {
  ::MessageBoxA(GetSafeHwnd(), kSameName, nullptr, MB_OK | MB_ICONEXCLAMATION);
  SetFocus();
}

BOOL CLinkCollection::Paste() {
  if (!CanPaste()) return FALSE;
  HTREEITEM selected = GetSelectedItem();
  Redraw(FALSE);
  HTREEITEM scroll = GetFirstVisibleItem();
  if (HasFolderNamed(selected, clipEntries_[0].name)) {
    KeepFirstVisible(scroll);
    Redraw(TRUE);
    Refuse();
    return FALSE;
  }
  // Goes into a selected folder as its first child, or right behind a selected site.
  HTREEITEM placed = IsFolder(selected) ? Replay(clipEntries_, selected, TRUE) : Replay(clipEntries_, selected, FALSE);
  KeepFirstVisible(scroll);
  Redraw(TRUE);
  if (!placed) return FALSE;
  ClearHistory();
  // The history takes the whole pasted subtree, read back from the tree, so that a redo restores
  // its contents too.
  Snapshot(placed, history_);
  operation_ = UNDO_INSERTED;
  historyItem_ = placed;
  firstChild_ = FALSE;
  return TRUE;
}
