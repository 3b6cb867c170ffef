// The tree view: items under items, expanded and collapsed with expansion notifications
// (TVN_ITEMEXPANDING may refuse; a program's TVM_EXPAND asks only until the item has been
// expanded once, as the parents that fill children on demand rely on), one selected item
// (TVN_SELCHANGING / TVN_SELCHANGED), texts asked of the parent on demand, and a drag start
// (TVN_BEGINDRAG). The vertical scroll bar is a "ScrollBar" child that reports to the tree.
#include <algorithm>
#include <memory>
#include <set>
#include <unordered_set>
#include <string>
#include <vector>

#include "common.h"
#include "dragimage.h"
#include "user/commctrl.h"
#include "win32/strings.h"

namespace {

// A TVM_* message or input event enters through TreeProc, which hands the tree's own messages to
// TreeMessage. Handlers change one Tree struct: linked Node items under a hidden root, the set of
// live handles, and the count of shown rows. A handle is the Node's address, so it is looked up in
// the live set before use. Changes that move rows end in Redraw, which clamps the scroll position
// and updates the bar before repainting. Notifications let the parent change the tree in the
// middle of an operation, so several paths check again afterwards that an item still exists.
constexpr int kBarWidth = 16;

struct Node;
struct ByText {
  bool operator()(const Node* a, const Node* b) const;
};
using Index = std::multiset<Node*, ByText>;

// Siblings are a doubly linked list, so inserting anywhere and deleting cost the same for the
// ten-thousandth child as for the first.
struct Node {
  Node* parent = nullptr;
  Node *first = nullptr, *last = nullptr, *prev = nullptr, *next = nullptr;
  // Children nondecreasing by their stored texts with none asked of the parent: a sorted insert
  // may then search `index` instead of walking, with the same answer and no notification lost.
  bool ordered = true;
  // Built by the first sorted insert that doesn't belong at the end, and dropped as soon as
  // `ordered` turns false. While it exists it holds each linked child, keyed by the stored text.
  std::unique_ptr<Index> index;
  // Meaningful only while the parent's `index` exists; it lets Unlink and SetItem erase exactly
  // this node rather than a sibling with an equal text.
  Index::iterator inIndex;
  bool textCallback = false;
  std::string text;
  int image = 0, selImage = 0, cChildren = 0;
  // Once set, `cChildren` decides whether the item counts as having children, whatever is really
  // linked below it.
  bool childrenSet = false;
  LPARAM lParam = 0;
  UINT state = 0;
};

bool ByText::operator()(const Node* a, const Node* b) const { return lstrcmpiA(a->text.c_str(), b->text.c_str()) < 0; }

// A copy of the child pointers, so that callers can unlink, delete or relink children while they
// loop.
std::vector<Node*> Children(const Node* n) {
  std::vector<Node*> out;
  for (Node* c = n->first; c; c = c->next) out.push_back(c);
  return out;
}

// Puts `n` behind `after`, or at the front when `after` is null. At either end of the list the
// parent's `first` or `last` takes the place of the missing neighbour's link. The index and the
// row count are left to the caller.
void Link(Node* parent, Node* n, Node* after) {
  n->parent = parent;
  n->prev = after;
  n->next = after ? after->next : parent->first;
  (n->prev ? n->prev->next : parent->first) = n;
  (n->next ? n->next->prev : parent->last) = n;
}

void Unlink(Node* n) {
  Node* p = n->parent;
  (n->prev ? n->prev->next : p->first) = n->next;
  (n->next ? n->next->prev : p->last) = n->prev;
  n->prev = n->next = nullptr;
  // Erasing through the iterator compares no texts, and must happen before the node is deleted, or
  // the index would keep a dangling pointer.
  if (p->index) p->index->erase(n->inIndex);
  // A parent without children is trivially ordered, so a list that had lost its order gets the
  // fast sorted insert back once it has been emptied.
  if (!p->first) p->ordered = true, p->index.reset();
}

// A null neighbour counts as in order, which covers both ends of the list and an empty list.
bool InOrder(const Node* a, const Node* b) { return !a || !b || lstrcmpiA(a->text.c_str(), b->text.c_str()) <= 0; }

// After `n` took its place among its siblings (or changed its text).
void KeepOrder(Node* n) {
  Node* p = n->parent;
  if (!p->ordered) return;
  // Only the two neighbours need checking, since the rest of the list was already in order. With
  // "a", "c", placing "d" between them fails on "d" against "c", and the parent then stays
  // unordered until it is emptied or sorted.
  if (n->textCallback || !InOrder(n->prev, n) || !InOrder(n, n->next)) {
    p->ordered = false;
    p->index.reset();
  } else if (p->index) {
    // Adds the node anew, so a node that was already in the index has to be erased first, as
    // SetItem does.
    n->inIndex = p->index->insert(n);
  }
}

// State of one tree window. `root` is never shown and isn't in `live`, so no handle resolves to
// it; top-level items are its children.
struct Tree {
  Node root;
  // Handles given out that still name an item. Membership is tested by pointer value alone, so a
  // stale handle can be turned down without reading the memory it points to. Its size is also the
  // item count.
  std::unordered_set<Node*> live;
  // Rows shown (items whose ancestors are all expanded), kept as items come and go.
  int rows = 0;
  Node* caret = nullptr;
  Node* drop = nullptr;
  int top = 0;  // first visible row
  int indent = 19;
  HIMAGELIST normal = nullptr, stateList = nullptr;
  HFONT font = nullptr;
  bool focused = false;
  HWND bar = nullptr;
  bool dragArmed = false;
  POINT downAt{};
  // Item under the last press on an icon or label. Remove clears it along with `dragArmed`, so
  // neither a drag nor a click is reported for a deleted item.
  Node* downNode = nullptr;
};

DWORD Style(HWND hwnd) { return GetWindowLongA(hwnd, GWL_STYLE); }
HTREEITEM H(Node* n) { return reinterpret_cast<HTREEITEM>(n); }

// Turns a handle from a message into a node, or null if it isn't live. The root is not found this
// way, so callers that accept TVI_ROOT test for it first.
Node* Of(Tree* t, HTREEITEM h) {
  auto* n = reinterpret_cast<Node*>(h);
  return t->live.count(n) ? n : nullptr;
}

// An explicit count wins over the links, so an item can show a button and be expanded before its
// children have been inserted.
bool HasChildren(const Node* n) { return n->childrenSet ? n->cChildren != 0 : n->first != nullptr; }
bool Expanded(const Node* n) { return n->state & TVIS_EXPANDED; }

// Depth without the hidden root: 0 for a top-level item, 1 for its child.
int Level(const Node* n) {
  int l = 0;
  for (const Node* p = n->parent; p && p->parent; p = p->parent) ++l;
  return l;
}

// Rows in display order: items whose ancestors are all expanded.
void Flatten(const Node* n, std::vector<Node*>* out) {
  for (Node* c = n->first; c; c = c->next) {
    out->push_back(c);
    if (Expanded(c)) Flatten(c, out);
  }
}

// Rows under `n` while it is expanded.
int RowsUnder(const Node* n) {
  int rows = 0;
  for (const Node* c = n->first; c; c = c->next) rows += 1 + (Expanded(c) ? RowsUnder(c) : 0);
  return rows;
}

// Whether `n` has a row: every ancestor is expanded.
bool Reachable(const Tree* t, const Node* n) {
  // The root carries no expanded flag, so the walk has to stop before testing it.
  for (const Node* p = n->parent; p && p != &t->root; p = p->parent)
    if (!Expanded(p)) return false;
  return true;
}

// Keeps `rows` in step with the flag, so the flag should not be flipped without it on an item that
// may have children. Under a collapsed ancestor only the flag changes; the rows are added when
// that ancestor opens.
void SetExpanded(Tree* t, Node* n, bool open) {
  if (open == Expanded(n)) return;
  if (Reachable(t, n)) t->rows += open ? RowsUnder(n) : -RowsUnder(n);
  if (open) n->state |= TVIS_EXPANDED;
  else n->state &= ~TVIS_EXPANDED;
}

std::vector<Node*> Rows(Tree* t) {
  std::vector<Node*> rows;
  Flatten(&t->root, &rows);
  return rows;
}

// Position in display order, or -1 when an ancestor is collapsed. It builds the whole row list, so
// the cost grows with the number of rows shown.
int RowOf(Tree* t, const Node* n) {
  auto rows = Rows(t);
  auto it = std::find(rows.begin(), rows.end(), n);
  return it == rows.end() ? -1 : static_cast<int>(it - rows.begin());
}

// The taller of text and icon, plus spacing: a font height of 13 gives 16, and a 16 pixel icon
// raises that to 17.
int RowHeight(Tree* t) {
  int h = pel::ctl::FontHeight(t->font) + 3;
  int cx, cy;
  if (t->normal && ImageList_GetIconSize(t->normal, &cx, &cy)) h = std::max(h, cy + 1);
  return h;
}

// Counts whole rows only: 100 pixels at 19 per row give 5. It is at least 1, so a tiny window
// still pages and scrolls by a row.
int PerPage(HWND hwnd, Tree* t) {
  RECT r;
  GetClientRect(hwnd, &r);
  return std::max(1, static_cast<int>(r.bottom) / std::max(1, RowHeight(t)));
}

void UpdateBar(HWND hwnd, Tree* t) {
  if (!t->bar) return;
  int rows = t->rows, page = PerPage(hwnd, t);
  // Pulls `top` back after rows vanish or the window grows: with 30 rows and a page of 10 it can
  // be at most 20.
  t->top = std::clamp(t->top, 0, std::max(0, rows - page));
  bool need = rows > page;
  RECT r;
  GetClientRect(hwnd, &r);
  if (need != (IsWindowVisible(t->bar) != FALSE)) ShowWindow(t->bar, need ? SW_SHOWNA : SW_HIDE);
  MoveWindow(t->bar, r.right - kBarWidth, 0, kBarWidth, r.bottom, FALSE);
  // The range ends at the last row's index, not at the row count: 30 rows give 0 to 29, and with a
  // page of 10 the thumb then stops at 20, matching the clamp above.
  SCROLLINFO si{sizeof si, SIF_ALL, 0, std::max(0, rows - 1), static_cast<UINT>(page), t->top, 0};
  SetScrollInfo(t->bar, SB_CTL, &si, TRUE);
  // Stores the same numbers on the tree window itself, without drawing.
  SetScrollInfo(hwnd, SB_VERT, &si, FALSE);
}

void Redraw(HWND hwnd, Tree* t) {
  UpdateBar(hwnd, t);
  InvalidateRect(hwnd, nullptr, TRUE);
}

void Describe(Node* n, TVITEMA* out) {
  out->mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  out->hItem = H(n);
  if (!n) return;
  out->state = n->state;
  out->stateMask = 0xFFFF;
  out->lParam = n->lParam;
  out->iImage = n->image;
  out->iSelectedImage = n->selImage;
}

// Returns the parent's answer; for the "-ING" codes a nonzero answer refuses the change. The
// parent may insert or delete items before this returns, so node pointers held across the call can
// go stale.
LRESULT TreeNote(HWND hwnd, UINT code, UINT action, Node* oldNode, Node* newNode, POINT at = {}) {
  NMTREEVIEWA n{};
  n.action = action;
  Describe(oldNode, &n.itemOld);
  Describe(newNode, &n.itemNew);
  n.ptDrag = at;
  return pel::ctl::SendNotify(hwnd, code, &n.hdr);
}

// Gives the stored text, or asks the parent each time for a callback item; the answer isn't kept
// in the node.
std::string TextOf(HWND hwnd, Node* n) {
  if (!n->textCallback) return n->text;
  char buf[264] = {};
  NMTVDISPINFOA d{};
  d.item.mask = TVIF_TEXT;
  d.item.hItem = H(n);
  d.item.pszText = buf;
  d.item.cchTextMax = 260;
  d.item.lParam = n->lParam;
  pel::ctl::SendNotify(hwnd, TVN_GETDISPINFOA, &d.hdr);
  // The parent may fill `buf` or point `pszText` at its own string, so the pointer is read back
  // and copied before `buf` goes away. A null pointer becomes an empty text.
  return d.item.pszText ? std::string(d.item.pszText) : std::string();
}

// Opens collapsed ancestors without asking or telling the parent, then scrolls as little as
// needed.
void EnsureVisible(HWND hwnd, Tree* t, Node* n) {
  bool changed = false;
  // Ancestors are opened first because RowOf finds no row for an item under a collapsed one.
  for (Node* p = n->parent; p && p != &t->root; p = p->parent)
    if (!Expanded(p)) SetExpanded(t, p, true), p->state |= TVIS_EXPANDEDONCE, changed = true;
  int row = RowOf(t, n), page = PerPage(hwnd, t);
  if (row >= 0 && row < t->top) t->top = row, changed = true;
  else if (row >= t->top + page) t->top = row - page + 1, changed = true;
  if (changed) Redraw(hwnd, t);
}

// Moves the caret, with null clearing it. True means that `n` is the caret, including when it
// already was and nothing was sent; false means that the parent refused and nothing changed.
bool Select(HWND hwnd, Tree* t, Node* n, UINT action) {
  if (n == t->caret) return true;
  if (TreeNote(hwnd, TVN_SELCHANGINGA, action, t->caret, n)) return false;
  // Read only after the notification, since the parent may have deleted the old caret, in which
  // case Remove has set it to null.
  Node* old = t->caret;
  if (old && t->live.count(old)) old->state &= ~TVIS_SELECTED;
  t->caret = n;
  if (n) n->state |= TVIS_SELECTED, EnsureVisible(hwnd, t, n);
  InvalidateRect(hwnd, nullptr, TRUE);
  TreeNote(hwnd, TVN_SELCHANGEDA, action, old && t->live.count(old) ? old : nullptr, n);
  return true;
}

// Expands or collapses; `ask` sends the expansion notifications, which may refuse.
bool Expand(HWND hwnd, Tree* t, Node* n, UINT code, bool ask) {
  // TVE_TOGGLE is the collapse and expand bits together, so the mask isolates the action and
  // leaves TVE_COLLAPSERESET out of `how`.
  UINT how = code & TVE_TOGGLE;
  if (how == TVE_TOGGLE) how = Expanded(n) ? TVE_COLLAPSE : TVE_EXPAND;
  bool open = how == TVE_EXPAND;
  // An item already in the wanted state is left alone, except that a collapse with reset still has
  // children to delete when the item is already collapsed.
  if (open == Expanded(n) && !(code & TVE_COLLAPSERESET)) return false;
  if (open && !HasChildren(n)) return false;  // nothing to show
  if (ask && TreeNote(hwnd, TVN_ITEMEXPANDINGA, how, nullptr, n)) return false;
  // The parent may have deleted the item while answering.
  if (!t->live.count(n)) return false;
  SetExpanded(t, n, open);
  if (open) n->state |= TVIS_EXPANDEDONCE;
  if (!open && (code & TVE_COLLAPSERESET)) {
    // Clearing the flag makes the next TVM_EXPAND ask the parent again, which gives it the chance
    // to refill the children deleted below.
    n->state &= ~TVIS_EXPANDEDONCE;
    std::vector<Node*> kids = Children(n);
    // Going through the message looks each handle up again, so a child that the parent removed
    // during an earlier delete notification is passed over.
    for (Node* c : kids) SendMessageA(hwnd, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(H(c)));
  }
  // A caret hidden under a collapsed item moves up to it.
  if (!open && t->caret)
    for (Node* p = t->caret->parent; p; p = p->parent)
      if (p == n) {
        Select(hwnd, t, n, TVC_UNKNOWN);
        break;
      }
  Redraw(hwnd, t);
  if (ask && t->live.count(n)) TreeNote(hwnd, TVN_ITEMEXPANDEDA, how, nullptr, n);
  return true;
}

// Deletes `n` and all below it, children first, with a notification for each item while it is
// still linked. Given the root, it empties the tree and keeps the root itself.
void Remove(HWND hwnd, Tree* t, Node* n) {
  std::vector<Node*> kids = Children(n);
  for (Node* c : kids) Remove(hwnd, t, c);
  if (n == &t->root) return;
  TreeNote(hwnd, TVN_DELETEITEMA, 0, n, nullptr);
  // The children have already taken their own rows off the count, so this normally removes just
  // the item's own row.
  if (Reachable(t, n)) t->rows -= 1 + (Expanded(n) ? RowsUnder(n) : 0);
  Unlink(n);
  if (t->caret == n) t->caret = nullptr;
  if (t->drop == n) t->drop = nullptr;
  if (t->downNode == n) t->downNode = nullptr, t->dragArmed = false;
  t->live.erase(n);
  delete n;
}

// The sibling a sorted insert goes after: past every sibling whose text is not greater.
Node* SortedPlace(HWND hwnd, Node* parent, Node* n) {
  if (parent->ordered) {
    if (InOrder(parent->last, n)) return parent->last;  // the common case: added in order
    if (!parent->index) {
      parent->index = std::make_unique<Index>();
      // The list is already in order, so hinting at the end makes each insertion cheap and keeps
      // equal texts in list order.
      for (Node* c = parent->first; c; c = c->next) c->inIndex = parent->index->insert(parent->index->end(), c);
    }
    // First sibling with a greater text; the new item goes behind the one before it. Adding "d" to
    // "a", "c", "e" finds "e" and returns "c"; if the first sibling is already greater, the result
    // is null, meaning the front.
    auto above = parent->index->upper_bound(n);
    return above == parent->index->end() ? parent->last : (*above)->prev;
  }
  Node* after = nullptr;
  // Without a known order it walks from the front and stops at the first greater text, asking the
  // parent for callback texts on the way.
  for (Node* c = parent->first; c && lstrcmpiA(TextOf(hwnd, c).c_str(), n->text.c_str()) <= 0; c = c->next) after = c;
  return after;
}

// Creates an item and returns it, or null when the parent handle isn't live. Fields missing from
// the mask keep the Node defaults.
Node* Insert(HWND hwnd, Tree* t, const TVINSERTSTRUCTA* in) {
  if (!in) return nullptr;
  Node* parent = (!in->hParent || in->hParent == TVI_ROOT) ? &t->root : Of(t, in->hParent);
  if (!parent) return nullptr;
  auto* n = new Node;
  const TVITEMA& it = in->item;
  n->parent = parent;
  if (it.mask & TVIF_TEXT) {
    // LPSTR_TEXTCALLBACKA is a marker rather than a string, so it must be recognised before the
    // pointer is read as text.
    n->textCallback = it.pszText == LPSTR_TEXTCALLBACKA;
    if (!n->textCallback && it.pszText) n->text = it.pszText;
  }
  if (it.mask & TVIF_IMAGE) n->image = it.iImage;
  if (it.mask & TVIF_SELECTEDIMAGE) n->selImage = it.iSelectedImage;
  if (it.mask & TVIF_PARAM) n->lParam = it.lParam;
  // The selected bit is dropped because only Select may set it, together with `caret`.
  if (it.mask & TVIF_STATE) n->state = it.state & it.stateMask & ~TVIS_SELECTED;
  if (it.mask & TVIF_CHILDREN) n->cChildren = it.cChildren, n->childrenSet = true;
  // The fallback position: a null or unknown `hInsertAfter`, or one under another parent, adds the
  // item at the end.
  Node* after = parent->last;
  if (in->hInsertAfter == TVI_FIRST) {
    after = nullptr;
  } else if (in->hInsertAfter == TVI_SORT) {
    after = SortedPlace(hwnd, parent, n);
  } else if (in->hInsertAfter && in->hInsertAfter != TVI_LAST) {
    Node* given = Of(t, in->hInsertAfter);
    if (given && given->parent == parent) after = given;
  }
  Link(parent, n, after);
  KeepOrder(n);
  t->live.insert(n);
  // A new item has no children yet, so it adds exactly one row, or none under a collapsed
  // ancestor.
  if (Reachable(t, n)) ++t->rows;
  Redraw(hwnd, t);
  return n;
}

Node* Next(Tree* t, Node* n, UINT code) {
  switch (code) {
    case TVGN_ROOT:
      return t->root.first;
    case TVGN_CARET:
      return t->caret;
    case TVGN_DROPHILITE:
      return t->drop;
    case TVGN_FIRSTVISIBLE: {
      auto rows = Rows(t);
      return t->top < static_cast<int>(rows.size()) ? rows[t->top] : nullptr;
    }
  }
  // The codes above need no starting item; those below do.
  if (!n) return nullptr;
  switch (code) {
    case TVGN_NEXT:
      return n->next;
    case TVGN_PREVIOUS:
      return n->prev;
    case TVGN_PARENT:
      // Hides the root from programs: a top-level item has no parent.
      return n->parent == &t->root ? nullptr : n->parent;
    case TVGN_CHILD:
      return n->first;
    // Walked through the links rather than the rows, so stepping through every row stays linear.
    case TVGN_NEXTVISIBLE:
      if (!Reachable(t, n)) return nullptr;
      if (Expanded(n) && n->first) return n->first;
      // Climbs until some ancestor has a following sibling. From the last child of A this leads to
      // A, then to the B after it.
      for (; n != &t->root; n = n->parent)
        if (n->next) return n->next;
      return nullptr;
    case TVGN_PREVIOUSVISIBLE:
      if (!Reachable(t, n)) return nullptr;
      if (!n->prev) return n->parent == &t->root ? nullptr : n->parent;
      // The row above is the deepest last item shown under the previous sibling: with A expanded
      // over a1 and a2, the row above B is a2, not A.
      for (n = n->prev; Expanded(n) && n->last;) n = n->last;
      return n;
  }
  return nullptr;
}

struct Parts {
  RECT row, button, icon, label;
};

// Works out one row's rectangles in client coordinates for both Paint and HitTest, so what is
// drawn and what is hit agree. `measure` must have the tree's font selected, or the label width
// will be wrong. A callback item is asked for its text here.
Parts Measure(HWND hwnd, Tree* t, Node* n, int row, HDC measure) {
  RECT r;
  GetClientRect(hwnd, &r);
  int h = RowHeight(t), y = (row - t->top) * h;
  bool atRoot = Style(hwnd) & (TVS_LINESATROOT);
  // With an indent of 19, a top-level item starts at 2, or at 21 with TVS_LINESATROOT. The button
  // sits in the indent column to the left of this, so without that style a top-level button falls
  // outside the window.
  int x = (Level(n) + (atRoot ? 1 : 0)) * t->indent + 2;
  Parts p{};
  p.row = RECT{0, y, r.right, y + h};
  p.button = RECT{x - t->indent + (t->indent - 9) / 2, y + (h - 9) / 2, x - t->indent + (t->indent - 9) / 2 + 9, y + (h - 9) / 2 + 9};
  int cx = 0, cy = 0;
  if (t->normal) ImageList_GetIconSize(t->normal, &cx, &cy);
  p.icon = RECT{x, y + (h - cy) / 2, x + cx, y + (h - cy) / 2 + cy};
  // Without an image list the icon is empty and the label starts right at `x`.
  int lx = x + (cx ? cx + 3 : 0);
  std::string text = TextOf(hwnd, n);
  SIZE sz{};
  GetTextExtentPoint32A(measure, text.c_str(), static_cast<int>(text.size()), &sz);
  p.label = RECT{lx, y, lx + sz.cx + 4, y + h};
  return p;
}

template <class F>
void WithMeasureDC(Tree* t, F f) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, pel::ctl::FontOr(t->font));
  f(dc);
  SelectObject(dc, old);
  DeleteDC(dc);
}

void Paint(HWND hwnd, Tree* t, HDC dc) {
  RECT r;
  GetClientRect(hwnd, &r);
  HBRUSH ground = pel::ctl::ControlBrush(hwnd, dc, WM_CTLCOLOREDIT, COLOR_WINDOW);
  FillRect(dc, &r, ground);
  HGDIOBJ old = SelectObject(dc, pel::ctl::FontOr(t->font));
  SetBkMode(dc, TRANSPARENT);
  auto rows = Rows(t);
  int page = PerPage(hwnd, t);
  // Goes one row past the page, so a partly visible row at the bottom is drawn too.
  for (int i = t->top; i < static_cast<int>(rows.size()) && i <= t->top + page; ++i) {
    Node* n = rows[i];
    Parts p = Measure(hwnd, t, n, i, dc);
    bool buttons = Style(hwnd) & TVS_HASBUTTONS;
    bool showButton = buttons && HasChildren(n) && (n->parent != &t->root || (Style(hwnd) & TVS_LINESATROOT));
    if (showButton) {
      FillRect(dc, &p.button, GetSysColorBrush(COLOR_WINDOW));
      FrameRect(dc, &p.button, GetSysColorBrush(COLOR_GRAYTEXT));
      int cy = (p.button.top + p.button.bottom) / 2, cx = (p.button.left + p.button.right) / 2;
      RECT minus{p.button.left + 2, cy, p.button.right - 2, cy + 1};
      FillRect(dc, &minus, GetSysColorBrush(COLOR_WINDOWTEXT));
      if (!Expanded(n)) {
        RECT plus{cx, p.button.top + 2, cx + 1, p.button.bottom - 2};
        FillRect(dc, &plus, GetSysColorBrush(COLOR_WINDOWTEXT));
      }
    }
    bool sel = n == t->caret || n == t->drop;
    // The drop target is highlighted regardless of focus; the caret needs focus or
    // TVS_SHOWSELALWAYS, and in the latter case gets the duller button colour.
    bool shown = sel && (t->focused || (Style(hwnd) & TVS_SHOWSELALWAYS) || n == t->drop);
    if (t->normal) ImageList_Draw(t->normal, sel ? n->selImage : n->image, dc, p.icon.left, p.icon.top, ILD_TRANSPARENT);
    if (shown) FillRect(dc, &p.label, GetSysColorBrush(t->focused || n == t->drop ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
    SetTextColor(dc, GetSysColor(shown && (t->focused || n == t->drop) ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    RECT tr = p.label;
    tr.left += 2;
    DrawTextA(dc, TextOf(hwnd, n).c_str(), -1, &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (sel && t->focused && n == t->caret) DrawFocusRect(dc, &p.label);
  }
  SelectObject(dc, old);
}

Node* HitTest(HWND hwnd, Tree* t, POINT pt, UINT* flags) {
  *flags = TVHT_NOWHERE;
  // Division rounds toward zero, so a point just above the window would otherwise hit the top row.
  if (pt.y < 0) return nullptr;
  auto rows = Rows(t);
  // With `top` 4 and 16 pixel rows, a `y` of 40 falls in row 4 + 2 = 6.
  int row = t->top + pt.y / std::max(1, RowHeight(t));
  if (row >= static_cast<int>(rows.size())) return nullptr;
  Node* n = rows[row];
  Parts p{};
  WithMeasureDC(t, [&](HDC dc) { p = Measure(hwnd, t, n, row, dc); });
  if (PtInRect(&p.button, pt) && HasChildren(n)) *flags = TVHT_ONITEMBUTTON;
  else if (t->normal && PtInRect(&p.icon, pt)) *flags = TVHT_ONITEMICON;
  else if (PtInRect(&p.label, pt)) *flags = TVHT_ONITEMLABEL;
  else if (pt.x >= p.label.right) *flags = TVHT_ONITEMRIGHT;
  else *flags = TVHT_ONITEMINDENT;
  return n;
}

void Scroll(HWND hwnd, Tree* t, int code, int track) {
  if (code == SB_ENDSCROLL) return;
  int top = pel::ctl::ScrolledTop(code, track, t->top, t->rows, PerPage(hwnd, t));
  if (top == t->top) return;
  t->top = top;
  Redraw(hwnd, t);
}

// Tells the parent about the key first and only then lists the rows, so changes it makes in reply
// are taken into account.
LRESULT Keys(HWND hwnd, Tree* t, WPARAM key) {
  NMTVKEYDOWN k{};
  k.wVKey = static_cast<WORD>(key);
  pel::ctl::SendNotify(hwnd, TVN_KEYDOWN, &k.hdr);
  auto rows = Rows(t);
  if (rows.empty()) return 0;
  // Without a caret the first row serves as the starting point.
  Node* n = t->caret ? t->caret : rows.front();
  Node* to = n;
  int page = PerPage(hwnd, t), row = std::max(0, RowOf(t, n));
  switch (key) {
    case VK_UP: to = row > 0 ? rows[row - 1] : n; break;
    case VK_DOWN: to = row + 1 < static_cast<int>(rows.size()) ? rows[row + 1] : n; break;
    case VK_HOME: to = rows.front(); break;
    case VK_END: to = rows.back(); break;
    // Paging keeps one row in common: with a page of 8, row 10 goes up to 3 or down to 17, held
    // within the first and last rows.
    case VK_PRIOR: to = rows[std::max(0, row - page + 1)]; break;
    case VK_NEXT: to = rows[std::min<int>(static_cast<int>(rows.size()) - 1, row + page - 1)]; break;
    case VK_LEFT:
      // Left closes an open item first; only on a closed or childless one does it move to the
      // parent. Right mirrors this, opening first and then stepping to the first child.
      if (Expanded(n) && HasChildren(n)) return Expand(hwnd, t, n, TVE_COLLAPSE, true), 0;
      to = n->parent != &t->root ? n->parent : n;
      break;
    case VK_RIGHT:
      if (!Expanded(n) && HasChildren(n)) return Expand(hwnd, t, n, TVE_EXPAND, true), 0;
      if (n->first) to = n->first;
      break;
    case 0x6B:  // VK_ADD
      Expand(hwnd, t, n, TVE_EXPAND, true);
      return 0;
    case 0x6D:  // VK_SUBTRACT
      Expand(hwnd, t, n, TVE_COLLAPSE, true);
      return 0;
    case VK_RETURN:
      TreeNote(hwnd, NM_RETURN, 0, nullptr, nullptr);
      return 0;
    default:
      return 0;
  }
  Select(hwnd, t, to, TVC_BYKEYBOARD);
  return 0;
}

LRESULT GetItemRect(HWND hwnd, Tree* t, BOOL textOnly, RECT* r) {
  if (!r) return FALSE;
  // The caller passes the handle in the first bytes of the rectangle, so it must be read before
  // the result overwrites it. An item scrolled out of view still gets a rectangle; one under a
  // collapsed ancestor gets FALSE.
  Node* n = Of(t, *reinterpret_cast<HTREEITEM*>(r));
  int row = n ? RowOf(t, n) : -1;
  if (row < 0) return FALSE;
  Parts p{};
  WithMeasureDC(t, [&](HDC dc) { p = Measure(hwnd, t, n, row, dc); });
  *r = textOnly ? p.label : p.row;
  return TRUE;
}

// Picks the code from `focused`, which must therefore hold the new value before this is called.
void FocusNote(HWND hwnd, Tree* t) { TreeNote(hwnd, t->focused ? NM_SETFOCUS : NM_KILLFOCUS, 0, nullptr, nullptr); }

LRESULT ButtonDown(HWND hwnd, Tree* t, UINT msg, LPARAM lParam) {
  POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  // Taking the focus can notify the parent, so the hit test comes afterwards and sees the tree as
  // it then is.
  if (GetFocus() != hwnd) SetFocus(hwnd);
  UINT flags;
  Node* n = HitTest(hwnd, t, p, &flags);
  if (!n) return 0;
  if (flags == TVHT_ONITEMBUTTON) {
    Expand(hwnd, t, n, TVE_TOGGLE, true);
    return 0;
  }
  if (msg == WM_LBUTTONDBLCLK) {
    // A nonzero answer means that the parent dealt with the double click itself; the live check
    // covers a parent that deleted the item.
    if (!TreeNote(hwnd, NM_DBLCLK, 0, nullptr, nullptr) && t->live.count(n)) Expand(hwnd, t, n, TVE_TOGGLE, true);
    return 0;
  }
  if (flags & TVHT_ONITEM) {
    // Armed before Select, because its notifications may delete the item, and Remove then clears
    // both fields again.
    t->dragArmed = !(Style(hwnd) & TVS_DISABLEDRAGDROP);
    t->downAt = p;
    t->downNode = n;
    Select(hwnd, t, n, TVC_BYMOUSE);
    SetCapture(hwnd);
  }
  return 0;
}

void MouseMove(HWND hwnd, Tree* t, WPARAM wParam, LPARAM lParam) {
  if (!t->dragArmed || !(wParam & MK_LBUTTON) || !t->downNode) return;
  POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  if (std::abs(p.x - t->downAt.x) > 4 || std::abs(p.y - t->downAt.y) > 4) {
    // Disarmed before notifying, so one press starts at most one drag. The capture is let go as
    // well, leaving the parent free to take it. A move from x 10 to 14 is still a click; 15 starts
    // the drag.
    t->dragArmed = false;
    if (GetCapture() == hwnd) ReleaseCapture();
    // Reports the point where the button went down, not the current position.
    TreeNote(hwnd, TVN_BEGINDRAGA, 0, nullptr, t->downNode, t->downAt);
  }
}

void ButtonUp(HWND hwnd, Tree* t) {
  if (GetCapture() == hwnd) ReleaseCapture();
  if (t->downNode) TreeNote(hwnd, NM_CLICK, 0, nullptr, nullptr);
  t->dragArmed = false;
  t->downNode = nullptr;
}

LRESULT DeleteItem(HWND hwnd, Tree* t, HTREEITEM h) {
  Node* n = (!h || h == TVI_ROOT) ? &t->root : Of(t, h);
  if (!n) return FALSE;
  Remove(hwnd, t, n);
  Redraw(hwnd, t);
  return TRUE;
}

// Returns the previous list and destroys neither, so both stay the program's to free.
LRESULT SetImageList(HWND hwnd, Tree* t, WPARAM which, HIMAGELIST list) {
  HIMAGELIST& slot = which == TVSIL_STATE ? t->stateList : t->normal;
  HIMAGELIST old = slot;
  slot = list;
  Redraw(hwnd, t);
  return reinterpret_cast<LRESULT>(old);
}

LRESULT SelectItem(HWND hwnd, Tree* t, WPARAM which, HTREEITEM h) {
  Node* n = h ? Of(t, h) : nullptr;
  if (h && !n) return FALSE;
  if (which == TVGN_CARET) return Select(hwnd, t, n, TVC_UNKNOWN);
  if (which == TVGN_DROPHILITE) {
    t->drop = n;
    InvalidateRect(hwnd, nullptr, TRUE);
    return TRUE;
  }
  if (which == TVGN_FIRSTVISIBLE && n) {
    EnsureVisible(hwnd, t, n);
    // Redraw clamps this, so an item near the end may not reach the top: row 25 of 30 with a page
    // of 10 leaves `top` at 20.
    t->top = std::max(0, RowOf(t, n));
    Redraw(hwnd, t);
    return TRUE;
  }
  return FALSE;
}

LRESULT GetItem(HWND hwnd, Tree* t, TVITEMA* it) {
  Node* n = it ? Of(t, it->hItem) : nullptr;
  if (!n) return FALSE;
  if (it->mask & TVIF_TEXT) {
    std::string text = TextOf(hwnd, n);
    // Cuts the text to the caller's buffer, terminating null included.
    if (it->pszText && it->cchTextMax > 0) lstrcpynA(it->pszText, text.c_str(), it->cchTextMax);
  }
  if (it->mask & TVIF_IMAGE) it->iImage = n->image;
  if (it->mask & TVIF_SELECTEDIMAGE) it->iSelectedImage = n->selImage;
  if (it->mask & TVIF_PARAM) it->lParam = n->lParam;
  if (it->mask & TVIF_STATE) it->state = n->state & it->stateMask;
  if (it->mask & TVIF_CHILDREN) it->cChildren = HasChildren(n) ? 1 : 0;
  return TRUE;
}

LRESULT SetItem(HWND hwnd, Tree* t, const TVITEMA* it) {
  Node* n = it ? Of(t, it->hItem) : nullptr;
  if (!n) return FALSE;
  if (it->mask & TVIF_TEXT) {
    // Must come before the text changes: the index is sorted by it, and altering a key in place
    // would break later searches. KeepOrder puts the node back or drops the index.
    if (n->parent->index && n->parent->ordered) n->parent->index->erase(n->inIndex);
    n->textCallback = it->pszText == LPSTR_TEXTCALLBACKA;
    n->text = !n->textCallback && it->pszText ? it->pszText : "";
    KeepOrder(n);
  }
  if (it->mask & TVIF_IMAGE) n->image = it->iImage;
  if (it->mask & TVIF_SELECTEDIMAGE) n->selImage = it->iSelectedImage;
  if (it->mask & TVIF_PARAM) n->lParam = it->lParam;
  if (it->mask & TVIF_CHILDREN) n->cChildren = it->cChildren, n->childrenSet = true;
  if (it->mask & TVIF_STATE) {
    UINT keep = TVIS_SELECTED;  // selection goes through TVM_SELECTITEM
    UINT mask = it->stateMask & ~keep;
    // Has to run before the bits are merged below; otherwise the flag would already match and
    // SetExpanded would leave `rows` unchanged.
    if (mask & TVIS_EXPANDED) SetExpanded(t, n, it->state & TVIS_EXPANDED);
    n->state = (n->state & ~mask) | (it->state & mask);
  }
  Redraw(hwnd, t);
  return TRUE;
}

LRESULT HitTestMessage(HWND hwnd, Tree* t, TVHITTESTINFO* h) {
  if (!h) return 0;
  h->hItem = H(HitTest(hwnd, t, h->pt, &h->flags));
  return reinterpret_cast<LRESULT>(h->hItem);
}

LRESULT SortChildren(HWND hwnd, Tree* t, HTREEITEM h) {
  Node* n = (!h || h == TVI_ROOT) ? &t->root : Of(t, h);
  if (!n) return FALSE;
  std::vector<Node*> kids = Children(n);
  // Stable, so items with equal texts keep their relative order. Callback texts are asked for
  // again at each comparison.
  std::stable_sort(kids.begin(), kids.end(), [&](Node* a, Node* b) {
    return lstrcmpiA(TextOf(hwnd, a).c_str(), TextOf(hwnd, b).c_str()) < 0;
  });
  // Emptying the list first lets Link rebuild it by appending, overwriting every old sibling link.
  // The index is dropped too, and a later sorted insert can rebuild it.
  n->first = n->last = nullptr;
  n->index.reset();
  for (Node* c : kids) Link(n, c, n->last);
  // Sorting restores the order unless a child has a callback text, since the index knows only
  // stored texts.
  n->ordered = std::none_of(kids.begin(), kids.end(), [](const Node* c) { return c->textCallback; });
  Redraw(hwnd, t);
  return TRUE;
}

// The tree's own messages (TVM_*).
LRESULT TreeMessage(HWND hwnd, Tree* t, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Only meaningful for messages that carry an item handle in `lParam`.
  auto item = reinterpret_cast<HTREEITEM>(lParam);
  switch (msg) {
    case TVM_INSERTITEMA:
      return reinterpret_cast<LRESULT>(H(Insert(hwnd, t, reinterpret_cast<const TVINSERTSTRUCTA*>(lParam))));
    case TVM_DELETEITEM:
      return DeleteItem(hwnd, t, item);
    case TVM_EXPAND: {
      Node* n = Of(t, item);
      if (!n) return FALSE;
      // A program's expansion asks the parent only until the item has been expanded once.
      return Expand(hwnd, t, n, static_cast<UINT>(wParam), !(n->state & TVIS_EXPANDEDONCE));
    }
    case TVM_CREATEDRAGIMAGE:
      return reinterpret_cast<LRESULT>(pel::ctl::TreeDragImage(hwnd, item));
    case TVM_GETITEMRECT:
      return GetItemRect(hwnd, t, static_cast<BOOL>(wParam), reinterpret_cast<RECT*>(lParam));
    case TVM_GETCOUNT:
      return static_cast<LRESULT>(t->live.size());
    case TVM_GETINDENT:
      return t->indent;
    case TVM_SETINDENT:
      // At least 10, so the 9 pixel button fits in its indent column.
      t->indent = std::max(static_cast<int>(wParam), 10);
      Redraw(hwnd, t);
      return 0;
    case TVM_GETIMAGELIST:
      return reinterpret_cast<LRESULT>(wParam == TVSIL_STATE ? t->stateList : t->normal);
    case TVM_SETIMAGELIST:
      return SetImageList(hwnd, t, wParam, reinterpret_cast<HIMAGELIST>(lParam));
    case TVM_GETNEXTITEM: {
      Node* n = lParam ? Of(t, item) : nullptr;
      // A stale handle yields 0, while a zero handle goes on, as codes such as TVGN_ROOT or
      // TVGN_CARET need no item.
      if (lParam && !n) return 0;
      return reinterpret_cast<LRESULT>(H(Next(t, n, static_cast<UINT>(wParam))));
    }
    case TVM_SELECTITEM:
      return SelectItem(hwnd, t, wParam, item);
    case TVM_GETITEMA:
      return GetItem(hwnd, t, reinterpret_cast<TVITEMA*>(lParam));
    case TVM_SETITEMA:
      return SetItem(hwnd, t, reinterpret_cast<const TVITEMA*>(lParam));
    case TVM_GETITEMSTATE: {
      Node* n = Of(t, reinterpret_cast<HTREEITEM>(wParam));
      return n ? static_cast<LRESULT>(n->state & lParam) : 0;
    }
    case TVM_GETVISIBLECOUNT:
      return PerPage(hwnd, t);
    case TVM_GETITEMHEIGHT:
      return RowHeight(t);
    case TVM_HITTEST:
      return HitTestMessage(hwnd, t, reinterpret_cast<TVHITTESTINFO*>(lParam));
    case TVM_ENSUREVISIBLE: {
      Node* n = Of(t, item);
      if (!n) return FALSE;
      EnsureVisible(hwnd, t, n);
      return TRUE;
    }
    case TVM_SORTCHILDREN:
      return SortChildren(hwnd, t, item);
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK TreeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Tree* t = pel::ctl::StateOf<Tree>(hwnd);
  if (!t && msg != WM_NCCREATE) return DefWindowProcA(hwnd, msg, wParam, lParam);
  // Shared handling gets the first look at each message; only those it leaves unanswered reach the
  // switch below.
  if (auto answer = pel::ctl::DrawnControlMessage(hwnd, msg, wParam, lParam, t, Paint, TRUE, FocusNote)) return *answer;
  switch (msg) {
    case WM_CREATE:
      t->bar = CreateWindowExA(0, WC_SCROLLBARA, "", WS_CHILD | SBS_VERT, 0, 0, kBarWidth, 10, hwnd, nullptr, nullptr, nullptr);
      UpdateBar(hwnd, t);
      return 0;
    case WM_DESTROY:
      // Sends TVN_DELETEITEM for each remaining item, giving the program a chance to release what
      // its `lParam` refers to.
      Remove(hwnd, t, &t->root);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFONT:
      t->font = reinterpret_cast<HFONT>(wParam);
      if (lParam) Redraw(hwnd, t);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(t->font);
    case WM_SIZE:
      UpdateBar(hwnd, t);
      return 0;
    case WM_VSCROLL:
      Scroll(hwnd, t, LOWORD(wParam), static_cast<short>(HIWORD(wParam)));
      return 0;
    case WM_MOUSEWHEEL:
      // One row per wheel message; only the sign of the distance counts.
      Scroll(hwnd, t, static_cast<short>(HIWORD(wParam)) > 0 ? SB_LINEUP : SB_LINEDOWN, 0);
      return 0;
    case WM_KEYDOWN:
      return Keys(hwnd, t, wParam);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      return ButtonDown(hwnd, t, msg, lParam);
    case WM_MOUSEMOVE:
      MouseMove(hwnd, t, wParam, lParam);
      return 0;
    case WM_LBUTTONUP:
      ButtonUp(hwnd, t);
      return 0;
    case WM_RBUTTONDOWN:
      if (GetFocus() != hwnd) SetFocus(hwnd);
      TreeNote(hwnd, NM_RCLICK, 0, nullptr, nullptr);
      return 0;
  }
  return TreeMessage(hwnd, t, msg, wParam, lParam);
}

}  // namespace

namespace pel::ctl {
// CS_DBLCLKS is needed for Windows to send WM_LBUTTONDBLCLK, which ButtonDown handles.
void RegisterTreeView() { RegisterControl(WC_TREEVIEWA, TreeProc, CS_DBLCLKS); }
}  // namespace pel::ctl
