// The task memory and BSTR owners, through the layer's counts of live blocks and strings.
#include "com/owned.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <utility>

namespace {

using pel::com::BstrCount;
using pel::com::TaskMemoryCount;
using pel::com::UniqueBstr;
using pel::com::UniqueTaskMem;

static_assert(!std::is_copy_constructible_v<UniqueBstr> && !std::is_copy_assignable_v<UniqueBstr>);
static_assert(!std::is_copy_constructible_v<UniqueTaskMem<OLECHAR>>);

TEST(OwnedTaskMemory, FreedOnceWhenTheLastOwnerGoesAndNeverWhenReleased) {
  size_t before = TaskMemoryCount();
  {
    UniqueTaskMem<OLECHAR> name(static_cast<OLECHAR*>(CoTaskMemAlloc(8)));
    ASSERT_TRUE(name);
    UniqueTaskMem<OLECHAR> moved(std::move(name));
    EXPECT_FALSE(name);
    UniqueTaskMem<OLECHAR> other(static_cast<OLECHAR*>(CoTaskMemAlloc(8)));
    EXPECT_EQ(TaskMemoryCount(), before + 2);
    other = std::move(moved);  // the block other held goes now
    EXPECT_EQ(TaskMemoryCount(), before + 1);
  }
  EXPECT_EQ(TaskMemoryCount(), before);

  UniqueTaskMem<> block(CoTaskMemAlloc(4));
  void* handedOut = block.release();
  block.reset();
  EXPECT_EQ(TaskMemoryCount(), before + 1);
  CoTaskMemFree(handedOut);
  EXPECT_EQ(TaskMemoryCount(), before);
}

TEST(OwnedTaskMemory, PutFreesTheOldBlockBeforeAnOutParameterFillsIt) {
  size_t before = TaskMemoryCount();
  UniqueTaskMem<OLECHAR> name(static_cast<OLECHAR*>(CoTaskMemAlloc(8)));
  OLECHAR** slot = name.put();
  EXPECT_EQ(TaskMemoryCount(), before);
  *slot = static_cast<OLECHAR*>(CoTaskMemAlloc(8));
  name.reset();
  EXPECT_EQ(TaskMemoryCount(), before);
}

TEST(OwnedBstr, FreedOnceAndMovesKeepTheString) {
  size_t before = BstrCount();
  {
    UniqueBstr text(SysAllocString(u"abc"));
    BSTR value = text.get();
    UniqueBstr moved(std::move(text));
    EXPECT_FALSE(text);
    EXPECT_EQ(moved.get(), value);
    EXPECT_EQ(SysStringLen(moved.get()), 3u);
    EXPECT_EQ(BstrCount(), before + 1);
    moved.reset(SysAllocString(u"de"));
    EXPECT_EQ(BstrCount(), before + 1);
  }
  EXPECT_EQ(BstrCount(), before);
  UniqueBstr kept(SysAllocString(u"x"));
  BSTR out = kept.release();
  EXPECT_EQ(BstrCount(), before + 1);
  SysFreeString(out);
  EXPECT_EQ(BstrCount(), before);
}

}  // namespace
