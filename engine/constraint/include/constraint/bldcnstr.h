// The constraint language: a machine-oriented prefix notation, an operator and then its
// arguments in parentheses, with length-prefixed value literals (a double quote, the byte count
// in decimal, one separator byte, then exactly that many bytes, taken as they are). The
// compiler turns a text into a tree of constraint objects.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "constraint/cnstrenv.h"
#include "constraint/constraint.h"
#include "ovkit/api.h"
#include "ovkit/exception.h"

namespace orvane {

class MemoryStack;

class ORV_API ConstraintParseError : public Exception {
 public:
  // message: the specific error, kept in the class-name field; text: the constraint, for the
  // log line.
  ConstraintParseError(const char* message, int32_t offset, const std::string& text);
  ConstraintParseError(const ConstraintParseError& other);

  void Print(std::ostream& out) const override;
  // Message 4005 with the constraint, the reason and the error, and the offset.
  void Report() const override;

  int32_t Offset() const { return offset_; }
  const char* Message() const { return className_; }

 private:
  int32_t offset_;
  std::string text_;
};

namespace cnstrtok {
constexpr int32_t kEnd = -1;
constexpr int32_t kBad = -2;  // a literal whose length has too many digits
constexpr int32_t kLessEqual = 256;
constexpr int32_t kGreaterEqual = 257;
constexpr int32_t kContains = 258;
constexpr int32_t kContainsExact = 259;
constexpr int32_t kContainedBy = 260;
constexpr int32_t kSoundsLike = 261;
constexpr int32_t kMaybeEquals = 262;
constexpr int32_t kValue = 263;
constexpr int32_t kHasTerm = 264;
constexpr int32_t kHasTermPart = 265;
constexpr int32_t kHasEntity = 266;
constexpr int32_t kHasEntityPart = 267;
constexpr int32_t kHasType = 268;
constexpr int32_t kHasRelnType = 269;
constexpr int32_t kHasReln = 270;
constexpr int32_t kHasRole = 271;
constexpr int32_t kWithin = 272;         // "><"
constexpr int32_t kFromBefore = 273;     // ">=<"
constexpr int32_t kAfterThrough = 274;   // "><="
constexpr int32_t kFromThrough = 275;    // ">=<="
}  // namespace cnstrtok

// Bounds of what a text may ask of the compiler: how deep constraints nest (through "!", "&",
// "|" and the nested text of "HASRELN") and how many digits a literal's length may have.
constexpr int kMaxConstraintDepth = 1000;
constexpr int kMaxLiteralDigits = 9;

struct ConstraintToken {
  int32_t code = cnstrtok::kEnd;
  int32_t offset = 0;
  std::string value;  // a literal's bytes
};

// Reads the tokens of a constraint text.
class ConstraintLexer {
 public:
  ConstraintLexer(const char* text, size_t length) : text_(text), length_(length) {}
  ConstraintToken Next();

 private:
  const char* text_;
  size_t length_;
  size_t pos_ = 0;
};

class ORV_API BuildConstraint {
 public:
  // fieldPlan must not be null; the string stack is accepted for callers that keep one
  // (matchers keep copies of their values themselves); relationContext is set only for the
  // nested constraint of "HASRELN".
  BuildConstraint(const char* text, size_t length, ConstraintCorpus* corpus, FieldPlan* fieldPlan,
                  MemoryStack* stringStack, const char* relationContext, int depth = 0);
  BuildConstraint(const BuildConstraint&) = delete;
  BuildConstraint& operator=(const BuildConstraint&) = delete;
  virtual ~BuildConstraint() = default;

  // The constraint of the text's start; raises ConstraintParseError.
  virtual Constraint* Compile();
  // Whether the text starts with one well-formed constraint; resolves nothing, raises nothing.
  virtual bool CheckSyntax();

 private:
  Constraint* CompileOne(int depth);
  bool CheckOne(int depth);
  ConstraintToken Expect(int32_t code, const char* message);
  [[noreturn]] void Fail(const char* message, int32_t offset);

  const char* data_;
  size_t size_;
  ConstraintLexer lexer_;
  ConstraintCorpus* corpus_;
  FieldPlan* fieldPlan_;
  MemoryStack* stringStack_;
  const char* relationContext_;
  int depth_;
};

// A new constraint the caller owns, or null for a null or empty text. Only the first
// constraint of the text is read.
ORV_API Constraint* CompileConstraintString(const char* text, ConstraintCorpus* corpus, FieldPlan* fieldPlan,
                                    MemoryStack* stringStack, const char* relationContext);
ORV_API Constraint* CompileConstraintString(const std::string& text, ConstraintCorpus* corpus, FieldPlan* fieldPlan,
                                    MemoryStack* stringStack, const char* relationContext, int depth = 0);

// A text in the constraint language: the value literal of the bytes.
ORV_API std::string ConstraintLiteral(const std::string& value);
// The constraint that the term occurs in the named field (the whole document for an empty
// name), whatever bytes the two hold.
ORV_API std::string HasTermConstraint(const std::string& field, const std::string& term);

}  // namespace orvane
