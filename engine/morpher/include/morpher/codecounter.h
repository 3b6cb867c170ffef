// The sequential code counter of a database: hands out the codes of new words and phrases
// in the order they are first met. A database's statistics number their elements through a
// counter of their own kind, so that every term code is one of their elements.
#pragma once

#include <cstdint>

namespace orvane {

class CodeCounter {
 public:
  static constexpr uint32_t kInvalid = 0xFFFFFFFFu;

  explicit CodeCounter(int32_t count = 0) : count_(count) {}
  virtual ~CodeCounter() = default;

  virtual void Reset() { count_ = 0; }
  void MakeInvalid(uint32_t* value) const { *value = kInvalid; }
  virtual void AssignNext(uint32_t* value) { *value = static_cast<uint32_t>(count_++); }
  // The code AssignNext would give, without taking it.
  virtual void PeekNext(uint32_t* value) const { *value = static_cast<uint32_t>(count_); }
  static bool IsValid(uint32_t value) { return value != kInvalid; }
  static bool IsInvalid(uint32_t value) { return value == kInvalid; }
  double ValueAsDouble(uint32_t value) const { return static_cast<double>(value); }
  double CountAsDouble() const { return static_cast<double>(Count()); }

  virtual int32_t Count() const { return count_; }
  void SetCount(int32_t count) { count_ = count; }

 private:
  int32_t count_;
};

}  // namespace orvane
