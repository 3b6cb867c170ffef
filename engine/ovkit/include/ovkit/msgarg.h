// Goal locations and the engine's message argument.
#pragma once

#include <cstdint>

#include "msgtable/msgtable.h"
#include "ovkit/api.h"

namespace orvane {

// A static record naming an engine operation; any text may be null.
struct ORV_API GoalLocation {
  const char* module;
  const char* className;
  const char* method;
  const char* file;
  const char* line;

  // Writes module, class, method, file (after its last separator) and line, each followed by
  // a carriage return, then a NUL; returns the length it counts (NUL included). Raises
  // InvalidArgument when the buffer is too small.
  int32_t WriteToBuff(char* buffer, int32_t bufLen) const;
};

class ORV_API AnyMessageArg : public msgtable::MessageArg {
 public:
  enum Type : int32_t { kNumber = 0, kText = 1, kLocation = 2, kReference = 3 };

  AnyMessageArg(int32_t type, uint32_t number) : type_(type) { value_.number = number; }
  AnyMessageArg(int32_t type, const void* pointer) : type_(type) { value_.pointer = pointer; }
  static AnyMessageArg Number(uint32_t n) { return AnyMessageArg(kNumber, n); }
  static AnyMessageArg Text(const char* t) { return AnyMessageArg(kText, static_cast<const void*>(t)); }
  static AnyMessageArg Location(const GoalLocation* l) {
    return AnyMessageArg(kLocation, static_cast<const void*>(l));
  }
  AnyMessageArg(const AnyMessageArg&) = default;

  msgtable::MessageArg* Copy() const override;
  void Append(msgtable::MessageBuilder& builder) const override;

  int32_t type() const { return type_; }
  uint32_t number() const { return value_.number; }
  const char* text() const { return static_cast<const char*>(value_.pointer); }
  const GoalLocation* location() const { return static_cast<const GoalLocation*>(value_.pointer); }
  const void* pointer() const { return value_.pointer; }

 private:
  int32_t type_;
  union {
    uint32_t number;
    const void* pointer;
  } value_;
};

}  // namespace orvane
