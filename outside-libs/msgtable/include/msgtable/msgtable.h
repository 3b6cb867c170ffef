// Message classes: numbered message types with placeholder texts, plain fragments, the
// argument base that callers derive their arguments from, and the builder that receives the
// pieces of a message's text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace msgtable {

enum Severity : int32_t {
  kTrace = 0,
  kInformation = 1,
  kNotice = 2,
  kWarning = 3,
  kError = 4,
};

// A numbered text of a module. Static objects of this class and its subclasses are built by
// constant initialisation, so they are usable from any other static initialiser.
class MessageFragment {
 public:
  constexpr MessageFragment(uint32_t module, uint32_t number, const char* text)
      : module_(module), number_(number), text_(text) {}

  uint32_t number() const { return number_; }
  uint32_t module() const { return module_; }
  const char* text() const { return text_; }

 private:
  uint32_t module_;
  uint32_t number_;
  const char* text_;
};

// A message whose text takes arguments "%1".."%N"; the last argument, by convention the
// place the message comes from, has no placeholder.
class MessageType : public MessageFragment {
 public:
  constexpr MessageType(int32_t severity, uint32_t module, uint32_t number, const char* text,
                        int32_t argCount)
      : MessageFragment(module, number, text), severity_(severity), argCount_(argCount) {}

  int32_t severity() const { return severity_; }
  int32_t argCount() const { return argCount_; }

 private:
  int32_t severity_;
  int32_t argCount_;
};

#define MSGTABLE_TYPE(N)                                                                   \
  class MessageType##N : public MessageType {                                              \
   public:                                                                                 \
    constexpr MessageType##N(int32_t severity, uint32_t module, uint32_t number,           \
                             const char* text)                                             \
        : MessageType(severity, module, number, text, N) {}                                \
  };
MSGTABLE_TYPE(1)
MSGTABLE_TYPE(2)
MSGTABLE_TYPE(3)
MSGTABLE_TYPE(4)
MSGTABLE_TYPE(5)
MSGTABLE_TYPE(6)
#undef MSGTABLE_TYPE

// Receives the pieces of one argument's text. The order of the operations is fixed: callers
// reach the number (first), character-run (third) and reference (fifth) operations by place.
class MessageBuilder {
 public:
  virtual ~MessageBuilder() = default;
  virtual void AppendNumber(uint32_t value) = 0;
  virtual void AppendText(const char* text) = 0;
  virtual void AppendChars(const char* chars, size_t length) = 0;
  virtual void AppendSigned(int32_t value) = 0;
  virtual void AppendReference(const void* reference) = 0;
};

class MessageArg {
 public:
  MessageArg() = default;
  virtual ~MessageArg() = default;
  virtual MessageArg* Copy() const = 0;
  virtual void Append(MessageBuilder& builder) const = 0;

 protected:
  MessageArg(const MessageArg&) = default;
  MessageArg& operator=(const MessageArg&) = default;
};

// A builder that collects the text of one argument: numbers in decimal, references as
// "@" and the address in hexadecimal.
class TextBuilder : public MessageBuilder {
 public:
  void AppendNumber(uint32_t value) override;
  void AppendText(const char* text) override;
  void AppendChars(const char* chars, size_t length) override;
  void AppendSigned(int32_t value) override;
  void AppendReference(const void* reference) override;

  const std::string& text() const { return text_; }
  void clear() { text_.clear(); }

 private:
  std::string text_;
};

// Puts a message's text together: each "%n" (1..9) is replaced by the text of argument n;
// "%%" gives one percent sign; a placeholder without an argument stays as it stands.
std::string FormatMessage(const MessageFragment& message, const MessageArg* const* args,
                          int count);

}  // namespace msgtable
