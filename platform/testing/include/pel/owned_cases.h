// The cases every owning type of the platform passes, as a typed test. A case type gives
//   using Owner;                  the owning type
//   static Owner Open();          an owner of a fresh object
//   static bool Close(value);     closes a value by hand (true when it was live)
//   static size_t Live();         live objects of the kind, from the layer's own table
//   static bool Alive(value);     whether the value still names a live object
// and a test program instantiates the suite over its cases:
//   INSTANTIATE_TYPED_TEST_SUITE_P(Kernel, OwnedCases, ::testing::Types<HandleCase, ...>);
#pragma once

#include <gtest/gtest.h>

#include <type_traits>
#include <utility>

namespace pel::testing {

template <class Case>
class OwnedCases : public ::testing::Test {
 protected:
  // The first object of a kind may bring shared ones into being (stock pens and brushes).
  void SetUp() override { auto warm = Case::Open(); }
};

TYPED_TEST_SUITE_P(OwnedCases);

TYPED_TEST_P(OwnedCases, CannotBeCopied) {
  using Owner = typename TypeParam::Owner;
  static_assert(!std::is_copy_constructible_v<Owner> && !std::is_copy_assignable_v<Owner>);
  static_assert(std::is_nothrow_move_constructible_v<Owner> && std::is_nothrow_move_assignable_v<Owner>);
}

TYPED_TEST_P(OwnedCases, ReleasesOnceAtScopeEnd) {
  size_t before = TypeParam::Live();
  decltype(std::declval<typename TypeParam::Owner>().get()) value{};
  {
    auto owner = TypeParam::Open();
    ASSERT_TRUE(owner);
    value = owner.get();
    EXPECT_EQ(TypeParam::Live(), before + 1);
  }
  EXPECT_FALSE(TypeParam::Alive(value));
  EXPECT_EQ(TypeParam::Live(), before);
}

TYPED_TEST_P(OwnedCases, MovedFromOwnerReleasesNothing) {
  size_t before = TypeParam::Live();
  {
    typename TypeParam::Owner target;
    EXPECT_FALSE(target);
    auto value = target.get();
    {
      auto source = TypeParam::Open();
      value = source.get();
      typename TypeParam::Owner middle(std::move(source));
      EXPECT_FALSE(source);
      target = std::move(middle);
      EXPECT_FALSE(middle);
    }
    EXPECT_TRUE(target);
    EXPECT_EQ(target.get(), value);
    EXPECT_TRUE(TypeParam::Alive(value));
    EXPECT_EQ(TypeParam::Live(), before + 1);
  }
  EXPECT_EQ(TypeParam::Live(), before);
}

TYPED_TEST_P(OwnedCases, MovingOntoAnOwnerReleasesWhatItHeld) {
  size_t before = TypeParam::Live();
  {
    auto kept = TypeParam::Open();
    auto dropped = TypeParam::Open();
    auto keptValue = kept.get(), droppedValue = dropped.get();
    dropped = std::move(kept);
    EXPECT_FALSE(TypeParam::Alive(droppedValue));
    EXPECT_TRUE(TypeParam::Alive(keptValue));
    EXPECT_EQ(TypeParam::Live(), before + 1);
    auto& same = dropped;
    dropped = std::move(same);  // moving onto itself keeps it
    EXPECT_TRUE(TypeParam::Alive(keptValue));
  }
  EXPECT_EQ(TypeParam::Live(), before);
}

TYPED_TEST_P(OwnedCases, ReleasedValueIsNeverClosed) {
  size_t before = TypeParam::Live();
  decltype(std::declval<typename TypeParam::Owner>().get()) value{};
  {
    auto owner = TypeParam::Open();
    value = owner.release();
    EXPECT_FALSE(owner);
    owner.reset();
  }
  EXPECT_TRUE(TypeParam::Alive(value));
  EXPECT_EQ(TypeParam::Live(), before + 1);
  EXPECT_TRUE(TypeParam::Close(value));
  EXPECT_EQ(TypeParam::Live(), before);
}

TYPED_TEST_P(OwnedCases, ResetReleasesOnce) {
  size_t before = TypeParam::Live();
  {
    auto owner = TypeParam::Open();
    auto value = owner.get();
    owner.reset();
    EXPECT_FALSE(owner);
    EXPECT_FALSE(TypeParam::Alive(value));
    EXPECT_EQ(TypeParam::Live(), before);
    auto other = TypeParam::Open();
    auto otherValue = other.get();
    EXPECT_EQ(TypeParam::Live(), before + 1);
    owner = std::move(other);
    EXPECT_TRUE(TypeParam::Alive(otherValue));
  }
  EXPECT_EQ(TypeParam::Live(), before);
}

REGISTER_TYPED_TEST_SUITE_P(OwnedCases, CannotBeCopied, ReleasesOnceAtScopeEnd, MovedFromOwnerReleasesNothing,
                            MovingOntoAnOwnerReleasesWhatItHeld, ReleasedValueIsNeverClosed, ResetReleasesOnce);

}  // namespace pel::testing
