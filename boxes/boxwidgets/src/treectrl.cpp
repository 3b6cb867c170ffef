#include "boxwidgets/treectrl.h"

#include "gdi/gdi.h"
#include "gdi/owned.h"
#include "module.h"

using SourceItem = CLWExtSourceTree::Item;

IMPLEMENT_DYNCREATE(CLWExtTreeCtrl, CTreeCtrl)
BEGIN_MESSAGE_MAP(CLWExtTreeCtrl, CTreeCtrl)
  ON_WM_RBUTTONDOWN()
END_MESSAGE_MAP()

CLWExtTreeCtrl::CLWExtTreeCtrl() : m_browserPass(m_model.m_browserPass), m_treeKind(m_model.m_treeKind) {
  // The strip comes from the library's own resources: it loads itself and lets go again.
  m_images.Create(16, 16, ILC_COLOR24 | ILC_MASK, 11, 8);
  if (const pel::win32::UniqueLibrary self{boxwidgets::LoadSelf()}) {
    pel::gdi::UniqueBitmap strip(LoadBitmapA(self.get(), MAKEINTRESOURCEA(138)));
    pel::gdi::UniqueBitmap mask(LoadBitmapA(self.get(), MAKEINTRESOURCEA(137)));
    if (strip) m_images.Add(strip.get(), mask.get());
  }
}

CLWExtTreeCtrl::~CLWExtTreeCtrl() {
  // The window's items point into the model: they go first.
  if (m_hWnd) CTreeCtrl::DeleteAllItems();
}

CLWExtSourceTree::Item* CLWExtTreeCtrl::ItemOf(HTREEITEM item) const {
  return item ? reinterpret_cast<SourceItem*>(GetItemData(item)) : nullptr;
}

void CLWExtTreeCtrl::syncImages() {
  for (const auto& [icon, index] : m_model.IconCache())
    if (index >= m_images.GetImageCount()) m_images.Add(static_cast<HICON>(icon));
}

void CLWExtTreeCtrl::show(HTREEITEM parent, const std::vector<std::unique_ptr<SourceItem>>& items) {
  for (const auto& item : items) {
    HTREEITEM h = InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM, item->text.c_str(),
                             item->image, item->selectedImage, 0, 0, reinterpret_cast<LPARAM>(item.get()),
                             parent ? parent : TVI_ROOT, TVI_LAST);
    if (!h) continue;
    show(h, item->children);
    if (item->expanded && !item->children.empty()) Expand(h, TVE_EXPAND);
  }
}

void CLWExtTreeCtrl::syncChildren(HTREEITEM item) {
  while (HTREEITEM child = GetChildItem(item)) CTreeCtrl::DeleteItem(child);
  if (SourceItem* it = ItemOf(item)) show(item, it->children);
}

void CLWExtTreeCtrl::AddFromRegistry(LPCSTR unused) {
  CWaitCursor wait;
  // The tree's pictures: given here, as the window may have been made by a dialog.
  if (m_hWnd && GetImageList(TVSIL_NORMAL) != m_images.GetSafeHandle()) SetImageList(&m_images, TVSIL_NORMAL);
  m_model.AddFromRegistry(unused);
  syncImages();
  show(nullptr, m_model.Roots());
  if (SourceItem* selected = m_model.GetSelectedItem()) {
    for (HTREEITEM h = GetRootItem(); h; h = GetNextSiblingItem(h))
      if (ItemOf(h) == selected) SelectItem(h);
  }
}

BOOL CLWExtTreeCtrl::OnTreeNotify(UINT, NMHDR* note) {
  if (!note || (note->code != TVN_ITEMEXPANDINGA && note->code != TVN_ITEMEXPANDEDA)) return FALSE;
  auto* tv = reinterpret_cast<NMTREEVIEWA*>(note);
  HTREEITEM h = tv->itemNew.hItem;
  SourceItem* item = ItemOf(h);
  if (!item || note->code == TVN_ITEMEXPANDEDA) return FALSE;
  if ((tv->action & TVE_TOGGLE) == TVE_COLLAPSE) {
    m_model.Collapse(item);
    return FALSE;
  }
  if (item->expanded) return FALSE;
  const bool wasPlaceholder = !item->children.empty() && item->children.front()->IsPlaceholder();
  m_model.Expand(item);
  syncImages();
  if (wasPlaceholder || item->children.empty() || item->children.front()->IsPlaceholder()) {
    SendMessage(WM_SETREDRAW, FALSE);
    syncChildren(h);
    SendMessage(WM_SETREDRAW, TRUE);
  }
  // Still only a placeholder: the item keeps its button and stays closed.
  return item->expanded ? FALSE : TRUE;
}

int CLWExtTreeCtrl::DeleteAllItems() {
  if (HTREEITEM first = GetRootItem()) SelectItem(first);
  int result = m_hWnd ? CTreeCtrl::DeleteAllItems() : TRUE;
  m_model.DeleteAllItems();
  return result;
}

void CLWExtTreeCtrl::selectModel() { m_model.SelectItem(m_hWnd ? ItemOf(GetSelectedItem()) : nullptr); }

int CLWExtTreeCtrl::GetFullPath(char* buffer) {
  selectModel();
  return m_model.GetFullPath(buffer);
}
int CLWExtTreeCtrl::GetFullPath(HTREEITEM item, char* buffer) { return m_model.GetFullPath(ItemOf(item), buffer); }
int CLWExtTreeCtrl::GetURL(char* buffer) {
  selectModel();
  return m_model.GetURL(buffer);
}
int CLWExtTreeCtrl::GetLevel() {
  selectModel();
  return m_model.GetLevel();
}
int CLWExtTreeCtrl::GetSameSite() {
  selectModel();
  return m_model.GetSameSite();
}
int CLWExtTreeCtrl::GetParentLevel() {
  selectModel();
  return m_model.GetParentLevel();
}
int CLWExtTreeCtrl::GetItemType() {
  selectModel();
  return m_model.GetItemType();
}
int CLWExtTreeCtrl::GetUserNameA(char* buffer) { return m_model.GetUserNameA(buffer); }
int CLWExtTreeCtrl::GetPassword(char* buffer) { return m_model.GetPassword(buffer); }
DWORD CLWExtTreeCtrl::GetExistOptionSet(LPCSTR name) { return m_model.GetExistOptionSet(name); }

void CLWExtTreeCtrl::OnRButtonDown(UINT, CPoint pt) {
  UINT flags = 0;
  HTREEITEM h = HitTest(pt, &flags);
  if (h && (flags & TVHT_ONITEM)) {
    SelectItem(h);
    SetFocus();
  }
}
