#include <gtest/gtest.h>

#include "codes.h"

TEST(Codes, Placeholder) { EXPECT_EQ(nwr::DetectCode("abc"), nwr::kDetect); }
