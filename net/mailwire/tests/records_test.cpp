// The root record and body groups, copied deeply by run-time class.
#include <gtest/gtest.h>

#include "mailwire/records.h"

namespace {

// Builds a root record, copies it and clears the copy, then nests groups to show that copying an
// outer group clones its records and theirs in turn. The last part checks the kind numbers and
// CreateObject, which clones its argument only when that is of the receiver's own kind; the caller
// deletes the result.
TEST(MailRecords, RootRecordsAndDeepCopiesOfGroups) {
  CRootMail root;
  root.iHeaderMode = 3;
  root.strSubject = "s";
  root.arrFieldNames.Add("X-A");
  root.arrFieldValues.Add("1");
  root.strBoundary = "b";
  CRootMail copy(root);
  EXPECT_EQ(copy.iHeaderMode, 3);
  EXPECT_EQ(copy.strSubject.str(), "s");
  EXPECT_EQ(copy.arrFieldNames.GetSize(), 1);
  copy.Clear();
  EXPECT_EQ(copy.iHeaderMode, 3);  // Clear keeps the header mode
  EXPECT_TRUE(copy.strSubject.IsEmpty());
  EXPECT_TRUE(copy.strBoundary.IsEmpty());
  EXPECT_EQ(copy.arrFieldValues.GetSize(), 0);

  CMainMail inner;
  inner.m_records.AddTail(new CRootMail(root));
  CMainMail outer;
  outer.m_records.AddTail(new CMainMail(inner));
  outer.m_records.AddTail(new CRootMail(root));
  outer.m_records.AddTail(new CStringList);  // a record of no known kind is left out of copies
  CMainMail deep(outer);
  // The CStringList has no counterpart in the copy, so three records become two, with the group
  // still at the head.
  ASSERT_EQ(deep.m_records.GetCount(), 2);
  CObject* first = deep.m_records.GetHead();
  ASSERT_TRUE(first->IsKindOf(RUNTIME_CLASS(CMainMail)));
  EXPECT_NE(first, outer.m_records.GetHead());
  CMainMail* group = static_cast<CMainMail*>(first);
  ASSERT_EQ(group->m_records.GetCount(), 1);
  EXPECT_NE(group->m_records.GetHead(), inner.m_records.GetHead());
  EXPECT_EQ(static_cast<CRootMail*>(group->m_records.GetHead())->strSubject.str(), "s");

  EXPECT_EQ(root.GetPartKind(), 2);
  EXPECT_EQ(deep.GetPartKind(), 3);
  EXPECT_TRUE(root.IsPartKind());
  // The receiver supplies only the kind; the content comes from the argument, so the new group has
  // the one record of inner, not the two of deep.
  CMailRecord* made = deep.CreateObject(&inner);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(static_cast<CMainMail*>(made)->m_records.GetCount(), 1);
  delete made;
  EXPECT_EQ(deep.CreateObject(&root), nullptr);  // the source is of another kind
  made = root.CreateObject(&root);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(static_cast<CRootMail*>(made)->iHeaderMode, 3);
  delete made;
}

}  // namespace
