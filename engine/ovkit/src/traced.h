// The goals of the file layer's traced operations: the operation's own goal (message 100 with
// "Class::Method") and further goals under the same location with a catalogue message.
#pragma once

#include "ovkit/catalogue.h"
#include "ovkit/goal.h"

#define ORV_CAT2(a, b) a##b
#define ORV_CAT(a, b) ORV_CAT2(a, b)

#define ORV_TRACE(cls, method) ORV_GOAL("ovkit", cls, method)

// A goal without arguments.
#define ORV_SUBGOAL0(message) ::orvane::Goal0 ORV_CAT(orvSub_, __LINE__)(&orvGoalLocation_, message)

// A goal with one text argument.
#define ORV_SUBGOAL1(message, text)                                                           \
  const ::orvane::AnyMessageArg ORV_CAT(orvSubArg_, __LINE__) = ::orvane::AnyMessageArg::Text(text); \
  ::orvane::Goal1 ORV_CAT(orvSub_, __LINE__)(&orvGoalLocation_, message, &ORV_CAT(orvSubArg_, __LINE__))

// A goal with two text arguments.
#define ORV_SUBGOAL2(message, text1, text2)                                                    \
  const ::orvane::AnyMessageArg ORV_CAT(orvSubArgA_, __LINE__) = ::orvane::AnyMessageArg::Text(text1); \
  const ::orvane::AnyMessageArg ORV_CAT(orvSubArgB_, __LINE__) = ::orvane::AnyMessageArg::Text(text2); \
  ::orvane::Goal2 ORV_CAT(orvSub_, __LINE__)(&orvGoalLocation_, message, &ORV_CAT(orvSubArgA_, __LINE__), \
                                             &ORV_CAT(orvSubArgB_, __LINE__))
