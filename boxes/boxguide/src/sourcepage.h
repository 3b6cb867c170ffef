// The source selection page: a tree of the source plug-ins, a list of the items chosen for one
// row, and the collection-method dialog of the selected item. One page object shows the web,
// mail and file rows one after another, or the link collection.
#pragma once

#include <map>
#include <string>

#include "boxwidgets/controls.h"
#include "boxwidgets/sourcetree.h"
#include "pages.h"

namespace boxguide {

// What the page decides from the plug-ins' answers, apart from the windows.
// Whether a tree item of that type may be added to the row.
bool AddAllowed(int row, int itemType);
// The web type of a new web item from its tree item type, and whether it covers subfolders.
int WebTypeOfItemType(int itemType, int* subfolders);
// The mailer scheme of a mail item's URL: cut to 19 characters, then at the first ":".
std::string MailScheme(const std::string& url);
// A folder reached over the network: "\\" first, or a drive letter of a remote drive.
bool IsNetworkFolder(const std::string& name);
// The cutter name in a mail item's option data ("/NEWS " and the name), empty when none.
std::string CutterOfOptionData(const std::string& data);
// The option data for a cutter name: "/NEWS ", the name and a terminating zero byte.
std::string OptionDataOfCutter(const std::string& cutter);

// The tree window over the plug-in tree's logic: the items mirror the logic's items, which
// are filled in as the user expands them.
class CHFWizSourceTree : public CTreeCtrl {
 public:
  CLWExtSourceTree model;

  // Fills the tree for the model's kind and selects the model's first root.
  void Fill();
  void Clear();
  // The tree's notifications, before the page sees them: expansion on demand and the
  // selection the getters answer for.
  void OnTreeNotify(NMHDR* header, LRESULT* result);
  CLWExtSourceTree::Item* ItemOf(HTREEITEM handle) const;
  HTREEITEM HandleOf(const CLWExtSourceTree::Item* item) const;
  // A right press selects the item under the pointer; the tree's own handling does not run.
  afx_msg void OnRButtonDown(UINT flags, CPoint point);
  DECLARE_MESSAGE_MAP()

 private:
  HTREEITEM Insert(CLWExtSourceTree::Item* item, HTREEITEM parent);
  void Forget(HTREEITEM handle);
  std::map<HTREEITEM, CLWExtSourceTree::Item*> items_;
};

// The list of the row's items; Delete removes the selected one, a press ends a drag.
class CHFWizSourceList : public CHFExtListBox {  // keeps its horizontal extent
 public:
  afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  DECLARE_MESSAGE_MAP()
};

class CHFWizSourcePage : public CHFWizBoxPage {
 public:
  CHFWizSourcePage() : CHFWizBoxPage(134) {}
  ~CHFWizSourcePage() override;
  BOOL OnInitDialog() override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  afx_msg void OnAdd();
  afx_msg void OnRemove();
  afx_msg void OnDetails();
  afx_msg void OnListSelChange();
  afx_msg void OnNext();
  afx_msg void OnBack();
  afx_msg void OnHelp();
  afx_msg void OnMouseMove(UINT flags, CPoint point);
  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  int Row() const { return row_; }
  void EndDrag();
  DECLARE_MESSAGE_MAP()

 private:
  void Setup();
  void UpdateAddButton();
  void UpdateButtons();
  void RemoveAt(int index);
  void DetailsWeb(int index);
  void DetailsMail(int index);
  void DetailsFile(int index);
  void ReplaceListText(int index, const std::string& text);
  void MakeIcons();
  // Icons of the add and remove buttons: 0 add, 1 remove, 2 add disabled, 3 remove disabled.
  void SetButtonIcon(int id, int icon);

  int row_ = 0;
  bool addEnabled_ = false;
  HTREEITEM dragItem_ = nullptr;
  CHFWizSourceTree tree_;
  CHFWizSourceList list_;
  pel::gdi::UniqueIcon buttonIcons_[4];
  pel::gdi::UniqueIcon itemIcon_;
};

}  // namespace boxguide
