// Field value matchers: a comparison and the value compared with, answering for one field value
// (as text or as integer) and computing the set of documents whose field satisfies it from the
// field postings; the interval computation, date values, the approximate text comparison and
// sound keys.
#pragma once

#include <cstdint>
#include <string>

#include "constraint/cnstrenv.h"
#include "constraint/pooled.h"
#include "ovkit/api.h"
#include "ovkit/exception.h"

namespace orvane {

namespace cmpcode {
constexpr int32_t kNone = 0;
constexpr int32_t kNotEqual = 1;
constexpr int32_t kEqual = 2;
constexpr int32_t kLess = 3;
constexpr int32_t kGreater = 4;
constexpr int32_t kLessEqual = 5;
constexpr int32_t kGreaterEqual = 6;
constexpr int32_t kContains = 7;
constexpr int32_t kContainsExact = 8;
constexpr int32_t kContainedBy = 9;
constexpr int32_t kSoundsLike = 10;
constexpr int32_t kMaybeEquals = 11;
}  // namespace cmpcode

class FieldNotRange : public Exception {
 public:
  explicit FieldNotRange(const char* detail) : Exception("CheckLimits", detail) {}
  FieldNotRange(const FieldNotRange&) = default;
};

class UnsupportedRange : public Exception {
 public:
  UnsupportedRange() : Exception("TextMatcher", "ComputeFieldSet") {}
  UnsupportedRange(const UnsupportedRange&) = default;
};

class ORV_API FieldMatcher {
 public:
  FieldMatcher(int32_t firstCode, int32_t secondCode) : firstCode_(firstCode), secondCode_(secondCode) {}
  FieldMatcher(const FieldMatcher&) = delete;
  FieldMatcher& operator=(const FieldMatcher&) = delete;
  virtual ~FieldMatcher() = default;

  virtual int MatchText(const char* text) = 0;
  virtual int MatchValue(int32_t value);
  virtual ElementSet* ComputeFieldSet(const SetContext& context, int32_t field, int negate);

  int32_t FirstCode() const { return firstCode_; }
  int32_t SecondCode() const { return secondCode_; }

 protected:
  int32_t firstCode_;
  int32_t secondCode_;
};

class ORV_API IntegerMatcher : public FieldMatcher {
 public:
  ORV_POOLED_CLASS;
  IntegerMatcher(int32_t code, int32_t value) : FieldMatcher(code, cmpcode::kNone), first_(value) {}
  IntegerMatcher(int32_t firstCode, int32_t lower, int32_t secondCode, int32_t upper)
      : FieldMatcher(firstCode, secondCode), first_(lower), second_(upper) {}

  int MatchText(const char* text) override;
  int MatchValue(int32_t value) override;
  ElementSet* ComputeFieldSet(const SetContext& context, int32_t field, int negate) override;

  int32_t FirstValue() const { return first_; }
  int32_t SecondValue() const { return second_; }

 protected:
  int32_t first_ = 0;
  int32_t second_ = 0;
};

// Values are date values (year * 10000 + month * 100 + day). A text or a stored value that is
// no date satisfies no comparison, and a bound that is no date lets nothing through.
class ORV_API DateMatcher : public IntegerMatcher {
 public:
  ORV_POOLED_CLASS;
  DateMatcher(int32_t code, const char* text);
  DateMatcher(int lowerInclusive, const char* lower, int upperInclusive, const char* upper);

  int MatchText(const char* text) override;
  int MatchValue(int32_t value) override;
  ElementSet* ComputeFieldSet(const SetContext& context, int32_t field, int negate) override;
};

class ORV_API RealMatcher : public FieldMatcher {
 public:
  ORV_POOLED_CLASS;
  RealMatcher(int32_t code, double value) : FieldMatcher(code, cmpcode::kNone), first_(value) {}
  int MatchText(const char* text) override;

 private:
  double first_;
  double second_ = 0.0;
};

class ORV_API TextMatcher : public FieldMatcher {
 public:
  ORV_POOLED_CLASS;
  // length below 1: the text runs to its NUL.
  TextMatcher(int32_t code, const CategoryLookup* categories, const char* text, int32_t length);

  int MatchText(const char* text) override;
  ElementSet* ComputeFieldSet(const SetContext& context, int32_t field, int negate) override;

  int32_t CategoryCode() const { return category_; }
  const std::string& Value() const { return value_; }

 private:
  int MatchFolded(const char* text) const;
  int32_t category_ = -1;
  std::string value_;
  bool english_ = false;
};

class ORV_API SoundsLikeMatcher : public FieldMatcher {
 public:
  ORV_POOLED_CLASS;
  explicit SoundsLikeMatcher(const char* text);
  int MatchText(const char* text) override;
  const std::string& Keys() const { return keys_; }

 private:
  std::string keys_;
};

struct Limits {
  int32_t lower;
  int lowerInclusive;
  int32_t upper;
  int upperInclusive;
  int complement;
};

// The interval that a first and a second comparison describe; raises FieldNotRange for a pair
// that is no interval.
ORV_API Limits CheckLimits(int32_t firstCode, int32_t firstValue, int32_t secondCode, int32_t secondValue);

// 2 when the texts are equal (ASCII letters without case), 1 when they are within the given
// substitutions and insertions or deletions of each other, else 0.
ORV_API int ApproximateMatch(const char* a, const char* b, int substitutions, int insertions);

// The four-character sound key of a word and a NUL into output (size at least 5).
ORV_API void SoundKey(const char* word, size_t length, char* output);
// The keys of every blank-separated word of the text, one after another.
ORV_API std::string EncodeSoundKeys(const char* text);

}  // namespace orvane
