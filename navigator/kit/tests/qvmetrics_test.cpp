// The layout metrics come back in their fixed order; a bad index is refused.
#include <gtest/gtest.h>

#include "qvkit/qvmetrics.h"

namespace {

TEST(QvLayoutMetric, ValuesAndBadIndexes) {
  const int expected[] = {2, 2, 10, 3};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(QvGetLayoutMetric(i), expected[i]) << i;
  for (int bad : {-1, 4, 1 << 30, -(1 << 30)}) EXPECT_EQ(QvGetLayoutMetric(bad), -1) << bad;
}

}  // namespace
