// The list view, tree view, tab control and image list wrappers over real controls in a real
// window: rows and columns, long texts, selections walked by position, finding and sorting,
// a tree whose placeholder children are filled when it expands, and tabs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testapp.h"

namespace {

// Each test builds a Host: one visible top-level window owning a list, a tree and a tab control,
// which the test then drives through the wrapper classes, comparing what they return. No message
// loop runs, because the calls go to the controls as direct sends and have taken effect when they
// return. The one path back is the tree's expanding notice, which reaches the window's message map
// in the middle of Expand and adds the children there.
class CHostWnd : public CWnd {
 public:
  CListCtrl list;
  CTreeCtrl tree;
  CTabCtrl tab;
  std::vector<std::string> expanding;
  // Runs inside the tree's own expansion, so children inserted here already belong to the item
  // when Expand returns. Expanding 親 logs its text once and then adds 子一 and 子二. The zero result
  // lets the expansion go ahead; a nonzero one would forbid it.
  afx_msg void OnExpanding(NMHDR* n, LRESULT* result) {
    auto* tv = reinterpret_cast<NMTREEVIEWA*>(n);
    HTREEITEM item = tv->itemNew.hItem;
    expanding.push_back(std::string(tree.GetItemText(item)));
    // The placeholder child gives way to the real ones on the first expansion.
    if (tv->action == TVE_EXPAND && !tree.GetChildItem(item)) {
      tree.InsertItem("子一", item);
      tree.InsertItem("子二", item);
    }
    *result = 0;
  }
  DECLARE_MESSAGE_MAP()
};

// The 12 must equal the id that Host gives the tree. With another id the notice would find no
// handler and the item would stay childless.
BEGIN_MESSAGE_MAP(CHostWnd, CWnd)
  ON_NOTIFY(TVN_ITEMEXPANDING, 12, OnExpanding)
END_MESSAGE_MAP()

struct Host {
  // The parent comes first, since each control needs its window handle as parent.
  Host() {
    w.CreateEx(0, AfxRegisterWndClass(0), "器", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr);
    w.list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 200, 150), &w, 11);
    w.tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS, CRect(200, 0, 400, 150), &w, 12);
    w.tab.Create(WS_CHILD | WS_VISIBLE, CRect(0, 150, 400, 300), &w, 13);
  }
  // The window goes while w and its wrappers are still whole, so messages sent during destruction
  // find live objects. The child controls go with it.
  ~Host() { w.DestroyWindow(); }
  CHostWnd w;
};

// The list passes the item data of two rows, not their indexes. A negative result puts a first,
// and a nonzero last argument reverses the order. The data here run from 10 to 40, so the
// difference fits an int.
int CALLBACK ByData(LPARAM a, LPARAM b, LPARAM descending) {
  int r = static_cast<int>(a - b);
  return descending ? -r : r;
}

TEST(ListCtrl, RowsColumnsSelectionFindAndSort) {
  Host h;
  CListCtrl& l = h.w.list;
  ASSERT_TRUE(l.m_hWnd);
  EXPECT_EQ(l.InsertColumn(0, "名前", LVCFMT_LEFT, 120), 0);
  EXPECT_EQ(l.InsertColumn(1, "場所", LVCFMT_LEFT, 80, 1), 1);
  EXPECT_EQ(l.GetColumnWidth(0), 120);
  // The headings are a header control of their own.
  CHeaderCtrl* header = l.GetHeaderCtrl();
  ASSERT_TRUE(header);
  EXPECT_TRUE(header->IsKindOf(RUNTIME_CLASS(CHeaderCtrl)));
  EXPECT_EQ(header->GetItemCount(), 2);
  char heading[16] = {};
  HDITEMA hi{};
  hi.mask = HDI_TEXT | HDI_WIDTH;
  hi.pszText = heading;
  hi.cchTextMax = sizeof heading;
  ASSERT_TRUE(header->GetItem(1, &hi));
  EXPECT_STREQ(heading, "場所");
  EXPECT_EQ(hi.cxy, 80);
  EXPECT_TRUE(l.SetColumnWidth(1, 95));
  ASSERT_TRUE(header->GetItem(1, &hi));
  EXPECT_EQ(hi.cxy, 95);
  const char* names[] = {"丙", "甲", "乙", "丁"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(l.InsertItem(i, names[i]), i);
    // Rows 0 to 3 get 40, 30, 20 and 10, the reverse of their order, so an ascending sort must
    // turn the whole list round.
    l.SetItemData(i, static_cast<DWORD_PTR>(10 * (4 - i)));
  }
  // Far longer than a small fixed buffer, so the text read back shows whether it was cut. The
  // double-byte character at the end would reveal a loss of even the last byte.
  std::string longText(1000, 'x');
  longText += "末";
  EXPECT_TRUE(l.SetItemText(1, 1, longText.c_str()));
  EXPECT_EQ(std::string(l.GetItemText(1, 1)), longText);
  EXPECT_STREQ(l.GetItemText(2, 0), "乙");
  // A row past the end reads as an empty string.
  EXPECT_STREQ(l.GetItemText(9, 0), "");
  EXPECT_EQ(l.GetItemCount(), 4);
  EXPECT_EQ(l.GetItemData(3), 10u);

  EXPECT_EQ(l.GetFirstSelectedItemPosition(), nullptr);
  // The third argument is the mask of bits to change. The list was made without LVS_SINGLESEL, so
  // selecting row 3 leaves row 1 selected.
  l.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
  l.SetItemState(3, LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_EQ(l.GetSelectedCount(), 2u);
  std::vector<int> seen;
  // GetNextSelectedItem moves pos on by itself and makes it null after the last row, so the loop
  // has no step of its own.
  for (POSITION pos = l.GetFirstSelectedItemPosition(); pos;) seen.push_back(l.GetNextSelectedItem(pos));
  EXPECT_EQ(seen, (std::vector<int>{1, 3}));
  // The search starts after the given row, so row 1 does not find itself.
  EXPECT_EQ(l.GetNextItem(1, LVNI_SELECTED), 3);

  LVFINDINFOA f{};
  f.flags = LVFI_STRING;
  f.psz = "乙";
  EXPECT_EQ(l.FindItem(&f), 2);
  f.psz = "無";
  EXPECT_EQ(l.FindItem(&f), -1);

  // By data the order becomes 丁 (10), 乙 (20), 甲 (30), 丙 (40), which takes 甲 and its long text from
  // row 1 to row 2.
  ASSERT_TRUE(l.SortItems(&ByData, 0));
  EXPECT_STREQ(l.GetItemText(0, 0), "丁");
  EXPECT_STREQ(l.GetItemText(3, 0), "丙");
  // The long text moved with its row.
  EXPECT_EQ(std::string(l.GetItemText(2, 1)), longText);

  CRect r;
  ASSERT_TRUE(l.GetItemRect(1, &r, LVIR_BOUNDS));
  EXPECT_EQ(l.HitTest(CPoint(r.left + 2, r.top + 2)), 1);
  EXPECT_TRUE(l.DeleteItem(0));
  EXPECT_EQ(l.GetItemCount(), 3);
  EXPECT_TRUE(l.DeleteAllItems());
  EXPECT_EQ(l.GetItemCount(), 0);
}

TEST(TreeCtrl, PlaceholdersFilledOnExpandAndWalked) {
  Host h;
  CTreeCtrl& t = h.w.tree;
  HTREEITEM a = t.InsertItem(TVIF_TEXT | TVIF_CHILDREN | TVIF_PARAM, "親", 0, 0, 0, 0, 7, TVI_ROOT, TVI_LAST);
  ASSERT_NE(a, nullptr);
  // The insert call has no argument for the child count, so it is set here. A count of 1 with no
  // child inserted makes the item expandable while GetChildItem still gives null.
  TVITEMA it{};
  it.mask = TVIF_CHILDREN | TVIF_HANDLE;
  it.hItem = a;
  it.cChildren = 1;
  t.SetItem(&it);
  HTREEITEM b = t.InsertItem("隣", TVI_ROOT);
  EXPECT_TRUE(t.ItemHasChildren(a));
  EXPECT_FALSE(t.ItemHasChildren(b));
  EXPECT_EQ(t.GetChildItem(a), nullptr);
  EXPECT_EQ(t.GetItemData(a), 7u);

  EXPECT_TRUE(t.Expand(a, TVE_EXPAND));
  EXPECT_EQ(h.w.expanding, (std::vector<std::string>{"親"}));
  HTREEITEM c1 = t.GetChildItem(a);
  ASSERT_NE(c1, nullptr);
  EXPECT_STREQ(t.GetItemText(c1), "子一");
  HTREEITEM c2 = t.GetNextSiblingItem(c1);
  EXPECT_STREQ(t.GetItemText(c2), "子二");
  EXPECT_EQ(t.GetParentItem(c2), a);
  EXPECT_EQ(t.GetPrevSiblingItem(c2), c1);
  EXPECT_EQ(t.GetRootItem(), a);
  EXPECT_EQ(t.GetNextSiblingItem(a), b);
  EXPECT_TRUE(t.GetItemState(a, TVIS_EXPANDED) & TVIS_EXPANDED);
  // 親 and 隣 at the root, plus the two children added during the expansion.
  EXPECT_EQ(t.GetCount(), 4u);

  EXPECT_TRUE(t.SelectItem(c2));
  EXPECT_EQ(t.GetSelectedItem(), c2);
  EXPECT_TRUE(t.SetItemText(c2, "改名"));
  EXPECT_STREQ(t.GetItemText(c2), "改名");
  CRect r;
  // TRUE asks for the rectangle of the label alone, so a point just inside it hits the item
  // itself.
  ASSERT_TRUE(t.GetItemRect(c2, &r, TRUE));
  EXPECT_EQ(t.HitTest(CPoint(r.left + 1, r.top + 1)), c2);

  // Only the first expansion by message is told to the parent.
  EXPECT_TRUE(t.Expand(a, TVE_COLLAPSE));
  EXPECT_FALSE(t.GetItemState(a, TVIS_EXPANDED) & TVIS_EXPANDED);
  EXPECT_EQ(h.w.expanding.size(), 1u);
  EXPECT_TRUE(t.DeleteItem(a));
  // Deleting 親 takes its two children along, which leaves only 隣.
  EXPECT_EQ(t.GetCount(), 1u);
  EXPECT_TRUE(t.DeleteAllItems());
  EXPECT_EQ(t.GetRootItem(), nullptr);
}

TEST(TabCtrl, TabsAndImageLists) {
  Host h;
  CTabCtrl& tab = h.w.tab;
  EXPECT_EQ(tab.InsertItem(0, "WWW"), 0);
  EXPECT_EQ(tab.InsertItem(1, "ファイル"), 1);
  EXPECT_EQ(tab.GetItemCount(), 2);
  EXPECT_EQ(tab.GetCurSel(), 0);
  tab.SetCurSel(1);
  EXPECT_EQ(tab.GetCurSel(), 1);
  char text[32] = {};
  TCITEMA item{};
  item.mask = TCIF_TEXT;
  item.pszText = text;
  item.cchTextMax = sizeof text;
  ASSERT_TRUE(tab.GetItem(1, &item));
  EXPECT_STREQ(text, "ファイル");

  CImageList images;
  ASSERT_TRUE(images.Create(16, 16, ILC_COLOR24 | ILC_MASK, 2, 2));
  EXPECT_EQ(images.GetImageCount(), 0);
  EXPECT_EQ(h.w.list.SetImageList(&images, LVSIL_SMALL), nullptr);
  EXPECT_EQ(h.w.list.GetImageList(LVSIL_SMALL), images.GetSafeHandle());
  // The list it held before comes back wrapped, not owned.
  CImageList other;
  ASSERT_TRUE(other.Create(16, 16, ILC_COLOR24, 1, 1));
  CImageList* before = h.w.list.SetImageList(&other, LVSIL_SMALL);
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(before->GetSafeHandle(), images.GetSafeHandle());
  EXPECT_EQ(tab.SetImageList(&images), nullptr);
  // Both controls let go of their lists before the handles are detached or deleted below, so
  // neither is left drawing from a destroyed list.
  h.w.list.SetImageList(nullptr, LVSIL_SMALL);
  tab.SetImageList(nullptr);
  // Detach gives up the handle without destroying it. Attach takes it back, so other frees it at
  // the end of the test.
  HIMAGELIST raw = other.Detach();
  EXPECT_EQ(other.GetSafeHandle(), nullptr);
  EXPECT_TRUE(other.Attach(raw));
  EXPECT_TRUE(images.DeleteImageList());
  // The first delete cleared the handle, so there is nothing left to destroy.
  EXPECT_FALSE(images.DeleteImageList());
}

}  // namespace
