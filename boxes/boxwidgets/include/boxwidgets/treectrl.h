// The plug-in source tree as a tree-view window: it shows the items of its CLWExtSourceTree,
// whose item each window item carries as its data, and asks the model to expand an item when
// the host passes on the tree's expanding notification.
#pragma once

#include "boxwidgets/sourcetree.h"
#include "mfc/afxwin.h"

class PEL_EXPORT CLWExtTreeCtrl : public CTreeCtrl {
  DECLARE_DYNCREATE(CLWExtTreeCtrl)

 private:
  CLWExtSourceTree m_model;  // first: the two settings below refer into it

 public:
  CLWExtTreeCtrl();
  ~CLWExtTreeCtrl() override;

  void AddFromRegistry(LPCSTR unused = nullptr);
  // Item-expanding and item-expanded notifications; TRUE refuses an expansion whose item has
  // nothing to show yet (it keeps its button). Other notifications are ignored.
  BOOL OnTreeNotify(UINT id, NMHDR* note);
  int DeleteAllItems();

  int GetFullPath(char* buffer);
  int GetFullPath(HTREEITEM item, char* buffer);
  int GetURL(char* buffer);
  int GetLevel();
  int GetSameSite();
  int GetParentLevel();
  int GetItemType();
  int GetUserNameA(char* buffer);
  int GetPassword(char* buffer);
  DWORD GetExistOptionSet(LPCSTR name);

  CLWExtSourceTree& Model() { return m_model; }
  // The model with the window's selection as its selected item.
  CLWExtSourceTree& SelectedModel() {
    selectModel();
    return m_model;
  }
  CLWExtSourceTree::Item* ItemOf(HTREEITEM item) const;

  int& m_browserPass;
  int& m_treeKind;

 protected:
  afx_msg void OnRButtonDown(UINT flags, CPoint pt);
  DECLARE_MESSAGE_MAP()

 private:
  void show(HTREEITEM parent, const std::vector<std::unique_ptr<CLWExtSourceTree::Item>>& items);
  void syncChildren(HTREEITEM item);
  void syncImages();
  void selectModel();

  CImageList m_images;
};
