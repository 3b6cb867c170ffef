/*
 * Checks how page nodes are linked, closed, nested and destroyed, and how a node's packed word is
 * divided. Append returns the node at which the next one is to be inserted, and the tests follow
 * that value through leaves, open containers and closed ones. The two node types defined here
 * write their ids to a shared list when destroyed, which makes the order of destruction visible.
 */
#include <gtest/gtest.h>

#include <vector>

#include "pagepane/htmnode.h"

namespace {

// Null while no Destroyed object lives; the destructors then record nothing.
std::vector<int>* g_destroyed = nullptr;

class Leaf : public CHtmNode {
 public:
  explicit Leaf(int id) : id_(id) { m_nKind = HTM_KIND_TEXT; }
  ~Leaf() override {
    if (g_destroyed) g_destroyed->push_back(id_);
  }
  BOOL IsKindOf(DWORD kind) override { return kind == HTM_KIND_TEXT || kind == HTM_GROUP_INLINE; }

 private:
  int id_;
};

// AppendInner just notes the pointer and takes no ownership, so nodes that arrive that way must be
// deleted by the test.
class Box : public CHtmContainer {
 public:
  explicit Box(int id, bool nested = true) : id_(id), nested_(nested) { m_nKind = HTM_KIND_TABLE; }
  ~Box() override {
    if (g_destroyed) g_destroyed->push_back(id_);
  }
  BOOL IsKindOf(DWORD kind) override { return kind == HTM_KIND_TABLE || (nested_ && kind == HTM_GROUP_NESTED); }
  void LayoutContent() override {}
  void ResetLayout() override {}
  void ToHimetric() override {}
  void AppendInner(CHtmNode* node) override { inner.push_back(node); }

  std::vector<CHtmNode*> inner;

 private:
  int id_;
  bool nested_;
};

// Must be declared before any node on the stack, so that those nodes die while the list is still
// in place.
struct Destroyed {
  Destroyed() { g_destroyed = &order; }
  ~Destroyed() { g_destroyed = nullptr; }
  std::vector<int> order;
};

}  // namespace

TEST(HtmTree, AppendChainsLeavesAndClosedContainersPassNodesOn) {
  Destroyed d;
  {
    Leaf a(1);
    Leaf* b = new Leaf(2);
    EXPECT_EQ(a.Append(b), b);  // a leaf: the appended node is the next insertion point
    EXPECT_EQ(a.m_pNext, b);
    // A leaf does not own the node chained after it.
    delete b;
  }
  Box box(10);
  Leaf* x = new Leaf(11);
  Leaf* y = new Leaf(12);
  EXPECT_EQ(box.Append(x), &box);
  EXPECT_EQ(box.Append(y), &box);
  EXPECT_EQ(box.m_pFirstChild, x);
  EXPECT_EQ(box.m_pLastChild, y);
  EXPECT_EQ(x->m_pNext, y);
  EXPECT_EQ(y->m_pParent, &box);

  // Closed: the node goes after the container, not inside it.
  EXPECT_EQ(box.Close(), &box);
  Leaf after(13);
  EXPECT_EQ(box.Append(&after), &after);
  EXPECT_EQ(box.m_pNext, &after);
  EXPECT_EQ(box.m_pLastChild, y);
  // The local leaf dies before the box, so the link is cut first and the box's destructor never
  // sees a dead node.
  box.m_pNext = nullptr;
}

TEST(HtmTree, NestedTableInOpenCellBecomesInsertionPointAndCloseReturnsOuter) {
  Destroyed d;
  auto* outer = new Box(1);
  Leaf cell(2);
  // With an open part set, appended nodes go to AppendInner and not into the table's own child
  // chain.
  outer->m_pOpenInner = &cell;
  auto* inner = new Box(3);
  EXPECT_EQ(outer->Append(inner), inner);
  EXPECT_EQ(inner->m_pOuter, outer);
  EXPECT_EQ(inner->GetParentContainer(), outer);
  ASSERT_EQ(outer->inner.size(), 1u);
  auto* leaf = new Leaf(4);
  EXPECT_EQ(outer->Append(leaf), outer);  // a leaf in the open part keeps the table current
  EXPECT_EQ(inner->Close(), outer);
  EXPECT_EQ(inner->GetOutermostContainer(), outer);
  delete inner;
  delete leaf;
  delete outer;
}

TEST(HtmTree, ContainerDestroysChildrenFirstToLastThenItself) {
  Destroyed d;
  auto* box = new Box(1);
  box->Append(new Leaf(2));
  box->Append(new Leaf(3));
  box->Append(new Leaf(4));
  delete box;
  EXPECT_EQ(d.order, (std::vector<int>{1, 2, 3, 4}));  // the derived part's destructor runs first
  d.order.clear();
  // A box without children must be destroyed cleanly as well, recording its own id alone.
  delete new Box(5);
  EXPECT_EQ(d.order, (std::vector<int>{5}));
}

// Oversized values are masked to their field: 0x1AB leaves 0xAB, 0x1C leaves 0xC, and 0x7 lands at
// 0x7000, giving 0x7CAB. The top field is passed and returned in place, not shifted down as the
// others are. Bits 16 to 19 stay zero.
TEST(HtmTree, PackedWordAccessorsKeepTheirFields) {
  Box box(1, false);
  box.SetPackedWord(0);
  box.SetBits0to7(0x1AB);
  box.SetBits8to11(0x1C);
  box.SetBits12to15(0x7);
  box.SetBits20to31(0xFFFFFFFF);
  EXPECT_EQ(box.GetPackedWord(), 0xFFF07CABu);
  EXPECT_EQ(box.GetBits0to7(), 0xABu);
  EXPECT_EQ(box.GetBits8to11(), 0xCu);
  EXPECT_EQ(box.GetBits12to15(), 0x7u);
  EXPECT_EQ(box.GetBits20to31(), 0xFFF00000u);
  EXPECT_EQ(box.GetBit31(), 1u);
  // Setting the top field replaces its old bits and leaves the lower 20 alone.
  box.SetBits20to31(0x00100000);
  EXPECT_EQ(box.GetPackedWord(), 0x00107CABu);
  Leaf leaf(2);
  EXPECT_EQ(leaf.GetBits0to7(), 0u);
  EXPECT_EQ(leaf.GetAnchorId(), static_cast<LONG>(HTM_NONE));
  // Nonzero start values prove that the call writes both entries.
  LONG pair[2] = {5, 6};
  EXPECT_EQ(leaf.GetBoxSize(pair), 0);
  EXPECT_EQ(pair[0] + pair[1], 0);
  EXPECT_EQ(leaf.GetOutermostContainer(), &leaf);
}
