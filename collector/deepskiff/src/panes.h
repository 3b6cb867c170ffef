// The collector view's panes: the site tree on the left, the received list or received tree on
// the right of a splitter, laid out over the view window; the commands that follow the focus
// (Tab order, enabling, copy and paste), dropped list files and the wheel.
#pragma once

#include <string>

#include "dragout.h"
#include "receivedlist.h"
#include "sitetree.h"
#include "user/ownedimagelist.h"

namespace deepskiff {

constexpr int kSiteTreeId = 123, kReceivedListId = 121, kReceivedTreeId = 2011, kViewStatusId = 2009;

// Command ids of menu 115 and the key table.
enum CollectorCommand {
  kCmdOpenList = 57601,
  kCmdSaveList = 57604,
  kCmdSaveSelected = 32790,
  kCmdCut = 57635,
  kCmdCopy = 57634,
  kCmdPaste = 57637,
  kCmdStart = 32785,
  kCmdStop = 32774,
  kCmdAdd = 32787,
  kCmdDelete = 32788,
  kCmdDeleteAll = 32789,
  kCmdReceivedToSend = 33056,
  kCmdTreeView = 32900,
  kCmdOptions = 32786,
  kCmdTimer = 33069,
  kCmdNewFolder = 33060,
  kCmdUrlBoxAdd = 2005,
  kCmdNextPane = 32978,
  kCmdPreviousPane = 32979,
};

class CCollectorPanes {
 public:
  CCollectorPanes() = default;
  CCollectorPanes(const CCollectorPanes&) = delete;
  CCollectorPanes& operator=(const CCollectorPanes&) = delete;
  ~CCollectorPanes();
  // The panes as children of `view`; `urlBox` is the URL bar's combo box.
  bool Create(HWND view, HWND urlBox);
  HWND SiteTree() const { return siteTree_; }
  HWND ReceivedTreeWindow() const { return receivedTree_; }
  CReceivedTree& ReceivedTree() { return tree_; }
  CReceivedList& Received() { return list_; }
  HWND ReceivedPane() const { return treeMode_ ? receivedTree_ : list_.Window(); }
  // The view's own status bar: message and progress, the timer schedule, the data received.
  HWND StatusBar() const { return status_; }
  // The received list's pictures, for its owner drawing.
  HIMAGELIST ReceivedListImages() const { return listImages_.get(); }
  // Puts the three texts into its panes where they changed.
  void ShowStatus(const std::string texts[3]);

  // The panes over the view's client area; `split` kept 3 pixels inside it.
  void Layout();
  int Split() const { return split_; }
  void SetSplit(int x);
  void SetTreeMode(bool on);
  // The splitter: x strictly between Split - 16 and Split + 15 shows the split cursor and starts
  // a drag; the bar is 12 pixels wide with a light and a shadow edge.
  bool InSplitZone(int x) const { return x > split_ - 16 && x < split_ + 15; }
  void PaintSplitter(HDC dc) const;
  // Pixels the panes leave free at the view's bottom (the status bar's, when it lies inside).
  void SetBottomMargin(int pixels) { bottom_ = pixels; }
  bool TreeMode() const { return treeMode_; }

  // Column widths ("WidthTitle", "WidthURL" half the view's width by default, the others 100)
  // and "Split" from the settings; written back at the end of an interactive run.
  void LoadPlaces();
  void SavePlaces() const;
  // The URL box's rows from "InputURL" (pieces between ","), and back (the first 20, each with ",").
  void LoadUrlHistory();
  void SaveUrlHistory() const;

  // Where Tab or Shift+Tab moves the focus from the window that has it.
  HWND NextFocus(HWND focus, bool backwards) const;
  // Enabling of the commands that follow the focus and the panes' contents.
  bool Enabled(int command, HWND focus, bool crawling) const;
  // The text copy takes by focus (the URL box's selection is the box's own business: empty).
  std::string CopyText(HWND focus) const;
  // Paste by focus: the site tree takes the clipboard's URLs; false when the URL box pastes.
  bool PasteIntoTree(HWND focus, const std::string& clipboard);
  // The add command of the URL box; the box's history takes the text first.
  void AddFromUrlBox();
  // The begin-drag notifications of the site tree and the received tree: the item dragged
  // through OLE (within the site tree it moves or copies; elsewhere its URL text goes). False
  // for another notification.
  bool OnBeginDrag(const NMHDR* note);
  // While a URL is dragged out of the received list or tree: the view refuses it as a drop.
  bool DraggingOut() const { return list_.DraggingOut() || treeDragOut_; }
  // WM_DROPFILES: the first file (at most 260 bytes) read as a list; the drop is finished.
  bool OnDropFiles(HDROP drop);
  // Lines the wheel scrolls per notch.
  static int WheelLines();
  // Scrolls the focused pane by the wheel (delta in WHEEL_DELTA units).
  void OnWheel(HWND focus, int delta);

 private:
  bool IsUrlBox(HWND focus) const;
  HWND view_ = nullptr, urlBox_ = nullptr;
  HWND siteTree_ = nullptr, receivedTree_ = nullptr, status_ = nullptr;
  std::string shown_[3];
  pel::user::UniqueImageList siteImages_, listImages_, treeImages_;
  CReceivedList list_;
  CReceivedTree tree_;
  int split_ = -1;
  bool treeMode_ = false;
  int bottom_ = 24;
  bool treeDragOut_ = false;
  CViewDrop drop_;  // last: revoked first, while the panes it asks still stand
};

}  // namespace deepskiff
