// Goals: stack objects that mark a traced operation and report it through the message logger
// when an exception leaves the operation.
#pragma once

#include "msgtable/msgtable.h"
#include "ovkit/api.h"
#include "ovkit/exception.h"
#include "ovkit/messages.h"
#include "ovkit/msgarg.h"

namespace orvane {

class ORV_API Goal {
 public:
  // Inline: a goal is made on every call of a traced operation.
  Goal(const GoalLocation* location, const msgtable::MessageType& message)
      : location_(location), wasPending_(Exception::current != nullptr), message_(message) {}
  Goal(const Goal&) = delete;
  Goal& operator=(const Goal&) = delete;
  virtual ~Goal() = default;
  virtual void Report() const = 0;

 protected:
  // Reports when an exception became current while the goal was alive.
  void ReportIfLeaving() const noexcept {
    if (!wasPending_ && Exception::current != nullptr) ReportLeaving();
  }
  void ReportLeaving() const noexcept;

  const GoalLocation* location_;
  int32_t wasPending_;
  msgtable::MessageType message_;
};

class ORV_API Goal0 : public Goal {
 public:
  Goal0(const GoalLocation* location, const msgtable::MessageType& message)
      : Goal(location, message) {}
  ~Goal0() override { ReportIfLeaving(); }
  void Report() const override;
};

class ORV_API Goal1 : public Goal {
 public:
  Goal1(const GoalLocation* location, const msgtable::MessageType& message,
        const AnyMessageArg* arg)
      : Goal(location, message), arg_(arg) {}
  ~Goal1() override { ReportIfLeaving(); }
  void Report() const override;

 private:
  const AnyMessageArg* arg_;
};

class Goal2 : public Goal {
 public:
  Goal2(const GoalLocation* location, const msgtable::MessageType& message,
        const AnyMessageArg* arg1, const AnyMessageArg* arg2)
      : Goal(location, message), arg1_(arg1), arg2_(arg2) {}
  ~Goal2() override { ReportIfLeaving(); }
  void Report() const override;

 private:
  const AnyMessageArg* arg1_;
  const AnyMessageArg* arg2_;
};

// The usual goal of a traced operation: message 100 with "Class::Method" as its argument.
#define ORV_GOAL(module, cls, method)                                                   \
  static const ::orvane::GoalLocation orvGoalLocation_{module, cls, method, __FILE_NAME__, \
                                                      ORV_STR(__LINE__)};               \
  const ::orvane::AnyMessageArg orvGoalArg_ = ::orvane::AnyMessageArg::Text(cls "::" method); \
  ::orvane::Goal1 orvGoal_(&orvGoalLocation_, ::orvane::Msg100, &orvGoalArg_)

}  // namespace orvane
