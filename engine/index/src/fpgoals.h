// Goals of the field postings' traced operations, in module "query": the operation's own goal
// and, where the catalogue has one, its message under the same location.
#pragma once

#include "index/indexmsgs.h"
#include "ovkit/goal.h"

#define FP_TRACE(cls, method) ORV_GOAL("query", cls, method)

#define FP_CAT2(a, b) a##b
#define FP_CAT(a, b) FP_CAT2(a, b)
#define FP_SUBGOAL(message) ::orvane::Goal0 FP_CAT(fpSub_, __LINE__)(&orvGoalLocation_, message)
