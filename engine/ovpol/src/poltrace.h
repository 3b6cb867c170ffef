// The goals of the policy layer's operations: the operation's own goal (message 100 with
// "Class::Method") and goals under the same location with a catalogue message.
#pragma once

#include "ovkit/goal.h"
#include "ovpol/catalogue.h"

#define ORV_POL_CAT2(a, b) a##b
#define ORV_POL_CAT(a, b) ORV_POL_CAT2(a, b)

#define ORV_POL_GOAL(cls, method) ORV_GOAL("ovpol", cls, method)

#define ORV_POL_SUBGOAL0(message) ::orvane::Goal0 ORV_POL_CAT(orvPolSub_, __LINE__)(&orvGoalLocation_, message)

#define ORV_POL_SUBGOAL1(message, text)                                                                  \
  const ::orvane::AnyMessageArg ORV_POL_CAT(orvPolArg_, __LINE__) = ::orvane::AnyMessageArg::Text(text); \
  ::orvane::Goal1 ORV_POL_CAT(orvPolSub_, __LINE__)(&orvGoalLocation_, message, &ORV_POL_CAT(orvPolArg_, __LINE__))
