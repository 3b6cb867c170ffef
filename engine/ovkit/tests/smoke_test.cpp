#include <gtest/gtest.h>
#include "ovkit/exception.h"
TEST(Smoke, Builds) { EXPECT_THROW(orvane::FatalError("x"), orvane::FatalException); }
