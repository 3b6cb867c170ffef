// The list model's lazy numbering and positional access, and the cell layout's paging, row
// moves and neighbours, on a window-less view with a fixed grid of cells.
#include <gtest/gtest.h>

#include <vector>

#include "qvkit/qvlist.h"

namespace {

struct GridLayout : CQvListLayout {
  using CQvListLayout::CQvListLayout;
  void Recalc() override { BuildCells({0, 0, columns_ * 10, rows_ * 10}, 10, 10); }
};

struct GridView : CQvListView {
  GridView(int items, int rows, int columns) : CQvListView(nullptr) {
    model_ = new CQvListModel(this);
    layout_ = new GridLayout(this);
    layout_->SetRows(rows);
    layout_->SetColumns(columns);
    layout_->Recalc();
    for (int i = 0; i < items; ++i) Add(i);
  }
  void Add(int tag) {
    auto* item = new Tagged;
    item->tag = tag;
    model_->AddItem(item);
  }
  void Paint(HDC, const RECT&, const RECT&) override {}
  struct Tagged : CqvListItem {
    int tag = 0;
  };
  int Tag(CqvListItem* item) const { return item ? static_cast<Tagged*>(item)->tag : -1; }
  int TagAt(int index) { return Tag(model_->GetItemAt(index)); }
  // The tag shown in each cell (-1 for an empty one).
  std::vector<int> Cells() const {
    std::vector<int> out;
    for (int i = 0; i < layout_->GetCellCount(); ++i) out.push_back(Tag(layout_->GetCell(i)->item));
    return out;
  }
};

// Every item's index equals its place in the list.
void ExpectConsistent(CQvListModel* model) {
  int place = 0;
  for (CqvListItem* it = model->GetHeadItem(); place < model->GetCount(); it = model->GetNextItem(it), ++place) {
    EXPECT_EQ(model->GetItemIndex(it), place);
    EXPECT_EQ(model->GetItemAt(place), it);
  }
}

TEST(ListModel, RemovalsAndInsertionsRenumberLazily) {
  GridView v(5, 2, 3);
  CQvListModel* m = v.Model();
  m->RemoveItem(m->GetHeadItem());
  std::vector<int> indices;
  for (CqvListItem* it = m->GetHeadItem(); indices.size() < 4; it = m->GetNextItem(it))
    indices.push_back(m->GetItemIndex(it));
  EXPECT_EQ(indices, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(v.TagAt(0), 1);

  // A mixed run of removals in the middle, at both ends and insertions, with and without a
  // pending mark: every step leaves consistent indices.
  GridView w(12, 2, 3);
  m = w.Model();
  m->RemoveItem(m->GetItemAt(5));
  m->RemoveItem(m->GetItemAt(2));  // a second removal while the mark is set
  ExpectConsistent(m);
  m->RemoveHead();
  m->RemoveTail();
  auto* fresh = new GridView::Tagged;
  fresh->tag = 99;
  m->InsertBefore(m->GetItemAt(3), fresh);
  EXPECT_EQ(w.TagAt(3), 99);
  ExpectConsistent(m);
  m->RemoveItem(m->GetTailItem());
  m->RemoveItem(m->GetItemAt(1));
  ExpectConsistent(m);
  EXPECT_EQ(m->GetCount(), 7);
  // Removing the only item leaves an empty, unmarked model.
  GridView one(1, 1, 1);
  one.Model()->RemoveItem(one.Model()->GetHeadItem());
  EXPECT_EQ(one.Model()->GetHeadItem(), nullptr);
  EXPECT_EQ(one.Model()->RenumberMark(), nullptr);
}

TEST(ListModel, WalksAreCircularAndNullSafe) {
  GridView v(3, 1, 1);
  CQvListModel* m = v.Model();
  EXPECT_EQ(m->GetNextItem(m->GetTailItem()), m->GetHeadItem());
  EXPECT_EQ(m->GetPrevItem(m->GetHeadItem()), m->GetTailItem());
  EXPECT_EQ(m->GetNextItem(nullptr), m->GetHeadItem());
  EXPECT_EQ(m->GetItemIndex(nullptr), -1);
  EXPECT_EQ(m->GetItemAt(3), nullptr);
  EXPECT_EQ(m->GetItemAt(-1), nullptr);
  GridView empty(0, 1, 1);
  EXPECT_EQ(empty.Model()->GetNextItem(nullptr), nullptr);
  EXPECT_EQ(empty.Layout()->GetLastPageItem(), nullptr);
  EXPECT_EQ(empty.Layout()->EnsureVisible(nullptr), nullptr);
}

TEST(ListLayout, PagingAndRowMovesInARowMajorGrid) {
  GridView v(10, 2, 3);
  CQvListLayout* l = v.Layout();
  EXPECT_EQ(v.Tag(l->GetLastPageItem()), 6);
  EXPECT_EQ(v.Tag(l->EnsureVisible(v.Model()->GetItemAt(4))), 3);
  EXPECT_EQ(v.Cells(), (std::vector<int>{3, 4, 5, 6, 7, 8}));
  // Down one row: the new last row begins at item 9.
  EXPECT_EQ(l->ScrollDownRows(1), 1);
  EXPECT_EQ(v.Cells(), (std::vector<int>{6, 7, 8, 9, -1, -1}));
  EXPECT_EQ(l->ScrollDownRows(1), 0);
  EXPECT_EQ(v.Tag(l->EnsureVisible(v.Model()->GetItemAt(8))), 6);
  EXPECT_EQ(v.Cells(), (std::vector<int>{6, 7, 8, 9, -1, -1}));
  EXPECT_EQ(l->FindCellOfItem(v.Model()->GetItemAt(9)), 3);
  EXPECT_EQ(l->FindCellOfItem(v.Model()->GetItemAt(5)), -1);
  EXPECT_EQ(l->ScrollUpRows(1), 1);
  EXPECT_EQ(v.TagAt(v.Model()->IndexOf(l->FirstVisible())), 3);
  EXPECT_EQ(l->ScrollUpRows(1), 1);
  EXPECT_EQ(l->ScrollUpRows(1), 0);
  EXPECT_EQ(v.Tag(l->FirstVisible()), 0);
  // The item's row becomes the last visible row.
  l->ScrollToItemRow(v.Model()->GetItemAt(7));
  EXPECT_EQ(v.Tag(l->FirstVisible()), 3);
}

TEST(ListLayout, NeighboursStopAtTheEdgesAndHitTestIsHalfOpen) {
  GridView v(10, 2, 3);
  CQvListLayout* l = v.Layout();
  CQvListModel* m = v.Model();
  l->EnsureVisible(m->GetHeadItem());
  EXPECT_EQ(v.Tag(l->GetItemDown(m->GetItemAt(1))), 4);
  EXPECT_EQ(l->GetItemDown(m->GetItemAt(7)), nullptr);  // the last row: 10 does not exist
  EXPECT_EQ(l->GetItemUp(m->GetItemAt(2)), nullptr);
  EXPECT_EQ(v.Tag(l->GetItemRight(m->GetItemAt(2))), 3);  // rows run on
  EXPECT_EQ(l->GetItemRight(m->GetItemAt(9)), nullptr);
  EXPECT_EQ(l->GetItemLeft(m->GetItemAt(0)), nullptr);
  // Column-major: down is the next item, right is a column (2 rows) on.
  l->SetOrientation(1);
  EXPECT_EQ(v.Tag(l->GetItemDown(m->GetItemAt(1))), 2);
  EXPECT_EQ(v.Tag(l->GetItemRight(m->GetItemAt(1))), 3);
  EXPECT_EQ(l->ScrollDownRows(1), 0);  // row moves are row-major only
  l->SetOrientation(2);
  EXPECT_EQ(l->GetItemDown(m->GetItemAt(1)), nullptr);
  EXPECT_EQ(l->EnsureVisible(m->GetItemAt(1)), nullptr);
  l->SetOrientation(0);
  // Cells are 10 x 10 from the origin: x = 10 belongs to the second cell.
  EXPECT_EQ(l->HitTest(10, 0), l->GetCell(1));
  EXPECT_EQ(l->HitTest(9, 9), l->GetCell(0));
  EXPECT_EQ(l->HitTest(30, 0), nullptr);
  EXPECT_EQ(l->GetCellDown(l->GetCell(1)), l->GetCell(4));
  EXPECT_EQ(l->GetCellDown(l->GetCell(4)), nullptr);
  EXPECT_EQ(l->GetCell(6), nullptr);
}

TEST(ListModel, PositionalAccessStartsNearTheVisiblePage) {
  // Correct answers wherever the page stands; the nearest start is an optimisation that must
  // never change which item is found.
  GridView v(200, 4, 2);
  CQvListModel* m = v.Model();
  for (int first : {0, 57, 120, 192}) {
    v.Layout()->EnsureVisible(m->GetItemAt(first));
    for (int k : {0, 1, 56, 58, 100, 119, 121, 150, 198, 199}) EXPECT_EQ(v.TagAt(k), k) << first << " " << k;
  }
}

}  // namespace
