/*
 * Builds the view's panes around a movable splitter and answers for them when commands, drags and
 * wheel turns arrive. Create has to succeed first, because the other methods send messages to the
 * windows it stores. split_ and treeMode_ are the shared layout state: the setters change them and
 * Layout turns them into positions. Column widths, the split and the URL history go to and from
 * the registry under one key. Many commands are judged by the focused window, which the caller
 * passes in, so one command can act differently from pane to pane.
 */
#include "panes.h"

#include <cstdlib>
#include <cstring>

#include "com/dragdrop.h"
#include "user/clipboard.h"
#include "user/controls.h"
#include "user/messages.h"
#include "icons.h"
#include "settings.h"
#include "view.h"
#include "accessdesk/accessdesk.h"

namespace deepskiff {

namespace {

// The child starts without a size and gets its place from Layout. For a child window the menu
// parameter carries the control id.
HWND Child(HWND parent, const char* cls, DWORD style, int id) {
  return CreateWindowExA(0, cls, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, 0, 0, 0, 0, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
}

HTREEITEM Selected(HWND tree) { return TreeNext(tree, TVGN_CARET, nullptr); }

bool UrlBoxHasSelection(HWND box) {
  DWORD start = 0, end = 0;
  SendMessageA(box, CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return end > start;
}

}  // namespace

bool CCollectorPanes::Create(HWND view, HWND urlBox) {
  view_ = view;
  urlBox_ = urlBox;
  const DWORD treeStyle = TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS;
  siteTree_ = Child(view, WC_TREEVIEWA, treeStyle, kSiteTreeId);
  HWND list = Child(view, WC_LISTVIEWA, LVS_REPORT | LVS_OWNERDRAWFIXED | LVS_SHOWSELALWAYS, kReceivedListId);
  receivedTree_ = Child(view, WC_TREEVIEWA, treeStyle, kReceivedTreeId);
  // Not resized by the view: it stands 24 pixels high along the bottom, wider than the view so
  // that its grip lies outside; the parts end at 270, 610 and the edge.
  status_ = CreateWindowExA(0, STATUSCLASSNAMEA, "", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP | CCS_NORESIZE, 0, 0, 0,
                            0, view, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kViewStatusId)), nullptr, nullptr);
  // Checked before the helpers are attached, so they never receive a null window. Windows already
  // made stay children of the view.
  if (!siteTree_ || !list || !receivedTree_ || !status_) return false;
  const int parts[4] = {270, 610, -1, -1};
  SendMessageA(status_, SB_SETPARTS, 4, reinterpret_cast<LPARAM>(parts));
  list_.Attach(list);
  tree_.Attach(receivedTree_);
  siteImages_.reset(MakeSiteTreeImages());
  listImages_.reset(MakeReceivedListImages());
  treeImages_.reset(MakeReceivedTreeImages());
  SendMessageA(siteTree_, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(siteImages_.get()));
  SendMessageA(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(listImages_.get()));
  SendMessageA(receivedTree_, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(treeImages_.get()));
  DragAcceptFiles(view, TRUE);
  // The callback holds a pointer to this object, so the object must stay at one address while the
  // registration lives.
  drop_.Register(view, siteTree_, urlBox_, [this] { return DraggingOut(); });
  Layout();
  return true;
}

CCollectorPanes::~CCollectorPanes() = default;

void CCollectorPanes::SetSplit(int x) {
  split_ = x;
  Layout();
}

void CCollectorPanes::SetTreeMode(bool on) {
  treeMode_ = on;
  Layout();
}

void CCollectorPanes::Layout() {
  RECT r;
  GetClientRect(view_, &r);
  // An empty client area must not reach the clamps: at width 0 they would turn any split_ into -3
  // and lose the position.
  if (r.right <= 0 || r.bottom <= 0) return;
  // A negative split_ means that no position has been set yet.
  if (split_ < 0) split_ = r.right / 2;
  if (split_ < r.left + 3) split_ = r.left + 3;
  // Three pixels on each side of split_ stay free for the bar: at width 800 and split_ 400 the
  // site tree is 397 wide, and the received pane starts at 403 and is 397 wide as well.
  if (split_ > r.right - 3) split_ = r.right - 3;
  const int h = r.bottom - bottom_ > 0 ? r.bottom - bottom_ : 0;
  MoveWindow(siteTree_, 0, 0, split_ - 3, h, TRUE);
  HWND shown = ReceivedPane(), hidden = treeMode_ ? list_.Window() : receivedTree_;
  MoveWindow(shown, split_ + 3, 0, r.right - split_ - 3, h, TRUE);
  MoveWindow(hidden, 0, 0, 0, 0, TRUE);
  ShowWindow(shown, SW_SHOW);
  ShowWindow(hidden, SW_HIDE);
  if (status_) MoveWindow(status_, 0, r.bottom - 24, r.right + 100, 24, TRUE);
}

void CCollectorPanes::ShowStatus(const std::string texts[3]) {
  for (int pane = 0; pane < 3; ++pane) {
    // Only changed texts are sent, which spares repainting. It works as long as shown_ and the
    // status bar change together.
    if (texts[pane] == shown_[pane]) continue;
    shown_[pane] = texts[pane];
    SendMessageA(status_, SB_SETTEXTA, static_cast<WPARAM>(pane), reinterpret_cast<LPARAM>(texts[pane].c_str()));
  }
}

namespace {
// Indexed by the list's column number, so the order here must match the columns.
const char* const kWidthNames[] = {"WidthTitle", "WidthURL", "WidthMIME", "WidthSize", "WidthDate"};
}

void CCollectorPanes::LoadPlaces() {
  RECT r;
  GetClientRect(view_, &r);
  for (int c = 0; c < 5; ++c) {
    // The default stands in w before the load: half the view for the first two columns, 100 for
    // the others. A stored width above 10,000 is replaced by 100.
    DWORD w = c < 2 ? static_cast<DWORD>(r.right / 2) : 100;
    RegLoadDWord(HKEY_CURRENT_USER, kSettingsKey, kWidthNames[c], &w);
    SendMessageA(list_.Window(), LVM_SETCOLUMNWIDTH, c, MAKELPARAM(w > 10000 ? 100 : w, 0));
  }
  DWORD split = static_cast<DWORD>(r.right / 2);
  RegLoadDWord(HKEY_CURRENT_USER, kSettingsKey, "Split", &split);
  // A split_ saved while still negative comes back as a huge unsigned number, -1 as 4,294,967,295,
  // and falls back to the middle like every value above 100,000.
  SetSplit(static_cast<int>(split > 100000 ? r.right / 2 : split));
}

void CCollectorPanes::SavePlaces() const {
  for (int c = 0; c < 5; ++c)
    RegSaveDWord(HKEY_CURRENT_USER, kSettingsKey, kWidthNames[c],
                 static_cast<DWORD>(SendMessageA(list_.Window(), LVM_GETCOLUMNWIDTH, c, 0)));
  RegSaveDWord(HKEY_CURRENT_USER, kSettingsKey, "Split", static_cast<DWORD>(split_));
}

void CCollectorPanes::LoadUrlHistory() {
  CAccString stored;
  if (RegLoadSZ(HKEY_CURRENT_USER, kSettingsKey, "InputURL", stored) != 0) return;
  const std::string text = static_cast<const char*>(stored);
  size_t pos = 0;
  for (size_t comma; (comma = text.find(',', pos)) != std::string::npos; pos = comma + 1) {
    const std::string piece = text.substr(pos, comma - pos);
    SendMessageA(urlBox_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(piece.c_str()));
  }
  // Text written by SaveUrlHistory ends in a comma, so "a,b," leaves nothing for this step; it
  // picks up a last entry without one.
  if (pos < text.size()) SendMessageA(urlBox_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str() + pos));
}

void CCollectorPanes::SaveUrlHistory() const {
  std::string out;
  const int rows = static_cast<int>(SendMessageA(urlBox_, CB_GETCOUNT, 0, 0));
  // AddFromUrlBox inserts at the top, so the limit drops the oldest entries. Rows skipped for
  // their length still count towards the 20.
  for (int i = 0; i < rows && i < 20; ++i) {
    const LRESULT len = SendMessageA(urlBox_, CB_GETLBTEXTLEN, i, 0);
    if (len < 0 || len > static_cast<LRESULT>(kMaxItemText)) continue;
    // The extra byte takes the terminator the control writes; the resize below drops it again.
    std::string row(static_cast<size_t>(len) + 1, '\0');
    SendMessageA(urlBox_, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(row.data()));
    row.resize(strnlen(row.c_str(), row.size()));
    out.append(row).append(",");
  }
  RegSaveSZ(HKEY_CURRENT_USER, kSettingsKey, "InputURL", out.c_str());
}

void CCollectorPanes::PaintSplitter(HDC dc) const {
  RECT r;
  GetClientRect(view_, &r);
  // FillRect leaves out the right and bottom edges: with split_ 400 the bar covers columns 394 to
  // 405, the light line is column 395 and the shadow column 404.
  RECT bar = {split_ - 6, 0, split_ + 6, r.bottom};
  FillRect(dc, &bar, GetSysColorBrush(COLOR_BTNFACE));
  RECT light = {split_ - 5, 0, split_ - 4, r.bottom}, shadow = {split_ + 4, 0, split_ + 5, r.bottom};
  FillRect(dc, &light, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
  FillRect(dc, &shadow, GetSysColorBrush(COLOR_BTNSHADOW));
}

// A combo box passes the focus to the edit field inside it, so the parent is compared too.
bool CCollectorPanes::IsUrlBox(HWND focus) const {
  return focus && (focus == urlBox_ || GetParent(focus) == urlBox_);
}

// Forward runs from the site tree to the received pane, the URL box and round again; backwards is
// the reverse. Any other focus, null included, is treated like the URL box.
HWND CCollectorPanes::NextFocus(HWND focus, bool backwards) const {
  const HWND received = ReceivedPane();
  const bool inReceived = focus && (focus == list_.Window() || focus == receivedTree_);
  if (!backwards) {
    if (focus == siteTree_) return received;
    if (inReceived) return urlBox_;
    return siteTree_;
  }
  if (focus == siteTree_) return urlBox_;
  if (inReceived) return siteTree_;
  return received;
}

// For copy and cut, a focus outside the trees and the list falls through to the URL box's
// selection. A command without a case here counts as enabled.
bool CCollectorPanes::Enabled(int command, HWND focus, bool crawling) const {
  const bool treeHasItems = TreeNext(siteTree_, TVGN_ROOT, nullptr) != nullptr;
  const bool listSelected = SendMessageA(list_.Window(), LVM_GETSELECTEDCOUNT, 0, 0) > 0;
  switch (command) {
    case kCmdStart:
    case kCmdOptions:
    case kCmdTimer:
      return !crawling;
    case kCmdStop:
      return crawling;
    case kCmdSaveList:
    case kCmdDeleteAll:
      return treeHasItems;
    case kCmdDelete:
      return focus == siteTree_ && Selected(siteTree_);
    case kCmdSaveSelected:
    case kCmdReceivedToSend:
      return (focus == list_.Window() && listSelected) || (focus == receivedTree_ && Selected(receivedTree_));
    case kCmdCopy:
      if (focus == siteTree_) {
        HTREEITEM sel = Selected(siteTree_);
        return sel && !IsFolderImage(TreeItemImage(siteTree_, sel));
      }
      if (focus == list_.Window()) return listSelected;
      if (focus == receivedTree_) return Selected(receivedTree_) != nullptr;
      return UrlBoxHasSelection(urlBox_);
    case kCmdCut:
      return focus != siteTree_ && focus != list_.Window() && UrlBoxHasSelection(urlBox_);
    case kCmdPaste:
      return IsClipboardFormatAvailable(CF_TEXT) && focus != list_.Window() && focus != receivedTree_;
  }
  return true;
}

// A focus in the URL box yields an empty string, although Enabled can allow copying there.
std::string CCollectorPanes::CopyText(HWND focus) const {
  if (focus == siteTree_) {
    HTREEITEM sel = Selected(siteTree_);
    return sel ? SiteTreeCopyText(siteTree_, sel) : "";
  }
  if (focus == list_.Window()) return list_.CopyText();
  if (focus == receivedTree_) {
    HTREEITEM sel = Selected(receivedTree_);
    return sel ? TreeItemText(receivedTree_, sel) : "";
  }
  return "";
}

bool CCollectorPanes::PasteIntoTree(HWND focus, const std::string& clipboard) {
  if (focus != siteTree_) return false;
  AddPastedUrls(siteTree_, clipboard);
  return true;
}

void CCollectorPanes::AddFromUrlBox() {
  char buf[kMaxItemText + 2] = {};
  GetWindowTextA(urlBox_, buf, sizeof buf);
  const std::string text = UrlBoxCommandText(buf);
  // Text that is refused stays in the box, and the focus returns there either way.
  if (!text.empty() && IsSchemeWord(text)) {
    AddUrlToSiteTree(siteTree_, text);
    // Each equal entry is removed before the insertion, so the URL stands in the list once, on
    // top. The loop ends because every hit is deleted before the next search.
    for (LRESULT i; (i = SendMessageA(urlBox_, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                      reinterpret_cast<LPARAM>(text.c_str()))) >= 0;)
      SendMessageA(urlBox_, CB_DELETESTRING, static_cast<WPARAM>(i), 0);
    SendMessageA(urlBox_, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    SetWindowTextA(urlBox_, "");
  }
  SetFocus(urlBox_);
}

bool CCollectorPanes::OnBeginDrag(const NMHDR* note) {
  if (!note || note->code != TVN_BEGINDRAGA) return false;
  HTREEITEM item = reinterpret_cast<const NMTREEVIEWA*>(note)->itemNew.hItem;
  if (note->hwndFrom == siteTree_) {
    drop_.DragSiteItem(item);
    return true;
  }
  if (note->hwndFrom != receivedTree_ || !item) return false;
  // The flag is up just while DragTextOut runs; left set, it would report a drag that has already
  // ended.
  treeDragOut_ = true;
  DragTextOut(TreeItemText(receivedTree_, item), DROPEFFECT_COPY);
  treeDragOut_ = false;
  return true;
}

bool CCollectorPanes::OnDropFiles(HDROP drop) {
  char name[MAX_PATH + 1] = {};
  const UINT len = DragQueryFileA(drop, 0, nullptr, 0);
  bool read = false;
  // Only the first dropped file is read. The length excludes the terminator, for which name has
  // its extra byte; a longer path is refused, not cut.
  if (len > 0 && len <= MAX_PATH) {
    DragQueryFileA(drop, 0, name, sizeof name);
    read = LoadUrlList(siteTree_, name) == 1;
  }
  // Frees the drop handle whether or not the list was read, so the caller must not use it again.
  DragFinish(drop);
  return read;
}

int CCollectorPanes::WheelLines() {
  // The layer reports Windows NT, so the system's setting holds.
  UINT lines = 3;
  if (!SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0)) lines = 3;
  return static_cast<int>(lines);
}

void CCollectorPanes::OnWheel(HWND focus, int delta) {
  if (focus != siteTree_ && focus != list_.Window() && focus != receivedTree_) return;
  const int lines = WheelLines();
  // Only the sign of delta counts: with 3 lines set, 120 and 240 both send SB_LINEUP three times.
  for (int i = 0; i < lines; ++i) SendMessageA(focus, WM_VSCROLL, delta > 0 ? SB_LINEUP : SB_LINEDOWN, 0);
}

}  // namespace deepskiff
