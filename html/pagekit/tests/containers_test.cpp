#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "mfc/object.h"
#include "pagekit/genarray.h"

namespace {

void* P(uintptr_t v) { return reinterpret_cast<void*>(v); }

}  // namespace

TEST(GenArray, GrowsThroughItsCapacityStepsKeepingEveryElement) {
  CGenArray a;
  EXPECT_EQ(a.GetCapacity(), 1);
  struct Step {
    int count;
    int capacity;
  };
  const Step steps[] = {{1, 1}, {2, 10}, {10, 10}, {11, 100}, {101, 1000}, {1001, 2000}, {2001, 3000}, {4097, 5000}, {8193, 9000}};
  int added = 0;
  for (const Step& s : steps) {
    while (added < s.count) a.Add(P(++added));
    EXPECT_EQ(a.GetSize(), s.count);
    EXPECT_EQ(a.GetCapacity(), s.capacity) << "after " << s.count;
    for (int i = 0; i < s.count; ++i) ASSERT_EQ(a.GetAt(i), P(i + 1)) << i;
  }
  EXPECT_EQ(a.GetAt(-1), nullptr);
  EXPECT_EQ(a.GetAt(a.GetSize()), nullptr);
  a.RemoveAt(0);
  EXPECT_EQ(a.GetAt(0), P(2));
  EXPECT_EQ(a.GetSize(), 8192);
  a.RemoveAt(9000);  // outside: nothing
  EXPECT_EQ(a.GetSize(), 8192);
  a.RemoveAll();
  EXPECT_EQ(a.GetSize(), 0);
  EXPECT_EQ(a.GetCapacity(), 1);
}

TEST(GenArray, OneElementLivesWithoutABlockAndRemovingItKeepsCapacityOne) {
  CGenArray a;
  a.Add(P(7));
  EXPECT_EQ(a.GetAt(0), P(7));
  a.RemoveAt(0);
  EXPECT_EQ(a.GetSize(), 0);
  EXPECT_EQ(a.GetCapacity(), 1);
  EXPECT_EQ(a.GetAt(0), nullptr);
  a.Add(P(8));  // the storage word was cleared, so the next element is the only one
  EXPECT_EQ(a.GetSize(), 1);
  EXPECT_EQ(a.GetAt(0), P(8));
}

TEST(GenArray, CopyReplacesTheTargetAndLeavesTheSource) {
  for (int n : {0, 1, 2, 15, 1500}) {
    CGenArray a, b;
    for (int i = 0; i < n; ++i) a.Add(P(i + 1));
    for (int i = 0; i < 30; ++i) b.Add(P(1000 + i));
    ASSERT_EQ(a.Copy(b), 1);
    EXPECT_EQ(b.GetSize(), n);
    EXPECT_EQ(b.GetCapacity(), a.GetCapacity());
    for (int i = 0; i < n; ++i) ASSERT_EQ(b.GetAt(i), P(i + 1));
    EXPECT_EQ(a.GetSize(), n);
    // The copy has a block of its own, with room for as many as the source's.
    for (int i = 0; i < 700; ++i) b.Add(P(5000 + i));
    EXPECT_EQ(b.GetAt(n + 699), P(5699));
    EXPECT_EQ(a.GetSize(), n);
    // Copying an array into itself keeps it (emptying the target first would empty both).
    ASSERT_EQ(a.Copy(a), 1);
    EXPECT_EQ(a.GetSize(), n);
    if (n) {
      EXPECT_EQ(a.GetAt(n - 1), P(n));
    }
  }
}

TEST(GenArrayHp, BlocksOfPointersSharedHeapsAndRelease) {
  EXPECT_EQ(CGenArrayHp::N_ARRAYSIZE, 1024);
  EXPECT_EQ(CGenArrayHp::N_GROWTH, 1024 * static_cast<int>(sizeof(void*)));
  EXPECT_EQ(CGenArrayHp::m_nReferCounter, 0);
  auto first = std::make_unique<CGenArrayHp>();
  {
    CGenArrayHp second;
    EXPECT_EQ(CGenArrayHp::m_nReferCounter, 2);
    HANDLE heap = CGenArrayHp::m_hHeap;
    ASSERT_NE(heap, nullptr);
    // 130 blocks: the block table grows past its first 128 entries.
    const int n = 130 * 1024 + 5;
    for (int i = 0; i < n; ++i) ASSERT_EQ(second.Add(P(i + 1)), 1);
    EXPECT_EQ(second.GetSize(), n);
    EXPECT_EQ(second.GetAt(1023), P(1024));
    EXPECT_EQ(second.GetAt(1024), P(1025));  // the first element of the second block
    EXPECT_EQ(second.GetAt(n - 1), P(n));
    EXPECT_EQ(second.GetAt(-1), nullptr);
    EXPECT_EQ(second.GetAt(n), nullptr);
    first->Add(P(42));
    second.Release();
    EXPECT_EQ(second.GetSize(), 0);
    EXPECT_EQ(second.GetAt(0), nullptr);
    EXPECT_EQ(second.Add(P(5)), 1);
    EXPECT_EQ(second.GetAt(0), P(5));
  }
  // The other instance's end left the heaps to this one.
  EXPECT_EQ(CGenArrayHp::m_nReferCounter, 1);
  EXPECT_EQ(first->GetAt(0), P(42));
  for (int i = 0; i < 3000; ++i) ASSERT_EQ(first->Add(P(i)), 1);
  EXPECT_EQ(first->GetAt(3000), P(2999));
  first.reset();
  EXPECT_EQ(CGenArrayHp::m_nReferCounter, 0);
  EXPECT_EQ(CGenArrayHp::m_hHeap, nullptr);
}

TEST(GenArrayVt, CommitsPageStepsAndMovesToALargerReservationWhenItsOwnIsUsedUp) {
  const int step = CGenArrayVt::M_nGrowthIndex;
  EXPECT_EQ(step, 4096 / static_cast<int>(sizeof(void*)));
  // 8192 bytes hold 1024 pointer slots: the first step commits, the second would fill the
  // reservation, so the Add after the first step moves everything to a region of twice the slots.
  CGenArrayVt a(0, 8192);
  EXPECT_EQ(a.GetReservedSlots(), 8192 / static_cast<int>(sizeof(void*)));
  EXPECT_EQ(a.GetCommittedSlots(), 0);
  for (int i = 0; i < step; ++i) ASSERT_EQ(a.Add(P(i + 1)), i + 1);
  EXPECT_EQ(a.GetCommittedSlots(), step);
  EXPECT_EQ(a.GetReservedSlots(), 1024);
  ASSERT_EQ(a.Add(P(step + 1)), step + 1);
  EXPECT_EQ(a.GetReservedSlots(), 2048);
  EXPECT_EQ(a.GetCommittedSlots(), 2 * step);
  for (int i = 0; i <= step; ++i) ASSERT_EQ(a.GetAt(i), P(i + 1)) << i;

  for (int i = step + 1; i < 5000; ++i) ASSERT_EQ(a.Add(P(i + 1)), i + 1);
  for (int i = 0; i < 5000; ++i) ASSERT_EQ(a.GetAt(i), P(i + 1)) << i;
  a.SetAt(3, P(77));
  a.RemoveAt(2);
  EXPECT_EQ(a.GetAt(2), P(77));
  EXPECT_EQ(a.GetSize(), 4999);
  a.RemoveAt(-1);
  a.RemoveAt(4999);
  EXPECT_EQ(a.GetSize(), 4999);
  int reserved = a.GetReservedSlots();
  a.Release();
  EXPECT_EQ(a.GetSize(), 0);
  EXPECT_EQ(a.GetCommittedSlots(), 0);
  EXPECT_EQ(a.GetReservedSlots(), reserved);
  ASSERT_EQ(a.Add(P(9)), 1);  // pages are committed again (and read as zero) after a release
  EXPECT_EQ(a.GetAt(0), P(9));

  CGenArrayVt byDefault;
  EXPECT_EQ(byDefault.GetReservedSlots(), 1048576 / static_cast<int>(sizeof(void*)));
  CGenArrayVt topDown(1, 65536);
  EXPECT_EQ(topDown.Add(P(1)), 1);
  EXPECT_THROW(CGenArrayVt(0, 0), CMemoryException*);

  // Filled past its reservation, released and filled again: every slot written is there to be
  // read, in the pages committed before the release, after it and in the larger region.
  CGenArrayVt again(0, 65536);
  for (int round = 0; round < 2; ++round) {
    const int n = round ? 3 * step + 7 : 65536 / static_cast<int>(sizeof(void*)) + 3 * step;
    for (int i = 0; i < n; ++i) {
      ASSERT_EQ(again.Add(P(i + round)), i + 1) << round;
      ASSERT_EQ(again.GetCommittedSlots(), (i / step + 1) * step) << round << " " << i;
    }
    for (int i = 0; i < n; ++i) ASSERT_EQ(again.GetAt(i), P(i + round)) << round << " " << i;
    again.Release();
  }
}

TEST(GenStacks, PopAndLookupOfAnEmptyStackGiveTheirDefaults) {
  CGenStack s;
  EXPECT_EQ(s.Pop(), 0);
  s.SetDefault(7);
  EXPECT_EQ(s.Pop(), 7);
  EXPECT_EQ(s.Lookup(), 7);
  s.Push(1);
  s.Push(-2);
  EXPECT_EQ(s.Lookup(), -2);
  EXPECT_EQ(s.IsPushed(1), 1);
  EXPECT_EQ(s.IsPushed(3), 0);
  EXPECT_EQ(s.Pop(), -2);
  EXPECT_EQ(s.Pop(), 1);
  EXPECT_EQ(s.Pop(), 7);
  s.Push(4);
  s.FlushStack();
  EXPECT_EQ(s.GetSize(), 0);

  CGenPtrStack p;
  int x = 0, y = 0;
  p.SetDefault(&x);
  EXPECT_EQ(p.PtrPop(), &x);
  EXPECT_EQ(p.PtrLookup(), nullptr);  // not the default
  p.PtrPush(&y);
  EXPECT_EQ(p.PtrLookup(), &y);
  EXPECT_EQ(p.IsPtrPushed(&y), 1);
  EXPECT_EQ(p.IsPtrPushed(&x), 0);
  EXPECT_EQ(p.PtrPop(), &y);
  p.PtrPush(&y);
  p.FlushPtrStack();
  EXPECT_EQ(p.PtrPop(), &x);
}
