/*
 * A newly made query session starts without a language, at -1.
 */
#include <gtest/gtest.h>
#include "qvquery/querysession.h"
TEST(QuerySessionSmoke, Builds) { CQuerySession s; EXPECT_EQ(s.queryLanguage, -1); }
