// Goals of the query side's traced operations, in module "query": the operation's own goal
// and, where the catalogue has one, its message under the same location.
#pragma once

#include "index/indexmsgs.h"
#include "ovkit/goal.h"
#include "ovkit/msgarg.h"

#define IX_TRACE(cls, method) ORV_GOAL("query", cls, method)

#define IX_CAT2(a, b) a##b
#define IX_CAT(a, b) IX_CAT2(a, b)
#define IX_SUBGOAL(message) ::orvane::Goal0 IX_CAT(ixSub_, __LINE__)(&orvGoalLocation_, message)
#define IX_SUBGOAL_NUMBER(message, n)                                                                         \
  const ::orvane::AnyMessageArg IX_CAT(ixArg_, __LINE__) = ::orvane::AnyMessageArg::Number(static_cast<uint32_t>(n)); \
  ::orvane::Goal1 IX_CAT(ixSub_, __LINE__)(&orvGoalLocation_, message, &IX_CAT(ixArg_, __LINE__))
#define IX_SUBGOAL_TEXT(message, text)                                                          \
  const ::orvane::AnyMessageArg IX_CAT(ixArg_, __LINE__) = ::orvane::AnyMessageArg::Text(text); \
  ::orvane::Goal1 IX_CAT(ixSub_, __LINE__)(&orvGoalLocation_, message, &IX_CAT(ixArg_, __LINE__))
