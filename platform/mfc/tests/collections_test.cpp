// Collections: array edits, list positions, maps walked while entries are removed, and the
// errors of out-of-range use.
#include <gtest/gtest.h>

#include <set>

#include "mfc/afx.h"

namespace {

// Follows one array through its edits, each check depending on the contents the earlier steps
// left. Indexes run from 0 to size - 1, and use beyond them throws instead of growing the array;
// only SetAtGrow extends it to reach an index.
TEST(CollectionsTest, ArrayEditsAndRangeErrors) {
  CStringArray a;
  a.Add("b");
  a.InsertAt(0, "a");
  // Index 2 equals the size, so this appends two copies: a, b, d, d.
  a.InsertAt(2, "d", 2);
  // Growing from 4 to 6 elements leaves index 4 as an empty string: a, b, d, d, "", f.
  a.SetAtGrow(5, "f");
  ASSERT_EQ(a.GetSize(), 6);
  EXPECT_STREQ(a[0], "a");
  EXPECT_STREQ(a[3], "d");
  EXPECT_TRUE(a[4].IsEmpty());
  // Takes out "b" and the first "d", leaving a, d, "", f.
  a.RemoveAt(1, 2);
  EXPECT_STREQ(a.GetAt(0), "a");
  EXPECT_STREQ(a.GetAt(1), "d");
  // Insertion moves the elements, so the value must survive even if the argument refers into the
  // array's own storage.
  a.InsertAt(0, a[1]);  // an element of the array itself
  EXPECT_STREQ(a[0], "d");
  EXPECT_THROW(a.GetAt(a.GetSize()), std::out_of_range);
  EXPECT_THROW(a.RemoveAt(0, 99), std::out_of_range);
  // Append returns the index of the first new element, the old size 5. The source is the array
  // itself, so the count to copy must be fixed before it grows.
  EXPECT_EQ(a.Append(a), 5);
  EXPECT_EQ(a.GetSize(), 10);

  CPtrArray p;
  int x = 0;
  p.Add(&x);
  EXPECT_EQ(p[0], &x);
  EXPECT_TRUE(p.IsKindOf(RUNTIME_CLASS(CPtrArray)));
  EXPECT_FALSE(p.IsKindOf(RUNTIME_CLASS(CStringArray)));
}

TEST(CollectionsTest, ListPositions) {
  CStringList l;
  POSITION b = l.AddTail("b");
  l.AddHead("a");
  l.InsertAfter(b, "d");
  // Find gives the position of "d", so "c" lands between "b" and "d".
  l.InsertBefore(l.Find("d"), "c");
  std::string all;
  // GetNext returns the element at p and moves p on; p becomes null after the last one, which ends
  // the loop.
  for (POSITION p = l.GetHeadPosition(); p;) all += l.GetNext(p).str();
  EXPECT_EQ(all, "abcd");
  all.clear();
  for (POSITION p = l.GetTailPosition(); p;) all += l.GetPrev(p).str();
  EXPECT_EQ(all, "dcba");
  // Index 1 is "b", so a, c, d remain for the removals at both ends.
  l.RemoveAt(l.FindIndex(1));
  EXPECT_STREQ(l.RemoveHead(), "a");
  EXPECT_STREQ(l.RemoveTail(), "d");
  EXPECT_EQ(l.GetCount(), 1);
  EXPECT_STREQ(l.GetHead(), "c");
  EXPECT_EQ(l.FindIndex(5), nullptr);
  l.RemoveAll();
  EXPECT_THROW(l.GetHead(), std::out_of_range);
}

TEST(CollectionsTest, MapsWalkWhileRemoving) {
  CMapStringToPtr m;
  m.InitHashTable(7);
  for (int i = 0; i < 50; ++i) {
    CString k;
    k.Format("key%d", i);
    m.SetAt(k, reinterpret_cast<void*>(static_cast<intptr_t>(i)));
  }
  // Replaces the odd value 3 by an even one without adding an entry, so the walk below removes
  // key3 as well.
  m["key3"] = reinterpret_cast<void*>(300);
  EXPECT_EQ(m.GetCount(), 50);
  void* v = nullptr;
  ASSERT_TRUE(m.Lookup("key3", v));
  EXPECT_EQ(v, reinterpret_cast<void*>(300));
  EXPECT_FALSE(m.Lookup("nokey", v));

  // Removing the entry just returned keeps the walk going over every other entry once.
  std::set<std::string> seen;
  // GetNextAssoc moves p past the entry it returns, so removing that entry must not invalidate p.
  for (POSITION p = m.GetStartPosition(); p;) {
    CString k;
    m.GetNextAssoc(p, k, v);
    EXPECT_TRUE(seen.insert(k.str()).second);
    if (reinterpret_cast<intptr_t>(v) % 2 == 0) {
      EXPECT_TRUE(m.RemoveKey(k));
    }
  }
  EXPECT_EQ(seen.size(), 50u);
  // Of 0 to 49, 25 values are even; with key3's 300 that makes 26 removals, and 50 - 26 = 24.
  EXPECT_EQ(m.GetCount(), 24);  // the even values and key3's 300

  CMapWordToPtr w;
  w[7] = &w;
  EXPECT_TRUE(w.Lookup(7, v));
  EXPECT_FALSE(w.RemoveKey(8));
}

TEST(CollectionsTest, TypedPointerCollections) {
  CString a("a"), b("b");
  CTypedPtrArray<CPtrArray, CString*> arr;
  arr.Add(&a);
  arr.Add(&b);
  EXPECT_EQ(arr[1], &b);
  // The typed operator[] must give a reference to the stored pointer, or this assignment would not
  // reach the array.
  arr[0] = &b;
  EXPECT_EQ(arr.GetAt(0), &b);

  // The list holds only pointers; x and y are locals, so it must not delete them.
  CTypedPtrList<CObList, CStringArray*> list;
  CStringArray x, y;
  list.AddTail(&x);
  list.AddHead(&y);
  POSITION p = list.GetHeadPosition();
  EXPECT_EQ(list.GetNext(p), &y);
  EXPECT_EQ(list.GetNext(p), &x);

  CTypedPtrMap<CMapStringToPtr, CString, CString*> map;
  map.SetAt("k", &a);
  CString* found = nullptr;
  EXPECT_TRUE(map.Lookup("k", found));
  EXPECT_EQ(found, &a);
  CTypedPtrMap<CMapStringToOb, CString, CStringArray*> obs;
  // A missing key is added by operator[], and the assignment then fills in its value.
  obs["x"] = &x;
  CStringArray* got = nullptr;
  EXPECT_TRUE(obs.Lookup("x", got));
  EXPECT_EQ(got, &x);
  CString key;
  POSITION q = obs.GetStartPosition();
  obs.GetNextAssoc(q, key, got);
  EXPECT_STREQ(key, "x");
  EXPECT_EQ(q, nullptr);
}

}  // namespace
