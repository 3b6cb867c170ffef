// The message logger: the one interface through which engine messages that do not go to the
// trace stream are reported, and the silent logger and stream that the programs use.
#pragma once

#include <cstdint>

#include "msgtable/msgtable.h"
#include "ovkit/api.h"
#include "ovkit/msgarg.h"

namespace orvane {

// The declaration order of the virtual functions fixes their places in the virtual table, so one
// that is added, removed or moved breaks binaries built against the earlier order.
class MessageStream {
 public:
  virtual ~MessageStream() = default;
  virtual int Reserved0(const void* a, const void* b, const void* c, const void* d) = 0;
  virtual int Reserved1(const void* a, const void* b, const void* c, const void* d) = 0;
  virtual int Reserved2(const void* a, const void* b, const void* c, const void* d) = 0;
  virtual int Reserved3(const void* a, const void* b, const void* c, const void* d) = 0;
  virtual int Reserved4() = 0;
  virtual int Reserved5() = 0;
};

using MessageType = msgtable::MessageType;
using Arg = AnyMessageArg;

// An Arg holds just the address of its text or location, so a logger that keeps one after Log
// returns depends on the sender's storage living that long.
class ORV_API MessageLogger {
 public:
  virtual ~MessageLogger() = default;
  virtual void ExceptionRaised() = 0;
  virtual MessageStream* GetStream(int32_t which) = 0;
  virtual MessageStream* GetStream() = 0;
  // The overloads differ in argument count alone. A plain number or string does not convert to
  // Arg, so senders wrap each value: Log(m, Arg::Number(7), Arg::Text("x")) selects the
  // two-argument form.
  virtual void Log(const MessageType& m, const Arg& a1, const Arg& a2, const Arg& a3,
                   const Arg& a4, const Arg& a5, const Arg& a6) = 0;
  virtual void Log(const MessageType& m, const Arg& a1, const Arg& a2, const Arg& a3,
                   const Arg& a4, const Arg& a5) = 0;
  virtual void Log(const MessageType& m, const Arg& a1, const Arg& a2, const Arg& a3,
                   const Arg& a4) = 0;
  virtual void Log(const MessageType& m, const Arg& a1, const Arg& a2, const Arg& a3) = 0;
  virtual void Log(const MessageType& m, const Arg& a1, const Arg& a2) = 0;
  virtual void Log(const MessageType& m, const Arg& a1) = 0;
  virtual void Log(const MessageType& m) = 0;
  virtual void Reserved11(const void* a, const void* b) = 0;
  virtual int Reserved12(const void* a, const void* b) = 0;
  virtual int Reserved13() = 0;
  virtual int Reserved14(int32_t* out) = 0;

  // The current logger; the silent one unless a program installs another.
  static MessageLogger* current;
};

// Answers without looking at its pointers, so null is accepted for each of them: 0 from the four
// calls that take pointers, 1 from the two that take none.
class NullMessageStream : public MessageStream {
 public:
  // Being constexpr, it lets a static object be set up before dynamic initializers run, so code in
  // those can already use it.
  constexpr NullMessageStream() = default;
  int Reserved0(const void*, const void*, const void*, const void*) override { return 0; }
  int Reserved1(const void*, const void*, const void*, const void*) override { return 0; }
  int Reserved2(const void*, const void*, const void*, const void*) override { return 0; }
  int Reserved3(const void*, const void*, const void*, const void*) override { return 0; }
  int Reserved4() override { return 1; }
  int Reserved5() override { return 1; }
};

// Overrides every pure function of the logger, so that it can be instantiated. A message sent here
// is dropped unformatted, though the sender has still built its arguments.
class ORV_API NullMessageLogger : public MessageLogger {
 public:
  constexpr NullMessageLogger() = default;
  void ExceptionRaised() override {}
  MessageStream* GetStream(int32_t) override;
  MessageStream* GetStream() override;
  void Log(const MessageType&, const Arg&, const Arg&, const Arg&, const Arg&, const Arg&,
           const Arg&) override {}
  void Log(const MessageType&, const Arg&, const Arg&, const Arg&, const Arg&,
           const Arg&) override {}
  void Log(const MessageType&, const Arg&, const Arg&, const Arg&, const Arg&) override {}
  void Log(const MessageType&, const Arg&, const Arg&, const Arg&) override {}
  void Log(const MessageType&, const Arg&, const Arg&) override {}
  void Log(const MessageType&, const Arg&) override {}
  void Log(const MessageType&) override {}
  void Reserved11(const void*, const void*) override {}
  int Reserved12(const void*, const void*) override { return 0; }
  int Reserved13() override { return 0; }
  int Reserved14(int32_t* out) override {
    // A caller that passes a pointer reads 0 rather than an unset value; null means the number is
    // not wanted.
    if (out) *out = 0;
    return 0;
  }

  // A static object without data members, so senders can share it; it must not be deleted through
  // a MessageLogger pointer.
  static NullMessageLogger instance;
  static NullMessageStream stream;
};

// An empty location and the argument that refers to it, for senders without a location.
extern const GoalLocation kEmptyGoalLocation;
// Stores the address of the location, not a copy, so the record it refers to has to outlive it.
extern ORV_API const AnyMessageArg kEmptyLocationArg;

}  // namespace orvane
