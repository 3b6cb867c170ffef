// A message logger for tests that records what reaches it, with each argument's text.
#pragma once

#include <string>
#include <vector>

#include "msgtable/msgtable.h"
#include "ovkit/msglog.h"

namespace orvane::testing {

struct LoggedMessage {
  uint32_t number;
  std::vector<std::string> args;
  std::vector<int32_t> types;
  std::string text;  // the message's text with the arguments put in
};

class RecordingLogger : public NullMessageLogger {
 public:
  RecordingLogger() : saved_(MessageLogger::current) { MessageLogger::current = this; }
  ~RecordingLogger() override { MessageLogger::current = saved_; }

  void ExceptionRaised() override { ++raised; }
  void Log(const MessageType& m, const Arg& a1, const Arg& a2, const Arg& a3, const Arg& a4, const Arg& a5,
           const Arg& a6) override {
    Record(m, {&a1, &a2, &a3, &a4, &a5, &a6});
  }
  void Log(const MessageType& m, const Arg& a1, const Arg& a2, const Arg& a3, const Arg& a4,
           const Arg& a5) override {
    Record(m, {&a1, &a2, &a3, &a4, &a5});
  }
  void Log(const MessageType& m, const Arg& a1, const Arg& a2, const Arg& a3, const Arg& a4) override {
    Record(m, {&a1, &a2, &a3, &a4});
  }
  void Log(const MessageType& m, const Arg& a1, const Arg& a2, const Arg& a3) override {
    Record(m, {&a1, &a2, &a3});
  }
  void Log(const MessageType& m, const Arg& a1, const Arg& a2) override { Record(m, {&a1, &a2}); }
  void Log(const MessageType& m, const Arg& a1) override { Record(m, {&a1}); }

  std::vector<LoggedMessage> messages;
  int raised = 0;

 private:
  void Record(const MessageType& m, std::vector<const Arg*> args) {
    LoggedMessage lm{m.number(), {}, {}, {}};
    std::vector<const msgtable::MessageArg*> base;
    for (const Arg* a : args) {
      msgtable::TextBuilder b;
      a->Append(b);
      lm.args.push_back(b.text());
      lm.types.push_back(a->type());
      base.push_back(a);
    }
    lm.text = msgtable::FormatMessage(m, base.data(), static_cast<int>(base.size()));
    messages.push_back(lm);
  }
  MessageLogger* saved_;
};

}  // namespace orvane::testing
