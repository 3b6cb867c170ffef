#include "msgtable/msgtable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace msgtable;

namespace {

class TextArg : public MessageArg {
 public:
  explicit TextArg(const char* t) : t_(t) {}
  MessageArg* Copy() const override { return new TextArg(t_); }
  void Append(MessageBuilder& b) const override { b.AppendChars(t_, std::strlen(t_)); }

 private:
  const char* t_;
};

class NumberArg : public MessageArg {
 public:
  explicit NumberArg(uint32_t v) : v_(v) {}
  MessageArg* Copy() const override { return new NumberArg(v_); }
  void Append(MessageBuilder& b) const override { b.AppendNumber(v_); }

 private:
  uint32_t v_;
};

constinit const MessageType3 kRaised(kError, 1, 101, "Exception %1 raised: %2");

}  // namespace

TEST(MsgTable, StaticTypesKeepTheirFields) {
  EXPECT_EQ(kRaised.number(), 101u);
  EXPECT_EQ(kRaised.module(), 1u);
  EXPECT_EQ(kRaised.severity(), kError);
  EXPECT_EQ(kRaised.argCount(), 3);
  const MessageFragment frag(1, 105, "\t[");
  EXPECT_EQ(frag.number(), 105u);
}

TEST(MsgTable, FormatReplacesPlaceholdersByArguments) {
  TextArg cls("Invalid argument"), reason("StrUtil::Duplicate");
  NumberArg num(42);
  const MessageArg* args[] = {&cls, &reason, &num};
  EXPECT_EQ(FormatMessage(kRaised, args, 3), "Exception Invalid argument raised: StrUtil::Duplicate");

  const MessageType2 pct(kInformation, 1, 9, "%2%% of %1, %3 stays");
  const MessageArg* two[] = {&cls, &num};
  EXPECT_EQ(FormatMessage(pct, two, 2), "42% of Invalid argument, %3 stays");

  std::unique_ptr<MessageArg> copy(num.Copy());
  TextBuilder b;
  copy->Append(b);
  EXPECT_EQ(b.text(), "42");
}
